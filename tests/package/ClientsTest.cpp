#include "Connections.h"
#include "DialogFixture.h"
#include "DtmDBGeral.h"

namespace {

class Clients : public DialogTest {
protected:
    void SetUp() override { Open(); }
    // Queues the answer before the click, because the picker asks for it while the click is being
    // handled. The button must be enabled first, so callers choose Lista beforehand.
    void Pick(std::vector<AnsiString> codes)
    {
        backend.Queue(TAnswer::MakePick(std::move(codes)));
        User::Click(Dialog()->btnCliente);
    }
};

TEST_F(Clients, TodosIsChosenAtOpeningAndListaEnablesTheSearchButton)
{
    EXPECT_TRUE(Dialog()->rbtTodosCliente->Checked());
    EXPECT_FALSE(Dialog()->btnCliente->Enabled());
    User::Click(Dialog()->rbtListaCliente);
    EXPECT_TRUE(Dialog()->btnCliente->Enabled());
    User::Click(Dialog()->rbtTodosCliente);
    EXPECT_FALSE(Dialog()->btnCliente->Enabled());
}

TEST_F(Clients, ThePickerOffersEveryClientAndWritesTheChosenCodes)
{
    User::Click(Dialog()->rbtListaCliente);
    Pick({"000002", "000010"});
    ASSERT_EQ(backend.Interactions().size(), 1u);
    const TInteraction& picker = backend.Interactions()[0];
    EXPECT_EQ(picker.Kind, "picker");
    EXPECT_EQ(picker.Text, "Cliente");
    EXPECT_EQ(picker.Rows, 200u);
    // List is the selection handed to the picker when it opens: empty the first time, the earlier
    // choice later on.
    EXPECT_EQ(picker.List, "");
    EXPECT_EQ(picker.Focus, "rbtListaCliente");
    const AnsiString list = Dialog()->ListaCliente();
    EXPECT_NE(list.find("000002"), AnsiString::npos);
    EXPECT_NE(list.find("000010"), AnsiString::npos);
    EXPECT_EQ(list.find("000001"), AnsiString::npos);
    // The query was left with every client selected, whatever the list holds.
    EXPECT_EQ(Dialog()->qryCliente->ParamByName("P_TCDCLIENTE")->AsString(), "T");
    EXPECT_EQ(Dialog()->qryCliente->ParamByName("P_CDCLIENTE")->AsString(), "");
}

TEST_F(Clients, TheListIsKeptAcrossTodosAndOfferedAgain)
{
    User::Click(Dialog()->rbtListaCliente);
    Pick({"000005"});
    const AnsiString list = Dialog()->ListaCliente();
    User::Click(Dialog()->rbtTodosCliente);
    User::Click(Dialog()->rbtListaCliente);
    EXPECT_EQ(Dialog()->ListaCliente(), list);
    backend.Queue(TAnswer::MakeCancel(TAnswer::Pick));
    User::Click(Dialog()->btnCliente);
    EXPECT_EQ(backend.Interactions().back().List, list);
    EXPECT_EQ(Dialog()->ListaCliente(), list); // cancel keeps it
}

TEST_F(Clients, TheRegistrationNumberIsShownInTheMaskOfItsPersonType)
{
    TADOIBQuery* q = Dialog()->qryCliente;
    // Runs the query by hand with the parameter values a pick leaves behind: "T" and an empty code
    // select every client.
    q->Close();
    q->ParamByName("P_TCDCLIENTE")->SetAsString("T");
    q->ParamByName("P_CDCLIENTE")->SetAsString("");
    q->Open();
    bool sawF = false, sawJ = false;
    for (; !q->Query()->Eof(); q->Query()->Next()) {
        const AnsiString type = Dialog()->qryClienteIDTPIJURCLIE->AsString();
        const AnsiString shown = Dialog()->qryClienteNRINSJURCLIE->DisplayText();
        // DisplayText is what a field shows and Text what it offers for editing; the mask has to
        // be in both.
        EXPECT_EQ(shown, Dialog()->qryClienteNRINSJURCLIE->Text()); // the same for editing
        if (type == "F") {
            sawF = true;
            EXPECT_EQ(shown.size(), 14u) << shown; // 999.999.999-99
            EXPECT_EQ(shown[3], '.');
            EXPECT_EQ(shown[11], '-');
        } else if (type == "J") {
            sawJ = true;
            EXPECT_EQ(shown.size(), 18u) << shown; // 99.999.999/9999-99
            EXPECT_EQ(shown[10], '/');
        }
    }
    // Without this the test would pass on an empty result, or on one holding a single person type.
    EXPECT_TRUE(sawF && sawJ);
}

TEST_F(Clients, AFailureInsideThePickerLeavesTheFocusOnListaWithNoMessage)
{
    User::Click(Dialog()->rbtListaCliente);
    // The focus is moved away from Lista first, so finding it there at the end proves that the
    // handler put it back.
    User::Focus(Dialog()->depDtPedIni);
    auto* module = FindGlobalModule("dtmDBGeral");
    auto* database = dynamic_cast<TCustomConnection*>(module->FindComponent("dtbGeral"));
    ASSERT_TRUE(database);
    database->SetConnected(false); // the picker's query cannot open
    User::Click(Dialog()->btnCliente);
    EXPECT_TRUE(Seen().empty());
    EXPECT_EQ(Focus(), "rbtListaCliente");
    EXPECT_TRUE(Dialog()->ListaCliente().empty());
}

TEST_F(Clients, AMissingScriptedAnswerInThePickerStillEndsTheScript)
{
    User::Click(Dialog()->rbtListaCliente);
    backend.ClearAnswers();
    // The handler catches everything, as its contract says; the dispatch raises the backend's own failure.
    try {
        User::Click(Dialog()->btnCliente);
        ADD_FAILURE() << "the missing answer went unnoticed";
    } catch (const EBackendFailure& e) {
        // rfind with position 0 matches only at the start, so this tests the beginning of the
        // text. The message is in UTF-8, two bytes for each accented letter, unlike the dialog's
        // own texts in code page 1252.
        EXPECT_EQ(std::string(e.what()).rfind("nenhuma resposta na fila para a sele\xC3\xA7\xC3\xA3o de clientes", 0),
                  0u)
            << e.what();
    }
    EXPECT_EQ(Focus(), "rbtListaCliente");
    // The failure is raised once: the next event runs as usual.
    User::Click(Dialog()->rbtTodosCliente);
    EXPECT_FALSE(Dialog()->btnCliente->Enabled());
}

class ClientsOnSqlite : public DialogTest {
protected:
    // Same branch as the default options, only the database kind differs. This class has no SetUp
    // that opens the dialog, so its test calls Open itself.
    ClientsOnSqlite() : DialogTest({"0001", "Matriz", false, DatabaseKind::SQLite}) {}
};

// SQLite runs the Oracle text (instr takes the list first): the picker offers every client and
// the list names exactly the ones chosen.
TEST_F(ClientsOnSqlite, ThePickerOffersEveryClientAndKeepsTheChosenOnes)
{
    Open();
    User::Click(Dialog()->rbtListaCliente);
    backend.Queue(TAnswer::MakePick({"000003", "000010"}));
    User::Click(Dialog()->btnCliente);
    EXPECT_TRUE(Seen().empty());
    ASSERT_FALSE(backend.Interactions().empty());
    EXPECT_EQ(backend.Interactions().back().Rows, 200u);
    // Each code has a semicolon on both sides, also at the ends, so a search for ";000003;" cannot
    // hit part of another code.
    EXPECT_EQ(Dialog()->ListaCliente(), ";000003;000010;");
}

} // namespace
