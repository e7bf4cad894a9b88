#pragma once
// pedhost db init [--sample] [--force]: the schema, the routines and optionally the sample data on the
// database the settings (or --db) name, embedded or on a server.
#include "HostSettings.h"

#include <QStringList>
#include <iosfwd>

// args are what follows "db", with the host's own options already taken out. Exit statuses:
// 0 done, 2 bad arguments, 3 the database could not be used or already has the tables.
int RunDbCommand(const HostSettings& settings, const QStringList& args, std::ostream& out, std::ostream& err);

// The usage text of pedhost db.
const char* DbCommandUsage();

// Prints a database failure: the sentence, then the driver's text when there is one.
void PrintDatabaseFailure(const EDatabaseError& error, std::ostream& err);
