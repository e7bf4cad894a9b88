#pragma once
// A report without a window: the dialog's inputs filled as a user would, the same checks through
// the save-as action, the report written to a file.
#include "HostSettings.h"

#include <QStringList>
#include <iosfwd>

struct BatchArguments {
    QString from, to, clients = "all", out; // dates as the dialog's field takes them
    QString print;                          // the print queue, instead of out
};

// --from DATE --to DATE [--clients all|CODE,CODE,...] --out FILE | --print QUEUE; EUsageError for
// anything else.
BatchArguments ParseBatchArguments(const QStringList& args);

// Returns the exit status: 0 written (its path on out) or accepted by the print queue (its job,
// QUEUE-ID, on out), 1 a check failed (its message on err), 3 the database, a file or the queue
// could not be used.
int RunBatchReport(const HostSettings& settings, const BatchArguments& arguments, std::ostream& out, std::ostream& err);
