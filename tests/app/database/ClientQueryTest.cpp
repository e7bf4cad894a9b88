// The lookup texts of the report dialog, as its query component runs them, on real sample files.
#include "DatabaseFixture.h"

#include <QSqlError>
#include <QSqlRecord>

namespace {

QString lines(std::initializer_list<const char*> parts)
{
    QStringList joined;
    for (const char* p : parts)
        joined << QString::fromLatin1(p);
    return joined.join('\n');
}

const QString kClienteIb = lines({"SELECT", "   CDCLIENTE,", "   NRINSJURCLIE,", "   NMRAZSOCCLIE,", "   IDTPIJURCLIE",
                                  "FROM", "   CLIENTE,", "   PARAM(:P_CDCLIENTE) P_CDCLIENTE", "WHERE",
                                  "   ((INSTR(P_CDCLIENTE.PARAM, CLIENTE.CDCLIENTE) <> 0)  OR (:P_TCDCLIENTE = 'T'))",
                                  "ORDER BY", "   CDCLIENTE"});

const QString kClienteGeneric = lines(
    {"SELECT", "   CDCLIENTE,", "   NRINSJURCLIE,", "   NMRAZSOCCLIE,", "   IDTPIJURCLIE", "FROM", "   CLIENTE",
     "WHERE", "   ((INSTR(:P_CDCLIENTE, CLIENTE.CDCLIENTE) <> 0)  OR (:P_TCDCLIENTE = 'T'))  AND 'A' = 'E'", "ORDER BY",
     "   CDCLIENTE"});

const QString kFilial = lines({"SELECT", "   CDFILIAL, NMFILIAL", "FROM ", "   FILIAL", "WHERE",
                               "    ((CDFILIAL = :P_CDFILIAL ) OR (:P_TCDFILIAL = 'T'))", "ORDER BY ", "   CDFILIAL"});

QStringList codes(int first, int last)
{
    QStringList result;
    for (int i = first; i <= last; ++i)
        result << QString::number(i).rightJustified(6, u'0');
    return result;
}

QString listOf(const QStringList& clientCodes) { return ";" + clientCodes.join(';') + ";"; }

class FirebirdClientQueryTest : public DatabaseFixture {
protected:
    void SetUp() override { db_ = CreateAndOpen(DatabaseKind::Firebird); }
    QStringList Clients(const QString& list, const QString& all)
    {
        QSqlQuery query = Exec(db_, kClienteIb, {{":P_CDCLIENTE", list}, {":P_TCDCLIENTE", all}});
        return Column(query);
    }
    QStringList Rows(const QString& sql, const Bindings& values = {})
    {
        QSqlQuery query = Exec(db_, sql, values);
        return Column(query);
    }
    QSqlDatabase db_;
};

} // namespace

TEST_F(FirebirdClientQueryTest, AllClientsFlagReturnsEveryClientInCodeOrder)
{
    QSqlQuery query = Exec(db_, kClienteIb, {{":P_CDCLIENTE", ""}, {":P_TCDCLIENTE", "T"}});
    ASSERT_EQ(query.record().count(), 4);
    EXPECT_EQ(Column(query), codes(1, 200));
    EXPECT_EQ(Clients(listOf({"000003"}), "T"), codes(1, 200)); // "T" wins over a list
}

TEST_F(FirebirdClientQueryTest, AListReturnsExactlyTheListedClients)
{
    // A seven-digit code that holds a six-digit one, to show that matching is by whole code.
    Exec(db_, "INSERT INTO CLIENTE VALUES ('0000010', '12345678909', 'Teste', 'F')");
    struct Case {
        const char* list;
        QStringList expected;
    };
    const Case cases[] = {
        {";000017;000001;000200;", {"000001", "000017", "000200"}},
        {";0000010;", {"0000010"}},
        {";000001;", {"000001"}},
        {"000001;000017;000200", {"000001", "000017", "000200"}}, // the outer separators may be left out
        {";00001;", {}},                                          // part of a code is no code
        {";000999;", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Clients(c.list, ""), c.expected) << c.list;
}

TEST_F(FirebirdClientQueryTest, InstrGivesThePositionOfAWholeCode)
{
    struct Case {
        const char* list;
        const char* code;
        int position;
    };
    const Case cases[] = {
        {";000001;000017;", "000017", 9}, {";000001;000017;", "000001", 2}, {";0000010;", "000001", 0},
        {";0000010;", "0000010", 2},      {";000001;", "00000", 0},         {"", "000001", 0},
        {"000001;000017", "000001", 1},   {"000001;000017", "000017", 8},   {"000017", "000017", 1},
        {"0000010;000017", "000001", 0},  {"000001;0000170", "000017", 0},
    };
    for (const Case& c : cases) {
        QSqlQuery query = Exec(db_, "SELECT INSTR(:LIST, :CODE) FROM RDB$DATABASE",
                               {{":LIST", QString(c.list)}, {":CODE", QString(c.code)}});
        EXPECT_EQ(Column(query), QStringList{QString::number(c.position)}) << c.list << " / " << c.code;
    }
}

TEST_F(FirebirdClientQueryTest, AListOfAnyLengthIsTakenWhole)
{
    EXPECT_EQ(Clients(listOf(codes(1, 286)), ""), codes(1, 200)); // past the old 2000 characters
    const QString longList = listOf(codes(1, 30000));             // 210,001 characters
    EXPECT_EQ(Clients(longList, ""), codes(1, 200));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM LISTA_CLIENTE(:L)", {{":L", longList}}), QStringList{"30000"});
}

TEST_F(FirebirdClientQueryTest, ListaClienteGivesTheChosenClientsAsRows)
{
    struct Case {
        const char* list;
        QStringList rows;
    };
    const Case cases[] = {
        {";000017;000001;", {"000017", "000001"}}, // the list's order
        {"000017;000001", {"000017", "000001"}},
        {";;000003;;", {"000003"}},
        {"", {}},
        {";123456789012345678901;", {"123456789012345678901"}}, // the longest code
        {";123456789012345678901;123456789012345678902;", {"123456789012345678901", "123456789012345678902"}},
        {";1;22;333;", {"1", "22", "333"}},
        {";000001;00;003;", {"000001", "00", "003"}}, // a separator where a code of the first width would end
        {";000001;00001;000003;", {"000001", "00001", "000003"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows("SELECT CDCLIENTE FROM LISTA_CLIENTE(:L)", {{":L", QString(c.list)}}), c.rows) << c.list;
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM LISTA_CLIENTE('T')"), QStringList{"200"});

    // no client code is that long, wherever the piece stands
    for (const QString& list : {QString(";1234567890123456789012;"), QString(";000001;1234567890123456789012;"),
                                listOf(codes(1, 3000)) + "1234567890123456789012;"}) {
        QSqlQuery query(db_);
        ASSERT_TRUE(query.prepare("SELECT CDCLIENTE FROM LISTA_CLIENTE(:L)"));
        query.bindValue(":L", list);
        if (query.exec())
            while (query.next()) {
                // the codes before the long piece
            }
        EXPECT_NE(query.lastError().text().indexOf("LISTA_CLIENTE_INVALIDA"), -1)
            << query.lastError().text().toStdString();
    }
}

// The procedure reads a long list in pieces: codes of one width go one way, any other the other,
// and either may follow the other within a piece or across two.
TEST_F(FirebirdClientQueryTest, ListaClienteSplitsALongListWhateverItsCodes)
{
    QStringList mixed = codes(1, 3000); // 21,000 characters: more than one piece of the list
    for (int i = 1; i <= 3000; ++i)
        mixed << QString::number(i); // 1 to 4 characters
    mixed << codes(3001, 4000) << "123456789012345678901";
    QString empties = ";;" + mixed.join(";;") + ";;";
    struct Case {
        QString list;
        QStringList rows;
        const char* what;
    };
    const Case cases[] = {
        {listOf(codes(1, 30000)), codes(1, 30000), "one width"},
        {listOf(mixed), mixed, "widths that change"},
        {mixed.join(';'), mixed, "no outer semicolons"},
        {empties, mixed, "empty pieces"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows("SELECT CDCLIENTE FROM LISTA_CLIENTE(:L)", {{":L", c.list}}), c.rows) << c.what;
}

// SQLite has no dialect of its own for the query component: the generic text runs (its INSTR is
// SQLite's built-in one) and, by its "AND 'A' = 'E'", never returns a row.
TEST_F(DatabaseFixture, SQLiteGenericClientTextRunsAndReturnsNoRow)
{
    QSqlDatabase db = CreateAndOpen(DatabaseKind::SQLite);
    for (const char* all : {"T", ""}) {
        QSqlQuery query = Exec(db, kClienteGeneric, {{":P_CDCLIENTE", listOf({"000001"})}, {":P_TCDCLIENTE", all}});
        EXPECT_TRUE(query.isActive());
        EXPECT_EQ(Column(query), QStringList{}) << all;
    }
}

using FilialQueryTest = DatabaseKindTest;

TEST_P(FilialQueryTest, AllBranchesOrOneByItsStoredCode)
{
    QSqlDatabase db = CreateAndOpen(GetParam());
    struct Case {
        const char* code;
        const char* all;
        QStringList expected;
    };
    const Case cases[] = {
        {"", "T", {"0001 Matriz", "0002 Filial Campinas", "0003 Filial Santos", "0010 Filial Curitiba"}},
        {"0003", "T", {"0001 Matriz", "0002 Filial Campinas", "0003 Filial Santos", "0010 Filial Curitiba"}},
        {"0003", "", {"0003 Filial Santos"}},
        {"0010", "", {"0010 Filial Curitiba"}},
        {"3", "", {}}, // the dialog must bring a code to its stored form first
        {"0004", "", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        QSqlQuery query = Exec(db, kFilial, {{":P_CDFILIAL", QString(c.code)}, {":P_TCDFILIAL", QString(c.all)}});
        QStringList shown;
        while (query.next())
            shown << query.value(0).toString() + " " + query.value(1).toString();
        EXPECT_EQ(shown, c.expected) << "code '" << c.code << "', all '" << c.all << "'";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FilialQueryTest, ::testing::Values(DatabaseKind::Firebird, DatabaseKind::SQLite),
                         KindName);
