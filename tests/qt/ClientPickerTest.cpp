// The picker over rows shaped like the dialog's clients: a hidden code as the key, the formatted
// registration number and the name as the shown columns.
#include "PickerDialog.h"
#include "QtFixture.h"
#include "RowSourceModel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QtTest/QTest>

namespace {

using Rows = std::vector<size_t>;

struct Client {
    const char* Code;
    const char* Registration;
    const char* Name;
};
// The order is that of the codes, and the tests name clients by their index here. The values
// overlap on purpose: 12345678 begins the digits of both row 1 and row 2, and Araujo occurs with
// and without accent in rows 0 and 3. The bytes are Latin-1.
const Client kClients[] = {
    {"000001", "91.285.454/0001-10", "Com\xE9rcio Ara\xFAjo Ltda"},
    {"000002", "123.456.789-09", "Jos\xE9 da Silva"},
    {"000003", "12.345.678/0001-95", "Padaria Souza"},
    {"000013", "987.654.321-00", "ARAUJO & FILHOS"},
};

// A source that delivers all its rows in one fetch. The code is reachable only through Key, never
// as a cell, which makes it the hidden column of these tests.
class TClientRows : public TRowSource {
public:
    std::vector<AnsiString> ColumnTitles() const override
    {
        // Split after \xF3 because the d that follows is a hex digit and would become part of the
        // escape.
        return {"C\xF3"
                "digo",
                "Nome"};
    }
    // The first call marks the rows as fetched and returns true; later calls return false. The
    // requested number is ignored.
    bool FetchMore(size_t) override { return !std::exchange(fetched_, true); }
    size_t FetchedRows() const override { return fetched_ ? std::size(kClients) : 0; }
    bool AllFetched() const override { return fetched_; }
    AnsiString Cell(size_t row, size_t column) override
    {
        return column == 0 ? kClients[row].Registration : kClients[row].Name;
    }
    AnsiString Key(size_t row) override { return kClients[row].Code; }

private:
    bool fetched_ = false;
};

// The source rows the list shows, in its order.
Rows listed(const TPickerDialog& picker)
{
    // Maps each visible row back through the proxy, so filter and sort order both show in the
    // result as indexes into kClients.
    Rows rows;
    auto* proxy = static_cast<const QAbstractProxyModel*>(picker.View()->model());
    for (int r = 0; r < proxy->rowCount(); ++r)
        rows.push_back(static_cast<size_t>(proxy->mapToSource(proxy->index(r, 0)).row()));
    return rows;
}

TEST_F(QtBackendTest, TheClientFilterFindsTheRegistrationNumberTheHiddenCodeAndTheNameAsPeopleTypeThem)
{
    struct Case {
        const char* typed;
        Rows shown;
    };
    // Digits match across the punctuation, and letters match without accents and case. The typed
    // text is looked for as one piece: silva 9 finds nothing, although row 1 has both the word and
    // a 9 in its number.
    const Case cases[] = {
        {"91285454", {0}},        // the number without its punctuation
        {"91.285.454/0001", {0}}, // and with it
        {"12345678", {1, 2}},     // digits across the punctuation of either mask
        {"000003", {2}},          // the hidden code, padded
        {"13", {3}},              // or not
        {"araujo", {0, 3}},       // accents and case aside
        {"ARA\xDAJO", {0, 3}},
        {"jose da", {1}},
        {"silva 9", {}},
    };
    TClientRows rows;
    TPickerDialog picker({"Cliente", &rows, {}, ""});
    for (const Case& c : cases) {
        picker.SetFilter(QString::fromLatin1(c.typed));
        picker.Model()->FoldAll();
        EXPECT_EQ(listed(picker), c.shown) << c.typed;
    }
}

TEST_F(QtBackendTest, PastedCodesAndRegistrationNumbersMarkTheirClientsAndTheRestIsListed)
{
    TClientRows rows;
    TPickerDialog picker({"Cliente", &rows, {}, ""});
    // Six entries, parted by comma, space, semicolon, line break and tab. 3 is padded to 000003
    // and the next three find rows 3, 0 and 1. 999999 is no code, and the last number differs from
    // row 2 in its final two digits, so two remain unknown.
    const int unknown = picker.PasteCodes(
        QStringLiteral("3, 000013;91285454000110\n123.456.789-09 999999\t12.345.678/0001-00"));
    EXPECT_EQ(unknown, 2);
    EXPECT_EQ(picker.MarkedRows(), (Rows{0, 1, 2, 3}));
    EXPECT_EQ(picker.StatusText(), QStringLiteral("4 marcado(s); não encontrado(s): 999999, 12.345.678/0001-00."));
    EXPECT_EQ(picker.CountText(), QStringLiteral("4 de 4 marcado(s)"));
}

TEST_F(QtBackendTest, TheHeadersSortTheClientsByClickAndByKeyAndTheCodeOrderComesBack)
{
    TClientRows rows;
    TPickerDialog picker({"Cliente", &rows, {"000002"}, ""});
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    EXPECT_EQ(listed(picker), (Rows{0, 1, 2, 3})); // the code order at opening
    QHeaderView* header = picker.View()->horizontalHeader();
    // Section 2 is the name column. The position comes from the laid-out header, so the picker has
    // to be on screen first.
    const QPoint name(header->sectionViewportPosition(2) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, name);
    // ARAUJO, Comércio, José, Padaria: the order of the names, not of the codes.
    EXPECT_EQ(listed(picker), (Rows{3, 0, 1, 2}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, name);
    EXPECT_EQ(listed(picker), (Rows{2, 1, 0, 3})); // the other way round
    picker.SetFilter(QStringLiteral("araujo"));
    picker.Model()->FoldAll();
    EXPECT_EQ(listed(picker), (Rows{0, 3})); // the filter keeps the order
    picker.SetFilter(QString());
    // Ctrl+0 goes back to the code order, and works while the focus is in the filter field.
    QTest::keyClick(picker.FilterEdit(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(listed(picker), (Rows{0, 1, 2, 3}));
    QTest::keyClick(picker.FilterEdit(), Qt::Key_1, Qt::ControlModifier); // the registration numbers
    // The numbers sort as text: 12.345.678/0001-95 comes before 123.456.789-09, although its
    // fourteen digits make the larger number.
    EXPECT_EQ(listed(picker), (Rows{2, 1, 0, 3}));
    EXPECT_EQ(picker.MarkedRows(), (Rows{1})); // marks stay with their rows
    // The highlighted row is the first shown, and the hint names its hidden code.
    EXPECT_EQ(picker.View()->currentIndex().row(), 0);
    // Row 2 of the source now stands first, so the hint has to follow the sorted row and not the
    // position in the source.
    EXPECT_EQ(picker.View()->currentIndex().data(Qt::ToolTipRole).toString(), QStringLiteral("Cliente 000003"));
}

TEST(ChosenText, CountsTheChosenClientsInWords)
{
    struct Case {
        size_t chosen;
        const char* said;
    };
    // None and one have their own wording, the noun is lower-cased and given a plural, and large
    // counts take a thousands point.
    const Case cases[] = {
        {0, "Nenhum cliente escolhido"},
        {1, "1 cliente escolhido"},
        {3, "3 clientes escolhidos"},
        {100000, "100.000 clientes escolhidos"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChosenText(QStringLiteral("Cliente"), c.chosen), QString::fromUtf8(c.said)) << c.chosen;
}

TEST_F(QtBackendTest, TheStatusBarSaysHowManyClientsAreChosenOnceThePickerCloses)
{
    TClientRows rows;
    QStringList said;
    backend->OnStatus = [&](const QString& text) { said << text; };
    // Plays the user: it runs once the dialog is shown, pastes three codes and accepts, which lets
    // PickRows return. The cast to a reference throws if some other dialog was opened.
    backend->OnDialogShown = [](QDialog& dialog) {
        dynamic_cast<TPickerDialog&>(dialog).PasteCodes(QStringLiteral("1 2 3"));
        dialog.accept();
    };
    EXPECT_EQ(backend->ListDialogs().PickRows({"Cliente", &rows, {}, ""}), (Rows{0, 1, 2}));
    backend->OnDialogShown = [](QDialog& dialog) { dialog.reject(); };
    // A rejected picker gives no value rather than an empty choice, so the caller can tell
    // cancelling from choosing nobody. The status still reports the one client chosen beforehand,
    // hence the second text below.
    EXPECT_EQ(backend->ListDialogs().PickRows({"Cliente", &rows, {"000002"}, ""}),
              std::nullopt); // the choice it came with
    EXPECT_EQ(said, (QStringList{QStringLiteral("3 clientes escolhidos"), QStringLiteral("1 cliente escolhido")}));
}

} // namespace
