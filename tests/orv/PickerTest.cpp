// The client picker of the dialog: PesquisaLista over the client query.
#include "Btnpesquisa.h"
#include "Consiste.h"
#include "EditMask.h"
#include "OrvFixture.h"
#include "Pesqlista.h"

namespace {

// The part before the bar becomes the list's title; the part after it is the message shown when
// there are no rows.
const char kTitle[] = "Cliente|N\xE3o h\xE1 cliente cadastrado.";

// Pick uses query and source unchecked, so a test either calls Open first or, when it needs a
// prepared database or more objects, sets the pointers itself.
class ClientPickerTest : public OrvTest {
protected:
    void Open(DatabaseKind kind)
    {
        // The data module comes before the form, so that the queries read from the text find its
        // connections.
        ConnectSample(kind);
        form = ReadForm(kClienteObjects);
        query = form->Get<TADOIBQuery>("qryCliente");
        source = form->Get<TDataSource>("dtsCliente__");
    }
    // What the dialog's search button does before it calls the picker.
    void Pick(AnsiString& list)
    {
        query->Close();
        query->ParamByName("P_TCDCLIENTE")->SetAsString("T");
        query->ParamByName("P_CDCLIENTE")->SetAsString("");
        // The list goes both ways: its codes arrive as marks, and a confirmed choice overwrites
        // it.
        PesquisaLista(source, "CDCLIENTE", kTitle, false, list);
    }

    TTestForm* form = nullptr;
    TADOIBQuery* query = nullptr;
    TDataSource* source = nullptr;
};

TEST_F(ClientPickerTest, MarksTheIncomingListAndWritesTheChosenKeysInRowOrder)
{
    Open(DatabaseKind::Firebird);
    AnsiString list = ";000002;000005;";
    // Answers are queued before the call that takes them. These keys are out of row order and come
    // back as 000001, 000017, 000200; the incoming 000002 and 000005 are not among them, so they
    // drop out of the list.
    backend.Queue(TAnswer::MakePick({"000017", "000001", "000200"}));
    Pick(list);

    ASSERT_EQ(backend.Lists.size(), 1u);
    const auto& shown = backend.Lists[0];
    EXPECT_EQ(shown.Title, "Cliente");
    EXPECT_EQ(shown.Marked, (std::set<AnsiString>{"000002", "000005"}));
    EXPECT_EQ(backend.Interactions().at(0).List, ";000002;000005;");
    // The literal is split because "d" is a hexadecimal digit and would be read as part of the
    // \xF3 escape.
    EXPECT_EQ(shown.Columns, (std::vector<AnsiString>{"C\xF3"
                                                      "digo",
                                                      "Nome"}));
    // The sample has 200 clients, so the list offered all of them, not just the marked ones.
    EXPECT_EQ(shown.Cells.size(), 200u);
    EXPECT_EQ(list, ";000001;000017;000200;");

    // A report query tests a whole code in the list: the dialog's own text finds exactly these.
    query->Close();
    // Without the "T" the query no longer takes every client, and the list alone decides.
    query->ParamByName("P_TCDCLIENTE")->SetAsString("");
    query->ParamByName("P_CDCLIENTE")->SetAsString(list);
    query->Open();
    EXPECT_EQ(Rows(*query, {"CDCLIENTE"}), (std::vector<AnsiString>{"000001", "000017", "000200"}));
}

TEST_F(ClientPickerTest, TheRegistrationNumberReachesTheCellsThroughItsGetText)
{
    Open(DatabaseKind::Firebird);
    AnsiString list;
    // A cancel is enough here, since the cells are recorded before the answer is given.
    backend.Queue(TAnswer::MakeCancel(TAnswer::Pick));
    Pick(list);
    ASSERT_EQ(backend.Lists.size(), 1u);
    const auto& cells = backend.Lists[0].Cells;

    // Each row's cell laid out by the mask of that row's own person type.
    query->Close();
    // The parameters are still those Pick set, so the same rows return in the same order and row n
    // can be compared with cells[n].
    query->Open();
    size_t row = 0, people = 0, companies = 0;
    TDataSet* ds = query->Query();
    for (ds->First(); !ds->Eof(); ds->Next(), ++row) {
        const AnsiString type = ds->FieldByName("IDTPIJURCLIE")->AsString();
        const AnsiString number = ds->FieldByName("NRINSJURCLIE")->AsString();
        ASSERT_LT(row, cells.size());
        // Column 0, titled as the code, shows the registration number and not the CDCLIENTE key
        // that goes into the list. AsString gives the number without its mask, so the mask is
        // applied here.
        EXPECT_EQ(cells[row][0], FormatMaskText(PictPess(type), number)) << "row " << row;
        EXPECT_EQ(cells[row][1], ds->FieldByName("NMRAZSOCCLIE")->AsString());
        people += type == "F";
        companies += type == "J";
    }
    // Both person types must occur, or only one of the masks would have been compared.
    EXPECT_GT(people, 0u);
    EXPECT_GT(companies, 0u);
}

TEST_F(ClientPickerTest, CancelKeepsTheListAndConfirmingNoneEmptiesIt)
{
    Open(DatabaseKind::Firebird);
    AnsiString list = ";000003;";
    backend.Queue(TAnswer::MakeCancel(TAnswer::Pick));
    Pick(list);
    EXPECT_EQ(list, ";000003;");
    // Confirming with nothing marked is a choice, unlike a cancel: the list becomes "", with no
    // separators left.
    backend.Queue(TAnswer::MakePick({}));
    Pick(list);
    EXPECT_EQ(list, "");
    EXPECT_EQ(backend.Lists.size(), 2u);
}

TEST_F(ClientPickerTest, AnEmptyDataSetShowsTheEmptyListMessageAndKeepsTheList)
{
    const DatabaseSettings settings = SampleDatabase(DatabaseKind::SQLite, "noclients");
    // Items go before orders and orders before clients, so no row is left pointing at a deleted
    // one.
    Exec(settings, {"DELETE FROM ITEMPEDIDO", "DELETE FROM PEDIDO", "DELETE FROM CLIENTE"});
    CreateDataModule(settings);
    form = ReadForm(kClienteObjects);
    query = form->Get<TADOIBQuery>("qryCliente");
    source = form->Get<TDataSource>("dtsCliente__");
    AnsiString list = ";000003;";
    // This answers the message box; no list opens, so no pick is queued.
    backend.Queue(TAnswer::MakeOk());
    Pick(list);
    EXPECT_EQ(backend.Messages(), std::vector<AnsiString>{"N\xE3o h\xE1 cliente cadastrado."});
    EXPECT_TRUE(backend.Lists.empty());
    EXPECT_EQ(list, ";000003;");
}

// A database made before the list routines, or without them: the picker says so in Portuguese.
TEST_F(ClientPickerTest, ADatabaseWithoutTheListRoutinesGetsAMessageNotTheDriversText)
{
    const DatabaseSettings settings = SampleDatabase(DatabaseKind::Firebird, "old");
    // The routines are dropped on Exec's own connection, which is closed again before the data
    // module connects.
    Exec(settings, {"DROP PROCEDURE PARAM", "DROP FUNCTION INSTR"});
    CreateDataModule(settings);
    form = ReadForm(kClienteObjects);
    query = form->Get<TADOIBQuery>("qryCliente");
    source = form->Get<TDataSource>("dtsCliente__");
    AnsiString list = ";000001;";
    backend.Queue(TAnswer::MakeOk());
    // The user has already been told by the message when EAbort leaves the picker, and the list
    // keeps its old value.
    EXPECT_THROW(Pick(list), EAbort);
    ASSERT_EQ(backend.Interactions().size(), 1u);
    EXPECT_EQ(backend.Interactions()[0].Kind, "message");
    const AnsiString said = "O banco de dados n\xE3o tem as rotinas das listas de clientes (PARAM";
    // Only the beginning is compared, so the wording after PARAM may change freely.
    EXPECT_EQ(backend.Interactions()[0].Text.substr(0, said.size()), said);
    EXPECT_EQ(list, ";000001;");
}

// The search button that opens the picker (titled as it is) names the first chosen codes in its hint.
TEST_F(ClientPickerTest, TheSearchButtonsHintNamesTheFirstChosenCodes)
{
    ConnectSample(DatabaseKind::Firebird);
    // The button names no query or data source; its Title, equal to the part of kTitle before the
    // bar, is what links it to the picker.
    form = ReadForm(kClienteObjects + R"(  object btnCliente: TBtnPesquisa
    Hint = 'Pesquisar'
    Title = 'Cliente'
  end
)");
    query = form->Get<TADOIBQuery>("qryCliente");
    source = form->Get<TDataSource>("dtsCliente__");
    auto* button = form->Get<TBtnPesquisa>("btnCliente");
    AnsiString list;
    // Seven keys are chosen: the hint names the first five in row order and counts the rest, 7 - 5
    // = 2, as "e mais 2". 000007 is queued first but comes last in row order, so it is only
    // counted.
    backend.Queue(TAnswer::MakePick({"000007", "000001", "000002", "000003", "000004", "000005", "000006"}));
    Pick(list);
    EXPECT_EQ(button->Hint(), "Pesquisar; escolhido(s): 000001, 000002, 000003, 000004, 000005 e mais 2");
    backend.Queue(TAnswer::MakeCancel(TAnswer::Pick));
    Pick(list);
    EXPECT_EQ(button->Hint(), "Pesquisar; escolhido(s): 000001, 000002, 000003, 000004, 000005 e mais 2");
    // An empty choice takes the whole suffix away and leaves the hint the form text gave.
    backend.Queue(TAnswer::MakePick({}));
    Pick(list);
    EXPECT_EQ(button->Hint(), "Pesquisar");
}

// The routine's name may stand anywhere, after a query name or a report line, and the list's own
// exception counts as well as an unknown procedure.
TEST(ListRoutineFailure, NamesOnlyFailuresOfTheListRoutines)
{
    EXPECT_TRUE(ListRoutineFailure("qryCliente: Dynamic SQL Error SQL error code = -204 Procedure unknown PARAM"));
    EXPECT_TRUE(ListRoutineFailure("x.rpt, line 13: qryReport: Procedure unknown LISTA_CLIENTE"));
    EXPECT_TRUE(ListRoutineFailure("x.rpt, line 17: qryReport: Procedure unknown - SE_TODOS - At line 12"));
    EXPECT_TRUE(ListRoutineFailure("qryReport: exception 1 LISTA_CLIENTE_INVALIDA a piece of the list ..."));
    // An unknown table or a file error is not about the lists and must not be taken for one.
    EXPECT_FALSE(ListRoutineFailure("qryCliente: I/O error during \"open\" operation for file"));
    EXPECT_FALSE(ListRoutineFailure("Table unknown PEDIDOS"));
}

TEST(ListKeys, ReadsTheCodesOfAList)
{
    EXPECT_EQ(ListKeys(";000001;000017;"), (std::vector<AnsiString>{"000001", "000017"}));
    // The outer semicolons are optional and empty pieces give no key, so ";;" reads as an empty
    // list.
    EXPECT_EQ(ListKeys("000001;000017"), (std::vector<AnsiString>{"000001", "000017"}));
    EXPECT_TRUE(ListKeys("").empty());
    EXPECT_TRUE(ListKeys(";;").empty());
}

} // namespace
