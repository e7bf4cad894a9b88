// The texts and steps the dialog promises, each pinned against the system's own words: a change
// to the message table, a query text's blanks or the order of a step fails here.
#include "Adoibquery.h"
#include "Consiste.h"
#include "DialogFixture.h"
#include "Orvalis.h"
#include "Package.h"
#include "ReportFiles.h"

#include <QTemporaryDir>

namespace {

AnsiString ansi(const char* utf8) { return Utf8ToAnsi(utf8); }

std::vector<AnsiString> lines(TStrings* text)
{
    std::vector<AnsiString> all;
    for (int i = 0; i < text->Count(); ++i)
        all.push_back((*text)[i]);
    return all;
}

class Promises : public DialogTest {
protected:
    void SetUp() override { Open(); }
};

TEST_F(Promises, TheTextsTheDialogShowsAreTheSystemsOwn)
{
    struct Case {
        const char* key;
        const char* text;
    };
    const Case texts[] = {
        {"NovoPrompt", "Informe o título do relatório:"},
        {"DataIni_Deve", "Data pedido inicial deve ser informada."},
        {"DataFin_Deve", "Data pedido final deve ser informada."},
        {"DATA_INI", "Data pedido inicial deve ser informada."},
        {"DATA_FIM", "Data pedido final deve ser informada."},
        {"DataIni>DataFin", "Data pedido inicial deve ser menor ou igual a data pedido final."},
        {"NaoHaCliente", "Não há cliente cadastrado."},
        {"Filial_Inf", "Filial deve ser informada."},
        {"Cod_NCad", "Filial não cadastrada."},
        {"Cliente_deve", "Cliente deve ser informado."},
    };
    for (const Case& c : texts)
        EXPECT_EQ(Msg(c.key), ansi(c.text)) << c.key;
}

// Every line of the lookup texts, blanks included.
TEST_F(Promises, TheQueryTextsKeepEveryBlank)
{
    const std::vector<AnsiString> common = {"SELECT",           "   CDCLIENTE,",   "   NRINSJURCLIE,",
                                            "   NMRAZSOCCLIE,", "   IDTPIJURCLIE", "FROM"};
    auto client = [&](std::vector<AnsiString> rest) {
        std::vector<AnsiString> all = common;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    struct Case {
        const char* name;
        TStrings* text;
        std::vector<AnsiString> expected;
    };
    TADOIBQuery* cliente = Dialog()->qryCliente;
    const Case cases[] = {
        {"qryFilial.SQL",
         Dialog()->qryFilial->SQL(),
         {"SELECT", "   CDFILIAL, NMFILIAL", "FROM ", "   FILIAL", "WHERE",
          "    ((CDFILIAL = :P_CDFILIAL ) OR (:P_TCDFILIAL = 'T'))", "ORDER BY ", "   CDFILIAL"}},
        {"qryCliente.SQL", cliente->SQL(),
         client({"   CLIENTE", "WHERE",
                 "   ((INSTR(:P_CDCLIENTE, CLIENTE.CDCLIENTE) <> 0)  OR (:P_TCDCLIENTE = 'T'))  AND 'A' = 'E'",
                 "ORDER BY", "   CDCLIENTE"})},
        {"qryCliente.SQL_ORACLE", cliente->SQL_ORACLE(),
         client({"   CLIENTE", "WHERE", "   ((INSTR(:P_CDCLIENTE, CLIENTE.CDCLIENTE) <> 0)  OR (:P_TCDCLIENTE = 'T'))",
                 "ORDER BY", "   CDCLIENTE"})},
        {"qryCliente.SQL_MSSQL", cliente->SQL_MSSQL(),
         client({"   CLIENTE", "WHERE",
                 "   ((CHARINDEX(CLIENTE.CDCLIENTE, :P_CDCLIENTE) <> 0)  OR (:P_TCDCLIENTE = 'T')) ", "ORDER BY",
                 "   CDCLIENTE"})},
        {"qryCliente.SQL_IB", cliente->SQL_IB(),
         client({"   CLIENTE,", "   PARAM(:P_CDCLIENTE) P_CDCLIENTE", "WHERE",
                 "   ((INSTR(P_CDCLIENTE.PARAM, CLIENTE.CDCLIENTE) <> 0)  OR (:P_TCDCLIENTE = 'T'))", "ORDER BY",
                 "   CDCLIENTE"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines(c.text), c.expected) << c.name;
    EXPECT_TRUE(Dialog()->qryFilial->SQL_ORACLE()->Count() == 0 && Dialog()->qryFilial->SQL_MSSQL()->Count() == 0 &&
                Dialog()->qryFilial->SQL_IB()->Count() == 0);
}

TEST_F(Promises, AnEmptyListMovesTheFocusToListaBeforeItsMessage)
{
    User::Type(Dialog()->depDtPedIni, "01/11/2026");
    User::Type(Dialog()->depDtPedFin, "30/11/2026");
    User::Click(Dialog()->rbtListaCliente);
    User::Focus(Dialog()->depDtPedFin);
    AnswerMessages();
    User::Click(Dialog()->sbtPreview);
    EXPECT_EQ(Seen(), std::vector<AnsiString>{ansi("Cliente deve ser informado.") + " @ rbtListaCliente"});
    EXPECT_TRUE(Reports().empty());
}

// The handler closes the query and sets its parameters before the picker opens it: a query left
// open on one client by someone else is read again for every client.
TEST_F(Promises, ThePickerGetsTheClientQueryClosedWithItsParametersInOrder)
{
    TADOIBQuery* query = Dialog()->qryCliente;
    ASSERT_EQ(query->Params().Count(), 2);
    EXPECT_EQ(query->Params().Items(0)->Name(), "P_CDCLIENTE");
    EXPECT_EQ(query->Params().Items(1)->Name(), "P_TCDCLIENTE");
    query->ParamByName("P_CDCLIENTE")->SetAsString(";000007;");
    query->ParamByName("P_TCDCLIENTE")->SetAsString("");
    query->Open();
    ASSERT_FALSE(query->IsEmpty());

    User::Click(Dialog()->rbtListaCliente);
    backend.Queue(TAnswer::MakePick({"000003"}));
    User::Click(Dialog()->btnCliente);
    ASSERT_FALSE(backend.Interactions().empty());
    const TInteraction& picker = backend.Interactions().back();
    EXPECT_EQ(picker.Kind, "picker");
    EXPECT_EQ(picker.Text, "Cliente");
    EXPECT_EQ(picker.Rows, 200u);
}

TEST_F(Promises, APassedCheckLeavesTheBranchQueryOnTheBranchsRow)
{
    User::Clear(Dialog()->medCdFilial);
    User::Type(Dialog()->medCdFilial, "2");
    User::Focus(Dialog()->depDtPedIni);
    ASSERT_TRUE(Seen().empty());
    ASSERT_TRUE(Dialog()->qryFilial->Active());
    EXPECT_EQ(Dialog()->qryFilialCDFILIAL->AsString(), "0002");
    EXPECT_EQ(Dialog()->medCdFilial->Text(), "0002");
}

TEST_F(Promises, EscClosesAndTheNextOpeningMakesANewDialogByTheExportedRoutine)
{
    User::Type(Dialog()->depDtPedIni, "01/11/2026");
    User::Key(Dialog()->depDtPedIni, TKey::Escape);
    EXPECT_FALSE(Created());
    auto cria = GetPackageRoutine<void()>(package, "CriaRelPedParcAtend");
    ASSERT_NE(cria, nullptr);
    Application->Dispatch([&] { cria(); });
    ASSERT_TRUE(Created());
    EXPECT_TRUE(EmptyString(Dialog()->depDtPedIni->Text()));
}

class ShortHostBranch : public DialogTest {
protected:
    ShortHostBranch() : DialogTest(DialogOptions{"2", "Filial 2", false, DatabaseKind::Firebird}) {}
};

// The preset writes the host's code as it is: the first check brings it to its stored form.
TEST_F(ShortHostBranch, IsPresetWithoutAdjustingIt)
{
    Open();
    EXPECT_EQ(Dialog()->medCdFilial->Text(), "2");
    EXPECT_FALSE(Dialog()->qryFilial->Active());
    User::Focus(Dialog()->depDtPedIni);
    EXPECT_EQ(Dialog()->medCdFilial->Text(), "0002");
}

// The preset asks the host three times whether the module is bound: once for each control it locks.
class AskedHost : public DialogTest {
protected:
    AskedHost()
    {
        SetHostBranch("0001", "Matriz", [this] {
            ++asked;
            return false;
        });
    }
    int asked = 0;
};

TEST_F(AskedHost, ThePresetAsksWhetherTheModuleIsBoundOnceForEachControl)
{
    Open();
    ASSERT_TRUE(Created());
    EXPECT_EQ(asked, 3);
}

// A failure in the base form's creation step ends the creation there: the dialog's own step, the
// branch preset, does not run, and no dialog is left behind.
TEST_F(AskedHost, AFailedBaseStepSkipsTheDialogsOwnStep)
{
    QTemporaryDir empty; // no report definition: the base step's message, with no answer to it, fails
    const AnsiString folder = ReportDirectory();
    SetReportDirectory(empty.path().toStdString());
    EXPECT_THROW(Open(), EBackendFailure);
    SetReportDirectory(folder);
    EXPECT_FALSE(Created());
    EXPECT_EQ(asked, 0);
}

TEST_F(Promises, EachActivationRepaintsTheWholeDialog)
{
    const int atOpening = backend.Refreshes();
    EXPECT_GE(atOpening, 1);
    Dialog()->Hide();
    Dialog()->Show();
    Dialog()->BringToFront();
    EXPECT_GT(backend.Refreshes(), atOpening);
}

} // namespace
