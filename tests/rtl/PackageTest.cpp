/*
 * Loads small test packages and checks the order in which their units start and stop, the counting
 * of references, the lookup of resources and routines, and the cleaning up after a failed load.
 * The packages write a line to the shared TestLog() as their units run, so a test compares the
 * whole log with the list it expects. Loaded packages outlive a test, so each LoadPackage that
 * succeeds needs its own UnloadPackage; the fixture checks this through _testbase, which Pkg_TestA
 * requires.
 */
#include "Package.h"
#include "Exceptions.h"
#include "TestLog.h"

#include <gtest/gtest.h>

#include <functional>

using Log = std::vector<std::string>;

namespace {

const AnsiString kLibDir = PED_BINARY_DIR "/lib";

class PackageProtocol : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(IsPackageLoaded("_testbase")) << "an earlier test left it loaded";
        TestLog().clear();
    }
    void TearDown() override { EXPECT_FALSE(IsPackageLoaded("_testbase")) << "the test left it loaded"; }

    // The message of the EPackageError that f throws.
    static AnsiString packageError(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const EPackageError& e) {
            return e.Message();
        }
        ADD_FAILURE() << "no EPackageError";
        return {};
    }
};

bool contains(const AnsiString& text, const char* part) { return text.find(part) != AnsiString::npos; }

} // namespace

TEST_F(PackageProtocol, LoadsRequiredPackagesFirstAndFinalisesInReverse)
{
    HMODULE a = LoadPackage("Pkg_TestA");
    EXPECT_EQ(TestLog(), (Log{"_testbase init", "A1 init", "A2 init", "A3 init"}));
    EXPECT_TRUE(IsPackageLoaded("Pkg_TestA"));
    EXPECT_TRUE(IsPackageLoaded("_testbase"));
    EXPECT_STREQ(PackageInfo(a).Name, "Pkg_TestA");

    TestLog().clear();
    UnloadPackage(a);
    // A2 writes no line on unloading. _testbase goes last, since Pkg_TestA depends on it.
    EXPECT_EQ(TestLog(), (Log{"A3 fin", "A1 fin", "_testbase fin"}));
    EXPECT_FALSE(IsPackageLoaded("Pkg_TestA"));
}

TEST_F(PackageProtocol, CountsReferencesByNameAndByPath)
{
    HMODULE byName = LoadPackage("Pkg_TestA");
    HMODULE byPath = LoadPackage(kLibDir + "/Pkg_TestA.so");
    EXPECT_EQ(byName, byPath);
    EXPECT_EQ(TestLog(), (Log{"_testbase init", "A1 init", "A2 init", "A3 init"}));

    UnloadPackage(byPath);
    EXPECT_TRUE(IsPackageLoaded("Pkg_TestA"));
    EXPECT_NE(FindResource("TFRMTESTA"), nullptr);
    // Still the four init lines: with one reference left, nothing was finalised.
    EXPECT_EQ(TestLog().size(), 4u);

    UnloadPackage(byName);
    EXPECT_FALSE(IsPackageLoaded("Pkg_TestA"));
    EXPECT_TRUE(contains(packageError([&] { UnloadPackage(byName); }), "no loaded package"));
}

TEST_F(PackageProtocol, RegistersResourcesWhileLoaded)
{
    // The program's own table; the package's resource of the same name takes its place while loaded.
    const char programForm[] = "object frmTestA: TfrmTestA (program)\nend\n";
    // The size leaves out the terminating zero. The table is used in place, as the pointer checks
    // below show, so it must be unregistered before it goes out of scope.
    const PackageResource program[] = {{"TFRMTESTA", "Program.dfm", programForm, sizeof programForm - 1}};
    RegisterModuleResources(program, 1);
    ASSERT_EQ(FindResource("TFRMTESTA"), &program[0]);
    EXPECT_EQ(FindResource("TFRMOTHER"), nullptr);

    HMODULE a = LoadPackage("Pkg_TestA");
    for (const char* name : {"TFRMTESTA", "TFRMOTHER"}) {
        const PackageResource* r = FindResource(name);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_STREQ(r->Name, name);
    }
    const PackageResource* form = FindResource("TFRMTESTA");
    EXPECT_STREQ(form->FileName, "TestA.dfm");
    EXPECT_EQ(std::string(form->Data, form->Size), "object frmTestA: TfrmTestA\nend\n");
    EXPECT_EQ(FindResource("TFRMNOSUCH"), nullptr);

    UnloadPackage(a);
    // The program's entry was only hidden by the package's, so it is found again.
    EXPECT_EQ(FindResource("TFRMTESTA"), &program[0]);
    EXPECT_EQ(FindResource("TFRMOTHER"), nullptr);
    UnregisterModuleResources(program);
    EXPECT_EQ(FindResource("TFRMTESTA"), nullptr);
}

TEST_F(PackageProtocol, FindsOnlyThePackagesOwnRoutines)
{
    HMODULE a = LoadPackage("Pkg_TestA");
    auto twice = GetPackageRoutine<int(int)>(a, "TestA_Twice");
    EXPECT_EQ(twice(21), 42);
    // GetPackageProc gives an untyped address, for a variable as well as for a function; it may be
    // used only while the package is loaded.
    EXPECT_EQ(*static_cast<int*>(GetPackageProc(a, "TestA_Counter")), 7);

    const AnsiString missing = packageError([&] { GetPackageProc(a, "TestA_Thrice"); });
    EXPECT_TRUE(contains(missing, "TestA_Thrice")) << missing;
    EXPECT_TRUE(contains(missing, "Pkg_TestA")) << missing;

    // A routine of a package it requires, or of the C library, is not one of its own.
    HMODULE base = LoadPackage("_testbase");
    // Shows that the name exists in its own package, so the refusal below is about ownership. A
    // bare dlsym on a library's handle also searches the libraries it depends on.
    EXPECT_NE(GetPackageProc(base, "PackageDescriptor__testbase"), nullptr);
    for (const char* other : {"PackageDescriptor__testbase", "malloc"})
        EXPECT_TRUE(contains(packageError([&] { GetPackageProc(a, other); }), other)) << other;
    UnloadPackage(base);
    UnloadPackage(a);
}

TEST_F(PackageProtocol, ErrorsNameWhatIsMissing)
{
    struct Case {
        AnsiString package;
        std::vector<const char*> named;
    };
    // Each row lists what the message must contain, such as the file tried (_nosuch is sought as
    // lib_nosuch.so) or, for Pkg_TestBroken, both the package asked for and the requirement that
    // failed.
    const Case cases[] = {
        {"Pkg_NoSuch", {"Pkg_NoSuch", "Pkg_NoSuch.so", kLibDir.c_str()}},
        {"_nosuch", {"lib_nosuch.so"}},
        {"/nonexistent/Pkg_TestA.so", {"/nonexistent/Pkg_TestA.so"}},
        {"Pkg_TestBroken", {"Pkg_TestBroken", "'_nosuch'", "lib_nosuch.so"}},
        {"Pkg_TestCycle", {"Pkg_TestCycle", "itself"}},
    };
    // The log is not cleared between rows, so the check after the loop also proves that the other
    // rows initialised nothing.
    for (const auto& c : cases) {
        const AnsiString message = packageError([&] { LoadPackage(c.package); });
        for (const char* part : c.named)
            EXPECT_TRUE(contains(message, part)) << c.package << ": " << message;
        EXPECT_FALSE(IsPackageLoaded(c.package)) << c.package;
    }
    // Pkg_TestBroken's first requirement was loaded for it and released again; its unit never ran.
    EXPECT_EQ(TestLog(), (Log{"_testbase init", "_testbase fin"}));
}

TEST_F(PackageProtocol, FailedInitialisationLeavesNothingBehind)
{
    // The second attempt shows that a failed load does not change the course of the next one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        TestLog().clear();
        try {
            LoadPackage("Pkg_TestThrows");
            FAIL() << "no exception";
        } catch (const Exception& e) {
            // Compared whole: the unit's own message must come through with nothing added.
            EXPECT_EQ(e.Message(), "T3 cannot start");
        }
        // T3 failed to start and has no line; the units that did start are finalised in reverse,
        // and the required package after them.
        EXPECT_EQ(TestLog(), (Log{"_testbase init", "T1 init", "T2 init", "T2 fin", "T1 fin", "_testbase fin"}));
        EXPECT_FALSE(IsPackageLoaded("Pkg_TestThrows"));
        EXPECT_FALSE(IsPackageLoaded("_testbase"));
        EXPECT_EQ(FindResource("TFRMTHROWS"), nullptr);
    }
}
