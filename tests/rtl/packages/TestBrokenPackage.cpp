// Pkg_TestBroken: requires a package that does not exist.
#include "Package.h"
#include "TestLog.h"

namespace {
void brokenInit() { TestLog().push_back("Broken init"); }

const char* const kRequires[] = {"_testbase", "_nosuch"};
const PackageUnit kUnits[] = {{"Broken", brokenInit, nullptr}};
const PackageDescriptor kTestBroken = {"Pkg_TestBroken", kRequires, 2, kUnits, 1, nullptr, 0};
} // namespace

DEFINE_PACKAGE(Pkg_TestBroken, kTestBroken)
