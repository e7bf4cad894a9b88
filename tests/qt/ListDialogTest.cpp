#include "PickerDialog.h"
#include "QtFixture.h"
#include "RowSourceModel.h"
#include "SearchDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QtTest/QTest>

namespace {

constexpr size_t kLarge = 10000;

using Rows = std::vector<size_t>;

TEST_F(QtBackendTest, TheSearchListReadsAsItScrollsAndFiltersOverEveryColumnIgnoringCase)
{
    TTestRows rows(kLarge);
    TSearchDialog dialog({"Cliente", &rows});
    EXPECT_LE(rows.FetchedRows(), 2 * TRowSourceModel::kBatch); // the first rows at once
    EXPECT_EQ(dialog.VisibleRows(), static_cast<int>(rows.FetchedRows()));
    EXPECT_EQ(dialog.ChosenRow(), 0u);
    dialog.SetFilter(QStringLiteral("ARAÚJO 999")); // the name column, accent and case aside
    EXPECT_TRUE(rows.AllFetched());
    EXPECT_EQ(dialog.VisibleRows(), 2); // "Araújo 9992" and "Araújo 9997"
    EXPECT_EQ(dialog.ChosenRow(), 9992u);
    dialog.SetFilter(QStringLiteral("k09997")); // the code column
    EXPECT_EQ(dialog.VisibleRows(), 1);
    EXPECT_EQ(dialog.ChosenRow(), 9997u);
    dialog.SetFilter(QStringLiteral("nobody"));
    EXPECT_EQ(dialog.ChosenRow(), std::nullopt);
    dialog.SetFilter(QString());
    EXPECT_EQ(dialog.VisibleRows(), static_cast<int>(kLarge));
}

TEST_F(QtBackendTest, TheSearchListPicksWithTheKeyboard)
{
    TTestRows rows(kLarge);
    backend->OnDialogShown = [](QDialog& dialog) {
        auto& search = dynamic_cast<TSearchDialog&>(dialog);
        QTest::keyClicks(search.FilterEdit(), "k0000");
        QTest::keyClick(search.FilterEdit(), Qt::Key_Down); // the list moves, the typing stays
        QTest::keyClick(search.FilterEdit(), Qt::Key_Return);
    };
    EXPECT_EQ(backend->ListDialogs().ChooseRow({"Cliente", &rows}), 1u);
    backend->OnDialogShown = [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); };
    EXPECT_EQ(backend->ListDialogs().ChooseRow({"Cliente", &rows}), std::nullopt);
}

TEST_F(QtBackendTest, ARowSourceFailureEndsTheListAndReachesTheCaller)
{
    TTestRows rows(kLarge, 2); // the first read works, the next fails
    backend->OnDialogShown = [](QDialog& dialog) {
        QTest::keyClicks(dynamic_cast<TSearchDialog&>(dialog).FilterEdit(), "x"); // reads everything
    };
    try {
        backend->ListDialogs().ChooseRow({"Cliente", &rows});
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the rows could not be read");
    }
    EXPECT_THROW(backend->ListDialogs().ChooseRow({"Cliente", nullptr}), std::invalid_argument);
}

TEST_F(QtBackendTest, ThePickerOpensWithTheIncomingMarksAndReadsTheRestOnlyWhenAMarkNeedsIt)
{
    TTestRows rows(kLarge);
    TPickerRequest request{"Cliente", &rows, {"K00005", "K09999", "K99999"}, ""};
    TPickerDialog picker(request);
    EXPECT_LE(rows.FetchedRows(), 2 * TRowSourceModel::kBatch);
    EXPECT_EQ(picker.CountText(), QStringLiteral("200 lidos... 3 marcado(s)")); // the rows read so far
    EXPECT_TRUE(picker.Model()->Marked(5));
    EXPECT_EQ(picker.MarkedRows(), (Rows{5, 9999}));
    EXPECT_TRUE(rows.AllFetched());
    EXPECT_EQ(picker.CountText(), QStringLiteral("2 de 10.000 marcado(s)")); // a key no row has is gone
}

TEST_F(QtBackendTest, ThePickerReadsTheRestBetweenKeysAndTheFilterTakesRowsAsTheyCome)
{
    TTestRows rows(kLarge);
    TPickerDialog picker({"Cliente", &rows, {}, ""});
    EXPECT_FALSE(picker.Model()->AllFetched()); // open at once, with the first rows
    picker.SetFilter(QStringLiteral("k09997")); // a row not read yet
    EXPECT_EQ(picker.VisibleRows(), 0);
    EXPECT_FALSE(rows.AllFetched());
    QTRY_VERIFY(picker.Model()->AllFetched());
    EXPECT_EQ(picker.VisibleRows(), 1);
    EXPECT_EQ(picker.CountText(), QStringLiteral("0 de 10.000 marcado(s)"));
}

// A key never waits for the filter to look at every row: rows it has not looked at yet join the
// list as it does so, between the keys.
TEST_F(QtBackendTest, TheFirstFilterKeyAnswersAtOnceAndTheRowsJoinAsTheyAreLookedAt)
{
    TTestRows rows(kLarge);
    TPickerDialog picker({"Cliente", &rows, {}, ""});
    picker.Model()->FetchAll();
    picker.SetFilter(QStringLiteral("k0999"));
    EXPECT_EQ(picker.VisibleRows(), 0); // the key looked at the first rows only
    QTRY_COMPARE(picker.VisibleRows(), 10);
    picker.SetFilter(QStringLiteral("k09997"));
    EXPECT_EQ(picker.VisibleRows(), 1);
}

TEST_F(QtBackendTest, MarkAllTakesEveryRowOrEveryRowTheFilterShows)
{
    TTestRows rows(1000);
    TPickerDialog picker({"Cliente", &rows, {}, ""});
    picker.MarkAll(true);
    EXPECT_EQ(picker.MarkedRows().size(), 1000u);
    EXPECT_EQ(picker.CountText(), QStringLiteral("1.000 de 1.000 marcado(s)"));
    picker.SetFilter(QStringLiteral("souza 1"));
    Rows shown;
    for (size_t r = 0; r < 1000; ++r)
        if (r % 5 == 1 && std::to_string(r)[0] == '1')
            shown.push_back(r);
    picker.MarkAll(false); // before the filter has looked at every row: it does so first
    EXPECT_EQ(picker.VisibleRows(), static_cast<int>(shown.size()));
    const Rows marked = picker.MarkedRows();
    EXPECT_EQ(marked.size(), 1000u - shown.size());
    for (size_t r : shown)
        EXPECT_FALSE(std::binary_search(marked.begin(), marked.end(), r)) << r;
}

TEST_F(QtBackendTest, PastedCodesMarkTheirRowsWhateverSeparatesThem)
{
    TTestRows rows(kLarge);
    TPickerDialog picker({"Cliente", &rows, {}, ""});
    EXPECT_EQ(picker.PasteCodes(QStringLiteral("K00001, K00002;K00003\nK09000 NOPE\t K00001")), 1);
    EXPECT_EQ(picker.MarkedRows(), (Rows{1, 2, 3, 9000}));
    EXPECT_EQ(picker.PasteCodes(QStringLiteral(" \n ")), 0);
    EXPECT_EQ(picker.MarkedRows().size(), 4u);
}

TEST_F(QtBackendTest, ThePickerWorksFromTheKeyboard)
{
    TTestRows rows(kLarge);
    backend->OnDialogShown = [](QDialog& dialog) {
        auto& picker = dynamic_cast<TPickerDialog&>(dialog);
        QTableView* view = picker.View();
        QTRY_VERIFY(picker.Model()->AllFetched()); // the rest is read between the user's keys
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Space); // marks row 1
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Space);
        QTest::keyClick(view, Qt::Key_Space); // row 2 marked and unmarked
        QTest::keyClicks(view, "k0900");      // typing in the list goes to the filter
        EXPECT_EQ(picker.FilterEdit()->text(), QStringLiteral("k0900"));
        EXPECT_EQ(dialog.focusWidget(), picker.FilterEdit());
        QTRY_COMPARE(picker.VisibleRows(), 10);
        QTest::keyClick(picker.FilterEdit(), Qt::Key_Down); // K09000: the row highlighted, not the next
        EXPECT_EQ(dialog.focusWidget(), view);              // Space now marks instead of typing a blank
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Space);
        EXPECT_EQ(picker.FilterEdit()->text(), QStringLiteral("k0900"));
        EXPECT_EQ(picker.CountText(), QStringLiteral("2 de 10.000 marcado(s)"));
        QTest::keyClicks(picker.FilterEdit(), "x"); // no row left: said, not just an empty list
        EXPECT_EQ(picker.VisibleRows(), 0);
        bool said = false;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            said = said || label->text() == QStringLiteral("Nenhuma linha cont\u00e9m \u201ck0900x\u201d.");
        EXPECT_TRUE(said);
        QTest::keyClick(picker.FilterEdit(), Qt::Key_Backspace);
        QTest::keyClick(view, Qt::Key_Return);
    };
    EXPECT_EQ(backend->ListDialogs().PickRows({"Cliente", &rows, {}, ""}), (Rows{1, 9000}));
    backend->OnDialogShown = [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); };
    EXPECT_EQ(backend->ListDialogs().PickRows({"Cliente", &rows, {"K00001"}, ""}), std::nullopt);
}

// Rows that a reader of their own brings: the test says how many have arrived. A FetchMore
// beyond them stands for a wait, which lasts until every row is there.
class TArrivingRows : public TTestRows {
public:
    explicit TArrivingRows(size_t count) : TTestRows(count), count_(count) {}
    void Arrive(size_t rows) { arrived_ = std::min(rows, count_); }
    bool Arriving() const override { return FetchedRows() < count_; }
    size_t ReadyRows() const override { return arrived_; }
    bool FetchMore(size_t count) override
    {
        if (FetchedRows() >= arrived_) {
            Waited = true;
            arrived_ = count_;
        }
        return TTestRows::FetchMore(std::min(count, arrived_ - FetchedRows()));
    }
    bool Waited = false;

private:
    size_t count_, arrived_ = 0;
};

QString statusText(QDialog& dialog)
{
    QString text;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Lendo")))
            text = label->text();
    return text;
}

TEST_F(QtBackendTest, ThePickerShowsBeforeTheFirstRowAndTakesRowsAsTheyArrive)
{
    TArrivingRows rows(kLarge);
    TPickerDialog picker({"Cliente", &rows, {"K00002", "K09998"}, ""});
    EXPECT_EQ(picker.Model()->rowCount(), 0);
    EXPECT_TRUE(picker.Model()->WaitingForRows());
    EXPECT_EQ(statusText(picker), QStringLiteral("Lendo a lista\u2026"));
    picker.SetFilter(QStringLiteral("k0999")); // the keys work while nothing has arrived
    EXPECT_EQ(picker.VisibleRows(), 0);
    rows.Arrive(300);
    QTRY_COMPARE(picker.Model()->rowCount(), 300);
    EXPECT_TRUE(statusText(picker).isEmpty());
    EXPECT_EQ(picker.CountText(), QStringLiteral("300 lidos... 2 marcado(s)")); // a mark not met yet counts
    rows.Arrive(kLarge);
    QTRY_VERIFY(picker.Model()->AllFetched());
    EXPECT_EQ(picker.VisibleRows(), 10); // K09990 ... K09999
    EXPECT_EQ(picker.CountText(), QStringLiteral("2 de 10.000 marcado(s)"));
    EXPECT_FALSE(rows.Waited); // nothing waited for a row on its way
}

TEST_F(QtBackendTest, MarkingAllWaitsForTheRowsOnTheirWayAndAnEmptyListClosesThePicker)
{
    TArrivingRows rows(kLarge);
    rows.Arrive(50);
    TPickerDialog picker({"Cliente", &rows, {}, ""});
    picker.MarkAll(true);
    EXPECT_TRUE(rows.Waited);
    EXPECT_EQ(picker.MarkedRows().size(), kLarge);

    TArrivingRows none(0);
    EXPECT_EQ(backend->ListDialogs().PickRows({"Cliente", &none, {}, ""}), std::nullopt); // no key pressed
}

// Rows of another kind: other titles and one more column.
class TBranchRows : public TTestRows {
public:
    TBranchRows() : TTestRows(4) {}
    std::vector<AnsiString> ColumnTitles() const override { return {"Filial", "Cidade", "UF"}; }
    AnsiString Cell(size_t row, size_t column) override
    {
        return column == 2 ? AnsiString("RS") : TTestRows::Cell(row, std::min<size_t>(column, 1));
    }
};

TEST_F(QtBackendTest, ThePickerWindowIsMadeAheadAndKeptWithNothingOfOneOpeningLeftForTheNext)
{
    ShowTestForm(); // the window is made in the idle time after a form shows
    QTRY_VERIFY(backend->ListDialogs().PreparedPicker() != nullptr);
    TPickerDialog* prepared = backend->ListDialogs().PreparedPicker();
    EXPECT_FALSE(prepared->isVisible());

    TTestRows rows(kLarge);
    QPointer<QDialog> first;
    backend->OnDialogShown = [&](QDialog& dialog) {
        first = &dialog;
        auto& picker = dynamic_cast<TPickerDialog&>(dialog);
        QTest::keyClicks(picker.FilterEdit(), "k0900");
        QTRY_COMPARE(picker.VisibleRows(), 10);
        QTest::keyClick(picker.FilterEdit(), Qt::Key_Down);
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Space); // K09000
        picker.SortBy(2, Qt::DescendingOrder);
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
    };
    EXPECT_EQ(backend->ListDialogs().PickRows({"Cliente", &rows, {"K00003"}, ""}), std::nullopt);
    EXPECT_EQ(first, prepared);
    EXPECT_FALSE(prepared->Model()->Attached()); // closed, it holds none of the rows

    // Another request in the same window: its own rows, title and columns, as a new window.
    TBranchRows branches;
    backend->OnDialogShown = [&](QDialog& dialog) {
        auto& picker = dynamic_cast<TPickerDialog&>(dialog);
        EXPECT_EQ(&dialog, prepared);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Filial"));
        EXPECT_TRUE(picker.FilterEdit()->text().isEmpty());
        EXPECT_FALSE(picker.FilterEdit()->isUndoAvailable());
        EXPECT_EQ(picker.VisibleRows(), 4);
        EXPECT_EQ(picker.Model()->columnCount(), 4);
        EXPECT_EQ(picker.Model()->MarkedCount(), 0u);
        EXPECT_EQ(picker.View()->currentIndex().row(), 0);
        EXPECT_FALSE(picker.View()->horizontalHeader()->isSortIndicatorShown());
        EXPECT_EQ(dialog.focusWidget(), picker.View());
        EXPECT_EQ(picker.CountText(), QStringLiteral("0 de 4 marcado(s)"));
        QTest::keyClick(picker.View(), Qt::Key_Space);
        QTest::keyClick(picker.View(), Qt::Key_Return);
    };
    EXPECT_EQ(backend->ListDialogs().PickRows({"Filial", &branches, {}, ""}), (Rows{0}));

    // And the first request again: only its own incoming mark, the filter and sort gone.
    backend->OnDialogShown = [&](QDialog& dialog) {
        auto& picker = dynamic_cast<TPickerDialog&>(dialog);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Cliente"));
        EXPECT_EQ(picker.Model()->columnCount(), 3);
        EXPECT_EQ(picker.View()->currentIndex().row(), 0);
        EXPECT_EQ(picker.Model()->Key(picker.View()->currentIndex().row()), "K00000");
        QTest::keyClick(picker.View(), Qt::Key_Return);
    };
    EXPECT_EQ(backend->ListDialogs().PickRows({"Cliente", &rows, {"K00002"}, ""}), (Rows{2}));

    // A request without rows fails as before and leaves the window usable.
    EXPECT_THROW(backend->ListDialogs().PickRows({"Cliente", nullptr, {}, ""}), std::invalid_argument);
    backend->OnDialogShown = [](QDialog& dialog) { dialog.close(); }; // the window's close box
    EXPECT_EQ(backend->ListDialogs().PickRows({"Cliente", &rows, {}, ""}), std::nullopt);
    EXPECT_EQ(backend->ListDialogs().PreparedPicker(), prepared);
}

// A failure of one opening closes that opening only: the close it asks for never reaches the next.
TEST_F(QtBackendTest, AFailureInOneOpeningOfTheKeptPickerLeavesTheNextOpen)
{
    ShowTestForm();
    QTRY_VERIFY(backend->ListDialogs().PreparedPicker() != nullptr);
    TTestRows failing(kLarge, 2);
    backend->OnDialogShown = [](QDialog& dialog) {
        auto& picker = dynamic_cast<TPickerDialog&>(dialog);
        picker.Model()->FetchAll(); // fails, and asks for the window to close later
        dialog.accept();
    };
    EXPECT_THROW(backend->ListDialogs().PickRows({"Cliente", &failing, {}, ""}), std::runtime_error);
    TTestRows rows(10);
    backend->OnDialogShown = [](QDialog& dialog) {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(); // the former opening's close, had it been kept, comes now
        EXPECT_TRUE(dialog.isVisible());
        QTest::keyClick(dynamic_cast<TPickerDialog&>(dialog).View(), Qt::Key_Space);
        QTest::keyClick(&dialog, Qt::Key_Return);
    };
    EXPECT_EQ(backend->ListDialogs().PickRows({"Cliente", &rows, {}, ""}), (Rows{0}));
}

// The list holds records for the rows the user scrolled through, not for every row read: the
// view gets them a thousand at a time as it reaches the end of those it has.
TEST_F(QtBackendTest, ThePickersListGetsItsRowsAsItScrollsWhileMarkingAndFilteringCoverEveryRow)
{
    TTestRows rows(kLarge);
    TPickerDialog picker({"Cliente", &rows, {}, ""});
    picker.Model()->FetchAll();
    QAbstractItemModel* shown = picker.View()->model();
    EXPECT_EQ(picker.VisibleRows(), static_cast<int>(kLarge));
    EXPECT_EQ(shown->rowCount(), 1000);
    EXPECT_EQ(picker.View()->verticalHeader()->count(), 1000);
    ASSERT_TRUE(shown->canFetchMore({}));
    shown->fetchMore({}); // what the view asks once its last row is on screen
    EXPECT_EQ(shown->rowCount(), 2000);
    picker.View()->setCurrentIndex(shown->index(1999, 1));
    picker.ToggleCurrent();
    EXPECT_EQ(picker.MarkedRows(), (Rows{1999}));

    picker.SetFilter(QStringLiteral("k0")); // every row: the view starts again from its first rows
    QTRY_VERIFY(picker.VisibleRows() == static_cast<int>(kLarge));
    EXPECT_EQ(shown->rowCount(), 1000);
    picker.MarkAll(true); // every row the filter shows, not only those the view has
    EXPECT_EQ(picker.MarkedRows().size(), kLarge);
    picker.SetFilter(QStringLiteral("k0999"));
    QTRY_COMPARE(shown->rowCount(), 10);
    EXPECT_FALSE(shown->canFetchMore({}));
}

} // namespace
