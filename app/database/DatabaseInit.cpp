// Making a database: a new local file built aside and moved into place, an empty one filled, an existing
// one replaced only when no one uses it and after a copy of it is kept, and a server's database.
#include "Database_p.h"
#include "FirebirdFile_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString whereOf(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

[[noreturn]] void refuseInUse(const QString& where)
{
    Unusable(QString::fromUtf8("O banco de dados %1 está em uso por outro programa (uma janela, um relatório ou "
                               "uma sessão); nada foi alterado. Feche os programas que o usam e tente de novo.")
                 .arg(where));
}

void refuseFilled(const DatabaseSettings& settings)
{
    Unusable(QString::fromUtf8("O banco de dados %1 já tem as tabelas do módulo de pedidos; nada foi alterado. "
                               "Use \"pedhost db init --force\" para recriá-lo (os dados atuais serão perdidos).")
                 .arg(DatabaseTarget(settings)));
}

// Holds a local database so that no one attaches while it is copied and replaced; refuses one in use.
// Every engine on a Firebird file holds a lock on it, whatever its lock folder; SQLite locks a file
// while a program reads or writes it.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const DatabaseSettings& settings)
    {
        const QString where = whereOf(settings.Path);
        if (settings.Kind == DatabaseKind::Firebird) {
            fd_ = ::open(QFile::encodeName(settings.Path).constData(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0)
                Unusable(QString::fromUtf8("Não foi possível ler o banco de dados %1; nada foi alterado.").arg(where),
                         ErrnoText(errno));
            if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd_);
                refuseInUse(where);
            }
            return;
        }
        name_ = UniqueConnectionName();
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", name_);
        database.setDatabaseName(settings.Path);
        database.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        QSqlQuery begin(database);
        if (!database.open() || !begin.exec("BEGIN EXCLUSIVE")) {
            const QString error = database.isOpen() ? begin.lastError().text() : database.lastError().text();
            begin = QSqlQuery();
            database.close();
            database = {};
            QSqlDatabase::removeDatabase(name_);
            if (error.contains("locked", Qt::CaseInsensitive) || error.contains("busy", Qt::CaseInsensitive))
                refuseInUse(where);
            name_.clear(); // a broken file, which no program can be using: there is nothing to hold
        }
    }
    ~ExclusiveHold()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.isEmpty()) {
            {
                QSqlDatabase database = QSqlDatabase::database(name_, false);
                QSqlQuery(database).exec("ROLLBACK");
                database.close();
            }
            QSqlDatabase::removeDatabase(name_);
        }
    }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

private:
    int fd_ = -1;
    QString name_;
};

// A copy beside the file, pedidos.fdb.bak-AAAAMMDD-HHMMSS, made while ExclusiveHold keeps others out.
QString keepBackup(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    const QString where = whereOf(path);
    const QString partial = QFileInfo(path).absoluteDir().filePath(
        QString(".%1.%2-backup.part").arg(QFileInfo(path).fileName()).arg(::getpid()));
    QFile::remove(partial);
    auto fail = [&](const QString& details) {
        QFile::remove(partial);
        Unusable(QString::fromUtf8("Não foi possível guardar uma cópia do banco de dados %1 antes de substituí-lo; "
                                   "nada foi alterado. Confira o espaço em disco e as permissões da pasta.")
                     .arg(where),
                 details);
    };
    QFile original(path);
    if (!original.copy(partial))
        fail(original.errorString());
    for (int attempt = 1;; ++attempt) {
        const QString backup = where + ".bak-" + stamp + (attempt > 1 ? QString("-%1").arg(attempt) : QString());
        // link() refuses an existing name: an older copy is never overwritten.
        if (::link(QFile::encodeName(partial).constData(), QFile::encodeName(backup).constData()) == 0) {
            QFile::remove(partial);
            return backup;
        }
        if (errno != EEXIST)
            fail(ErrnoText(errno));
    }
}

// The files an interrupted run left beside the database (the engine's own companions too): those of
// processes that are gone.
void removeStaleParts(const QString& path)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QString prefix = "." + target.fileName() + ".";
    for (const QString& name : folder.entryList({prefix + "*.part*"}, QDir::Files | QDir::Hidden | QDir::System)) {
        bool number = false;
        const int pid = name.mid(prefix.size()).section('-', 0, 0).toInt(&number);
        if (number && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            QFile::remove(folder.filePath(name));
    }
}

void refuseUnwritable(const QString& path)
{
    const QString where = whereOf(path);
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        Unusable(QString::fromUtf8("Sem permissão para gravar o banco de dados %1; nada foi alterado. Peça a quem "
                                   "cuida dele que o substitua, ou use outro caminho.")
                     .arg(where),
                 ErrnoText(errno));
    if (::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK | X_OK) != 0)
        Unusable(QString::fromUtf8("Sem permissão para gravar na pasta %1, onde fica o banco de dados %2; nada foi "
                                   "alterado.")
                     .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), where),
                 ErrnoText(errno));
}

// How many orders the database holds, -1 when that cannot be told (a broken file, no tables).
int ordersIn(const DatabaseSettings& settings)
{
    int orders = -1;
    try {
        WithConnection(settings, [&](QSqlDatabase& database) {
            if (HasAnyOrderTable(database))
                orders = CountRows(database, "PEDIDO");
        });
    } catch (const EDatabaseUnusable&) {
    }
    return orders;
}

// Before anything is built: the replaced file must be idle, and its owner must agree.
bool mayReplace(const DatabaseSettings& settings, const InitOptions& options, int orders)
{
    ExclusiveHold{settings}; // released at once: only a check, taken again before the replacement
    return !options.ConfirmReplace || options.ConfirmReplace(whereOf(settings.Path), orders);
}

// A local database built beside its place under a temporary name, then moved there in one step:
// an interrupted run leaves only the temporary file, which nothing opens.
void buildLocalFile(const DatabaseSettings& settings, const InitOptions& options, InitResult& result)
{
    const QFileInfo target(settings.Path);
    const QString where = whereOf(settings.Path);
    if (!target.absoluteDir().exists())
        Unusable(QString::fromUtf8("Não foi possível criar o banco de dados %1: a pasta %2 não existe. "
                                   "Crie a pasta ou escolha outro caminho.")
                     .arg(where, QDir::toNativeSeparators(target.absolutePath())));
    const bool replacing = options.Force && target.exists();
    if (replacing)
        refuseUnwritable(settings.Path); // never a change of its rights to get our way
    if (settings.Kind == DatabaseKind::Firebird)
        PrepareFirebirdEngine(settings); // the folders of the file being replaced, if any
    if (replacing && !mayReplace(settings, options, ordersIn(settings))) {
        result.Declined = true;
        return;
    }
    static std::atomic<int> counter{0};
    DatabaseSettings building = settings;
    building.Path = target.absoluteDir().filePath(
        QString(".%1.%2-%3.part").arg(target.fileName()).arg(::getpid()).arg(++counter));
    const QByteArray temporary = QFile::encodeName(building.Path);
    const QByteArray final = QFile::encodeName(target.absoluteFilePath());
    auto failCreate = [&](const QString& details) {
        Unusable(QString::fromUtf8("Não foi possível criar o banco de dados %1; nada foi gravado no lugar dele. "
                                   "Confira o espaço em disco e as permissões da pasta.")
                     .arg(where),
                 details);
    };
    try {
        if (settings.Kind == DatabaseKind::Firebird) {
            try {
                CreateFirebirdFile(building);
            } catch (const EDatabaseUnusable&) {
                throw;
            } catch (const EDatabaseError& e) {
                failCreate(FromAnsiText(e.Message()));
            }
        } else {
            const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0)
                failCreate(ErrnoText(errno));
            ::close(fd);
        }
        // The engine makes its files open to the group; this one may guard a password.
        if (::chmod(temporary.constData(), 0600) != 0)
            failCreate(ErrnoText(errno));
        WithConnection(building, [&](QSqlDatabase& database) { FillDatabase(database, settings, options, result); });
        if (replacing) {
            ExclusiveHold hold(settings); // no one attached since the check, and no one until it is replaced
            result.Backup = keepBackup(settings.Path);
            if (::rename(temporary.constData(), final.constData()) != 0)
                failCreate(ErrnoText(errno));
            result.Replaced = true;
        } else {
            // link() refuses an existing name: a file made meanwhile by someone else is kept.
            if (::link(temporary.constData(), final.constData()) != 0) {
                const int error = errno;
                if (error == EEXIST)
                    Unusable(QString::fromUtf8("O banco de dados %1 já existe; nada foi alterado. Use outro "
                                               "caminho, ou \"pedhost db init --force\" para substituí-lo.")
                                 .arg(where));
                failCreate(ErrnoText(error));
            }
            ::unlink(temporary.constData());
        }
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    result.CreatedFile = true;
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
            Unusable(QString::fromUtf8("Não foi possível apagar as tabelas antigas do banco de dados %1; "
                                       "feche os programas que o usam e tente de novo.")
                         .arg(DatabaseTarget(settings)),
                     query.lastError().text());
    }
}

// Other programs attached to a server's database (the engine's own workers are not counted).
int otherAttachments(QSqlDatabase& database)
{
    QSqlQuery query(database);
    if (!query.exec("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                    "AND MON$SYSTEM_FLAG = 0") ||
        !query.next())
        return -1;
    return query.value(0).toInt();
}

InitResult initializeOnServer(const DatabaseSettings& settings, const InitOptions& options)
{
    InitResult result;
    const QString name = UniqueConnectionName();
    try {
        QSqlDatabase database;
        try {
            database = OpenDatabase(settings, name);
        } catch (const EDatabaseUnusable& openError) {
            try {
                CreateFirebirdFile(settings);
            } catch (const EDatabaseError& createError) {
                throw EDatabaseUnusable(FromAnsiText(openError.Message()),
                                        FromAnsiText(openError.Detail()) + "\n" + FromAnsiText(createError.Message()));
            }
            result.CreatedFile = true;
            database = OpenDatabase(settings, name);
        }
        if (HasAnyOrderTable(database)) {
            if (!options.Force)
                refuseFilled(settings);
            if (otherAttachments(database) != 0)
                refuseInUse(DatabaseTarget(settings));
            if (options.ConfirmReplace &&
                !options.ConfirmReplace(DatabaseTarget(settings), CountRows(database, "PEDIDO"))) {
                result.Declined = true;
            } else {
                // The engine's backup, beside the database on the server's disk (gbak -c restores it).
                const QString backup = settings.Path + ".bak-" +
                                       QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
                try {
                    BackUpOnServer(settings, backup);
                } catch (const EDatabaseError& e) {
                    Unusable(QString::fromUtf8("Não foi possível guardar uma cópia do banco de dados %1 antes de "
                                               "substituí-lo; nada foi alterado.")
                                 .arg(DatabaseTarget(settings)),
                             FromAnsiText(e.Message()));
                }
                result.Backup = backup;
                dropObjects(database, settings);
                result.Replaced = true;
            }
        }
        if (!result.Declined)
            FillDatabase(database, settings, options, result);
        database.close();
    } catch (...) {
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace

InitResult InitializeDatabase(const DatabaseSettings& settings, const InitOptions& options)
{
    if (settings.Path.isEmpty())
        Unusable(QString::fromUtf8("Nenhum banco de dados foi configurado. Defina Database/Path em pedhost.ini "
                                   "ou use a opção --db."));
    if (!IsLocalFile(settings))
        return initializeOnServer(settings, options); // its disk is not ours to see
    InitResult result;
    if (QFileInfo(settings.Path).absoluteDir().exists())
        removeStaleParts(settings.Path);
    if (QFileInfo::exists(settings.Path) && !options.Force) {
        // An empty database someone made for us is filled where it is.
        WithConnection(settings, [&](QSqlDatabase& database) {
            if (HasAnyOrderTable(database))
                refuseFilled(settings);
            FillDatabase(database, settings, options, result);
        });
        return result;
    }
    buildLocalFile(settings, options, result);
    return result;
}

void CreateSampleDatabase(const DatabaseSettings& settings, TDateTime referenceDate)
{
    if (IsLocalFile(settings) && QFileInfo::exists(settings.Path))
        Unusable(QString::fromUtf8("O banco de dados %1 já existe; nada foi alterado. Use outro caminho, ou "
                                   "\"pedhost db init --force\" para substituí-lo.")
                     .arg(DatabaseTarget(settings)));
    InitOptions options;
    options.Sample = true;
    options.ReferenceDate = referenceDate;
    InitializeDatabase(settings, options);
}
