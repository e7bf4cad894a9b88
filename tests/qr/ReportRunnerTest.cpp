#include "DesignerFixture.h"

#include "Log.h"
#include "ReportFiles.h"
#include "ReportRunner_p.h"

namespace {

// A query that calls a routine the database lacks, as a report does on a database without the
// client lists' routines.
const char* const kMissingRoutine = "[Report]\nCode = R01\nTitle = R\n"
                                    "[Query]\n"
                                    "SELECT NOPE_ROUTINE(CDFILIAL) AS A FROM FILIAL\n"
                                    "[Query IB]\n"
                                    "SELECT A FROM NOPE_ROUTINE(1)\n"
                                    "[Columns]\nA | A | 20\n";

// The same routine in a header lookup (line 7) of a query that runs.
const char* const kLookupMissingRoutine = "[Report]\nCode = R02\nTitle = R\n"
                                          "[Query]\n"
                                          "SELECT CDFILIAL FROM FILIAL\n"
                                          "[Lookup N]\n"
                                          "SELECT NOPE_ROUTINE(CDFILIAL) FROM FILIAL\n"
                                          "[Lookup N IB]\n"
                                          "SELECT A FROM NOPE_ROUTINE(1)\n"
                                          "[Header]\nFilial | {N}\n"
                                          "[Columns]\nCDFILIAL | Filial\n";

class ReportRunner : public DesignerFixture {
protected:
    // The run's failure, as the user would be shown it.
    EDatabaseError failureOf(const TReportFailureWording& wording, const char* definition = kMissingRoutine)
    {
        TReportConnections connections{designer_->ADOConnection(), designer_->DataBase(), designer_->Transaction()};
        std::unique_ptr<TIBTransaction> readOnly;
        if (connections.DataBase) {
            readOnly = std::make_unique<TIBTransaction>(nullptr);
            readOnly->Params()->Lines = {"read", "read_committed", "rec_version", "nowait"};
            readOnly->SetDefaultDatabase(connections.DataBase);
            connections.Transaction = readOnly.get();
        }
        auto run = TReportRun::Start(LoadReportDefinition(WriteDefinition("R01.rpt", definition)), connections,
                                     std::move(readOnly), {}, wording);
        try {
            run->RunToEnd();
        } catch (const EDatabaseError& e) {
            return e;
        }
        ADD_FAILURE() << "the run did not fail";
        return EDatabaseError("");
    }
};

} // namespace

TEST_P(ReportRunner, TheCallersWordingNamesAFailureAndTheDriversTextGoesToTheLog)
{
    std::vector<std::string> logged;
    const TLogSink previous = SetLogSink([&](TLogLevel, std::string_view line) { logged.emplace_back(line); });
    const EDatabaseError worded = failureOf([](const AnsiString& text) -> std::optional<AnsiString> {
        if (UpperCase(text).find("NOPE_ROUTINE") == AnsiString::npos)
            return std::nullopt;
        return AnsiString("Faltam rotinas no banco de dados.");
    });
    SetLogSink(previous);
    EXPECT_EQ(worded.Message(), "Faltam rotinas no banco de dados.");
    EXPECT_NE(worded.Detail().find("R01.rpt, line 5: "), std::string::npos) << worded.Detail();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("R01.rpt, line 5: "), std::string::npos) << logged[0];
}

TEST_P(ReportRunner, WithoutAWordingTheFailureNamesTheDefinitionsLineAndTheDriversText)
{
    // a wording that has nothing to say leaves the text as it came, as no wording does
    for (const TReportFailureWording& wording :
         {TReportFailureWording{}, TReportFailureWording{[](const AnsiString&) { return std::nullopt; }}}) {
        const EDatabaseError plain = failureOf(wording);
        EXPECT_NE(plain.Message().find("R01.rpt, line 5: "), std::string::npos) << plain.Message();
        EXPECT_NE(UpperCase(plain.Message()).find("NOPE_ROUTINE"), std::string::npos) << plain.Message();
    }
}

// The header's lookups run while the query is on its way; a failure among them still comes once,
// when the header needs it, naming the lookup's line.
TEST_P(ReportRunner, ALookupThatFailsIsNamedOnceByItsLine)
{
    std::vector<std::string> logged;
    const TLogSink previous = SetLogSink([&](TLogLevel, std::string_view line) { logged.emplace_back(line); });
    const EDatabaseError worded = failureOf(
        [](const AnsiString& text) -> std::optional<AnsiString> {
            if (UpperCase(text).find("NOPE_ROUTINE") == AnsiString::npos)
                return std::nullopt;
            return AnsiString("Faltam rotinas no banco de dados.");
        },
        kLookupMissingRoutine);
    SetLogSink(previous);
    EXPECT_EQ(worded.Message(), "Faltam rotinas no banco de dados.");
    EXPECT_NE(worded.Detail().find("R01.rpt, line 7: "), std::string::npos) << worded.Detail();
    EXPECT_EQ(logged.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReportRunner, ::testing::Values(DatabaseKind::Firebird, DatabaseKind::SQLite),
                         KindName);
