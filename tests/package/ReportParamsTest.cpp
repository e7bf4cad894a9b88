/*
 * Previews small report definitions written to a temporary folder and checks which parameters the
 * dialog fills in. The names a query declares decide this: undeclared ones are not added, and
 * declared ones the dialog does not know keep their value. UseReport comes first, since it writes
 * the definition and points the report directory at it before opening the dialog.
 */
#include "DialogFixture.h"
#include "ReportFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A report folder holding one definition of code Ped03400 with the given query.
class ReportParams : public DialogTest {
protected:
    void UseReport(const char* query)
    {
        QFile file(dir.filePath("Ped03400.rpt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Report]\nCode = Ped03400\nTitle = Teste\n\n[Query]\n");
        file.write(query);
        file.write("\n\n[Columns]\nCDFILIAL | Filial | 20 | left | text\n");
        file.close();
        SetReportDirectory(dir.path().toStdString());
        Open();
        User::Type(Dialog()->depDtPedIni, "01/06/2026");
        User::Type(Dialog()->depDtPedFin, "30/11/2026");
    }
    std::vector<std::pair<AnsiString, AnsiString>> PreviewParams()
    {
        User::Click(Dialog()->sbtPreview);
        // Complete inputs must raise no message, or the preview would have been stopped before its
        // parameters were set.
        EXPECT_TRUE(Seen().empty());
        auto reports = Reports();
        return reports.empty() ? decltype(reports[0].Params){} : reports.back().Params;
    }
    QTemporaryDir dir;
};

TEST_F(ReportParams, AQueryThatDeclaresNoneOfTheNamesGetsNothing)
{
    UseReport("SELECT CDFILIAL FROM FILIAL");
    EXPECT_TRUE(PreviewParams().empty());
}

TEST_F(ReportParams, OnlyTheDeclaredNameIsSet)
{
    UseReport("SELECT CDFILIAL FROM FILIAL WHERE CAST(:L_CLIENTE AS VARCHAR(2000)) = 'T'");
    using P = std::vector<std::pair<AnsiString, AnsiString>>;
    EXPECT_EQ(PreviewParams(), (P{{"L_CLIENTE", "T"}}));
}

TEST_F(ReportParams, OtherParametersKeepTheirValue)
{
    UseReport("SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL OR :OUTRO IS NULL");
    using P = std::vector<std::pair<AnsiString, AnsiString>>;
    // The dialog has no value for OUTRO, so it arrives empty, in the order the query declares it.
    EXPECT_EQ(PreviewParams(), (P{{"P_CDFILIAL", "0001"}, {"OUTRO", ""}}));
}

} // namespace
