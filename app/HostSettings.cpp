/*
 * Builds the settings in layers: built-in defaults, then the INI file, then the command line. Load
 * creates a first file when there is none, checks that the path is a plain file before QSettings
 * opens it, and reads the keys through TypedValues, which throws on a value of the wrong type.
 * ApplyCommandLine belongs after Load on the same object, since it replaces only what was given.
 * Failures leave as exceptions carrying a Portuguese message and a technical detail.
 */
#include "HostSettings.h"

#include "CommandLine.h"
#include "Consiste.h"
#include "DataFolder.h"
#include "Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

AnsiString ansi(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
// The execute bit is what lets the owner enter the folder; without it the file inside could not be
// opened.
constexpr QFile::Permissions kOwnerOnlyFolder = kOwnerOnlyFile | QFile::ExeOwner;

[[noreturn]] void unreadable(const QString& file, const QString& why)
{
    throw EReadError(ansi(u("O arquivo de configuração ") + file +
                          u(" não pôde ser lido. Corrija-o (ou apague-o para voltar aos valores padrão) e "
                            "abra o programa de novo.")),
                     ansi(why));
}

// Only a plain file is read: a FIFO would hold the start for ever, a device feed it anything. The
// type is taken from the file opened without waiting, so no writer is waited for.
void checkPlainFile(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    struct stat st = {};
    // stat follows symbolic links, so a link to nothing fails here with the system's reason.
    // Asking before opening also keeps a device from being opened at all.
    if (::stat(path.constData(), &st) != 0)
        unreadable(file, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISDIR(st.st_mode))
        unreadable(file, "is a directory");
    if (S_ISREG(st.st_mode)) {
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            unreadable(file, QString::fromLocal8Bit(std::strerror(errno)));
        // The path may have come to name something else since stat, so the type is asked again of
        // the open descriptor. O_NONBLOCK keeps the open from waiting if that something is a FIFO.
        const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        ::close(fd);
        if (plain)
            return;
    }
    unreadable(file, "not a regular file (a FIFO, a socket or a device)");
}

// Each key has a type; a value not of it stops the start, naming the file, the key and the value.
class TypedValues {
public:
    TypedValues(const QSettings& ini, const QString& file) : ini_(ini), file_(file) {}

    // The fallback stands in only for a key that is absent. A key present with nothing after it
    // yields an empty string, which callers needing a default must test for themselves.
    QString Text(const char* key, const QString& fallback = {}) const
    {
        const QVariant v = ini_.value(key);
        if (!v.isValid())
            return fallback;
        // The INI format splits an unquoted value at its commas.
        if (v.typeId() == QMetaType::QStringList)
            refuse(key, v.toStringList().join(','), u("um texto (um valor com vírgula vai entre aspas)"));
        return v.toString();
    }
    // Blank counts as left out. Case matters not for the words, so "TRUE" is true, while "yes" or
    // "2" is refused rather than taken as false.
    bool Flag(const char* key, bool fallback) const
    {
        const QString v = Text(key).trimmed();
        if (v.isEmpty())
            return fallback;
        if (v.compare("true", Qt::CaseInsensitive) == 0 || v == "1")
            return true;
        if (v.compare("false", Qt::CaseInsensitive) == 0 || v == "0")
            return false;
        refuse(key, v, u("true nem false"));
    }
    // The range binds what the file says, not the fallback, which may lie outside it to mean "not
    // set". Text that is no integer, or too big for an int, clears ok and is refused like one out
    // of range.
    int Number(const char* key, int fallback, int lowest, int highest) const
    {
        const QString v = Text(key).trimmed();
        if (v.isEmpty())
            return fallback;
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok || n < lowest || n > highest)
            refuse(key, v, u("um número inteiro de %1 a %2").arg(lowest).arg(highest));
        return n;
    }
    [[noreturn]] void refuse(const char* key, const QString& value, const QString& expected) const
    {
        const QString shown = ShownValue(value);
        throw EConvertError(ansi(u("Em ") + file_ + u(", o valor '") + shown + u("' de ") + key + u(" não é ") +
                                 expected + u(": corrija o valor ou apague a linha.")),
                            ansi(QString(key) + "=" + shown));
    }

private:
    // Held by reference, so the QSettings must outlive this object.
    const QSettings& ini_;
    QString file_;
};

// The first run's file: a folder and a file of the user's own, as they may hold a password.
void writeFirstFile(const QString& file)
{
    const QString folder = QFileInfo(file).path();
    // Noted before mkpath, because afterwards the folder exists either way. Only a folder created
    // here has its permissions narrowed; one that was already there keeps its own.
    const bool made = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        throw EReadError(ansi(u("A pasta de configuração ") + folder +
                              u(" não pôde ser criada. Confira as permissões da pasta acima dela.")),
                         "mkpath failed");
    if (made)
        QFile::setPermissions(folder, kOwnerOnlyFolder);
    QFile created(file);
    // NewOnly fails if the file has appeared meanwhile, so an existing one is never overwritten.
    // The permissions are set while the file is still empty.
    if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !created.setPermissions(kOwnerOnlyFile))
        throw EReadError(ansi(u("O arquivo de configuração ") + file +
                              u(" não pôde ser criado. Confira as permissões da pasta ") + folder + "."),
                         ansi(created.errorString()));
    created.close();
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue("Branch/Code", "0001");
    ini.setValue("Branch/Bound", false);
    // Written out now rather than in the destructor, so that the permissions set next apply to the
    // finished file, even if saving put a new one in its place.
    ini.sync();
    QFile::setPermissions(file, kOwnerOnlyFile);
}

} // namespace

// Load and ApplyCommandLine both pass codes through here, so a code has the same form whichever of
// them supplied it.
AnsiString StoredBranchCode(const QString& code)
{
    return Ajusta(Utf8ToAnsi(code.toStdString()), static_cast<int>(kBranchCodeWidth));
}

QString HostSettings::DefaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/ped03400/pedhost.ini";
}

QString HostSettings::DefaultDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/ped03400/pedidos.fdb";
}

QString HostSettings::DefaultReportDirectory() { return DataFolder("reports"); }

DatabaseKind DatabaseKindForPath(const QString& path)
{
    // Only the last extension counts, in any case: "orders.old.FDB" gives "fdb" and so Firebird.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "fdb" || suffix == "gdb")
        return DatabaseKind::Firebird;
    if (suffix == "db" || suffix == "sqlite" || suffix == "sqlite3")
        return DatabaseKind::SQLite;
    throw EConvertError(ansi(u("O tipo do banco de dados ") + path +
                             u(" não se deduz da extensão: use um arquivo .fdb (Firebird) ou .db (SQLite), ou "
                               "defina Database/Kind.")),
                        ansi("unknown extension '" + suffix + "'"));
}

HostSettings HostSettings::Load(const QString& file)
{
    HostSettings s;
    const QFileInfo info(file);
    // A link whose target is missing does not exist either, but it is no first run: it goes on to
    // checkPlainFile, which reports it, and nothing is created through it.
    if (!info.exists() && !info.isSymLink())
        writeFirstFile(file);
    checkPlainFile(file);
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        unreadable(file, ini.status() == QSettings::FormatError ? "format error" : "access error");
    // A password in a file others may read is tightened to the owner's eyes.
    if (ini.contains("Database/Password") &&
        (info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)))
        QFile::setPermissions(file, kOwnerOnlyFile);
    const TypedValues values(ini, file);
    // A path left empty ("Path=") means the default, as a line left out does: there is no
    // database at "".
    s.Database.Path = values.Text("Database/Path");
    if (s.Database.Path.isEmpty())
        s.Database.Path = DefaultDatabasePath();
    // Needs the path settled above, as a blank kind is deduced from its extension. A kind that is
    // named wins, so a file with an unusual extension can be used by setting Database/Kind.
    const QString kind = values.Text("Database/Kind").trimmed();
    if (kind.compare("firebird", Qt::CaseInsensitive) == 0)
        s.Database.Kind = DatabaseKind::Firebird;
    else if (kind.compare("sqlite", Qt::CaseInsensitive) == 0)
        s.Database.Kind = DatabaseKind::SQLite;
    else if (kind.isEmpty())
        s.Database.Kind = DatabaseKindForPath(s.Database.Path);
    else
        values.refuse("Database/Kind", kind, u("firebird nem sqlite"));
    s.Database.Host = values.Text("Database/Host");
    // Zero means no port was set. It can come only from a blank or missing key: "0" in the file is
    // refused, as is "70000".
    s.Database.Port = values.Number("Database/Port", 0, 1, 65535);
    s.Database.User = values.Text("Database/User", "SYSDBA");
    // The password comes from the environment or the settings file, never from the program.
    const QByteArray envPassword = qgetenv("PED_DB_PASSWORD");
    // A variable set to nothing counts as not set, and the file's value is used.
    s.Database.Password = !envPassword.isEmpty() ? QString::fromUtf8(envPassword)
                                                 : values.Text("Database/Password", "masterkey");
    // The struct's own initial value serves as the fallback, so that default is kept in one place;
    // the two Interface flags below do the same.
    s.Database.Timeout = values.Number("Database/Timeout", s.Database.Timeout, 1, 86400);
    s.BranchCode = StoredBranchCode(values.Text("Branch/Code", "0001"));
    s.Bound = values.Flag("Branch/Bound", false);
    s.ReportDirectory = values.Text("Reports/Directory", DefaultReportDirectory());
    s.Language = values.Text("Interface/Language");
    s.EnterMovesFocus = values.Flag("Interface/EnterMovesFocus", s.EnterMovesFocus);
    s.RememberValues = values.Flag("Interface/RememberValues", s.RememberValues);
    return s;
}

QString HostSettings::RememberedValuesFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/ped03400/dialog-values.ini";
}

void HostSettings::ApplyCommandLine(const CommandLine& line)
{
    // The kind is deduced afresh, dropping any Database/Kind from the file, which described the
    // other database. A path with an unknown extension therefore throws here.
    if (line.DatabasePath) {
        Database.Path = *line.DatabasePath;
        Database.Kind = DatabaseKindForPath(Database.Path);
    }
    if (line.BranchCode)
        BranchCode = StoredBranchCode(*line.BranchCode);
    if (line.ReportDirectory)
        ReportDirectory = *line.ReportDirectory;
    // The option can only switch binding on; when it is absent the file's value stands.
    if (line.Bound)
        Bound = true;
}
