// The branch search of the dialog: TBtnPesquisa over the FILIAL query.
#include "OrvFixture.h"
#include "StdCtrls.h"
#include "UserInput.h"

namespace {

// The three pointers stay null until Open fills them, so a test either calls Open first or, like
// the empty-table test, reads its own form.
class BranchSearchTest : public OrvTest {
protected:
    void Open(DatabaseKind kind)
    {
        ConnectSample(kind);
        form = ReadForm(AnsiString(kFilialObjects) + kBtnFilial);
        query = form->Get<TADOIBQuery>("qryFilial");
        button = form->Get<TBtnPesquisa>("btnFilial");
    }
    // The branch check's lookup: the query left open on one branch.
    void LookUp(const char* code)
    {
        // Closed first so that Open runs the statement anew with the values set here; it is left
        // open on purpose, for a search to start from.
        query->Close();
        query->ParamByName("P_CDFILIAL")->SetAsString(code);
        query->ParamByName("P_TCDFILIAL")->SetAsString("");
        query->Open();
    }

    TTestForm* form = nullptr;
    TADOIBQuery* query = nullptr;
    TBtnPesquisa* button = nullptr;
};

using Table = std::vector<std::vector<AnsiString>>;
// The expected list cells, code then name, in code order. MakeChoose counts these rows from 1, so
// MakeChoose(3) picks 0003.
const Table kBranches = {
    {"0001", "Matriz"}, {"0002", "Filial Campinas"}, {"0003", "Filial Santos"}, {"0010", "Filial Curitiba"}};

// The search has to replace a narrower result: the query stands open on 0010 alone, yet the list
// must offer all four branches.
TEST_F(BranchSearchTest, ListsEveryBranchAndStandsOnTheChoiceBeforeAfterPesq)
{
    Open(DatabaseKind::Firebird);
    LookUp("0010");
    ASSERT_EQ(Rows(*query, {"CDFILIAL"}), std::vector<AnsiString>{"0010"});

    // The list asks for its answer during the click, so the answer has to be queued beforehand.
    backend.Queue(TAnswer::MakeChoose(3));
    User::Click(button);
    ASSERT_EQ(backend.Lists.size(), 1u);
    EXPECT_EQ(backend.Lists[0].Title, "Filial");
    // The literal is split after \xF3 because a hex escape takes every hex digit that follows, and
    // the d of "digo" is one.
    EXPECT_EQ(backend.Lists[0].Columns, (std::vector<AnsiString>{"C\xF3"
                                                                 "digo",
                                                                 "Nome"}));
    EXPECT_EQ(backend.Lists[0].Cells, kBranches); // the new parameters' rows, in code order
    EXPECT_EQ(form->AfterPesqRows, std::vector<AnsiString>{"0003 Filial Santos"});
    // RecNo counts from 0 here: 0003 is the third row, so it stands at 2.
    EXPECT_EQ(query->Query()->RecNo(), 2);
    EXPECT_TRUE(backend.Messages().empty());
}

TEST_F(BranchSearchTest, ACancelledListRaisesNoAfterPesq)
{
    Open(DatabaseKind::SQLite);
    backend.Queue(TAnswer::MakeCancel(TAnswer::Choose));
    User::Click(button);
    EXPECT_EQ(backend.Lists.size(), 1u);
    EXPECT_TRUE(form->AfterPesqRows.empty());
}

TEST_F(BranchSearchTest, AnEmptyBranchTableShowsEmptyErrorAndRaisesNoAfterPesq)
{
    const DatabaseSettings settings = SampleDatabase(DatabaseKind::SQLite, "empty");
    // Items go first, then orders, then branches, so rows that may point at another table are gone
    // before that table is emptied.
    Exec(settings, {"DELETE FROM ITEMPEDIDO", "DELETE FROM PEDIDO", "DELETE FROM FILIAL"});
    CreateDataModule(settings);
    form = ReadForm(AnsiString(kFilialObjects) + kBtnFilial);
    backend.Queue(TAnswer::MakeOk());
    User::Click(form->Get<TBtnPesquisa>("btnFilial"));
    EXPECT_EQ(backend.Messages(), std::vector<AnsiString>{"N\xE3o h\xE1 filial cadastrada."});
    EXPECT_TRUE(backend.Lists.empty());
    EXPECT_TRUE(form->AfterPesqRows.empty());
}

// The click counter tells the cases apart. A stopped search and a missing data source still raise
// OnClick (counts 1 and 2), while a disabled button raises nothing, whether the user or code
// clicks it.
TEST_F(BranchSearchTest, NoSearchWhenStoppedDisabledOrWithoutDataSource)
{
    Open(DatabaseKind::SQLite);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };

    form->StopSearch = true; // the before-search handler sets the flag false
    User::Click(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(query->Active());

    form->StopSearch = false;
    button->SetEnabled(false);
    User::Click(button);
    button->Click(); // even when code clicks it
    EXPECT_EQ(clicks, 1);

    button->SetEnabled(true);
    button->SetDataSource(nullptr);
    User::Click(button);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(query->Active());
    EXPECT_TRUE(backend.Interactions().empty());
}

TEST_F(BranchSearchTest, ClickingLeavesTheFocusInTheField)
{
    Open(DatabaseKind::SQLite);
    auto* field = form->Get<TMaskEdit>("medCdFilial");
    int exits = 0;
    // Counts the field's exits: a button that took the focus would raise one and so start whatever
    // check hangs on leaving the field.
    field->OnExit = [&](TObject*) { ++exits; };
    ASSERT_TRUE(User::Focus(field));
    backend.Queue(TAnswer::MakeChoose(1));
    User::Click(button);
    ASSERT_EQ(backend.Interactions().size(), 1u);
    EXPECT_EQ(backend.Interactions()[0].Focus, "medCdFilial");
    EXPECT_TRUE(field->Focused());
    EXPECT_EQ(exits, 0);
}

} // namespace
