#pragma once
// What the scale benchmarks of every source file share: the database, the dialog's client query
// read from its description, a report designer on the host's data module, and the process's
// resident memory.
#include "Adoibquery.h"
#include "Database.h"
#include "DialogObjects.h"
#include "Qrdesign.h"

#include <QSqlDatabase>
#include <QVariant>

#include <map>
#include <string>
#include <vector>

const DatabaseSettings& ScaleSettings();
TADOIBQuery& ScaleClientQuery();
TReportDesignerDialog& ScaleDesigner();
double ResidentMiB();
// A text run raw on a forward-only QSqlQuery, its values bound in marker order, every value of
// up to limit rows read (all when 0): what the database and its driver take. The rows read.
size_t ReadRaw(QSqlDatabase& db, const AnsiString& text, const std::map<AnsiString, QVariant>& values,
               size_t limit = 0);
// After handing freed memory back to the system, so each measure starts from the same place.
double SettledResidentMiB();
