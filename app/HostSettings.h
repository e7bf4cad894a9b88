#pragma once
// The host's settings: an INI file in the user's configuration folder, overridden on the command line.
#include "AnsiString.h"
#include "Database.h"

#include <QString>
#include <QStringList>

struct HostSettings {
    DatabaseSettings Database;
    AnsiString BranchCode = "0001";
    bool Bound = false; // the order module bound to the current branch
    QString ReportDirectory;
    bool CreateIfMissing = true; // a database path that does not exist gets the sample database

    // ~/.config/ped03400/pedhost.ini (XDG_CONFIG_HOME honoured); the file is written with the
    // branch defaults on first run so the user can find and edit it. The database path and the
    // report folder are left out until the user sets them, so their defaults follow the data
    // folder and the program's place.
    static QString DefaultFile();
    static QString DefaultDatabasePath();
    static QString DefaultReportDirectory();
    static HostSettings Load(const QString& file = DefaultFile());

    // Takes --db PATH, --branch CODE, --bound and --reports DIR out of args; EConvertError for a
    // flag without its value.
    void ApplyArguments(QStringList& args);
};

// Firebird for .fdb/.gdb files, SQLite for .db/.sqlite/.sqlite3; anything else is an error.
DatabaseKind DatabaseKindForPath(const QString& path);
