/*
 * Turns an exception into a sentence with its technical detail, shortens long values for messages,
 * and writes the log to standard error.
 */
#include "HostFailure.h"
#include "Database.h"

#include <iostream>

Failure DescribeFailure(const std::exception& e, const QString& fallback)
{
    const auto* own = dynamic_cast<const Exception*>(&e);
    // Only the program's own exceptions are converted from ANSI; the text of what() is read as
    // UTF-8.
    const QString message = QString::fromStdString(own ? AnsiToUtf8(own->Message()) : std::string(e.what()));
    // A database that cannot be used is always told in its own sentence, with or without the driver's text.
    if (own && (!own->Detail().empty() || dynamic_cast<const EDatabaseUnusable*>(own)))
        return {message, QString::fromStdString(AnsiToUtf8(own->Detail()))};
    return {fallback, message};
}

QString ShownValue(const QString& value)
{
    constexpr qsizetype kShown = 200;
    if (value.size() <= kShown)
        return value;
    // A value of 5000 characters shows its first 197, then "... (5000 caracteres)".
    return value.left(kShown - 3) + QString::fromUtf8("... (%1 caracteres)").arg(value.size());
}

void LogToStandardError(const QString& text, const QString& detail)
{
    std::cerr << "pedhost: " << text.toStdString() << "\n";
    if (!detail.isEmpty())
        std::cerr << "Detalhes: " << QString(detail).replace('\n', "\n  ").toStdString() << "\n";
    std::cerr << std::flush;
}
