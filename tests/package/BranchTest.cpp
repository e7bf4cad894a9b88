/*
 * Checks how the dialog's branch code, branch name and search button keep in step. The code and
 * name start from what the host supplied; editing the code drops the name, and leaving the field
 * pads the code and looks the name up again. The search button bypasses that exit check and copies
 * code and name from the chosen row. A bound branch locks the code field and the button, yet the
 * report action still checks the code. Every test calls Open before it touches the dialog.
 */
#include "DialogFixture.h"

namespace {

using Branch = DialogTest;

// The name comes from the values the fixture hands to SetHostBranch; the inactive query shows that
// no lookup supplied it.
TEST_F(Branch, IsPresetFromTheHostsCurrentBranchWithoutALookup)
{
    Open();
    EXPECT_EQ(Dialog()->medCdFilial->Text(), "0001");
    EXPECT_EQ(Dialog()->edtNmFilial->Text(), "Matriz");
    EXPECT_TRUE(Dialog()->medCdFilial->Enabled());
    EXPECT_FALSE(Dialog()->edtNmFilial->Enabled());
    EXPECT_FALSE(Dialog()->qryFilial->Active());
}

// Moving the focus triggers the check: "2" is padded with zeros to "0002", and the padded code
// finds the name.
TEST_F(Branch, AShortCodeIsAdjustedAndLookedUpWhenTheFieldIsLeft)
{
    Open();
    User::Clear(Dialog()->medCdFilial);
    EXPECT_EQ(Dialog()->edtNmFilial->Text(), ""); // every change drops the old name
    User::Type(Dialog()->medCdFilial, "2");
    User::Focus(Dialog()->depDtPedIni);
    EXPECT_EQ(Dialog()->medCdFilial->Text(), "0002");
    EXPECT_EQ(Dialog()->edtNmFilial->Text(), "Filial Campinas");
    EXPECT_TRUE(Seen().empty());
    EXPECT_EQ(Focus(), "depDtPedIni");
}

TEST_F(Branch, AnUnknownCodeIsReportedAndTheFocusComesBack)
{
    Open();
    User::Clear(Dialog()->medCdFilial);
    User::Type(Dialog()->medCdFilial, "9");
    AnswerMessages();
    User::Focus(Dialog()->depDtPedIni);
    // The message already sees the focus on the date field, so the check runs after the move and
    // then sends the focus back. The padded "0009" stays for the user to correct.
    EXPECT_EQ(Seen(), std::vector<AnsiString>{Msg("Cod_NCad") + " @ depDtPedIni"});
    EXPECT_EQ(Focus(), "medCdFilial");
    EXPECT_EQ(Dialog()->medCdFilial->Text(), "0009");
    EXPECT_EQ(Dialog()->edtNmFilial->Text(), "");
}

// An empty code is no error while moving about, so the exit check ends before the lookup.
TEST_F(Branch, LeavingAnEmptyCodeShowsNothingAndRunsNoQuery)
{
    Open();
    User::Clear(Dialog()->medCdFilial);
    User::Focus(Dialog()->depDtPedIni);
    EXPECT_TRUE(Seen().empty());
    EXPECT_FALSE(Dialog()->qryFilial->Active());
    EXPECT_EQ(Dialog()->edtNmFilial->Text(), "");
}

TEST_F(Branch, TypingUpperCasesLettersAndTakesFourCharacters)
{
    Open();
    User::Clear(Dialog()->medCdFilial);
    // Five keys for four places: "ab1c" becomes "AB1C" and the 9 is dropped.
    User::Type(Dialog()->medCdFilial, "ab1c9");
    EXPECT_EQ(Dialog()->medCdFilial->Text(), "AB1C");
}

TEST_F(Branch, TheSearchListsEveryBranchInCodeOrderAndCopiesThePick)
{
    Open();
    User::Clear(Dialog()->medCdFilial);
    // The typed "3" neither narrows the list, which still has 4 rows, nor gets padded; the pick
    // overwrites it.
    User::Type(Dialog()->medCdFilial, "3");
    backend.Queue(TAnswer::MakeChoose(4));
    User::Click(Dialog()->btnFilial); // takes no focus: no exit check runs
    ASSERT_EQ(backend.Interactions().size(), 1u);
    const TInteraction& search = backend.Interactions()[0];
    EXPECT_EQ(search.Kind, "search");
    EXPECT_EQ(search.Text, "Filial");
    EXPECT_EQ(search.Rows, 4u);
    EXPECT_EQ(search.Focus, "medCdFilial");
    EXPECT_EQ(Dialog()->medCdFilial->Text(), "0010");
    EXPECT_EQ(Dialog()->edtNmFilial->Text(), "Filial Curitiba");
    EXPECT_EQ(Focus(), "medCdFilial");
}

TEST_F(Branch, ACancelledSearchLeavesTheBranchAsItWas)
{
    Open();
    backend.Queue(TAnswer::MakeCancel(TAnswer::Choose));
    User::Click(Dialog()->btnFilial);
    EXPECT_EQ(Dialog()->medCdFilial->Text(), "0001");
    EXPECT_EQ(Dialog()->edtNmFilial->Text(), "Matriz");
}

class BoundBranch : public DialogTest {
protected:
    BoundBranch() : DialogTest({"0003", "Filial Santos", true}) {}
};

TEST_F(BoundBranch, IsLockedAndTheDialogOpensOnTheFirstControlThatCanTakeTheFocus)
{
    Open();
    EXPECT_FALSE(Dialog()->lblFilial->Enabled());
    EXPECT_FALSE(Dialog()->medCdFilial->Enabled());
    EXPECT_FALSE(Dialog()->btnFilial->Enabled());
    EXPECT_EQ(Dialog()->medCdFilial->Text(), "0003");
    EXPECT_EQ(Dialog()->edtNmFilial->Text(), "Filial Santos");
    ASSERT_NE(Dialog()->ActiveControl(), nullptr);
    EXPECT_NE(Focus(), "medCdFilial");
    EXPECT_TRUE(Dialog()->ActiveControl()->CanFocus());
}

// SetText reaches the field although it is locked for the user. The action reports the unknown
// code, cannot move the focus to a disabled field, and still has to stop before any report is
// made.
TEST_F(BoundBranch, AFailedCheckSkipsTheFocusStepAndTheAbortStillEndsTheAction)
{
    Open();
    Dialog()->medCdFilial->SetText("0099"); // as if the host's branch were gone from the table
    const AnsiString focusBefore = Focus();
    AnswerMessages();
    User::Click(Dialog()->sbtPreview);
    EXPECT_EQ(Seen(), std::vector<AnsiString>{Msg("Cod_NCad") + " @ " + focusBefore});
    EXPECT_EQ(Focus(), focusBefore);
    EXPECT_TRUE(Reports().empty());
}

} // namespace
