#pragma once
// Every benchmark program's main goes through these: a benchmark that reports an error fails the
// program, so a broken reference can never pass for a figure.

// Google Benchmark's flags; false on a flag it does not know.
bool InitBenchmarks(int& argc, char** argv);
// Runs what the flags select; the program's exit status: 1 when any benchmark reported an error
// (each is named on standard error) or none matched the filter.
int RunBenchmarks(const char* program);
