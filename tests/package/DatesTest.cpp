/*
 * Checks the two date fields of the dialog at two moments. Leaving a field checks that date alone:
 * empty passes, an invalid one is quoted in a message and the focus comes back. The order of the
 * two dates is checked only when the preview action runs.
 */
#include "DialogFixture.h"

namespace {

class Dates : public DialogTest {
protected:
    void SetUp() override { Open(); }
};

TEST_F(Dates, LeavingAnEmptyDateShowsNothing)
{
    User::Focus(Dialog()->depDtPedIni);
    User::Focus(Dialog()->depDtPedFin);
    User::Focus(Dialog()->medCdFilial);
    EXPECT_TRUE(Seen().empty());
}

TEST_F(Dates, AnInvalidDateQuotesTheFieldsDisplayedText)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    // An impossible day, a year one digit short, a barely started date and 29 February of a
    // non-leap year. The message quotes the mask with its blanks, so "2902202" shows as
    // "29/02/202_".
    const Case cases[] = {
        {"31022024", "31/02/2024"}, {"2902202", "29/02/202_"}, {"12", "12/__/____"}, {"29022023", "29/02/2023"}};
    for (const Case& c : cases) {
        // Each case starts without the messages of the one before, since Seen returns everything
        // recorded so far.
        backend.ClearInteractions();
        User::Clear(Dialog()->depDtPedIni);
        User::Type(Dialog()->depDtPedIni, c.typed);
        AnswerMessages();
        User::Focus(Dialog()->depDtPedFin);
        EXPECT_EQ(Seen(),
                  std::vector<AnsiString>{"'" + AnsiString(c.shown) + "' " + Msg("DATA_INV") + " @ depDtPedFin"})
            << c.typed;
        EXPECT_EQ(Focus(), "depDtPedIni");
    }
}

TEST_F(Dates, TheEndFieldIsCheckedTheSameWay)
{
    User::Type(Dialog()->depDtPedFin, "00/13/2026");
    AnswerMessages();
    User::Focus(Dialog()->medCdFilial);
    EXPECT_EQ(Seen(), std::vector<AnsiString>{"'00/13/2026' " + Msg("DATA_INV") + " @ medCdFilial"});
    EXPECT_EQ(Focus(), "depDtPedFin");
}

TEST_F(Dates, AValidLeapDayPasses)
{
    User::Type(Dialog()->depDtPedIni, "29/02/2024");
    User::Focus(Dialog()->depDtPedFin);
    EXPECT_TRUE(Seen().empty());
    EXPECT_EQ(Dialog()->depDtPedIni->GetDate(), EncodeDate(2024, 2, 29));
}

TEST_F(Dates, AReversedRangeIsAcceptedWhileMovingAndReportedByTheActionWithTheFocusOnTheStart)
{
    User::Type(Dialog()->depDtPedIni, "02/11/2026");
    User::Type(Dialog()->depDtPedFin, "01/11/2026");
    User::Focus(Dialog()->medCdFilial);
    EXPECT_TRUE(Seen().empty());
    AnswerMessages();
    User::Click(Dialog()->sbtPreview);
    // Here the focus is on the start field before the message appears; the exit check shows its
    // message first and moves the focus afterwards.
    EXPECT_EQ(Seen(), std::vector<AnsiString>{Msg("DataIni>DataFin") + " @ depDtPedIni"});
    EXPECT_EQ(Focus(), "depDtPedIni");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(Dates, EqualDatesPassTheRangeCheck)
{
    User::Type(Dialog()->depDtPedIni, "01/11/2026");
    User::Type(Dialog()->depDtPedFin, "01/11/2026");
    User::Click(Dialog()->sbtPreview);
    EXPECT_TRUE(Seen().empty());
    EXPECT_EQ(Reports().size(), 1u);
}

} // namespace
