// Pkg_TestCycle: requires itself, by mistake.
#include "Package.h"

namespace {
const char* const kRequires[] = {"Pkg_TestCycle"};
const PackageDescriptor kTestCycle = {"Pkg_TestCycle", kRequires, 1, nullptr, 0, nullptr, 0};
} // namespace

DEFINE_PACKAGE(Pkg_TestCycle, kTestCycle)
