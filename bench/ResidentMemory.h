#pragma once
// The process's resident memory, as every benchmark that measures memory reads it.
#include <fstream>
#include <malloc.h>
#include <unistd.h>

inline double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// After handing freed memory back to the system, so that each measure starts from the same place.
inline double SettledResidentMiB()
{
    ::malloc_trim(0);
    return ResidentMiB();
}
