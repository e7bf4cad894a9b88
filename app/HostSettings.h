#pragma once
// The host's settings: an INI file in the user's configuration folder, overridden on the command line.
#include "AnsiString.h"
#include "Database.h"

#include <QString>
#include <QStringList>

struct CommandLine;

// Branch codes are stored four characters wide.
constexpr size_t kBranchCodeWidth = 4;

// The branch code field's mask: what --branch must fit, as typing into the field would.
constexpr const char* kBranchCodeMask = ">aaaa;0; ";

struct HostSettings {
    DatabaseSettings Database;
    AnsiString BranchCode = "0001"; // in the stored form of branch codes
    bool Bound = false;             // the order module bound to the current branch
    QString ReportDirectory;
    QString Language;            // Interface/Language for Qt's dialogs; empty: see InterfaceLanguage
    bool EnterMovesFocus = true; // Interface/EnterMovesFocus: Enter in a field moves on as Tab does
    bool RememberValues = false; // Interface/RememberValues: the window brings back the last dates and clients
    // A database path that does not exist gets the sample database: only the window's first start
    // at the default path; batch and scripted runs never invent data.
    bool CreateIfMissing = true;

    // ~/.config/ped03400/pedhost.ini (XDG_CONFIG_HOME honoured); the file is written with the
    // branch defaults on first run so the user can find and edit it. The database path and the
    // report folder are left out until the user sets them, so their defaults follow the data
    // folder and the program's place. The file may hold the database password, so it is kept
    // 0600 in a 0700 folder. A file that cannot be read (no plain file, no permission, bad format)
    // is an EReadError naming it; a value not of its key's type an EConvertError naming the file,
    // the key and the value.
    static QString DefaultFile();
    static QString DefaultDatabasePath();
    static QString DefaultReportDirectory();
    static HostSettings Load(const QString& file = DefaultFile());
    // Where Interface/RememberValues keeps the user's last values: beside the data, not in the settings.
    static QString RememberedValuesFile();

    // The command line's --db, --branch, --bound and --reports over the file's values.
    void ApplyCommandLine(const CommandLine& line);
};

// A branch code as the settings or the command line give it, in the stored form.
AnsiString StoredBranchCode(const QString& code);

// Firebird for .fdb/.gdb files, SQLite for .db/.sqlite/.sqlite3; anything else is an error.
DatabaseKind DatabaseKindForPath(const QString& path);
