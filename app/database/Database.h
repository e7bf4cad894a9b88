#pragma once
// Making and opening the host's databases: a Firebird file (embedded engine or a server) or SQLite.
#include "DateTime.h"

#include <QSqlDatabase>
#include <QString>

enum class DatabaseKind { Firebird, SQLite };

struct DatabaseSettings {
    DatabaseKind Kind = DatabaseKind::Firebird;
    QString Path;                   // the database file; on the server's disk when Host is set
    QString User = "SYSDBA";        // Firebird only
    QString Password = "masterkey"; // Firebird only: the setting's default
    QString Host;                   // Firebird only: empty runs the embedded engine in-process
};

// Points FIREBIRD_LOCK at a folder of the user's own (mode 0700) unless the environment sets it:
// $XDG_RUNTIME_DIR/ped03400-firebird, else ${XDG_CACHE_HOME:-~/.cache}/ped03400/firebird-lock. The engine
// reads it once, at its first connection, so this must run before that; the functions below call it.
// Throws EDatabaseError when the folder cannot be made or belongs to someone else.
void EnsureFirebirdLockFolder();

// Creates the database file with the schema (and on Firebird the routines PARAM and INSTR) and the
// sample branches, clients and orders; the orders fall in the twelve months up to referenceDate.
// The same reference date always gives the same data. Refuses an existing file; a failure leaves no file.
void CreateSampleDatabase(const DatabaseSettings& settings, TDateTime referenceDate = Date());

// Opens the database under the given Qt connection name. Firebird connections run in UTF8 (Qt's
// QIBASE driver always asks for it) and the engine converts to the database's WIN1252, so QStrings
// round-trip and a character outside code page 1252 is refused with an error. A missing file, a file that is
// no database or a refused login throws EDatabaseError with the path and the driver's message, and leaves no
// connection behind.
QSqlDatabase OpenDatabase(const DatabaseSettings& settings, const QString& connectionName);

struct OpenedDatabase {
    QSqlDatabase Database;
    bool Created = false; // the file did not exist and was made with the sample data
};
// OpenDatabase, creating the sample database first when its file does not exist yet (never for a
// database on a Firebird server, whose disk we cannot see).
OpenedDatabase OpenOrCreateSampleDatabase(const DatabaseSettings& settings, const QString& connectionName,
                                          TDateTime referenceDate = Date());
