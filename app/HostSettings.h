#pragma once
// The host's settings: an INI file in the user's configuration folder, overridden on the command line.
#include "AnsiString.h"
#include "Database.h"

#include <QString>
#include <QStringList>

struct CommandLine;

// Branch codes are stored four characters wide.
constexpr size_t kBranchCodeWidth = 4;

struct HostSettings {
    DatabaseSettings Database;
    AnsiString BranchCode = "0001"; // in the stored form of branch codes
    bool Bound = false;             // the order module bound to the current branch
    QString ReportDirectory;
    QString Language;            // Interface/Language for Qt's dialogs; empty: see InterfaceLanguage
    bool CreateIfMissing = true; // a database path that does not exist gets the sample database

    // ~/.config/ped03400/pedhost.ini (XDG_CONFIG_HOME honoured); the file is written with the
    // branch defaults on first run so the user can find and edit it. The database path and the
    // report folder are left out until the user sets them, so their defaults follow the data
    // folder and the program's place. The file may hold the database password, so it is kept
    // 0600 in a 0700 folder. A file that cannot be read is an EReadError naming it.
    static QString DefaultFile();
    static QString DefaultDatabasePath();
    static QString DefaultReportDirectory();
    static HostSettings Load(const QString& file = DefaultFile());

    // The command line's --db, --branch, --bound and --reports over the file's values.
    void ApplyCommandLine(const CommandLine& line);
};

// A branch code as the settings or the command line give it, in the stored form.
AnsiString StoredBranchCode(const QString& code);

// Firebird for .fdb/.gdb files, SQLite for .db/.sqlite/.sqlite3; anything else is an error.
DatabaseKind DatabaseKindForPath(const QString& path);
