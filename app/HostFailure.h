#pragma once
// How the host tells of failures: its exit statuses, the user's sentence with the technical text
// beside it, and its log on standard error.
#include "Exceptions.h"

#include <QString>

#include <exception>
#include <functional>

enum ExitStatus : int {
    ExitDone = 0,
    ExitCheckFailed = 1,  // a check of the dialog refused the input
    ExitBadArguments = 2, // the command line (or a script) asks for something that does not exist
    ExitUnusable = 3,     // the database, the settings or another file could not be used
};

// Bad arguments: the message says what is wrong and where to look.
class EUsageError : public Exception {
public:
    using Exception::Exception;
};

struct Failure {
    QString Text;   // Portuguese: what went wrong and what to do
    QString Detail; // the technical text, may be empty
};

// A failure that carries its own sentence (a detail beside its message, or a database that cannot
// be used) keeps it; any other gets the fallback sentence, and its message becomes the detail.
Failure DescribeFailure(const std::exception& e, const QString& fallback);

// A value of the user's as a message quotes it: a huge one is cut short, with its length.
QString ShownValue(const QString& value);

// The host's log: "pedhost: text" on standard error, "Detalhes: detail" on the next line.
using HostLog = std::function<void(const QString& text, const QString& detail)>;
void LogToStandardError(const QString& text, const QString& detail);
