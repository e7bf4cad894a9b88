// _testbase: a host-like package that the other test packages require.
#include "Package.h"
#include "TestLog.h"

std::vector<std::string>& TestLog()
{
    static std::vector<std::string> log;
    return log;
}

namespace {
void initialization() { TestLog().push_back("_testbase init"); }
void finalization() { TestLog().push_back("_testbase fin"); }

const PackageUnit kUnits[] = {{"TestBase", initialization, finalization}};
const PackageDescriptor kTestBase = {"_testbase", nullptr, 0, kUnits, 1, nullptr, 0};
} // namespace

DEFINE_PACKAGE(_testbase, kTestBase)
