#include "HostSettings.h"

#include "Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

QString HostSettings::DefaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/ped03400/pedhost.ini";
}

QString HostSettings::DefaultDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/ped03400/pedidos.fdb";
}

QString HostSettings::DefaultReportDirectory()
{
    // Beside the program when installed, else the source tree's report folder.
    const QString installed = QCoreApplication::applicationDirPath() + "/../share/ped03400/reports";
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    return QStringLiteral(PED_DATA_DIR "/reports");
}

DatabaseKind DatabaseKindForPath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "fdb" || suffix == "gdb")
        return DatabaseKind::Firebird;
    if (suffix == "db" || suffix == "sqlite" || suffix == "sqlite3")
        return DatabaseKind::SQLite;
    throw EConvertError(Utf8ToAnsi(("Database '" + path +
                                    "': unknown kind; use a .fdb file (Firebird) or a .db file (SQLite), "
                                    "or set Database/Kind")
                                       .toStdString()));
}

HostSettings HostSettings::Load(const QString& file)
{
    HostSettings s;
    QSettings ini(file, QSettings::IniFormat);
    if (!QFileInfo::exists(file)) {
        QDir().mkpath(QFileInfo(file).path());
        ini.setValue("Branch/Code", "0001");
        ini.setValue("Branch/Bound", false);
        ini.sync();
    }
    s.Database.Path = ini.value("Database/Path", DefaultDatabasePath()).toString();
    const QString kind = ini.value("Database/Kind").toString().toLower();
    if (kind == "firebird")
        s.Database.Kind = DatabaseKind::Firebird;
    else if (kind == "sqlite")
        s.Database.Kind = DatabaseKind::SQLite;
    else if (kind.isEmpty())
        s.Database.Kind = DatabaseKindForPath(s.Database.Path);
    else
        throw EConvertError(Utf8ToAnsi((file + ": Database/Kind '" + kind + "' is neither firebird nor sqlite").toStdString()));
    s.Database.Host = ini.value("Database/Host").toString();
    s.Database.Port = ini.value("Database/Port", 0).toInt();
    s.Database.User = ini.value("Database/User", "SYSDBA").toString();
    // The password comes from the environment or the settings file, never from the program.
    const QByteArray envPassword = qgetenv("PED_DB_PASSWORD");
    s.Database.Password = !envPassword.isEmpty() ? QString::fromUtf8(envPassword)
                                                 : ini.value("Database/Password", "masterkey").toString();
    s.BranchCode = Utf8ToAnsi(ini.value("Branch/Code", "0001").toString().toStdString());
    s.Bound = ini.value("Branch/Bound", false).toBool();
    s.ReportDirectory = ini.value("Reports/Directory", DefaultReportDirectory()).toString();
    return s;
}

void HostSettings::ApplyArguments(QStringList& args)
{
    auto value = [&](int i) {
        if (i + 1 >= args.size())
            throw EConvertError(Utf8ToAnsi((args[i] + " needs a value").toStdString()));
        return args[i + 1];
    };
    for (int i = 0; i < args.size();) {
        const QString a = args[i];
        if (a == "--db") {
            Database.Path = QFileInfo(value(i)).absoluteFilePath();
            Database.Kind = DatabaseKindForPath(Database.Path);
            args.remove(i, 2);
        } else if (a == "--branch") {
            BranchCode = Utf8ToAnsi(value(i).toStdString());
            args.remove(i, 2);
        } else if (a == "--reports") {
            ReportDirectory = QFileInfo(value(i)).absoluteFilePath();
            args.remove(i, 2);
        } else if (a == "--bound") {
            Bound = true;
            args.remove(i);
        } else {
            ++i;
        }
    }
}
