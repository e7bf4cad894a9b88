/*
 * Runs the registered benchmarks and turns their outcome into an exit status. The flags have to be
 * read first, since they decide which benchmarks run; failures are gathered during the run and
 * repeated after the report, where they are easy to find.
 */
#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The console's report, keeping the runs that ended in an error.
class ErrorKeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred)
                errors.push_back(run.benchmark_name() + ": " + run.error_message);
        ConsoleReporter::ReportRuns(runs);
    }
    std::vector<std::string> errors;
};

} // namespace

bool InitBenchmarks(int& argc, char** argv)
{
    // Initialize removes the flags it knows from argv, so anything left after the program's name
    // is unrecognized.
    benchmark::Initialize(&argc, argv);
    return !benchmark::ReportUnrecognizedArguments(argc, argv);
}

int RunBenchmarks(const char* program)
{
    ErrorKeepingReporter reporter;
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string& error : reporter.errors)
        std::fprintf(stderr, "%s: FAILED %s\n", program, error.c_str());
    if (!reporter.errors.empty())
        return 1;
    if (ran == 0) {
        std::fprintf(stderr, "%s: no benchmark matched the filter\n", program);
        return 1;
    }
    return 0;
}
