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

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

AnsiString ansi(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOwnerOnlyFolder = kOwnerOnlyFile | QFile::ExeOwner;

[[noreturn]] void unreadable(const QString& file, const QString& why)
{
    throw EReadError(ansi(u("O arquivo de configuração ") + file +
                          u(" não pôde ser lido. Corrija-o (ou apague-o para voltar aos valores padrão) e "
                            "abra o programa de novo.")),
                     ansi(why));
}

// The first run's file: a folder and a file of the user's own, as they may hold a password.
void writeFirstFile(const QString& file)
{
    const QString folder = QFileInfo(file).path();
    const bool made = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        throw EReadError(ansi(u("A pasta de configuração ") + folder +
                              u(" não pôde ser criada. Confira as permissões da pasta acima dela.")),
                         "mkpath failed");
    if (made)
        QFile::setPermissions(folder, kOwnerOnlyFolder);
    QFile created(file);
    if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !created.setPermissions(kOwnerOnlyFile))
        throw EReadError(ansi(u("O arquivo de configuração ") + file +
                              u(" não pôde ser criado. Confira as permissões da pasta ") + folder + "."),
                         ansi(created.errorString()));
    created.close();
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue("Branch/Code", "0001");
    ini.setValue("Branch/Bound", false);
    ini.sync();
    QFile::setPermissions(file, kOwnerOnlyFile);
}

} // namespace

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
    if (!info.exists() && !info.isSymLink())
        writeFirstFile(file);
    else if (info.isDir())
        unreadable(file, "is a directory");
    QFile probe(file);
    if (!probe.open(QIODevice::ReadOnly))
        unreadable(file, probe.errorString());
    probe.close();
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        unreadable(file, ini.status() == QSettings::FormatError ? "format error" : "access error");
    // A password in a file others may read is tightened to the owner's eyes.
    if (ini.contains("Database/Password") &&
        (info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)))
        QFile::setPermissions(file, kOwnerOnlyFile);
    // A path left empty ("Path=") means the default, as a line left out does: there is no
    // database at "".
    s.Database.Path = ini.value("Database/Path").toString();
    if (s.Database.Path.isEmpty())
        s.Database.Path = DefaultDatabasePath();
    const QString kind = ini.value("Database/Kind").toString().toLower();
    if (kind == "firebird")
        s.Database.Kind = DatabaseKind::Firebird;
    else if (kind == "sqlite")
        s.Database.Kind = DatabaseKind::SQLite;
    else if (kind.isEmpty())
        s.Database.Kind = DatabaseKindForPath(s.Database.Path);
    else
        throw EConvertError(ansi(u("Em ") + file + u(", Database/Kind '") + kind +
                                 u("' não é firebird nem sqlite: corrija o valor ou apague a linha.")),
                            ansi("Database/Kind=" + kind));
    s.Database.Host = ini.value("Database/Host").toString();
    s.Database.Port = ini.value("Database/Port", 0).toInt();
    s.Database.User = ini.value("Database/User", "SYSDBA").toString();
    // The password comes from the environment or the settings file, never from the program.
    const QByteArray envPassword = qgetenv("PED_DB_PASSWORD");
    s.Database.Password = !envPassword.isEmpty() ? QString::fromUtf8(envPassword)
                                                 : ini.value("Database/Password", "masterkey").toString();
    s.BranchCode = StoredBranchCode(ini.value("Branch/Code", "0001").toString());
    s.Bound = ini.value("Branch/Bound", false).toBool();
    s.ReportDirectory = ini.value("Reports/Directory", DefaultReportDirectory()).toString();
    s.Language = ini.value("Interface/Language").toString();
    return s;
}

void HostSettings::ApplyCommandLine(const CommandLine& line)
{
    if (line.DatabasePath) {
        Database.Path = *line.DatabasePath;
        Database.Kind = DatabaseKindForPath(Database.Path);
    }
    if (line.BranchCode)
        BranchCode = StoredBranchCode(*line.BranchCode);
    if (line.ReportDirectory)
        ReportDirectory = *line.ReportDirectory;
    if (line.Bound)
        Bound = true;
}
