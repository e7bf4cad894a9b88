#pragma once
// A report without a window: the dialog's inputs filled as a user would, the same checks through
// the save-as action, the report written to a file.
#include "HostSettings.h"

#include <QStringList>
#include <iosfwd>

struct BatchArguments {
    QString from, to, clients = "all", out; // dates as the dialog's field takes them
};

// --from DATE --to DATE [--clients all|CODE,CODE,...] --out FILE; EUsageError for anything else.
BatchArguments ParseBatchArguments(const QStringList& args);

// Returns the exit status: 0 written (its path on out), 1 a check failed (its message on err),
// 3 the database or a file could not be used.
int RunBatchReport(const HostSettings& settings, const BatchArguments& arguments, std::ostream& out, std::ostream& err);
