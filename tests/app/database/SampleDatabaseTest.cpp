/*
 * Checks the sample database that CreateSampleDatabase writes, mostly on both Firebird and SQLite.
 * Some tests read the tables back and compare them with expected counts and spreads, or row by row
 * with a second run of the generator; another stores accented text and reads it again. The rest
 * provoke refusals, for an existing file, a missing folder or quotes in the settings, and look for
 * the telling words in the message. Messages arrive in the ANSI code page, so accented search
 * texts are converted first.
 */
#include "DatabaseFixture.h"
#include "Exceptions.h"
#include "SampleData_p.h"

#include <QFile>

#include <algorithm>

namespace {

// Must be the same day as the fixture's ReferenceDate: the files are created with that one, while
// the date limits and the regenerated rows below use this one.
QDate referenceQDate() { return QDate(2024, 3, 15); }

// Accepts ASCII digits only, where QChar::isDigit would also take digits of other scripts. An
// empty text passes, so the caller checks the length as well.
bool allDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

TEST_P(DatabaseKindTest, SampleHoldsBranchesClientsAndPartlyFulfilledOrders)
{
    QSqlDatabase db = CreateAndOpen(GetParam());

    QSqlQuery branches = Exec(db, "SELECT CDFILIAL, NMFILIAL FROM FILIAL ORDER BY CDFILIAL");
    QStringList shown;
    while (branches.next())
        shown << branches.value(0).toString() + " " + branches.value(1).toString();
    EXPECT_EQ(shown,
              QStringList({"0001 Matriz", "0002 Filial Campinas", "0003 Filial Santos", "0010 Filial Curitiba"}));

    QSqlQuery clients = Exec(
        db, "SELECT CDCLIENTE, NRINSJURCLIE, IDTPIJURCLIE, NMRAZSOCCLIE FROM CLIENTE ORDER BY CDCLIENTE");
    int count = 0, persons = 0, companies = 0, accented = 0;
    while (clients.next()) {
        ++count;
        const QString code = clients.value(0).toString(), registration = clients.value(1).toString();
        const QString type = clients.value(2).toString(), name = clients.value(3).toString();
        // The rows come sorted by code and count is already raised, so the third row must be
        // 000003. A gap or a duplicate would put the rows after it out of step.
        EXPECT_EQ(code, QString::number(count).rightJustified(6, u'0'));
        EXPECT_TRUE(allDigits(registration)) << registration.toStdString();
        EXPECT_EQ(registration.size(), type == "F" ? 11 : 14) << code.toStdString();
        // Each comparison adds 0 or 1. As a row can raise only one of the two counters, their sum
        // of 200 below shows that no other type occurs.
        persons += type == "F";
        companies += type == "J";
        accented += std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() > 127; });
    }
    EXPECT_EQ(count, 200);
    EXPECT_EQ(persons + companies, 200);
    EXPECT_GT(persons, 40);
    EXPECT_GT(companies, 40);
    EXPECT_GT(accented, 20);

    QSqlQuery orders = Exec(db, "SELECT COUNT(*), MIN(DTPEDIDO), MAX(DTPEDIDO), COUNT(DISTINCT CDFILIAL) FROM PEDIDO");
    ASSERT_TRUE(orders.next());
    const int orderCount = orders.value(0).toInt();
    EXPECT_GE(orderCount, 1800);
    EXPECT_LE(orderCount, 2200);
    // With the reference date of 2024-03-15, the first order must be later than 2023-03-15 and the
    // last must fall between 2024-03-06 and 2024-03-15.
    EXPECT_GT(orders.value(1).toDate(), referenceQDate().addMonths(-12));
    EXPECT_LE(orders.value(2).toDate(), referenceQDate());
    EXPECT_GT(orders.value(2).toDate(), referenceQDate().addDays(-10)); // spread up to the reference date
    EXPECT_EQ(orders.value(3).toInt(), 4);

    // The inner query yields one row with the item count of each order that has items, so the
    // outer COUNT(*) is the number of such orders.
    QSqlQuery items = Exec(db, "SELECT MIN(N), MAX(N), COUNT(*) FROM "
                               "(SELECT COUNT(*) AS N FROM ITEMPEDIDO GROUP BY NRPEDIDO) ITEMS");
    ASSERT_TRUE(items.next());
    EXPECT_EQ(items.value(0).toInt(), 1);
    EXPECT_EQ(items.value(1).toInt(), 5);
    EXPECT_EQ(items.value(2).toInt(), orderCount); // no order without items

    // Sorts the items into delivered in full, not at all and in part. Of 10 ordered, 10 delivered
    // falls in the first column, 0 in the second and 4 in the third. Each group must hold more
    // than a tenth of the items.
    QSqlQuery fulfilment = Exec(db, "SELECT "
                                    "SUM(CASE WHEN QTATENDIDA = QTPEDIDA THEN 1 ELSE 0 END), "
                                    "SUM(CASE WHEN QTATENDIDA = 0 THEN 1 ELSE 0 END), "
                                    "SUM(CASE WHEN QTATENDIDA > 0 AND QTATENDIDA < QTPEDIDA THEN 1 ELSE 0 END), "
                                    "COUNT(*) FROM ITEMPEDIDO");
    ASSERT_TRUE(fulfilment.next());
    const int itemCount = fulfilment.value(3).toInt();
    for (int column : {0, 1, 2})
        EXPECT_GT(fulfilment.value(column).toInt(), itemCount / 10) << "column " << column;

    // DISTINCT counts orders, not items: one with three partly delivered items counts once. With
    // 2000 orders, more than 500 must have such an item.
    QSqlQuery partlyFulfilled = Exec(db, "SELECT COUNT(DISTINCT NRPEDIDO) FROM ITEMPEDIDO "
                                         "WHERE QTATENDIDA > 0 AND QTATENDIDA < QTPEDIDA");
    ASSERT_TRUE(partlyFulfilled.next());
    EXPECT_GT(partlyFulfilled.value(0).toInt(), orderCount / 4);
}

// Every text and number read back is the generated one: accented names survive, quantities keep their
// decimals, and the fixed seed gives the same rows in another run.
TEST_P(DatabaseKindTest, SampleStoresExactlyTheGeneratedRows)
{
    QSqlDatabase db = CreateAndOpen(GetParam());
    const SampleData expected = GenerateSampleData(referenceQDate());

    QSqlQuery clients = Exec(
        db, "SELECT CDCLIENTE, NRINSJURCLIE, NMRAZSOCCLIE, IDTPIJURCLIE FROM CLIENTE ORDER BY CDCLIENTE");
    // The generated clients are walked in their own order, which must match the query's ORDER BY.
    // The assertion stops at the first missing row, and the next() after the loop catches surplus
    // ones.
    for (const SampleClient& c : expected.Clients) {
        ASSERT_TRUE(clients.next());
        EXPECT_EQ(clients.value(0).toString(), c.Code);
        EXPECT_EQ(clients.value(1).toString(), c.Registration);
        EXPECT_EQ(clients.value(2).toString(), c.Name) << c.Code.toStdString();
        EXPECT_EQ(clients.value(3).toString(), c.Type);
    }
    EXPECT_FALSE(clients.next());

    QSqlQuery rows = Exec(db, "SELECT P.NRPEDIDO, P.CDFILIAL, P.CDCLIENTE, P.DTPEDIDO, I.NRITEM, I.DSPRODUTO, "
                              "I.QTPEDIDA, I.QTATENDIDA FROM PEDIDO P JOIN ITEMPEDIDO I ON I.NRPEDIDO = P.NRPEDIDO "
                              "ORDER BY P.NRPEDIDO, I.NRITEM");
    // The join is flat: an order with two items takes two rows that repeat the order's columns.
    // The nested loops read one row per item, so the generated orders and items must already be
    // sorted by number.
    for (const SampleOrder& o : expected.Orders)
        for (const SampleItem& i : o.Items) {
            ASSERT_TRUE(rows.next());
            EXPECT_EQ(rows.value(0).toInt(), o.Number);
            EXPECT_EQ(rows.value(1).toString(), o.Branch);
            EXPECT_EQ(rows.value(2).toString(), o.Client);
            EXPECT_EQ(rows.value(3).toDate(), o.Date);
            EXPECT_EQ(rows.value(4).toInt(), i.Number);
            EXPECT_EQ(rows.value(5).toString(), i.Product);
            // Compared without a tolerance, so a quantity that the column type rounds would fail
            // here.
            EXPECT_EQ(rows.value(6).toDouble(), i.Ordered);
            EXPECT_EQ(rows.value(7).toDouble(), i.Delivered);
        }
    EXPECT_FALSE(rows.next());
}

TEST_P(DatabaseKindTest, AccentedTextRoundTrips)
{
    QSqlDatabase db = CreateAndOpen(GetParam());
    // The dash and the euro sign exist in code page 1252 but not in Latin-1, so a connection that
    // converted through Latin-1 would lose them.
    const QString name = QString::fromUtf8("São Paulo – Comércio € Ação");
    Exec(db, "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0099', :NAME)", {{":NAME", name}});

    QSqlQuery byCode = Exec(db, "SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = '0099'");
    EXPECT_EQ(Column(byCode), QStringList{name});
    // Here the name is a search value, so the bound parameter must be converted to the same form
    // as the stored text.
    QSqlQuery byName = Exec(db, "SELECT CDFILIAL FROM FILIAL WHERE NMFILIAL = :NAME", {{":NAME", name}});
    EXPECT_EQ(Column(byName), QStringList{"0099"});

    if (GetParam() == DatabaseKind::Firebird) {
        // One byte per character: the database keeps code page 1252, not UTF-8 bytes relabelled.
        QSqlQuery bytes = Exec(db, "SELECT OCTET_LENGTH(NMFILIAL) FROM FILIAL WHERE CDFILIAL = '0099'");
        // The name has 27 characters, so 27 bytes are expected. UTF-8 would need 35: one more for
        // each of the four accented letters and two more each for the dash and the euro sign.
        EXPECT_EQ(Column(bytes), QStringList{QString::number(name.size())});

        // Prepared by hand because Exec would report the expected failure as a test failure.
        QSqlQuery outside1252(db);
        ASSERT_TRUE(outside1252.prepare("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0098', ?)"));
        outside1252.addBindValue(QString::fromUtf8("Ωmega"));
        EXPECT_FALSE(outside1252.exec()); // refused, not stored as '?'
    }
}

TEST_P(DatabaseKindTest, CreationRefusesAnExistingFile)
{
    const DatabaseSettings settings = SettingsFor(GetParam(), "existing");
    {
        // The block closes the file so that its text is on disk before creation is tried. Reading
        // the same text back at the end shows that the refusal neither replaced nor changed the
        // file.
        QFile file(settings.Path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    try {
        CreateSampleDatabase(settings, ReferenceDate());
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find(settings.Path.toStdString()), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find(Utf8ToAnsi("já existe")), std::string::npos) << e.Message();
    }
    QFile file(settings.Path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep me");
}

TEST_P(DatabaseKindTest, CreationInAMissingFolderNamesTheFolder)
{
    DatabaseSettings settings = SettingsFor(GetParam(), "x");
    // Replaces the path from SettingsFor, so both kinds use the same file name and only Kind tells
    // them apart.
    settings.Path = PathOf("missing/sample.db");
    try {
        CreateSampleDatabase(settings, ReferenceDate());
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find(Utf8ToAnsi("a pasta " + PathOf("missing").toStdString() + " não existe")),
                  std::string::npos)
            << e.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DatabaseKindTest, ::testing::Values(DatabaseKind::Firebird, DatabaseKind::SQLite),
                         KindName);

// Values that the CREATE DATABASE text would have to hold verbatim are refused, and the refusal
// never repeats the password.
TEST_F(DatabaseFixture, FirebirdCreationRefusesQuotesInPastedValues)
{
    struct Case {
        const char* field;
        const char* value;
        // The words by which the message must name the offending field.
        const char* named;
    };
    const Case cases[] = {
        {"path", "it's.fdb", "o caminho"},        {"path", "say\"hi\".fdb", "o caminho"},
        {"user", "SYS'DBA", "o nome do usuário"}, {"password", "se'cret", "a senha"},
        {"password", "line\nbreak", "a senha"},
    };
    for (const Case& c : cases) {
        // Every case starts from fresh settings and changes one field, so the refusal can only be
        // about that field.
        DatabaseSettings settings = SettingsFor(DatabaseKind::Firebird, "quoted");
        // The field is wrapped in std::string because comparing two char pointers with == would
        // compare addresses, not text.
        if (std::string(c.field) == "path")
            settings.Path = PathOf(c.value);
        else if (std::string(c.field) == "user")
            settings.User = c.value;
        else
            settings.Password = c.value;
        try {
            CreateSampleDatabase(settings, ReferenceDate());
            ADD_FAILURE() << c.value << ": no error";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(e.Message().find(Utf8ToAnsi(c.named)), std::string::npos) << e.Message();
            // Only the password has to stay out of the message; a path may appear, as in the test
            // for an existing file.
            if (std::string(c.field) == "password") {
                EXPECT_EQ(e.Message().find(c.value), std::string::npos) << e.Message();
            }
        }
        // The refusal must come before anything is written, so no file may be left at the path,
        // whichever field was at fault.
        EXPECT_FALSE(QFile::exists(settings.Path)) << c.value;
    }
}
