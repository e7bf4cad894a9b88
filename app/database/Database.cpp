#include "Database.h"

#include "Exceptions.h"
#include "FirebirdFile_p.h"
#include "Package.h"
#include "SampleData_p.h"
#include "SqlScript_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

extern const PackageResource DatabaseSchemaScript[];
extern const PackageResource FirebirdRoutinesScript[];

namespace
{

AnsiString toAnsi(const QString& text)
{
    return Utf8ToAnsi(text.toUtf8().toStdString());
}

QString driverName(DatabaseKind kind)
{
    return kind == DatabaseKind::Firebird ? "QIBASE" : "QSQLITE";
}

// A file we can see: always for SQLite, for Firebird unless a server holds it.
bool isLocalFile(const DatabaseSettings& settings)
{
    return settings.Kind == DatabaseKind::SQLite || settings.Host.isEmpty();
}

// mkdir -p with mode 0700, then insists that the folder is ours and closed to others.
void makeOwnFolder(const std::string& path)
{
    auto fail = [&](const char* what, int error) {
        throw EDatabaseError(Format("Cannot use the Firebird lock folder %s: %s%s",
                                    {path, what, error ? std::strerror(error) : ""}));
    };
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            fail("", errno);
        if (slash == std::string::npos)
            break;
    }
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        fail("", errno);
    if (!S_ISDIR(info.st_mode))
        fail("it is not a folder", 0);
    if (info.st_uid != ::getuid())
        fail("it belongs to another user", 0);
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0)
        fail("", errno);
}

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    throw EDatabaseError("Cannot find the home folder for the Firebird lock folder: HOME is not set");
}

void runScript(QSqlDatabase& database, const PackageResource& resource, const QString& path)
{
    for (const std::string& statement :
         SplitSqlScript(std::string_view(resource.Data, resource.Size), resource.FileName)) {
        QSqlQuery query(database);
        if (!query.exec(QString::fromUtf8(statement)))
            throw EDatabaseError(Format("Cannot set up the database %s (%s): %s",
                                        {toAnsi(path), resource.FileName, toAnsi(query.lastError().text())}));
    }
}

QString uniqueConnectionName()
{
    static std::atomic<int> counter{0};
    return QString("pedhost_database_create_%1").arg(++counter);
}

QDate toQDate(TDateTime date)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    return QDate(year, month, day);
}

void createFile(const DatabaseSettings& settings)
{
    if (settings.Kind == DatabaseKind::Firebird) {
        EnsureFirebirdLockFolder();
        CreateFirebirdFile(settings);
        return;
    }
    QFile file(settings.Path);
    if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly))
        throw EDatabaseError(Format("Cannot create the database file %s: %s",
                                    {toAnsi(settings.Path), toAnsi(file.errorString())}));
}

} // namespace

void EnsureFirebirdLockFolder()
{
    if (const char* lock = std::getenv("FIREBIRD_LOCK"); lock && *lock)
        return;
    std::string folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && *runtime && QFileInfo(runtime).isDir())
        folder = std::string(runtime) + "/ped03400-firebird";
    else if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache && cache[0] == '/')
        folder = std::string(cache) + "/ped03400/firebird-lock";
    else
        folder = homeFolder() + "/.cache/ped03400/firebird-lock";
    makeOwnFolder(folder);
    ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
}

QSqlDatabase OpenDatabase(const DatabaseSettings& settings, const QString& connectionName)
{
    const AnsiString where = toAnsi(settings.Path);
    if (settings.Path.isEmpty())
        throw EDatabaseError("Cannot open the database: no database file is set");
    if (isLocalFile(settings) && !QFileInfo(settings.Path).isFile())
        throw EDatabaseError(Format("Cannot open the database %s: the file does not exist", {where}));
    if (QSqlDatabase::contains(connectionName))
        throw EDatabaseError(Format("Cannot open the database %s: the connection %s is already open",
                                    {where, toAnsi(connectionName)}));
    if (settings.Kind == DatabaseKind::Firebird)
        EnsureFirebirdLockFolder();

    QString error;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(driverName(settings.Kind), connectionName);
        if (!database.isValid()) {
            error = "the Qt SQL driver " + driverName(settings.Kind) + " is not available";
        } else {
            database.setDatabaseName(settings.Path);
            if (settings.Kind == DatabaseKind::Firebird) {
                database.setHostName(settings.Host);
                database.setUserName(settings.User);
                database.setPassword(settings.Password);
                // No character set option: this driver always connects in UTF8 and ignores
                // ISC_DPB_LC_CTYPE; Firebird converts to and from the WIN1252 columns itself.
            }
            if (database.open()) {
                // SQLite opens anything; only a first read shows whether the file is a database.
                QSqlQuery probe(database);
                const bool firebird = settings.Kind == DatabaseKind::Firebird;
                if (probe.exec(firebird ? "SELECT 1 FROM RDB$DATABASE"
                                        : "SELECT COUNT(*) FROM sqlite_master") &&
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
    throw EDatabaseError(Format("Cannot open the database %s: %s", {where, toAnsi(error)}));
}

void CreateSampleDatabase(const DatabaseSettings& settings, TDateTime referenceDate)
{
    const AnsiString where = toAnsi(settings.Path);
    if (settings.Path.isEmpty())
        throw EDatabaseError("Cannot create the database: no database file is set");
    if (isLocalFile(settings)) {
        const QFileInfo file(settings.Path);
        if (file.exists())
            throw EDatabaseError(Format("Cannot create the database %s: the file already exists", {where}));
        if (!file.absoluteDir().exists())
            throw EDatabaseError(Format("Cannot create the database %s: the folder %s does not exist",
                                        {where, toAnsi(QDir::toNativeSeparators(file.absolutePath()))}));
    }
    const QDate reference = toQDate(referenceDate);
    createFile(settings);

    const QString connectionName = uniqueConnectionName();
    try {
        QSqlDatabase database = OpenDatabase(settings, connectionName);
        runScript(database, DatabaseSchemaScript[0], settings.Path);
        if (settings.Kind == DatabaseKind::Firebird)
            runScript(database, FirebirdRoutinesScript[0], settings.Path);
        InsertSampleData(database, GenerateSampleData(reference));
        database.close();
    } catch (...) {
        QSqlDatabase::removeDatabase(connectionName);
        if (isLocalFile(settings))
            QFile::remove(settings.Path); // a half-made database would pass for a finished one next time
        throw;
    }
    QSqlDatabase::removeDatabase(connectionName);
}

OpenedDatabase OpenOrCreateSampleDatabase(const DatabaseSettings& settings, const QString& connectionName,
                                          TDateTime referenceDate)
{
    OpenedDatabase result;
    if (isLocalFile(settings) && !settings.Path.isEmpty() && !QFileInfo::exists(settings.Path)) {
        CreateSampleDatabase(settings, referenceDate);
        result.Created = true;
    }
    result.Database = OpenDatabase(settings, connectionName);
    return result;
}
