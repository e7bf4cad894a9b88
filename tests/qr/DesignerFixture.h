#pragma once
// The report kit on a real sample database (Firebird embedded or SQLite) through the host's data
// module, on the headless backend.
#include "Database.h"
#include "DtmDBGeral.h"
#include "HeadlessBackend.h"
#include "Qrdesign.h"

#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Views like the headless viewer; an Editor, when set, plays the user of the report editor.
class DesignerViewer : public THeadlessReportViewer {
public:
    using THeadlessReportViewer::THeadlessReportViewer;
    std::function<bool(TReportEditRequest&)> Editor;
    bool CancelRuns = false; // the user cancels every report run
    bool RunReport(TReportJob& job) override { return !CancelRuns && THeadlessReportViewer::RunReport(job); }
    bool PreviewReport(TReportJob& job, const TReportSaver& save) override
    {
        return !CancelRuns && THeadlessReportViewer::PreviewReport(job, save);
    }
    bool EditReport(TReportEditRequest& request) override
    {
        const bool saved = THeadlessReportViewer::EditReport(request);
        return Editor ? Editor(request) : saved;
    }
};

// Keeps what each file choice offered.
class DesignerFileDialogs : public THeadlessFileDialogs {
public:
    using THeadlessFileDialogs::THeadlessFileDialogs;
    std::vector<TSaveRequest> Requests;
    std::optional<AnsiString> SaveFileName(const TSaveRequest& request) override
    {
        Requests.push_back(request);
        return THeadlessFileDialogs::SaveFileName(request);
    }
};

class DesignerBackend : public THeadlessBackend {
public:
    DesignerViewer ReportView{*this};
    DesignerFileDialogs Files{Recorder()};
    std::vector<TSaveRequest>& SaveRequests = Files.Requests; // what each file choice offered
    TUserServices Services() override
    {
        TUserServices services = THeadlessBackend::Services();
        services.ReportViewer = &ReportView;
        services.FileDialogs = &Files;
        return services;
    }
};

class DesignerFixture : public ::testing::TestWithParam<DatabaseKind> {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    // The sample orders fall in the twelve months up to this date.
    static TDateTime ReferenceDate() { return EncodeDate(2024, 3, 15); }
    static AnsiString Ped03400() { return AnsiString(PED_SOURCE_DIR) + "/data/reports/Ped03400.rpt"; }

    void SetUp() override;
    void TearDown() override;

    // A definition file in the test's folder.
    AnsiString WriteDefinition(const char* fileName, const std::string& text) const;
    AnsiString Folder() const { return folder_.path().toStdString(); }
    // A connection of the test's own, for independent checks.
    QSqlDatabase Check() const { return QSqlDatabase::database(checkName_); }
    // The dialog's four values into whichever of them the list holds.
    void SetDialogParams(const AnsiString& branch, TDateTime from, TDateTime to, const AnsiString& clients);

    DesignerBackend backend_;
    TReportDesignerDialog* designer_ = nullptr;

private:
    QTemporaryDir folder_;
    std::unique_ptr<TApplicationScope> scope_;
    QString checkName_;
};

std::string KindName(const ::testing::TestParamInfo<DatabaseKind>& info);
inline void PrintTo(DatabaseKind kind, std::ostream* out)
{
    *out << (kind == DatabaseKind::Firebird ? "Firebird" : "SQLite");
}
