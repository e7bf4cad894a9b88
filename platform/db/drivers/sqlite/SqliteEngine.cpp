// SQLite through Qt's QSQLITE driver.
#include "EngineDriver_p.h"

#include "Exceptions.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

class TSqliteEngine : public TEngineDriver {
public:
    // SQLite's instr(X, Y) takes the text searched first, as Oracle's INSTR does, so the Oracle
    // texts run unchanged; the generic ones are written to select nothing.
    TSqlDialect Dialect() const override { return sdOracle; }

    // SQLite would create a missing file: a wrong path must not pass for an empty database.
    bool MustExist(const QString& databaseName) const override
    {
        return databaseName != ":memory:" && !databaseName.startsWith("file:");
    }

    // SQLite opens any file; only a first read shows whether it is a database.
    QString CheckOpened(QSqlDatabase& database) const override
    {
        QSqlQuery probe(database);
        return probe.exec("SELECT COUNT(*) FROM sqlite_master") ? QString() : probe.lastError().text();
    }

    const char* ReadableProbe() const override { return "SELECT COUNT(*) FROM sqlite_master"; }

    // A second connection to the same file opened with the driver's read-only option, so that no
    // statement text can change the data.
    QSqlDatabase ReadOnlyDatabase(const TCustomConnection& connection, const QSqlDatabase& database) const override
    {
        const QString name = connection.ConnectionName() + ".readonly";
        if (QSqlDatabase::contains(name))
            return QSqlDatabase::database(name, false);
        QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", name);
        reader.setDatabaseName(database.databaseName());
        reader.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (!reader.open()) {
            const QString error = reader.lastError().text();
            reader = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw EDatabaseError((connection.Name().empty() ? connection.ClassName() : connection.Name()) +
                                 ": cannot open the database " + FromQString(database.databaseName()) +
                                 " read-only: " + FromQString(error));
        }
        return reader;
    }
};

} // namespace

const TEngineDriver& SqliteEngine()
{
    static const TSqliteEngine engine;
    return engine;
}
