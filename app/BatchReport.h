#pragma once
// A report without a window: the dialog's inputs filled as a user would, the same checks through
// the save-as action, the report written to a file.
#include "HostSettings.h"

#include <QStringList>
#include <iosfwd>

// args: --branch CODE --from DD/MM/YYYY --to DD/MM/YYYY [--clients all|CODE,CODE,...] --out FILE.
// Returns the exit status: 0 written, 1 a check failed (its message on err), 2 bad arguments.
int RunBatchReport(HostSettings settings, const QStringList& args, std::ostream& out, std::ostream& err);
