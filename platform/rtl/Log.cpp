/*
 * Sends each log entry to the installed sink, or to standard error when there is none. The sink
 * and the program name are shared state, read and replaced under one lock.
 */
#include "Log.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace {

std::mutex& logLock()
{
    static std::mutex lock;
    return lock;
}

std::string& programName()
{
    static std::string name = program_invocation_short_name;
    return name;
}

TLogSink& currentSink()
{
    static TLogSink sink;
    return sink;
}

void toStandardError(std::string_view utf8)
{
    std::string line = programName().empty() ? std::string() : programName() + ": ";
    line.append(utf8);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The sink runs with the lock held, so it must not log or call SetLogSink itself: the mutex is not
// recursive.
void write(TLogLevel level, std::string_view utf8)
{
    // Readers on other threads log too: one entry at a time, and never a line torn in two.
    std::lock_guard<std::mutex> guard(logLock());
    if (currentSink())
        currentSink()(level, utf8);
    else
        toStandardError(utf8);
}

} // namespace

TLogSink SetLogSink(TLogSink sink)
{
    std::lock_guard<std::mutex> guard(logLock());
    TLogSink previous = std::move(currentSink());
    // Once the lock is taken no entry is in progress, so the previous sink gets no further calls
    // after this.
    currentSink() = std::move(sink);
    return previous;
}

void SetLogProgramName(std::string name)
{
    std::lock_guard<std::mutex> guard(logLock());
    programName() = std::move(name);
}

void LogWarning(std::string_view utf8) { write(TLogLevel::Warning, utf8); }

void LogError(std::string_view utf8) { write(TLogLevel::Error, utf8); }
