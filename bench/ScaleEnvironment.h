#pragma once
// What the scale benchmarks of every source file share: the database, the dialog's client query
// read from its description, a report designer on the host's data module, and the process's
// resident memory.
#include "Adoibquery.h"
#include "Database.h"
#include "DialogObjects.h"
#include "Qrdesign.h"
#include "ResidentMemory.h"

#include <QSqlDatabase>
#include <QVariant>

#include <map>
#include <string>
#include <vector>

const DatabaseSettings& ScaleSettings();
TADOIBQuery& ScaleClientQuery();
TReportDesignerDialog& ScaleDesigner();
// A text run raw on a forward-only QSqlQuery, its values bound in marker order, every value of
// up to limit rows read (all when 0): what the database and its driver take. The rows read.
size_t ReadRaw(QSqlDatabase& db, const AnsiString& text, const std::map<AnsiString, QVariant>& values,
               size_t limit = 0);
// A connection of the benchmark's own, through the same driver, closed and removed however the
// benchmark ends (an error included), so the next repetition can open it again.
class RawConnection {
public:
    explicit RawConnection(const QString& name);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    QSqlDatabase& Db() { return db_; }
    size_t Read(const AnsiString& text, const std::map<AnsiString, QVariant>& values, size_t limit = 0)
    {
        return ReadRaw(db_, text, values, limit);
    }

private:
    QString name_;
    QSqlDatabase db_;
};
// The Ped03400 report's query as Firebird runs it (its IB text), from data/reports.
AnsiString ReportQueryText();
