/*
 * Drives the dialog's buttons with simulated clicks and checks what the user is shown and what
 * reaches the report backend. SetUp opens the dialog; a test then fills fields, clicks, and reads
 * the recorded messages and report calls. Preview, print and save run the same input checks, so
 * one table of bad inputs is played against the three of them, while the edit button starts
 * without those checks and is stopped only when the focused field holds a bad value. Answers to
 * prompts are queued before the click that raises them.
 */
#include "DialogFixture.h"

namespace {

class ReportActions : public DialogTest {
protected:
    void SetUp() override { Open(); }
    void Dates(const char* from, const char* to)
    {
        User::Type(Dialog()->depDtPedIni, from);
        User::Type(Dialog()->depDtPedFin, to);
    }
};

TEST_F(ReportActions, PreviewWithCompleteInputsHandsTheParametersToTheReport)
{
    Dates("01/06/2026", "30/11/2026");
    User::Click(Dialog()->sbtPreview);
    EXPECT_TRUE(Seen().empty());
    auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Action, "preview");
    // The branch was never typed: 0001 is what the dialog opens with.
    EXPECT_EQ(Param(reports[0], "P_CDFILIAL"), "0001");
    EXPECT_EQ(Param(reports[0], "P_DTPEDINI"), "01/06/2026");
    EXPECT_EQ(Param(reports[0], "P_DTPEDFIN"), "30/11/2026");
    // T stands for all clients, which is the choice while the list radio has not been clicked.
    EXPECT_EQ(Param(reports[0], "L_CLIENTE"), "T");
    EXPECT_GT(reports[0].Rows, 0u);
}

TEST_F(ReportActions, PrintAndSaveAsRunTheSameGate)
{
    Dates("01/06/2026", "30/11/2026");
    User::Click(Dialog()->sbtPrint);
    const std::string path = ::testing::TempDir() + "ped03400-actions.csv";
    // Queued ahead of the click, because the file name is asked for while the click is being
    // handled.
    backend.Queue(TAnswer::MakeSave(path));
    User::Click(Dialog()->sbtSalvarComo);
    auto reports = Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].Action, "print");
    EXPECT_EQ(reports[1].Action, "save");
    EXPECT_EQ(reports[1].Path, path);
    std::remove(path.c_str());
}

// One row of bad inputs with the single message expected. Rows with two things wrong fix the order
// of the checks, since only the first one found may be reported.
struct GateCase {
    const char* name;
    const char* branch; // typed after clearing; null keeps the preset
    const char* from;
    const char* to;
    bool lista;
    const char* focus; // where the focus is when the button is pressed
    const char* key;   // the one message shown, by key ("" for the composed invalid-date one)
    const char* focusAfter;
};

// With both dates empty the start date is named, and with branch and start both empty the branch
// is. An invalid start that holds the focus comes before even the empty branch, as the focused
// field is checked first.
const GateCase kGate[] = {
    {"empty branch", "", "01/06/2026", "30/11/2026", false, "rbtTodosCliente", "Filial_Inf", "medCdFilial"},
    {"both dates empty", nullptr, "", "", false, "rbtTodosCliente", "DataIni_Deve", "depDtPedIni"},
    {"end date empty", nullptr, "01/06/2026", "", false, "rbtTodosCliente", "DataFin_Deve", "depDtPedFin"},
    {"range reversed", nullptr, "02/06/2026", "01/06/2026", false, "rbtTodosCliente", "DataIni>DataFin", "depDtPedIni"},
    {"lista without clients", nullptr, "01/06/2026", "30/11/2026", true, "rbtListaCliente", "Cliente_deve",
     "rbtListaCliente"},
    {"unknown branch typed, focus in it", "77", "01/06/2026", "30/11/2026", false, "medCdFilial", "Cod_NCad",
     "medCdFilial"},
    {"empty branch, focus in invalid start", "", "3", "30/11/2026", false, "depDtPedIni", "", "depDtPedIni"},
    {"empty branch, focus in empty start", "", "", "30/11/2026", false, "depDtPedIni", "Filial_Inf", "medCdFilial"},
};

TEST_F(ReportActions, OneMessagePerActionInTheOrderOfTheChecksAndNoReport)
{
    // Pointers to members rather than to buttons: the dialog is closed and reopened for each case,
    // and d->*action picks the button of the one now open.
    TSpeedButton* TfrmRelPedParcAtend::*const actions[] = {
        &TfrmRelPedParcAtend::sbtPreview, &TfrmRelPedParcAtend::sbtPrint, &TfrmRelPedParcAtend::sbtSalvarComo};
    for (auto action : actions) {
        for (const GateCase& c : kGate) {
            User::Close(Dialog());
            Open();
            TfrmRelPedParcAtend* d = Dialog();
            // The inputs as the user left them; the typing itself is covered elsewhere.
            d->depDtPedIni->SetText(c.from);
            d->depDtPedFin->SetText(c.to);
            if (c.branch)
                d->medCdFilial->SetText(c.branch);
            // The radio click and the focus move may raise messages of their own, so answers stand
            // ready for them.
            AnswerMessages(2);
            if (c.lista)
                User::Click(d->rbtListaCliente);
            auto* focus = dynamic_cast<TWinControl*>(d->FindComponent(c.focus));
            ASSERT_TRUE(focus) << c.name;
            User::Focus(focus);
            // Drops leftover answers and what the preparation recorded, so that the messages read
            // below come from the button alone.
            backend.ClearAnswers();
            backend.ClearInteractions();

            AnswerMessages();
            TSpeedButton* button = d->*action;
            User::Click(button);
            // An empty key selects the composed message, the field's masked text in quotes
            // followed by DATA_INV.
            const AnsiString expected = *c.key ? Msg(c.key) : "'" + d->depDtPedIni->EditText() + "' " + Msg("DATA_INV");
            EXPECT_EQ(backend.Messages(), std::vector<AnsiString>{expected}) << button->Name() << ": " << c.name;
            EXPECT_EQ(Focus(), c.focusAfter) << button->Name() << ": " << c.name;
            EXPECT_TRUE(Reports().empty()) << button->Name() << ": " << c.name;
        }
    }
}

TEST_F(ReportActions, ClientsPickedThenTodosSendsT)
{
    Dates("01/06/2026", "30/11/2026");
    User::Click(Dialog()->rbtListaCliente);
    backend.Queue(TAnswer::MakePick({"000003"}));
    User::Click(Dialog()->btnCliente);
    User::Click(Dialog()->sbtPreview);
    ASSERT_EQ(Reports().size(), 1u);
    const AnsiString list = Param(Reports()[0], "L_CLIENTE");
    EXPECT_EQ(list, Trim(Dialog()->ListaCliente()));
    // Guards the comparison above, which two empty strings would also satisfy.
    EXPECT_NE(list.find("000003"), AnsiString::npos);
    // Going back to all clients must override the list picked before.
    User::Click(Dialog()->rbtTodosCliente);
    User::Click(Dialog()->sbtPreview);
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Param(Reports()[1], "L_CLIENTE"), "T");
}

TEST_F(ReportActions, ReportEditWithTheFocusOnARadioStartsAtOnceWhateverTheInputsHold)
{
    User::Click(Dialog()->rbtListaCliente); // no client picked
    User::Click(Dialog()->sbtReportEdit);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].Action, "edit");
    // The list radio is on with nothing picked, so the value is empty; the same state stops a
    // preview with Cliente_deve.
    EXPECT_EQ(Param(Reports()[0], "L_CLIENTE"), "");
    EXPECT_TRUE(Seen().empty());
}

TEST_F(ReportActions, ReportEditStillRechecksTheFocusedField)
{
    User::Type(Dialog()->depDtPedIni, "99");
    AnswerMessages();
    User::Click(Dialog()->sbtReportEdit);
    // The text is quoted with its mask, so the places not typed show as underscores.
    EXPECT_EQ(Seen(), std::vector<AnsiString>{"'99/__/____' " + Msg("DATA_INV") + " @ depDtPedIni"});
    EXPECT_TRUE(Reports().empty());
}

TEST_F(ReportActions, TheBranchReachesTheReportAsTheFieldGivesIt)
{
    Dates("01/06/2026", "30/11/2026");
    User::Clear(Dialog()->medCdFilial);
    User::Type(Dialog()->medCdFilial, "10");
    User::Click(Dialog()->sbtPreview); // the focus is in the branch field: checked twice, once reported
    ASSERT_EQ(Reports().size(), 1u);
    // The field pads what was typed to four digits: 10 becomes 0010.
    EXPECT_EQ(Param(Reports()[0], "P_CDFILIAL"), "0010");
    EXPECT_EQ(Dialog()->edtNmFilial->Text(), "Filial Curitiba");
}

} // namespace
