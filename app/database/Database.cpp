// Opening the host's databases.
#include "Database_p.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QString driverName(DatabaseKind kind) { return kind == DatabaseKind::Firebird ? "QIBASE" : "QSQLITE"; }

} // namespace

// With host "srv", port 3051 and path "/d/p.fdb" this gives "srv/3051:/d/p.fdb"; with port 0 it
// gives "srv:/d/p.fdb". A server's path is left as written, because it cannot be resolved against
// this machine's folders.
QString DatabaseTarget(const DatabaseSettings& settings)
{
    if (!IsLocalFile(settings)) {
        const QString host = settings.Port > 0 ? settings.Host + "/" + QString::number(settings.Port) : settings.Host;
        return host + ":" + settings.Path;
    }
    return settings.Path.isEmpty() ? settings.Path
                                   : QDir::toNativeSeparators(QFileInfo(settings.Path).absoluteFilePath());
}

EDatabaseUnusable::EDatabaseUnusable(const QString& message, const QString& details)
    : EDatabaseError(ToAnsiText(message), ToAnsiText(details))
{
}

// Checks what can be told without a driver first, then connects and proves the connection with a
// query. Failures after that point share one exit, which closes and removes the connection before
// throwing.
QSqlDatabase OpenDatabase(const DatabaseSettings& settings, const QString& connectionName)
{
    if (settings.Path.isEmpty())
        Unusable(QString::fromUtf8("Nenhum banco de dados foi configurado. Defina Database/Path em pedhost.ini "
                                   "ou use a opção --db."));
    // SQLite would create a missing file on opening it, so a mistyped path has to be caught here.
    if (IsLocalFile(settings) && !QFileInfo(settings.Path).isFile())
        Unusable(QString::fromUtf8("O banco de dados %1 não existe. Confira Database/Path em pedhost.ini ou a "
                                   "opção --db; para criar um banco novo use \"pedhost db init\".")
                     .arg(DatabaseTarget(settings)));
    // addDatabase replaces an existing connection of the same name, which would break the code
    // still using it.
    if (QSqlDatabase::contains(connectionName))
        throw EDatabaseError(Format("Cannot open the database %s: the connection %s is already open",
                                    {ToAnsiText(settings.Path), ToAnsiText(connectionName)}));
    if (settings.Kind == DatabaseKind::Firebird)
        PrepareFirebirdEngine(settings);

    // Declared outside the block below because the text is needed after the connection's handles
    // are gone.
    QString error;
    {
        // The block ends the life of the database handle and of the probe query before
        // removeDatabase runs; Qt requires that no handle or query still uses a connection being
        // removed.
        QSqlDatabase database = QSqlDatabase::addDatabase(driverName(settings.Kind), connectionName);
        if (!database.isValid()) {
            error = "the Qt SQL driver " + driverName(settings.Kind) + " is not available";
        } else {
            database.setDatabaseName(settings.Path);
            if (settings.Kind == DatabaseKind::Firebird) {
                database.setHostName(settings.Host);
                if (settings.Port > 0)
                    database.setPort(settings.Port);
                database.setUserName(settings.User);
                database.setPassword(settings.Password);
                // No character set option: this driver always connects in UTF8 and ignores
                // ISC_DPB_LC_CTYPE; Firebird converts to and from the WIN1252 columns itself.
            }
            if (database.open()) {
                // SQLite opens anything; only a first read shows whether the file is a database.
                QSqlQuery probe(database);
                const bool firebird = settings.Kind == DatabaseKind::Firebird;
                // SQLite leaves foreign keys unenforced unless each connection turns them on, so a
                // failure to do so counts as a failure to open.
                if (probe.exec(firebird ? "SELECT 1 FROM RDB$DATABASE" : "SELECT COUNT(*) FROM sqlite_master") &&
                    (firebird || probe.exec("PRAGMA foreign_keys = ON")))
                    return database;
                error = probe.lastError().text();
            } else {
                error = database.lastError().text();
            }
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
    throw DescribeDatabaseFailure(settings, error);
}

OpenedDatabase OpenOrCreateSampleDatabase(const DatabaseSettings& settings, const QString& connectionName,
                                          TDateTime referenceDate)
{
    OpenedDatabase result;
    // An empty path or a server goes straight to OpenDatabase, which reports its own errors.
    if (IsLocalFile(settings) && !settings.Path.isEmpty() && !QFileInfo::exists(settings.Path)) {
        CreateSampleDatabase(settings, referenceDate);
        // Reached only when creation did not throw.
        result.Created = true;
    }
    result.Database = OpenDatabase(settings, connectionName);
    return result;
}
