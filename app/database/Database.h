#pragma once
// Making and opening the host's databases: a Firebird file (embedded engine or a server) or SQLite.
#include "DateTime.h"
#include "Exceptions.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

enum class DatabaseKind { Firebird, SQLite };

struct DatabaseSettings {
    DatabaseKind Kind = DatabaseKind::Firebird;
    QString Path;                   // the database file; on the server's disk when Host is set
    QString User = "SYSDBA";        // Firebird only
    QString Password = "masterkey"; // Firebird only: the setting's default
    QString Host;                   // Firebird only: empty runs the embedded engine in-process
    int Port = 0;                   // Firebird server only: 0 is the server's default (3050)
    int Timeout = 15;               // seconds a server may leave a connection or a read unanswered
};

// What the user reads: "host/port:path" for a database on a server, else the file's path.
QString DatabaseTarget(const DatabaseSettings& settings);

// A database that cannot be used, told as a Portuguese sentence that says what to do; Detail()
// keeps the driver's or the system's own text, for the message's details and standard error.
class EDatabaseUnusable : public EDatabaseError {
public:
    EDatabaseUnusable(const QString& message, const QString& details);
};

// The sentence for a failure to open or use the database, chosen from the driver's text
// (a missing or broken file, a lock held by another program, an unreachable server, a refused login).
EDatabaseUnusable DescribeDatabaseFailure(const DatabaseSettings& settings, const QString& driverText);

// Gives the embedded engine its lock folder (FIREBIRD_LOCK) and configuration folder (FIREBIRD, whose
// firebird.conf runs the engine in its shared-cache mode, with the installed engine's plugins and
// messages linked in), unless the environment already names them. Engines on one file must share its
// lock folder, so the folders follow the file, not the home:
// - a file only its owner can write (the default database), or one still to be made: the user's own
//   folders, ~/.cache/ped03400/firebird/{lock,conf} of the account's home (0700), whatever $HOME says;
// - a file that other users can reach and write: .ped03400-firebird/{lock,conf} beside it, of the file's
//   group and open to it (2770), so the engine's lock files (0660) serve every user of the file; a user
//   who cannot use that folder, root, or a second file needing other folders in one process is refused
//   with a message that points to the server.
// The engine reads both once, at its first connection, so this must run before that; OpenDatabase and
// InitializeDatabase call it. Failures throw EDatabaseUnusable.
void PrepareFirebirdEngine(const DatabaseSettings& settings);

// The tables the order module reads; "" when all are there, else the first one missing.
QString MissingTable(const QSqlDatabase& database);

// Makes a folder with its parents, each new one readable by its owner only (0700).
void MakePrivateFolder(const QString& path);

struct InitOptions {
    bool Sample = false;              // the sample branches, clients and orders too
    bool Force = false;               // replace a database that already has the tables
    TDateTime ReferenceDate = Date(); // the sample's orders fall in the twelve months up to this day
    // Asked before an existing database is replaced, with its name and its orders (-1 when they cannot
    // be counted); false leaves it as it is. Unset, Force replaces without asking.
    std::function<bool(const QString& target, int orders)> ConfirmReplace;
};
struct InitResult {
    bool CreatedFile = false; // a new file (or a new database on the server) was made
    bool Replaced = false;    // an existing database was replaced (Force)
    bool Declined = false;    // ConfirmReplace said no: nothing was changed
    QString Backup;           // the copy of the replaced database, beside it (on a server, on its disk)
    int Branches = 0, Clients = 0, Orders = 0, Items = 0;
};
// Puts the schema (and on Firebird the routines PARAM and INSTR), and with Sample the sample data,
// into the database. A local file that does not exist is built under a temporary name beside it,
// readable by its owner only (0600), and renamed into place when complete, so an interrupted run
// leaves nothing that passes for a database (and the next run removes what a dead one left). An
// existing database without the tables is filled; one that has them is refused unless Force. Force
// never destroys data by surprise: a database in use (another program attached; on SQLite, a lock)
// or a file the user may not write is refused, ConfirmReplace is asked, and a local file is copied
// to <file>.bak-AAAAMMDD-HHMMSS while no one can attach, then replaced by the new one; on a server
// the engine backs the database up to the same name on its disk, then the tables and routines are
// dropped and made again. On a server a database that cannot be opened
// is created. Failures throw EDatabaseUnusable.
InitResult InitializeDatabase(const DatabaseSettings& settings, const InitOptions& options);

// The client-list routines of this program put into a Firebird database that has the tables, over
// the ones it holds (they are all CREATE OR ALTER). Failures throw EDatabaseUnusable.
void InstallFirebirdRoutines(const DatabaseSettings& settings);

// A new database file with the schema and the sample data (InitializeDatabase with Sample); refuses an
// existing file. The same reference date always gives the same data.
void CreateSampleDatabase(const DatabaseSettings& settings, TDateTime referenceDate = Date());

// Opens the database under the given Qt connection name. Firebird connections run in UTF8 (Qt's
// QIBASE driver always asks for it) and the engine converts to the database's WIN1252, so QStrings
// round-trip and a character outside code page 1252 is refused with an error. A missing file, a file
// that is no database, an unreachable server or a refused login throws EDatabaseUnusable naming the
// database, and leaves no connection behind.
QSqlDatabase OpenDatabase(const DatabaseSettings& settings, const QString& connectionName);

struct OpenedDatabase {
    QSqlDatabase Database;
    bool Created = false; // the file did not exist and was made with the sample data
};
// OpenDatabase, creating the sample database first when its file does not exist yet (never for a
// database on a Firebird server, whose disk we cannot see). Only for the default database's path:
// any other missing file is an error, never an invented database.
OpenedDatabase OpenOrCreateSampleDatabase(const DatabaseSettings& settings, const QString& connectionName,
                                          TDateTime referenceDate = Date());
