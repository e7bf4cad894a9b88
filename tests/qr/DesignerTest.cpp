/*
 * Runs report definitions through the designer on the sample database, on Firebird and SQLite
 * alike, and checks the documents that come out. What a report should hold is worked out apart
 * from it: expectedItems reads the tables over the check connection and filters in C++, and
 * detailItems brings the report's rows into the same set form. The handler that fills the
 * parameters is installed before the run, and answers to file choices and messages are queued
 * before the action that asks. Other tests follow the document into the backend, the saved files
 * and the editor.
 */
#include "DesignerFixture.h"

#include "Qrddlgs.h"
#include "ReportTexts.h"
#include "ReportWriters.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>

namespace {

using Header = std::vector<std::pair<AnsiString, AnsiString>>;

// Six whole months, both ends included, closing on a leap day.
const TDateTime kFrom = EncodeDate(2023, 9, 1), kTo = EncodeDate(2024, 2, 29);

// Reads a pt-BR figure: dots are dropped and the comma becomes the decimal point, so 13.445,000 is
// read as 13445.000. An empty cell makes stod throw.
double number(const AnsiString& cell)
{
    std::string s;
    for (char c : cell)
        if (c != '.')
            s += c == ',' ? '.' : c;
    return std::stod(s);
}

// The partially delivered items of a branch, period and client set, read plainly and filtered here.
struct Expected {
    std::set<std::pair<int, int>> Items; // order, item
    std::set<int> Orders;
};

// Joins the two tables with no filter in the SQL, so an error in the report's own conditions
// cannot repeat itself here. Both dates are included, and an empty client set means every client,
// not none.
Expected expectedItems(const QSqlDatabase& db, const QString& branch, const QDate& from, const QDate& to,
                       const std::set<QString>& clients)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    EXPECT_TRUE(q.exec("SELECT P.NRPEDIDO, P.CDFILIAL, P.CDCLIENTE, P.DTPEDIDO, I.NRITEM, I.QTPEDIDA, I.QTATENDIDA "
                       "FROM PEDIDO P, ITEMPEDIDO I WHERE I.NRPEDIDO = P.NRPEDIDO"));
    Expected e;
    while (q.next()) {
        const QDate date = q.value(3).toDate();
        const double ordered = q.value(5).toDouble(), delivered = q.value(6).toDouble();
        // Partially delivered means more than nothing and less than ordered: of 10 ordered, 4
        // delivered counts, while 0 or 10 does not.
        if (q.value(1).toString() != branch || date < from || date > to || !(delivered > 0 && delivered < ordered))
            continue;
        if (!clients.empty() && !clients.count(q.value(2).toString()))
            continue;
        e.Items.insert({q.value(0).toInt(), q.value(4).toInt()});
        e.Orders.insert(q.value(0).toInt());
    }
    return e;
}

QDate qdate(TDateTime d)
{
    int y, m, day;
    DecodeDate(d, y, m, day);
    return QDate(y, m, day);
}

// A missing label gives a text of its own, so a failed comparison tells it apart from a label
// whose value is empty.
AnsiString headerValue(const TReportDocument& d, const AnsiString& label)
{
    for (const auto& [l, v] : d.Header)
        if (l == label)
            return v;
    return "(none)";
}

// Details, group totals and the overall total: each subtotal is the sum of its group's details.
void expectTotalsAddUp(const TReportDocument& d)
{
    // Three running sums over cells 4 to 6, which hold ordered, delivered and outstanding. group
    // restarts at each group row, all runs through the details, and ofGroups adds up the subtotals
    // as printed, so the final total is checked in two ways.
    std::vector<double> group(3, 0), all(3, 0), ofGroups(3, 0);
    for (const TReportRow& row : d.Rows()) {
        switch (row.RowKind) {
        case TReportRow::Group: group.assign(3, 0); break;
        case TReportRow::Detail:
            for (int c = 0; c < 3; ++c)
                group[c] += number(row.Cells[4 + c]), all[c] += number(row.Cells[4 + c]);
            EXPECT_GT(number(row.Cells[5]), 0) << row.Cells[0];
            EXPECT_LT(number(row.Cells[5]), number(row.Cells[4])) << row.Cells[0];
            // Outstanding is ordered less delivered, row by row.
            EXPECT_NEAR(number(row.Cells[6]), number(row.Cells[4]) - number(row.Cells[5]), 1e-9);
            break;
        case TReportRow::Subtotal:
            for (int c = 0; c < 3; ++c) {
                // The figures carry three decimals, so the tolerance is just over one unit in the
                // last place.
                EXPECT_NEAR(number(row.Cells[4 + c]), group[c], 0.0011) << row.Cells[0];
                ofGroups[c] += number(row.Cells[4 + c]);
            }
            break;
        case TReportRow::Total:
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(number(row.Cells[4 + c]), all[c], 0.0011);
                EXPECT_NEAR(number(row.Cells[4 + c]), ofGroups[c], 0.0011);
            }
            break;
        }
    }
    // Stops here on an empty document, since back() on the next line needs a row.
    ASSERT_FALSE(d.Rows().empty());
    EXPECT_EQ(d.Rows().back().RowKind, TReportRow::Total);
}

// Cell 0 holds the order and cell 2 the item, the same pair expectedItems collects. A set hides
// repeated rows, so a caller that cares also compares DataRows.
std::set<std::pair<int, int>> detailItems(const TReportDocument& d)
{
    std::set<std::pair<int, int>> items;
    for (const TReportRow& row : d.Rows())
        if (row.RowKind == TReportRow::Detail)
            items.insert({std::stoi(row.Cells[0]), std::stoi(row.Cells[2])});
    return items;
}

// The name comes from Qt as Unicode and is turned into the single-byte text that report cells and
// headers use. A code that names no client fails the expectation.
AnsiString clientName(const QSqlDatabase& db, const char* code)
{
    QSqlQuery q(db);
    q.prepare("SELECT NMRAZSOCCLIE FROM CLIENTE WHERE CDCLIENTE = ?");
    q.addBindValue(QString(code));
    EXPECT_TRUE(q.exec() && q.next());
    return Utf8ToAnsi(q.value(0).toString().toStdString());
}

using Designer = DesignerFixture;

} // namespace

TEST_P(Designer, TheEventSeesExactlyTheDeclaredNamesOnceInOrder)
{
    // P_CDFILIAL stands in the query twice and L_CLIENTE once, yet the handler must see two
    // parameters, in the order of their first use.
    const AnsiString path = WriteDefinition("E.rpt", "[Report]\nCode = E\nTitle = E\n[Query]\n"
                                                     "SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL\n"
                                                     "  OR :L_CLIENTE = 'x' OR CDFILIAL = :P_CDFILIAL\n"
                                                     "[Columns]\nCDFILIAL | Filial\n");
    std::vector<AnsiString> seen;
    std::map<AnsiString, bool> exists;
    bool flagIn = false;
    designer_->BeforeGetQueryParams = [&](TParams* params, bool& flag) {
        flagIn = flag;
        for (int i = 0; i < params->Count(); ++i)
            seen.push_back(params->Items(i)->Name());
        // Beside the declared names, this asks for undeclared ones, another letter case, an empty
        // name, a name one letter short and one of 300 characters. Case is ignored, but the whole
        // name has to match.
        for (const char* name : {"P_CDFILIAL", "P_DTPEDINI", "P_DTPEDFIN", "L_CLIENTE", "p_cdfilial", "", "P_CDFILIA"})
            exists[name] = ExistParam(params, name);
        exists[std::string(300, 'P')] = ExistParam(params, std::string(300, 'P'));
        params->ParamByName("P_CDFILIAL")->SetAsString("0002");
    };
    const TReportDocument d = designer_->Run(path);
    EXPECT_TRUE(flagIn);
    EXPECT_EQ(seen, (std::vector<AnsiString>{"P_CDFILIAL", "L_CLIENTE"}));
    const std::map<AnsiString, bool> expected = {
        {"P_CDFILIAL", true}, {"P_DTPEDINI", false}, {"P_DTPEDFIN", false}, {"L_CLIENTE", true},
        {"p_cdfilial", true}, {"", false},           {"P_CDFILIA", false},  {std::string(300, 'P'), false}};
    EXPECT_EQ(exists, expected);
    EXPECT_FALSE(ExistParam(nullptr, "P_CDFILIAL"));
    // L_CLIENTE was left unset: bound as NULL, so only the branch matches.
    EXPECT_EQ(d.DataRows, 1u);
    EXPECT_EQ(d.Params, (Header{{"P_CDFILIAL", "0002"}, {"L_CLIENTE", ""}}));
}

TEST_P(Designer, AFalseFlagCancelsTheRunBeforeTheQuery)
{
    // The table does not exist, so a query that got as far as the database would raise
    // EDatabaseError. EAbort therefore shows that the run ended before it.
    const AnsiString path = WriteDefinition("C.rpt", "[Report]\nCode = C\nTitle = C\n[Query]\n"
                                                     "SELECT X FROM NO_SUCH_TABLE WHERE X = :P_X\n[Columns]\nX | X\n");
    designer_->BeforeGetQueryParams = [](TParams*, bool& flag) { flag = false; };
    EXPECT_THROW(designer_->Run(path), EAbort);
    EXPECT_THROW(designer_->Preview(path), EAbort);
    // Cancelling from the handler shows the user nothing and reports nothing.
    EXPECT_TRUE(backend_.Interactions().empty());

    // Without a handler the same definition does reach the query and fails there.
    designer_->BeforeGetQueryParams = nullptr;
    try {
        designer_->Run(path);
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message().rfind(path + ", line 5: ", 0), 0u) << e.Message();
    }
}

TEST_P(Designer, Ped03400GivesThePartiallyFulfilledOrdersAndNothingElse)
{
    SetDialogParams("0001", kFrom, kTo, "T");
    const TReportDocument d = designer_->Run(Ped03400());
    const Expected e = expectedItems(Check(), "0001", qdate(kFrom), qdate(kTo), {});
    // Keeps the comparisons below from passing on two empty sets.
    ASSERT_GT(e.Items.size(), 50u);
    // The count matters beside the sets: a row printed twice would vanish in a set but not in
    // DataRows.
    EXPECT_EQ(d.DataRows, e.Items.size());
    EXPECT_EQ(detailItems(d), e.Items);
    std::set<int> orders;
    for (const auto& item : detailItems(d))
        orders.insert(item.first);
    EXPECT_EQ(orders, e.Orders);
    expectTotalsAddUp(d);

    EXPECT_EQ(d.Title, "Pedido Parcialmente Atendido");
    EXPECT_EQ(d.ReportCode, "Ped03400");
    EXPECT_EQ(d.Header,
              (Header{{"Filial", "0001 - Matriz"}, {"Per\xEDodo", "01/09/2023 a 29/02/2024"}, {"Clientes", "Todos"}}));
    EXPECT_EQ(
        d.Params,
        (Header{
            {"P_CDFILIAL", "0001"}, {"P_DTPEDINI", "01/09/2023"}, {"P_DTPEDFIN", "29/02/2024"}, {"L_CLIENTE", "T"}}));
    ASSERT_GT(d.PageCount(), 1u);
    // The last text on a page is its footer, and on the last page both numbers are the page count.
    EXPECT_EQ(d.Page(d.PageCount() - 1).Texts.back().Text,
              "P\xE1gina " + IntToStr(d.PageCount()) + " de " + IntToStr(d.PageCount()));
}

TEST_P(Designer, RunsReadOnlyOnATransactionOfItsOwnWhenTheGivenOneMayWrite)
{
    SetDialogParams("0001", kFrom, kTo, "T");
    const size_t rows = designer_->Run(Ped03400()).DataRows;
    TIBTransaction writing(nullptr);
    // Makes the given transaction one that may write, which the assertion below confirms before
    // the runs rely on it.
    writing.Params()->Lines = {"write", "read_committed"};
    writing.SetDefaultDatabase(designer_->DataBase());
    ASSERT_FALSE(writing.ReadOnly());
    // The cast gives both entries one type, without which the list's element type could not be
    // deduced.
    for (TIBTransaction* t : {&writing, static_cast<TIBTransaction*>(nullptr)}) {
        designer_->SetTransaction(t);
        EXPECT_EQ(designer_->Run(Ped03400()).DataRows, rows);
    }
    // writing ends with this test while the designer lives on until TearDown, so the designer must
    // not keep its address.
    designer_->SetTransaction(nullptr);
}

TEST_P(Designer, AClientListSelectsWholeCodesOnly)
{
    // From here to the reference date is the full twelve months in which the sample orders fall,
    // giving each single client the best chance of a matching item.
    const TDateTime from = EncodeDate(2023, 3, 16);
    struct Case {
        const char* list;
        std::set<QString> clients;
    };
    // 00001 is one digit short and must match nobody, though it is part of 000010 and 000001. Its
    // expected set holds a code no client has, because an empty set would mean every client to
    // expectedItems.
    const Case cases[] = {
        {";000010;", {"000010"}},
        {";000001;", {"000001"}},
        {";000017;000001;", {"000001", "000017"}},
        {";00001;", {"(none)"}},
    };
    for (const Case& c : cases) {
        SetDialogParams("0001", from, ReferenceDate(), c.list);
        const TReportDocument d = designer_->Run(Ped03400());
        const Expected e = expectedItems(Check(), "0001", qdate(from), qdate(ReferenceDate()), c.clients);
        EXPECT_EQ(detailItems(d), e.Items) << c.list;
        for (const TReportRow& row : d.Rows()) {
            if (row.RowKind == TReportRow::Group) {
                // The group row's first cell has eight characters ahead of the six-digit client
                // code.
                EXPECT_TRUE(c.clients.count(QString::fromStdString(row.Cells[0].substr(8, 6)))) << row.Cells[0];
            }
        }
        // A client without any partial item would let the comparison pass on nothing.
        if (c.clients.size() == 1 && *c.clients.begin() != "(none)") {
            EXPECT_FALSE(e.Items.empty()) << c.list << ": the sample gives this client no such item";
        }
    }

    SetDialogParams("0001", from, ReferenceDate(), ";000017;000001;");
    const TReportDocument d = designer_->Run(Ped03400());
    // The header keeps the order of the list, 000017 before 000001, rather than sorting the codes.
    EXPECT_EQ(headerValue(d, "Clientes"), "2 cliente(s): 000017 - " + clientName(Check(), "000017") + ", 000001 - " +
                                              clientName(Check(), "000001"));
}

// Lists longer than any text column, with codes no client has, or without the outer semicolons.
TEST_P(Designer, AClientListOfAnyLengthGivesTheRowsOfItsClients)
{
    // Codes are six digits with leading zeros, so 17 becomes 000017, and their text order is also
    // their numeric order.
    auto codes = [](int first, int last, int step) {
        std::set<QString> set;
        for (int i = first; i <= last; i += step)
            set.insert(QString::number(i).rightJustified(6, u'0'));
        return set;
    };
    // Each code is followed by a semicolon. Without the outer ones the last is taken off again,
    // leaving separators only between codes.
    auto listOf = [](const std::set<QString>& set, bool outer) {
        AnsiString list = outer ? ";" : "";
        for (const QString& c : set)
            list += c.toStdString() + ";";
        if (!outer)
            list.pop_back();
        return list;
    };
    struct Case {
        std::set<QString> listed;
        bool outer;
        const char* what;
    };
    // The sample's clients are 000001 to 000200, so 286 codes hold 86 unknown ones. Five thousand
    // codes at seven characters each, plus the opening semicolon, make 35,001 characters.
    const Case cases[] = {
        {codes(1, 286, 1), true, "286 codes, 86 of them unknown"},
        {codes(1, 200, 1), true, "every client"},
        {codes(3, 200, 3), false, "no outer semicolons"},
        {codes(1, 5000, 1), true, "5,000 codes: longer than a text value the engine takes"},
    };
    const TDateTime from = EncodeDate(2023, 3, 16);
    const Expected all = expectedItems(Check(), "0001", qdate(from), qdate(ReferenceDate()), {});
    for (const Case& c : cases) {
        SetDialogParams("0001", from, ReferenceDate(), listOf(c.listed, c.outer));
        const TReportDocument d = designer_->Run(Ped03400());
        const Expected e = expectedItems(Check(), "0001", qdate(from), qdate(ReferenceDate()), c.listed);
        EXPECT_EQ(detailItems(d), e.Items) << c.what;
        // Only the start of the header is compared: the count with its thousands separator, as in
        // 5.000, and the first digits of the first client named.
        const AnsiString counted = ReportTexts::Count(static_cast<long long>(c.listed.size())) + " cliente(s): 000";
        EXPECT_EQ(headerValue(d, "Clientes").substr(0, counted.size()), counted) << c.what;
    }
    // Naming the 200 clients one by one selects the same as no client filter, so the expected sets
    // for the longer lists are the full ones.
    EXPECT_EQ(expectedItems(Check(), "0001", qdate(from), qdate(ReferenceDate()), codes(1, 200, 1)).Items, all.Items);
}

// The header's first ten are the first ten listed codes that name a client, however far into a
// long list they come.
TEST_P(Designer, TheHeaderNamesTheFirstTenListedClientsWhereverTheyStand)
{
    auto code = [](int i) { return QString::number(i).rightJustified(6, u'0').toStdString(); };
    struct Case {
        std::vector<int> listed;
        const char* what;
    };
    std::vector<int> descending, straddling;
    for (int i = 5000; i >= 1; --i)
        descending.push_back(i); // 4,800 codes no client has first
    for (int i = 10001; i <= 11135; ++i)
        straddling.push_back(i); // 7,946 characters
    // The opening semicolon and 1,135 codes of seven characters fill 7,946. Seven clients more
    // reach 7,995, so 000008 itself lies across the 8,000th character and would be lost or split
    // if the list were cut there.
    for (int i = 1; i <= 20; ++i)
        straddling.push_back(i); // clients on both sides of the 8,000th character
    const Case cases[] = {{descending, "the clients at the end"}, {straddling, "the clients across 8,000 characters"}};
    for (const Case& c : cases) {
        AnsiString list = ";", expected;
        int named = 0;
        for (int i : c.listed) {
            list += code(i) + ";";
            // Codes above 200 name no client and are passed over without using up one of the ten
            // places. named is raised within the test, so the first client sees 1 and gets no
            // comma before it.
            if (i <= 200 && named++ < 10)
                expected += AnsiString(named > 1 ? ", " : "") + code(i) + " - " + clientName(Check(), code(i).c_str());
        }
        SetDialogParams("0001", kFrom, kTo, list);
        const TReportDocument d = designer_->Run(Ped03400());
        EXPECT_EQ(headerValue(d, "Clientes"),
                  ReportTexts::Count(static_cast<long long>(c.listed.size())) + " cliente(s): " + expected)
            << c.what;
    }

    // a code beyond ASCII keeps its characters, whether the list goes as a text or as a blob
    QSqlQuery insert(Check());
    // The new client's code is two accented letters and 0017. It is written here as Unicode, while
    // the lists below give the same letters as single bytes.
    ASSERT_TRUE(insert.exec(QString::fromUtf8("INSERT INTO CLIENTE (CDCLIENTE, NRINSJURCLIE, NMRAZSOCCLIE, "
                                              "IDTPIJURCLIE) VALUES ('\u00C7\u00C30017', '12345678901', "
                                              "'Cliente \u00C7', 'F')")))
        << insert.lastError().text().toStdString();
    // The literals are split after \xC3 because the 0 that follows is a hex digit and would
    // otherwise be read as part of the escape.
    AnsiString shortList = ";\xC7\xC3"
                           "0017;000001;",
               longList = ";\xC7\xC3"
                          "0017;",
               firstTen = "\xC7\xC3"
                          "0017 - Cliente \xC7";
    for (int i = 1; i <= 5000; ++i)
        longList += code(i) + ";";
    // The accented code leads the long list and takes one of the ten places, which leaves nine for
    // 000001 to 000009.
    for (int i = 1; i <= 9; ++i)
        firstTen += ", " + code(i) + " - " + clientName(Check(), code(i).c_str());
    SetDialogParams("0001", kFrom, kTo, shortList);
    EXPECT_EQ(headerValue(designer_->Run(Ped03400()), "Clientes"), "2 cliente(s): \xC7\xC3"
                                                                   "0017 - Cliente \xC7, 000001 - " +
                                                                       clientName(Check(), "000001"));
    SetDialogParams("0001", kFrom, kTo, longList);
    EXPECT_EQ(headerValue(designer_->Run(Ped03400()), "Clientes"), "5.001 cliente(s): " + firstTen);

    // the separators the list begins and ends with are not counted, however many
    const AnsiString two = "2 cliente(s): 000017 - " + clientName(Check(), "000017") + ", 000001 - " +
                           clientName(Check(), "000001");
    // The second list opens with 150 semicolons and ends with none, and still counts two clients.
    for (const AnsiString& list : {AnsiString(";;;000017;000001;;;"), AnsiString(150, ';') + "000017;000001"}) {
        SetDialogParams("0001", kFrom, kTo, list);
        EXPECT_EQ(headerValue(designer_->Run(Ped03400()), "Clientes"), two) << list;
    }
}

// Ped03400 with its [List] threshold set: 1 matches every list here, a billion leaves every list
// to the database.
AnsiString withLocalFrom(const AnsiString& original, const char* localFrom)
{
    const QString text = QString::fromStdString(original);
    const QRegularExpression line("^LocalFrom = \\d+$", QRegularExpression::MultilineOption);
    // If the definition had no such line, the replacement would do nothing and two variants meant
    // to differ would be the same text. This makes that a failure.
    EXPECT_TRUE(text.contains(line));
    return QString(text).replace(line, QString("LocalFrom = ") + localFrom).toStdString();
}

// The parts of a document that two runs must share, held in types the defaulted comparison can
// handle. Pages are compared by number, not by what is drawn on them.
struct Laid {
    std::vector<std::tuple<int, int, std::vector<AnsiString>>> Rows; // kind, level, cells
    Header Heading, Params;
    size_t Pages = 0;
    bool operator==(const Laid&) const = default;
};

Laid laid(const TReportDocument& d)
{
    // The initialisers follow the order of the members, with Rows left empty for the loop to fill.
    Laid l{{}, d.Header, d.Params, d.PageCount()};
    for (const TReportRow& row : d.Rows())
        l.Rows.emplace_back(row.RowKind, row.Level, row.Cells);
    return l;
}

// A list matched as the rows arrive gives what the database's own matching gives: the same rows in
// the same order, the same header, whatever the list's layout and the database's comparison.
TEST_P(Designer, AListMatchedHereGivesWhatTheDatabaseGives)
{
    const AnsiString original = ReadReportFile(Ped03400());
    // Both files hold the same definition apart from the threshold, so any difference between the
    // runs comes from where the list is matched.
    const AnsiString here = WriteDefinition("here.rpt", withLocalFrom(original, "1"));
    const AnsiString inDatabase = WriteDefinition("database.rpt", withLocalFrom(original, "1000000000"));
    AnsiString everyClient = ";";
    for (int i = 1; i <= 286; ++i)
        everyClient += QString::number(i).rightJustified(6, u'0').toStdString() + ";";
    // No expected rows are given, because the two databases may compare blanks differently. Each
    // list is judged against the same database's own answer.
    const AnsiString lists[] = {
        ";000017;000001;",
        "000003;000010;000200",      // no outer semicolons
        ";;000001;;000002;;;",       // empty pieces
        ";000001  ;000005 ;000009;", // trailing blanks: they count on SQLite only
        " 000001;000002",            // a leading blank counts everywhere
        ";999999;000007;xyz;\xC7\xC3"
        "0017;0001;",                     // codes no client has
        ";000005;000001;000005 ;000001;", // codes named twice, as the database compares them
        everyClient,                      // and 86 unknown
    };
    const TDateTime from = EncodeDate(2023, 3, 16);
    for (const AnsiString& list : lists) {
        SetDialogParams("0001", from, ReferenceDate(), list);
        const Laid matchedHere = laid(designer_->Run(here));
        const Laid database = laid(designer_->Run(inDatabase));
        // Compared first because a difference in row counts reads more clearly than the yes or no
        // of the full comparison.
        EXPECT_EQ(matchedHere.Rows.size(), database.Rows.size()) << list;
        EXPECT_TRUE(matchedHere == database) << list;
    }
    // the window's streamed run and the writers get the same document
    SetDialogParams("0001", from, ReferenceDate(), everyClient);
    std::unique_ptr<TReportJob> job = designer_->Start(here);
    // The streamed document grows as the job steps, so it has to reach its end before it is
    // compared.
    job->RunToEnd();
    const TReportDocument database = designer_->Run(inDatabase);
    EXPECT_TRUE(laid(job->Document()) == laid(database));
    EXPECT_EQ(ReportToCsv(job->Document()), ReportToCsv(database));
    EXPECT_EQ(ReportToHtml(job->Document()), ReportToHtml(database));

    // the rows the lists above select are not all or nothing
    SetDialogParams("0001", from, ReferenceDate(), ";000001  ;000005 ;000009;");
    const size_t rows = designer_->Run(here).DataRows;
    EXPECT_GT(rows, 0u);
    SetDialogParams("0001", from, ReferenceDate(), "T");
    EXPECT_LT(rows, designer_->Run(here).DataRows);
}

// The report as shipped, with a list long enough to be matched here.
TEST_P(Designer, ALongClientListGivesTheRowsAndHeaderOfItsClients)
{
    AnsiString list = ";", firstTen;
    // The opening semicolon and 45,000 codes of seven characters make 315,001 characters, with the
    // sample's 200 clients at the front.
    for (int i = 1; i <= 45000; ++i) {
        const AnsiString code = QString::number(i).rightJustified(6, u'0').toStdString();
        list += code + ";";
        if (i <= 10)
            firstTen += (i > 1 ? ", " : "") + code + " - " + clientName(Check(), code.c_str());
    }
    const TDateTime from = EncodeDate(2023, 3, 16);
    SetDialogParams("0001", from, ReferenceDate(), list);
    const TReportDocument d = designer_->Run(Ped03400());
    // The list covers every client in the sample, so the expected items are read with no client
    // filter.
    EXPECT_EQ(detailItems(d), expectedItems(Check(), "0001", qdate(from), qdate(ReferenceDate()), {}).Items);
    EXPECT_EQ(headerValue(d, "Clientes"), "45.000 cliente(s): " + firstTen);
    expectTotalsAddUp(d);
}

TEST_P(Designer, AListOfAColumnTheQueryLacksNamesTheLine)
{
    const AnsiString path = WriteDefinition("lacks.rpt",
                                            "[Report]\nCode = X\nTitle = T\n"
                                            "[Query]\nSELECT CDFILIAL FROM FILIAL WHERE CAST(:L AS VARCHAR(10)) = 'T'\n"
                                            "[Columns]\nCDFILIAL | Filial\n"
                                            "[List]\nParameter = L\nColumn = CDCLIENTE\nAll = T\n");
    // T is the value that stands for all, which needs no filtering, yet the missing column must
    // still be reported.
    designer_->BeforeGetQueryParams = [](TParams* params, bool&) { params->ParamByName("L")->SetAsString("T"); };
    try {
        designer_->Run(path);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), path + ", line 10: [List] filters CDCLIENTE, which the query does not return");
    }
}

TEST_P(Designer, PreviewPrintAndSaveReachTheBackend)
{
    SetDialogParams("0002", kFrom, kTo, "T");
    const Expected e = expectedItems(Check(), "0002", qdate(kFrom), qdate(kTo), {});
    designer_->Preview(Ped03400());
    designer_->Print(Ped03400());
    // Setting PED_KEEP_PDF to a path puts the PDF there, where it outlives the temporary folder.
    const AnsiString pdf = getenv("PED_KEEP_PDF") ? AnsiString(getenv("PED_KEEP_PDF")) : Folder() + "/out.pdf";
    backend_.Queue(TAnswer::MakeSave(pdf));
    EXPECT_EQ(designer_->SaveAs(Ped03400()), pdf);
    // A name without an extension gets one, and the returned path already includes it.
    backend_.Queue(TAnswer::MakeSave(Folder() + "/noext"));
    EXPECT_EQ(designer_->SaveAs(Ped03400()), Folder() + "/noext.pdf");
    backend_.Queue(TAnswer::MakeCancel(TAnswer::Save));
    // Cancelling the file choice returns an empty name, unlike a cancelled run, which raises
    // EAbort.
    EXPECT_EQ(designer_->SaveAs(Ped03400()), "");

    std::vector<AnsiString> actions;
    for (const TInteraction& i : backend_.Interactions()) {
        actions.push_back(i.Kind + (i.Action.empty() ? "" : ":" + i.Action));
        if (i.Kind == "report") {
            EXPECT_EQ(i.Report, "Pedido Parcialmente Atendido");
            EXPECT_EQ(i.Rows, e.Items.size());
            EXPECT_EQ(i.Params.at(0), (std::pair<AnsiString, AnsiString>{"P_CDFILIAL", "0002"}));
        }
    }
    // Each save asks for its file before it reports. The last savefile has nothing after it,
    // because that choice was cancelled.
    EXPECT_EQ(actions, (std::vector<AnsiString>{"report:preview", "report:print", "savefile", "report:save", "savefile",
                                                "report:save", "savefile"}));
    // Index 3 is the first report:save, after the preview, the print and the file choice.
    EXPECT_EQ(backend_.Interactions()[3].Path, pdf);

    QProcess pdftotext;
    // The dash sends the text to standard output, and -layout keeps it arranged as on the page.
    pdftotext.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Pedido Parcialmente Atendido"));
    EXPECT_TRUE(text.contains("0002 - Filial Campinas"));
    EXPECT_TRUE(text.contains("Total geral"));
    const auto first = *e.Orders.begin();
    EXPECT_TRUE(text.contains(QString::number(first))) << first;
}

TEST_P(Designer, ADatabaseEmptiedOrOverwrittenDuringTheSessionIsNamedAsTheCause)
{
    if (GetParam() != DatabaseKind::SQLite)
        GTEST_SKIP() << "an open Firebird file is held by the engine";
    SetDialogParams("0001", kFrom, kTo, "T");
    // This first run shows that the database was good and leaves the session's connection in use
    // before the file changes beneath it.
    ASSERT_GT(designer_->Run(Ped03400()).DataRows, 0u);
    const AnsiString file = designer_->ADOConnection()->DatabaseName();
    // The file is overwritten in place, once with nothing and once with 8,192 bytes that are no
    // database. Both must give the same message.
    for (const QByteArray& content : {QByteArray(), QByteArray(8192, 'x')}) {
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        try {
            designer_->Run(Ped03400());
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            // The literal is split after \xF4 because the d and e that follow are hex digits too.
            EXPECT_EQ(e.Message().rfind("O banco de dados " + file +
                                            " n\xE3o p\xF4"
                                            "de ser lido",
                                        0),
                      0u)
                << e.Message();
            // The cause is the database, so the message must not point to a line of the
            // definition.
            EXPECT_EQ(e.Message().find(".rpt, line"), std::string::npos) << e.Message();
        }
    }
}

TEST_P(Designer, ACancelledRunEndsTheActionSilentlyWithNothingSaved)
{
    SetDialogParams("0002", kFrom, kTo, "T");
    backend_.ReportView.CancelRuns = true;
    // Only SaveAs asks for a file, so the one answer lasts for both calls and leaves one
    // interaction.
    backend_.Queue(TAnswer::MakeSave(Folder() + "/never.pdf"));
    EXPECT_THROW(designer_->Preview(Ped03400()), EAbort);
    EXPECT_THROW(designer_->SaveAs(Ped03400()), EAbort);
    ASSERT_EQ(backend_.Interactions().size(), 1u);
    EXPECT_EQ(backend_.Interactions()[0].Kind, "savefile") << "the file is asked for before the run";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Folder() + "/never.pdf")));
}

// The file first, named after what the report is, in the type saved last; the preview saves the
// document it laid out without running the report again.
TEST_P(Designer, SavingAsksTheFileFirstAndThePreviewSavesWhatItLaidOut)
{
    int runs = 0;
    SetDialogParams("0001", EncodeDate(2026, 1, 1), EncodeDate(2026, 12, 31), "T");
    // Keeps the handler SetDialogParams installed, so that the counting one can still fill the
    // parameters through it. The handler is called once per run, which makes runs a count of runs.
    const TBeforeGetQueryParamsEvent fill = designer_->BeforeGetQueryParams;
    designer_->BeforeGetQueryParams = [&](TParams* params, bool& flag) { ++runs, fill(params, flag); };

    backend_.Queue(TAnswer::MakeSave(Folder() + "/anual.csv"));
    EXPECT_EQ(designer_->SaveAs(Ped03400()), Folder() + "/anual.csv");
    ASSERT_EQ(backend_.SaveRequests.size(), 1u);
    // The extension is left out of this comparison; the second request below checks it, once a CSV
    // has been saved.
    EXPECT_EQ(backend_.SaveRequests[0].DefaultName.rfind("Ped03400 0001 2026-01-01 a 2026-12-31.", 0), 0u)
        << backend_.SaveRequests[0].DefaultName;

    // Makes the headless preview use the saver it is handed, as a user pressing save in the viewer
    // would.
    backend_.ReportView.QueuePreviewSave();
    backend_.Queue(TAnswer::MakeSave(Folder() + "/da-visualizacao"));
    runs = 0;
    designer_->Preview(Ped03400());
    EXPECT_EQ(runs, 1) << "the preview's save ran no report of its own";
    ASSERT_EQ(backend_.SaveRequests.size(), 2u);
    EXPECT_EQ(backend_.SaveRequests[1].DefaultName, "Ped03400 0001 2026-01-01 a 2026-12-31.csv");
    ASSERT_FALSE(backend_.SaveRequests[1].Filters.empty());
    EXPECT_EQ(backend_.SaveRequests[1].Filters[0].second, "csv") << "the type saved last is offered first";
    // The answer had no extension, so it takes that of the type saved last.
    const std::string saved = Folder() + "/da-visualizacao.csv";
    ASSERT_TRUE(QFile::exists(QString::fromStdString(saved)));
    std::vector<AnsiString> actions;
    for (const TInteraction& i : backend_.Interactions())
        actions.push_back(i.Kind + (i.Action.empty() ? "" : ":" + i.Action));
    EXPECT_EQ(actions,
              (std::vector<AnsiString>{"savefile", "report:save", "report:preview", "savefile", "report:save"}));

    // A save cancelled in the preview writes nothing and leaves the preview as it was.
    backend_.ReportView.QueuePreviewSave();
    backend_.Queue(TAnswer::MakeCancel(TAnswer::Save));
    EXPECT_NO_THROW(designer_->Preview(Ped03400()));
    // The cancel was used up, which shows that the preview did ask for a file.
    EXPECT_EQ(backend_.PendingAnswers(), 0u);
}

// Uses a parameter list built by hand, with no database. Dates are written year first and joined
// as a period.
TEST(ReportFileStem, NamesTheCodeTheShortValuesAndThePeriod)
{
    TParams params;
    params.CreateParam(ftString, "P_CDFILIAL", ptInput)->SetAsString("0001");
    params.CreateParam(ftDateTime, "P_DTPEDINI", ptInput)->SetAsDateTime(EncodeDate(2026, 1, 1));
    params.CreateParam(ftDateTime, "P_DTPEDFIN", ptInput)->SetAsDateTime(EncodeDate(2026, 12, 31));
    params.CreateParam(ftString, "L_CLIENTE", ptInput)->SetAsString("T");
    EXPECT_EQ(ReportFileStem("Ped03400", params), "Ped03400 0001 2026-01-01 a 2026-12-31");
    // A long client list stays out of the name, as the T did above. In the branch, the slash and
    // the colon, which file systems may refuse, become hyphens: a/b:c gives a-b-c.
    params.ParamByName("L_CLIENTE")->SetAsString("000001,000002,000003,000004");
    params.ParamByName("P_CDFILIAL")->SetAsString("a/b:c");
    EXPECT_EQ(ReportFileStem("Ped03400", params), "Ped03400 a-b-c 2026-01-01 a 2026-12-31");
    EXPECT_EQ(ReportFileStem("Ped03400", TParams()), "Ped03400");
}

TEST_P(Designer, EditOffersTheTextWithAPreviewAndWritesAChangeBack)
{
    SetDialogParams("0001", kFrom, kTo, "T");
    const AnsiString original = ReadReportFile(Ped03400());
    // Edits work on a copy, so the shipped definition is never written to.
    const AnsiString path = WriteDefinition("Ped03400.rpt", original);

    // The headless backend records the edit with its preview and saves nothing.
    EXPECT_FALSE(designer_->Edit(path));
    ASSERT_EQ(backend_.Interactions().size(), 1u);
    EXPECT_EQ(backend_.Interactions()[0].Action, "edit");
    // Index 3 is L_CLIENTE, the last of the four parameters, which shows that the preview ran with
    // the dialog's values.
    EXPECT_EQ(backend_.Interactions()[0].Params.at(3).second, "T");
    EXPECT_EQ(ReadReportFile(path), original);

    // A user who saves a changed text: it is written back whole.
    const TReportDocument* preview = nullptr;
    AnsiString offered;
    const AnsiString changed = NewReportDefinitionText("Ped03400", "Outro t\xEDtulo", &original);
    // Plays a user who replaces the text and saves. It notes what the editor was offered before
    // overwriting it.
    backend_.ReportView.Editor = [&](TReportEditRequest& request) {
        preview = request.Preview;
        offered = request.DefinitionText;
        request.DefinitionText = changed;
        return true;
    };
    EXPECT_TRUE(designer_->Edit(path));
    // The pointer is only tested for null; the document it refers to belongs to the edit call,
    // which is over.
    EXPECT_NE(preview, nullptr);
    EXPECT_EQ(offered, original);
    EXPECT_EQ(ReadReportFile(path), changed);
    EXPECT_EQ(ListReportDefinitions(Folder(), "Ped03400").Definitions.at(0).Title, "Outro t\xEDtulo");

    // A definition that does not run: a warning, then the editor without a preview, so it can be mended.
    const AnsiString broken = WriteDefinition("Broken.rpt", "[Report]\nCode = B\nTitle = B\n[Query]\nSELECT 1\n");
    // Answers the warning, which comes before the editor opens.
    backend_.Queue(TAnswer::MakeOk());
    EXPECT_TRUE(designer_->Edit(broken));
    EXPECT_EQ(preview, nullptr);
    EXPECT_EQ(offered, "[Report]\nCode = B\nTitle = B\n[Query]\nSELECT 1\n");
    EXPECT_EQ(backend_.Messages(),
              std::vector<AnsiString>{broken + ", line 5: a [Columns] section with at least one column is required"});
    // The same editor function ran here, so the broken file now holds the changed text as well.
    EXPECT_EQ(ReadReportFile(broken), changed);

    // A cancelled run: no preview, no message.
    backend_.ClearInteractions();
    designer_->BeforeGetQueryParams = [](TParams*, bool& flag) { flag = false; };
    // The comma stores the preview and then returns true, as if saved. The text is left untouched,
    // so Edit finds nothing to write and returns false.
    backend_.ReportView.Editor = [&](TReportEditRequest& request) { return preview = request.Preview, true; };
    EXPECT_FALSE(designer_->Edit(path)); // saved, but unchanged: nothing written
    EXPECT_EQ(preview, nullptr);
    EXPECT_TRUE(backend_.Messages().empty());
}

TEST_P(Designer, ADefinitionInAFolderTheUserMayNotWriteIsEditedReadOnly)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any folder";
    const AnsiString original = ReadReportFile(Ped03400());
    const AnsiString path = WriteDefinition("Ped03400.rpt", original);
    // Takes away write permission on the folder; the file's own mode is not changed.
    ASSERT_EQ(chmod(Folder().c_str(), 0555), 0);
    bool readOnly = false;
    backend_.ReportView.Editor = [&](TReportEditRequest& request) {
        readOnly = request.ReadOnly;
        // The editor claims a change was saved even though it was told the definition is
        // read-only, and Edit must still not write it.
        request.DefinitionText = "changed";
        return true;
    };
    EXPECT_FALSE(designer_->Edit(path));
    // Put back before the checks, so that the temporary folder can be deleted whatever they find.
    chmod(Folder().c_str(), 0755);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(ReadReportFile(path), original);
}

TEST_P(Designer, AStreamedReportShowsPageOneFirstAndKeepsItsTotalsAndPageCountInThePdf)
{
    // Figures of the report as it was laid out whole, before it streamed.
    const struct {
        const char* branch;
        TDateTime from, to;
        size_t pages, rows;
        std::vector<AnsiString> totals;
    } cases[] = {
        {"0001", kFrom, kTo, 14, 435, {"13.445,000", "6.709,000", "6.736,000"}},
        {"0002", EncodeDate(2023, 3, 16), ReferenceDate(), 17, 563, {"16.541,500", "8.351,750", "8.189,750"}},
    };
    for (const auto& c : cases) {
        SetDialogParams(c.branch, c.from, c.to, "T");
        std::unique_ptr<TReportJob> job = designer_->Start(Ped03400());
        // A reference to the job's own document, so the checks after RunToEnd see the finished
        // state of the one looked at here.
        const TReportDocument& d = job->Document();
        // Steps only until the first page exists, which must happen before the rows run out.
        while (d.PageCount() == 0)
            ASSERT_TRUE(job->Step()) << "the report ended before page 1 was laid out";
        EXPECT_FALSE(d.Complete());
        EXPECT_LT(d.DataRows, c.rows);
        // The page count is not known yet, so the footer ends in dots. Once the run is complete,
        // the same page gives the real number.
        EXPECT_EQ(d.Page(0).Texts.back().Text, "P\xE1gina 1 de ...");
        job->RunToEnd();
        EXPECT_TRUE(d.Complete());
        EXPECT_EQ(d.PageCount(), c.pages) << c.branch;
        EXPECT_EQ(d.DataRows, c.rows) << c.branch;
        EXPECT_EQ(d.Page(0).Texts.back().Text, "P\xE1gina 1 de " + IntToStr(c.pages));
        const TReportRow total = d.Rows().back();
        // Cells 4 to 6 are the ordered, delivered and outstanding totals. The third is the
        // difference of the others: 13.445,000 less 6.709,000 is 6.736,000.
        EXPECT_EQ(std::vector<AnsiString>(total.Cells.begin() + 4, total.Cells.end()), c.totals) << c.branch;

        const std::string pdf = Folder() + "/streamed.pdf";
        SaveReport(d, pdf);
        QProcess info;
        info.start("pdfinfo", {QString::fromStdString(pdf)});
        ASSERT_TRUE(info.waitForFinished(30000));
        // The line end in the pattern keeps 14 from matching a longer number such as 140.
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                        .contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(c.pages))));
        QProcess text;
        text.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
        ASSERT_TRUE(text.waitForFinished(30000));
        const QString shown = QString::fromUtf8(text.readAllStandardOutput());
        for (const AnsiString& t : c.totals)
            EXPECT_TRUE(shown.contains(QString::fromStdString(t))) << t;
        // One arg call fills both places marked %1, giving page 14 of 14 in the first case.
        EXPECT_TRUE(shown.contains(QStringLiteral("Página %1 de %1").arg(c.pages)));
    }
}

// The rows of the tidy CSV, cell by cell, as an independent reader should find them in the XLSX.
TEST_P(Designer, TheXlsxHoldsTheSameNumbersAndDatesAsTheCsv)
{
    // Debian's python3, which python3-openpyxl serves (not one a user put first on the path).
    const QString python = QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                                             : QStandardPaths::findExecutable("python3");
    ASSERT_FALSE(python.isEmpty()) << "python3 with python3-openpyxl is needed (scripts/install-deps.sh)";
    SetDialogParams("0001", kFrom, kTo, "T");
    const TReportDocument d = designer_->Run(Ped03400());
    const std::string xlsx = Folder() + "/r.xlsx";
    SaveReport(d, xlsx);

    // Numbers and dates from the CSV's pt-BR forms; everything else as text.
    std::vector<std::string> fromCsv;
    const std::string csv = ReportToCsv(d);
    // Leaves out the three bytes that come before the first column heading, which would otherwise
    // become part of that cell.
    std::istringstream lines(csv.substr(3));
    std::string line;
    bool header = true;
    while (std::getline(lines, line)) {
        // getline stops at the line feed, so the carriage return has to be taken off here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string out;
        std::istringstream cells(line);
        std::string cell;
        for (int c = 0; std::getline(cells, cell, ';'); ++c) {
            if (c)
                out += "|";
            // Each cell is tagged N, D or S for number, date or text. Columns 2, 4 and those from
            // 6 on are numbers, column 3 is a date, and the heading row is text throughout. A cell
            // 13,5 becomes N:13.500, as the script's %.3f prints it.
            if (!header && (c >= 6 || c == 2 || c == 4))
                out += "N:" + QString::number(number(cell), 'f', 3).toStdString();
            else if (!header && c == 3)
                out += "D:" + cell;
            else
                out += "S:" + cell;
        }
        fromCsv.push_back(out);
        header = false;
    }

    QProcess reader;
    // The script prints each row of the first sheet in the same tagged form, so the two sides can
    // be compared as lines. A date stored as text would come out as S instead of D. A failed
    // assert on the frozen heading row ends it with a nonzero exit code.
    reader.start(python, {"-c", R"(
import sys, datetime, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
assert sheet.freeze_panes == 'A2', sheet.freeze_panes
for row in sheet.iter_rows(values_only=True):
    out = []
    for v in row:
        if isinstance(v, datetime.datetime):
            out.append('D:' + v.strftime('%d/%m/%Y'))
        elif isinstance(v, (int, float)):
            out.append('N:%.3f' % v)
        else:
            out.append('S:' + ('' if v is None else str(v)))
    print('|'.join(out))
print('PARAMS', [c.value for c in book.worksheets[1]['A']])
)",
                          QString::fromStdString(xlsx)});
    ASSERT_TRUE(reader.waitForFinished(60000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    QStringList read = QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(read.isEmpty());
    // The last line printed describes the second sheet. It is taken off so that only rows of the
    // first remain.
    const QString params = read.takeLast();
    EXPECT_TRUE(params.contains(QStringLiteral("Filial")) && params.contains(QStringLiteral("Emitido em")))
        << params.toStdString();
    // Must hold before the loop, which uses the same index on both lists.
    ASSERT_EQ(static_cast<size_t>(read.size()), fromCsv.size());
    for (size_t i = 0; i < fromCsv.size(); ++i)
        EXPECT_EQ(read[static_cast<int>(i)].toStdString(), fromCsv[i]) << "row " << i;
    // One line more than the data rows, for the headings. Group and total rows are not in the CSV.
    EXPECT_EQ(fromCsv.size(), d.DataRows + 1);
}

// Runs each TEST_P above once per database kind, with KindName supplying the readable suffix of
// the test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, Designer, ::testing::Values(DatabaseKind::Firebird, DatabaseKind::SQLite), KindName);
