#pragma once
// pedhost's command line, read before any window or database exists: the mode, the help request
// and the host's options. Each mode's own arguments are left for it.
#include "HostFailure.h"

#include <QString>
#include <QStringList>

#include <optional>

enum class HostMode { Window, Report, Script, Db };

struct CommandLine {
    HostMode Mode = HostMode::Window;
    bool Help = false; // --help or -h anywhere: print the mode's usage and stop
    bool Open = false; // --open: the dialog opens at start (window)
    std::optional<QString> DatabasePath, BranchCode, ReportDirectory; // --db, --branch, --reports
    bool Bound = false;                                               // --bound
    QStringList Rest;                                                 // the mode's own arguments
};

// EUsageError for an option without its value; paths come back absolute.
CommandLine ParseCommandLine(QStringList args);
// The usage text of a mode, in the words of its --help.
QString UsageText(HostMode mode);

// A date of the command line as the dialog's field takes it: dd/mm/yyyy as it is, ISO yyyy-mm-dd
// turned round; EUsageError naming the option for any other form. Whether the day exists is the
// dialog's check.
QString CommandLineDate(const QString& option, const QString& value);
