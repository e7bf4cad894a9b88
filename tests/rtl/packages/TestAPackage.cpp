// Pkg_TestA: three units (one without finalisation), two resources and an exported routine.
#include "Package.h"
#include "TestLog.h"

namespace {
void a1Init() { TestLog().push_back("A1 init"); }
void a1Fin() { TestLog().push_back("A1 fin"); }
void a2Init() { TestLog().push_back("A2 init"); }
void a3Init() { TestLog().push_back("A3 init"); }
void a3Fin() { TestLog().push_back("A3 fin"); }

const char kForm[] = "object frmTestA: TfrmTestA\nend\n";
const char kOther[] = "object frmOther: TfrmOther\nend\n";

const char* const kRequires[] = {"_testbase"};
// A2 has a null finalisation, so no "A2 fin" can reach the log.
const PackageUnit kUnits[] = {{"A1", a1Init, a1Fin}, {"A2", a2Init, nullptr}, {"A3", a3Init, a3Fin}};
// The size leaves out the literal's closing zero: kForm takes 32 bytes and is listed as 31.
const PackageResource kResources[] = {{"TFRMTESTA", "TestA.dfm", kForm, sizeof kForm - 1},
                                      {"TFRMOTHER", "Other.dfm", kOther, sizeof kOther - 1}};
// The counts 1, 3 and 2 are written by hand and must follow the arrays before them.
const PackageDescriptor kTestA = {"Pkg_TestA", kRequires, 1, kUnits, 3, kResources, 2};
} // namespace

DEFINE_PACKAGE(Pkg_TestA, kTestA)

PACKAGE_EXPORT int TestA_Twice(int n) { return 2 * n; }

extern "C" {
// C linkage keeps the plain name for lookup by symbol.
__attribute__((visibility("default"))) int TestA_Counter = 7;
}
