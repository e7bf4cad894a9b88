#pragma once
// pedhost db init [--sample] [--force [--yes]]: the schema, the routines and optionally the sample data
// on the database the settings (or --db) name, embedded or on a server.
#include "HostSettings.h"

#include <QStringList>
#include <iosfwd>

// Where a replacement is confirmed: the answer is read from In, and asked only when Terminal.
struct DbConsole {
    std::istream* In = nullptr;
    bool Terminal = false;
};

// args are what follows "db", with the host's own options already taken out. Exit statuses:
// 0 done, 1 the replacement was declined, 2 bad arguments (--force without a terminal and without
// --yes too), 3 the database could not be used, already has the tables, or is in use.
int RunDbCommand(const HostSettings& settings, const QStringList& args, std::ostream& out, std::ostream& err,
                 const DbConsole& console);
// The same on the process's standard input, a terminal when both it and standard error are one.
int RunDbCommand(const HostSettings& settings, const QStringList& args, std::ostream& out, std::ostream& err);

// The usage text of pedhost db.
const char* DbCommandUsage();

// Prints a database failure: the sentence, then the driver's text when there is one.
void PrintDatabaseFailure(const EDatabaseError& error, std::ostream& err);
