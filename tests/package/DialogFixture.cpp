/*
 * Sets up and tears down the dialog for each test: an application on the headless backend, the
 * loaded package, the host's branch, the report directory and the data module. The helpers then
 * filter the backend's recorded interactions into messages and reports.
 */
#include "DialogFixture.h"

#include "DtmDBGeral.h"
#include "Forms.h"
#include "Orvalis.h"
#include "ReportFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <map>

struct DialogTest::Scope {
    explicit Scope(TWidgetBackend& backend) : application(backend) {}
    TApplicationScope application;
};

// Makes the file on the first request for a kind and reuses it afterwards, always with the same
// fixed date. The reference stays valid because map entries do not move when others are added.
const DatabaseSettings& DialogTest::Database(DatabaseKind kind)
{
    // One sample file of each kind for the whole run: the dialog only reads.
    static QTemporaryDir dir;
    static std::map<DatabaseKind, DatabaseSettings> made;
    auto it = made.find(kind);
    if (it == made.end()) {
        DatabaseSettings s;
        s.Kind = kind;
        s.Path = dir.filePath(kind == DatabaseKind::Firebird ? "sample.fdb" : "sample.db");
        CreateSampleDatabase(s, EncodeDate(2026, 12, 1));
        it = made.emplace(kind, s).first;
    }
    return it->second;
}

DialogTest::DialogTest(DialogOptions options) : scope_(std::make_unique<Scope>(backend))
{
    package = LoadPackage("Pkg_Ped03400");
    // These point at the package's own variables, so they follow each opening and closing, and
    // must not be read after UnloadPackage.
    frm_ = GetPackageRoutine<TfrmRelPedParcAtend*>(package, "frmRelPedParcAtend");
    created_ = GetPackageRoutine<bool>(package, "boIdCriado");
    SetHostBranch(options.branch, options.branchName, options.bound);
    SetReportDirectory(PED_SOURCE_DIR "/data/reports");
    CreateDataModule(Database(options.kind));
}

DialogTest::~DialogTest()
{
    // The flag is tested first, as a test may never have opened the dialog or may have closed it
    // already.
    if (*created_ && *frm_)
        User::Close(*frm_);
    // Reset by hand because members are destroyed only after this body, which would end the
    // application after the package was unloaded.
    scope_.reset();
    UnloadPackage(package);
}

void DialogTest::Open()
{
    auto iniProc = GetPackageRoutine<void()>(package, "IniProc");
    Application->Dispatch([&] { iniProc(); });
}

std::vector<AnsiString> DialogTest::Seen() const
{
    std::vector<AnsiString> seen;
    for (const TInteraction& i : backend.Interactions())
        if (i.Kind == "message")
            seen.push_back(i.Text + " @ " + i.Focus);
    return seen;
}

void DialogTest::AnswerMessages(int count)
{
    for (int i = 0; i < count; ++i)
        backend.Queue(TAnswer::MakeOk());
}

std::vector<TInteraction> DialogTest::Reports() const
{
    std::vector<TInteraction> reports;
    for (const TInteraction& i : backend.Interactions())
        if (i.Kind == "report")
            reports.push_back(i);
    return reports;
}

AnsiString DialogTest::Param(const TInteraction& report, const AnsiString& name) const
{
    for (const auto& [n, v] : report.Params)
        if (n == name)
            return v;
    // Tells a parameter the report never received from one passed as an empty text.
    return "<unset>";
}
