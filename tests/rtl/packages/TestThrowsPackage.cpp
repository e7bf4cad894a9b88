// Pkg_TestThrows: its third unit's initialisation fails.
#include "Exceptions.h"
#include "Package.h"
#include "TestLog.h"

namespace {
void t1Init() { TestLog().push_back("T1 init"); }
void t1Fin() { TestLog().push_back("T1 fin"); }
void t2Init() { TestLog().push_back("T2 init"); }
void t2Fin() { TestLog().push_back("T2 fin"); }
// Throws before logging anything, so T3's start leaves no line of its own.
void t3Init() { throw Exception("T3 cannot start"); }
// A "T3 fin" line would show that a unit whose initialisation failed was finalised.
void t3Fin() { TestLog().push_back("T3 fin"); }
void t4Init() { TestLog().push_back("T4 init"); }

const char kForm[] = "object frmThrows: TfrmThrows\nend\n";

const char* const kRequires[] = {"_testbase"};
// T3 stands between two started units and T4, whose "T4 init" would show that initialisation went
// on past the failure.
const PackageUnit kUnits[] = {
    {"T1", t1Init, t1Fin}, {"T2", t2Init, t2Fin}, {"T3", t3Init, t3Fin}, {"T4", t4Init, nullptr}};
const PackageResource kResources[] = {{"TFRMTHROWS", "Throws.dfm", kForm, sizeof kForm - 1}};
const PackageDescriptor kTestThrows = {"Pkg_TestThrows", kRequires, 1, kUnits, 4, kResources, 1};
} // namespace

DEFINE_PACKAGE(Pkg_TestThrows, kTestThrows)
