#include "Database.h"

#include "FirebirdFile_p.h"
#include "Package.h"
#include "SampleData_p.h"
#include "SqlScript_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

extern const PackageResource DatabaseSchemaScript[];
extern const PackageResource FirebirdRoutinesScript[];

namespace {

AnsiString toAnsi(const QString& text) { return Utf8ToAnsi(text.toUtf8().toStdString()); }

QString fromAnsi(const std::string& text) { return QString::fromStdString(AnsiToUtf8(text)); }

QString driverName(DatabaseKind kind) { return kind == DatabaseKind::Firebird ? "QIBASE" : "QSQLITE"; }

// A file we can see: always for SQLite, for Firebird unless a server holds it.
bool isLocalFile(const DatabaseSettings& settings)
{
    return settings.Kind == DatabaseKind::SQLite || settings.Host.isEmpty();
}

QString quoted(const QString& text) { return QString::fromUtf8("“") + text + QString::fromUtf8("”"); }

[[noreturn]] void unusable(const QString& message, const QString& details = {})
{
    throw EDatabaseUnusable(message, details);
}

// mkdir -p with mode 0700, then insists that the folder is ours and closed to others.
void makeOwnFolder(const std::string& path)
{
    auto fail = [&](const char* what, int error) {
        throw EDatabaseError(
            Format("Cannot use the Firebird folder %s: %s%s", {path, what, error ? std::strerror(error) : ""}));
    };
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            fail("", errno);
        if (slash == std::string::npos)
            break;
    }
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) // a link is no folder of ours, wherever it points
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

// Points link at target, replacing whatever is there in one step (several processes may start at once).
void placeLink(const std::string& target, const std::string& link)
{
    char current[4096];
    const ssize_t length = ::readlink(link.c_str(), current, sizeof current - 1);
    if (length >= 0 && std::string(current, static_cast<size_t>(length)) == target)
        return;
    const std::string temporary = link + ".new" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (::symlink(target.c_str(), temporary.c_str()) != 0 || ::rename(temporary.c_str(), link.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw EDatabaseError(
            Format("Cannot link %s in the Firebird configuration folder: %s", {link, std::strerror(error)}));
    }
}

void copyWhenChanged(const std::string& source, const std::string& copy)
{
    const QFileInfo from(QString::fromStdString(source)), to(QString::fromStdString(copy));
    if (!from.exists() ||
        (to.exists() && !to.isSymLink() && to.size() == from.size() && to.lastModified() >= from.lastModified()))
        return;
    const QString temporary = QString::fromStdString(copy + ".new" + std::to_string(::getpid()));
    QFile::remove(temporary);
    if (!QFile::copy(from.filePath(), temporary) ||
        ::rename(QFile::encodeName(temporary).constData(), copy.c_str()) != 0) {
        QFile::remove(temporary);
        throw EDatabaseError(Format("Cannot copy %s into the Firebird configuration folder", {source}));
    }
}

// The embedded engine's root: our firebird.conf, the installed engine's plugins, character sets and messages.
void prepareEngineFolder(const std::string& folder)
{
#ifdef PED_FIREBIRD_ROOT
    makeOwnFolder(folder);
    const std::string installed = PED_FIREBIRD_ROOT;
    for (const char* entry : {"plugins", "lib", "UDF", "firebird.msg", "plugins.conf"})
        if (QFileInfo::exists(QString::fromStdString(installed + "/" + entry)))
            placeLink(installed + "/" + entry, folder + "/" + entry);
    // The character sets' module is refused through a link (the engine resolves it and finds it
    // outside its root), so it is copied, and copied again when the installed one changes.
    const std::string intl = folder + "/intl";
    if (struct stat info; ::lstat(intl.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        ::unlink(intl.c_str()); // the link an earlier version made
    makeOwnFolder(intl);
    placeLink(installed + "/intl/fbintl.conf", folder + "/intl/fbintl.conf");
    copyWhenChanged(installed + "/intl/libfbintl.so", folder + "/intl/libfbintl.so");
    const QByteArray config =
        "# Written by pedhost. SuperClassic lets several processes of this user open one database file\n"
        "# at once; the default (Super) takes the file for the first process alone.\n"
        "ServerMode = SuperClassic\n"
        "UdfAccess = None\n";
    const QString configPath = QString::fromStdString(folder + "/firebird.conf");
    QFile current(configPath);
    if (!current.open(QIODevice::ReadOnly) || current.readAll() != config) {
        QSaveFile file(configPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size() || !file.commit())
            throw EDatabaseError(
                Format("Cannot write %s: %s", {folder + "/firebird.conf", toAnsi(file.errorString())}));
    }
    const std::string aliases = folder + "/databases.conf";
    if (const int fd = ::open(aliases.c_str(), O_WRONLY | O_CREAT, 0600); fd >= 0)
        ::close(fd);
    ::setenv("FIREBIRD", folder.c_str(), 1);
#else
    (void)folder; // an engine whose folders we do not know runs with its own configuration
#endif
}

void runScript(QSqlDatabase& database, const PackageResource& resource, const DatabaseSettings& settings)
{
    for (const std::string& statement :
         SplitSqlScript(std::string_view(resource.Data, resource.Size), resource.FileName)) {
        QSqlQuery query(database);
        if (!query.exec(QString::fromUtf8(statement)))
            unusable(QString::fromUtf8("Não foi possível criar as tabelas e rotinas no banco de dados %1 "
                                       "(%2); confira se ele está vazio e se o usuário pode criar tabelas.")
                         .arg(DatabaseTarget(settings), QString::fromUtf8(resource.FileName)),
                     query.lastError().text());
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

const char* const kTables[] = {"FILIAL", "CLIENTE", "PEDIDO", "ITEMPEDIDO"};

bool hasAnyTable(const QSqlDatabase& database)
{
    const QStringList tables = database.tables(QSql::Tables);
    for (const char* table : kTables)
        if (tables.contains(QString::fromLatin1(table), Qt::CaseInsensitive))
            return true;
    return false;
}

int countOf(QSqlDatabase& database, const char* table)
{
    QSqlQuery query(database);
    return query.exec(QString("SELECT COUNT(*) FROM ") + table) && query.next() ? query.value(0).toInt() : 0;
}

// A server's database made anew: the objects of the order module go, children first.
void dropObjects(QSqlDatabase& database, const DatabaseSettings& settings)
{
    const QStringList tables = database.tables(QSql::Tables);
    QStringList statements;
    auto exists = [&](const char* sql) {
        QSqlQuery query(database);
        return query.exec(sql) && query.next();
    };
    if (exists("SELECT 1 FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = 'INSTR'"))
        statements << "DROP FUNCTION INSTR";
    for (const char* procedure : {"SE_LISTA", "SE_TODOS", "LISTA_CLIENTE", "PARAM"})
        if (exists(qPrintable(QString("SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = '%1'").arg(procedure))))
            statements << QString("DROP PROCEDURE ") + procedure;
    for (const char* table : {"ITEMPEDIDO", "PEDIDO", "CLIENTE", "FILIAL"})
        if (tables.contains(QString::fromLatin1(table), Qt::CaseInsensitive))
            statements << QString("DROP TABLE ") + table;
    for (const QString& sql : statements) {
        QSqlQuery query(database);
        if (!query.exec(sql))
            unusable(QString::fromUtf8("Não foi possível apagar as tabelas antigas do banco de dados %1; "
                                       "feche os programas que o usam e tente de novo.")
                         .arg(DatabaseTarget(settings)),
                     query.lastError().text());
    }
}

// The schema, the routines and the sample into an open database; counts what it holds afterwards.
void fill(QSqlDatabase& database, const DatabaseSettings& settings, const InitOptions& options, InitResult& result)
{
    runScript(database, DatabaseSchemaScript[0], settings);
    if (settings.Kind == DatabaseKind::Firebird)
        runScript(database, FirebirdRoutinesScript[0], settings);
    if (options.Sample) {
        try {
            InsertSampleData(database, GenerateSampleData(toQDate(options.ReferenceDate)));
        } catch (const EDatabaseError& e) {
            unusable(QString::fromUtf8("Não foi possível gravar os dados de exemplo no banco de dados %1.")
                         .arg(DatabaseTarget(settings)),
                     fromAnsi(e.Message()));
        }
    }
    result.Branches = countOf(database, "FILIAL");
    result.Clients = countOf(database, "CLIENTE");
    result.Orders = countOf(database, "PEDIDO");
    result.Items = countOf(database, "ITEMPEDIDO");
}

// Runs work on the database under a connection of its own, closed afterwards whatever happens.
template <class Work> void withConnection(const DatabaseSettings& settings, Work work)
{
    const QString name = uniqueConnectionName();
    try {
        QSqlDatabase database = OpenDatabase(settings, name);
        work(database);
        database.close();
    } catch (...) {
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    QSqlDatabase::removeDatabase(name);
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A local database built beside its place under a temporary name, then moved there in one step:
// an interrupted run leaves only the temporary file, which nothing opens.
void buildLocalFile(const DatabaseSettings& settings, const InitOptions& options, InitResult& result)
{
    const QFileInfo target(settings.Path);
    const QString where = QDir::toNativeSeparators(target.absoluteFilePath());
    if (!target.absoluteDir().exists())
        unusable(QString::fromUtf8("Não foi possível criar o banco de dados %1: a pasta %2 não existe. "
                                   "Crie a pasta ou escolha outro caminho.")
                     .arg(where, QDir::toNativeSeparators(target.absolutePath())));
    // What an interrupted run left: files of processes that are gone.
    const QDir folder = target.absoluteDir();
    for (const QString& name : folder.entryList({"." + target.fileName() + ".*.part"}, QDir::Files | QDir::Hidden)) {
        const QString pid = name.mid(target.fileName().size() + 2).section('-', 0, 0);
        if (bool number = false; pid.toInt(&number) > 0 && number && ::kill(pid.toInt(), 0) != 0 && errno == ESRCH)
            QFile::remove(folder.filePath(name));
    }
    static std::atomic<int> counter{0};
    DatabaseSettings building = settings;
    building.Path = target.absoluteDir().filePath(
        QString(".%1.%2-%3.part").arg(target.fileName()).arg(::getpid()).arg(++counter));
    const QByteArray temporary = QFile::encodeName(building.Path);
    const QByteArray final = QFile::encodeName(target.absoluteFilePath());
    auto failCreate = [&](const QString& details) {
        unusable(QString::fromUtf8("Não foi possível criar o banco de dados %1; nada foi gravado no lugar dele. "
                                   "Confira o espaço em disco e as permissões da pasta.")
                     .arg(where),
                 details);
    };
    try {
        if (settings.Kind == DatabaseKind::Firebird) {
            EnsureFirebirdLockFolder();
            try {
                CreateFirebirdFile(building);
            } catch (const EDatabaseUnusable&) {
                throw;
            } catch (const EDatabaseError& e) {
                failCreate(fromAnsi(e.Message()));
            }
        } else {
            const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0)
                failCreate(errnoText(errno));
            ::close(fd);
        }
        // The engine makes its files open to the group; this one may guard a password.
        if (::chmod(temporary.constData(), 0600) != 0)
            failCreate(errnoText(errno));
        withConnection(building, [&](QSqlDatabase& database) { fill(database, settings, options, result); });
        if (options.Force) {
            result.Replaced = QFileInfo::exists(settings.Path);
            if (::rename(temporary.constData(), final.constData()) != 0)
                failCreate(errnoText(errno));
        } else {
            // link() refuses an existing name: a file made meanwhile by someone else is kept.
            if (::link(temporary.constData(), final.constData()) != 0) {
                const int error = errno;
                if (error == EEXIST)
                    unusable(QString::fromUtf8("O banco de dados %1 já existe; nada foi alterado. Use outro "
                                               "caminho, ou \"pedhost db init --force\" para substituí-lo.")
                                 .arg(where));
                failCreate(errnoText(error));
            }
            ::unlink(temporary.constData());
        }
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    result.CreatedFile = true;
}

void refuseFilled(const DatabaseSettings& settings)
{
    unusable(QString::fromUtf8("O banco de dados %1 já tem as tabelas do módulo de pedidos; nada foi alterado. "
                               "Use \"pedhost db init --force\" para recriá-lo (os dados atuais serão perdidos).")
                 .arg(DatabaseTarget(settings)));
}

} // namespace

QString DatabaseTarget(const DatabaseSettings& settings)
{
    if (!isLocalFile(settings)) {
        const QString host = settings.Port > 0 ? settings.Host + "/" + QString::number(settings.Port) : settings.Host;
        return host + ":" + settings.Path;
    }
    return settings.Path.isEmpty() ? settings.Path
                                   : QDir::toNativeSeparators(QFileInfo(settings.Path).absoluteFilePath());
}

EDatabaseUnusable::EDatabaseUnusable(const QString& message, const QString& details)
    : EDatabaseError(toAnsi(message), toAnsi(details))
{
}

EDatabaseUnusable DescribeDatabaseFailure(const DatabaseSettings& settings, const QString& driverText)
{
    const QString text = driverText.toLower();
    auto has = [&](std::initializer_list<const char*> words) {
        for (const char* word : words)
            if (text.contains(QString::fromLatin1(word)))
                return true;
        return false;
    };
    const QString where = DatabaseTarget(settings);
    QString message;
    if (!isLocalFile(settings) &&
        has({"unable to complete network request", "failed to establish a connection", "connection refused",
             "connection shutdown", "error reading data from the connection", "error writing data to the connection",
             "connection lost", "network"}))
        message = QString::fromUtf8("Não foi possível conectar ao servidor de banco de dados %1. Verifique se o "
                                    "servidor está em execução e confira Database/Host e Database/Port em "
                                    "pedhost.ini.")
                      .arg(quoted(settings.Port > 0 ? settings.Host + "/" + QString::number(settings.Port)
                                                    : settings.Host));
    else if (has({"user name and password are not defined", "login"}))
        message = QString::fromUtf8("O banco de dados %1 recusou o usuário %2. Confira Database/User e "
                                    "Database/Password em pedhost.ini (ou a variável PED_DB_PASSWORD).")
                      .arg(where, quoted(settings.User));
    else if (has({"\"lock\" operation", "database is locked", "database already opened", "object in use"}))
        message = QString::fromUtf8("O banco de dados %1 está em uso exclusivo por outro programa. Feche esse "
                                    "programa e tente de novo.")
                      .arg(where);
    else if (has({"permission denied", "readonly database", "read-only"}))
        message = QString::fromUtf8("Sem permissão para abrir o banco de dados %1. Confira as permissões do "
                                    "arquivo e da pasta.")
                      .arg(where);
    else if (has({"no such file or directory", "does not exist"}))
        message = QString::fromUtf8("O banco de dados %1 não existe. Confira Database/Path em pedhost.ini ou a "
                                    "opção --db; para criar um banco novo use \"pedhost db init\".")
                      .arg(where);
    else if (has({"not a valid database", "file is not a database", "consistency check", "is not defined",
                  "file size is less than expected", "malformed", "unsupported on-disk structure", "wrong page type",
                  "checksum", "corrupt", "\"read\" operation"}))
        message = QString::fromUtf8("O arquivo %1 não é um banco de dados utilizável: está danificado ou não é "
                                    "um banco de dados. Restaure uma cópia de segurança ou crie um banco novo "
                                    "com \"pedhost db init\".")
                      .arg(where);
    else
        message = QString::fromUtf8("Não foi possível abrir o banco de dados %1. Confira as configurações do "
                                    "banco de dados em pedhost.ini; os detalhes técnicos estão abaixo.")
                      .arg(where);
    return EDatabaseUnusable(message, driverText);
}

void EnsureFirebirdLockFolder()
{
    if (const char* lock = std::getenv("FIREBIRD_LOCK"); !lock || !*lock) {
        std::string folder;
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && QFileInfo(runtime).isDir())
            folder = std::string(runtime) + "/ped03400-firebird";
        else if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache && cache[0] == '/')
            folder = std::string(cache) + "/ped03400/firebird-lock";
        else
            folder = homeFolder() + "/.cache/ped03400/firebird-lock";
        makeOwnFolder(folder);
        ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    }
    if (const char* root = std::getenv("FIREBIRD"); !root || !*root) {
        // Beside the lock folder, by the same rule, so that every process of the user finds the same one.
        std::string folder;
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && QFileInfo(runtime).isDir())
            folder = std::string(runtime) + "/ped03400-firebird-conf";
        else if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache && cache[0] == '/')
            folder = std::string(cache) + "/ped03400/firebird-conf";
        else
            folder = homeFolder() + "/.cache/ped03400/firebird-conf";
        prepareEngineFolder(folder);
    }
}

QString MissingTable(const QSqlDatabase& database)
{
    const QStringList tables = database.tables(QSql::Tables);
    for (const char* table : kTables)
        if (!tables.contains(QString::fromLatin1(table), Qt::CaseInsensitive))
            return QString::fromLatin1(table);
    return {};
}

void MakePrivateFolder(const QString& path)
{
    const std::string folder = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toStdString();
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            unusable(QString::fromUtf8("Não foi possível criar a pasta %1. Confira as permissões ou escolha outro "
                                       "caminho para o banco de dados.")
                         .arg(QString::fromStdString(part)),
                     errnoText(errno));
        if (slash == std::string::npos)
            break;
    }
}

QSqlDatabase OpenDatabase(const DatabaseSettings& settings, const QString& connectionName)
{
    if (settings.Path.isEmpty())
        unusable(QString::fromUtf8("Nenhum banco de dados foi configurado. Defina Database/Path em pedhost.ini "
                                   "ou use a opção --db."));
    if (isLocalFile(settings) && !QFileInfo(settings.Path).isFile())
        unusable(QString::fromUtf8("O banco de dados %1 não existe. Confira Database/Path em pedhost.ini ou a "
                                   "opção --db; para criar um banco novo use \"pedhost db init\".")
                     .arg(DatabaseTarget(settings)));
    if (QSqlDatabase::contains(connectionName))
        throw EDatabaseError(Format("Cannot open the database %s: the connection %s is already open",
                                    {toAnsi(settings.Path), toAnsi(connectionName)}));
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

InitResult InitializeDatabase(const DatabaseSettings& settings, const InitOptions& options)
{
    if (settings.Path.isEmpty())
        unusable(QString::fromUtf8("Nenhum banco de dados foi configurado. Defina Database/Path em pedhost.ini "
                                   "ou use a opção --db."));
    InitResult result;
    if (isLocalFile(settings)) {
        if (QFileInfo::exists(settings.Path) && !options.Force) {
            // An empty database someone made for us is filled where it is.
            withConnection(settings, [&](QSqlDatabase& database) {
                if (hasAnyTable(database))
                    refuseFilled(settings);
                fill(database, settings, options, result);
            });
            return result;
        }
        buildLocalFile(settings, options, result);
        return result;
    }

    // A server: its disk is not ours to see, so the database is opened, or made when it cannot be.
    const QString name = uniqueConnectionName();
    try {
        QSqlDatabase database;
        try {
            database = OpenDatabase(settings, name);
        } catch (const EDatabaseUnusable& openError) {
            try {
                CreateFirebirdFile(settings);
            } catch (const EDatabaseError& createError) {
                throw EDatabaseUnusable(fromAnsi(openError.Message()),
                                        fromAnsi(openError.Detail()) + "\n" + fromAnsi(createError.Message()));
            }
            result.CreatedFile = true;
            database = OpenDatabase(settings, name);
        }
        if (hasAnyTable(database)) {
            if (!options.Force)
                refuseFilled(settings);
            dropObjects(database, settings);
            result.Replaced = true;
        }
        fill(database, settings, options, result);
        database.close();
    } catch (...) {
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

void CreateSampleDatabase(const DatabaseSettings& settings, TDateTime referenceDate)
{
    if (isLocalFile(settings) && QFileInfo::exists(settings.Path))
        unusable(QString::fromUtf8("O banco de dados %1 já existe; nada foi alterado. Use outro caminho, ou "
                                   "\"pedhost db init --force\" para substituí-lo.")
                     .arg(DatabaseTarget(settings)));
    InitOptions options;
    options.Sample = true;
    options.ReferenceDate = referenceDate;
    InitializeDatabase(settings, options);
}

void InstallFirebirdRoutines(const DatabaseSettings& settings)
{
    const QString name = uniqueConnectionName();
    {
        QSqlDatabase database = OpenDatabase(settings, name);
        runScript(database, FirebirdRoutinesScript[0], settings);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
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
