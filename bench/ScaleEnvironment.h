#pragma once
// What the scale benchmarks of every source file share: the database, the dialog's client query
// read from its description, a report designer on the host's data module, and the process's
// resident memory.
#include "Adoibquery.h"
#include "Database.h"
#include "Qrdesign.h"

const DatabaseSettings& ScaleSettings();
TADOIBQuery& ScaleClientQuery();
TReportDesignerDialog& ScaleDesigner();
double ResidentMiB();
// After handing freed memory back to the system, so each measure starts from the same place.
double SettledResidentMiB();
