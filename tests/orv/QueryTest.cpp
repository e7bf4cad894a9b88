// TADOIBQuery on the host's data module, as the dialog's description sets it up.
#include "Eventually.h"
#include "OrvFixture.h"

#include <QFile>

#include <set>

namespace {

// A query that names the connection it reads on.
const AnsiString kConnectionObject = R"(  object qryConexao: TADOIBQuery
    DataBase = dtmDBGeral.dtbGeral
    Transaction = dtmDBGeral.ibtGeral
    SQL.Strings = (
      'SELECT CAST(CURRENT_CONNECTION AS VARCHAR(20)) AS C FROM RDB$DATABASE')
    object qryConexaoC: TADOIBStringField
      FieldName = 'C'
    end
  end
)";

std::vector<AnsiString> codes(int first, int last)
{
    std::vector<AnsiString> result;
    for (int i = first; i <= last; ++i) {
        AnsiString code = IntToStr(i);
        result.push_back(AnsiString(6 - code.size(), '0') + code);
    }
    return result;
}

const std::vector<AnsiString> kAllBranches = {"0001 Matriz", "0002 Filial Campinas", "0003 Filial Santos",
                                              "0010 Filial Curitiba"};

void setClientParams(TADOIBQuery& query, const AnsiString& list, const AnsiString& all)
{
    query.Close();
    query.ParamByName("P_TCDCLIENTE")->SetAsString(all);
    query.ParamByName("P_CDCLIENTE")->SetAsString(list);
    query.Open();
}

TEST_F(OrvTest, ClientQueryRunsItsInterBaseTextOnFirebirdAndReturnsEveryClient)
{
    ConnectSample(DatabaseKind::Firebird);
    auto* query = ReadForm(kClienteObjects)->Get<TADOIBQuery>("qryCliente");
    EXPECT_EQ(query->Dialect(), sdInterBase);
    EXPECT_EQ(query->ChosenSQL(), JoinLines(*query->SQL_IB()));

    setClientParams(*query, "", "T");
    EXPECT_EQ(Rows(*query, {"CDCLIENTE"}), codes(1, 200));
    setClientParams(*query, ";000017;000002;", "");
    EXPECT_EQ(Rows(*query, {"CDCLIENTE"}), (std::vector<AnsiString>{"000002", "000017"}));
}

// SQLite's instr takes the list first, as the Oracle text wants it: the picker's query there
// offers every client, or exactly the chosen ones.
TEST_F(OrvTest, ClientQueryRunsItsOracleTextOnSQLiteAndSelectsExactlyTheChosenClients)
{
    ConnectSample(DatabaseKind::SQLite);
    auto* query = ReadForm(kClienteObjects)->Get<TADOIBQuery>("qryCliente");
    EXPECT_EQ(query->Dialect(), sdOracle);
    EXPECT_EQ(query->ChosenSQL(), JoinLines(*query->SQL_ORACLE()));
    setClientParams(*query, "", "T");
    EXPECT_EQ(Rows(*query, {"CDCLIENTE"}), codes(1, 200));
    setClientParams(*query, ";000017;000002;", "");
    EXPECT_EQ(Rows(*query, {"CDCLIENTE"}), (std::vector<AnsiString>{"000002", "000017"}));
}

// The list the picker writes, given to the report's own SQLite text as L_CLIENTE, selects the
// orders of exactly those clients.
TEST_F(OrvTest, ThePickersListSelectsExactlyItsClientsInTheReportsSQLiteText)
{
    ConnectSample(DatabaseKind::SQLite);
    QFile definition(PED_SOURCE_DIR "/data/reports/Ped03400.rpt");
    ASSERT_TRUE(definition.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(definition.readAll());
    const qsizetype start = text.indexOf("\n[Query]\n") + 9;
    const QString sql = text.mid(start, text.indexOf("\n[", start) - start);
    ASSERT_TRUE(sql.startsWith("SELECT")) << sql.toStdString();

    auto* report = ReadForm("object qryRelatorio: TADOIBQuery\n"
                            "  ADOConnection = dtmDBGeral.adcGeral\n"
                            "  ADOLockType = ltReadOnly\n"
                            "end\n")
                       ->Get<TADOIBQuery>("qryRelatorio");
    report->SQL()->SetText(FromQString(sql));
    auto clientsOf = [&](const AnsiString& list) {
        report->Close();
        report->ParamByName("P_CDFILIAL")->SetAsString("0001");
        report->ParamByName("P_DTPEDINI")->SetAsDateTime(EncodeDate(2020, 1, 1));
        report->ParamByName("P_DTPEDFIN")->SetAsDateTime(EncodeDate(2024, 12, 31));
        report->ParamByName("L_CLIENTE")->SetAsString(list);
        report->Open();
        std::set<AnsiString> clients;
        for (const AnsiString& code : Rows(*report, {"CDCLIENTE"}))
            clients.insert(code);
        return clients;
    };
    const std::set<AnsiString> all = clientsOf("T");
    ASSERT_GT(all.size(), 3u);
    const std::vector<AnsiString> some(std::next(all.begin()), std::next(all.begin(), 3));
    EXPECT_EQ(clientsOf(";" + some[0] + ";" + some[1] + ";"), (std::set<AnsiString>{some[0], some[1]}));
    EXPECT_EQ(clientsOf(";999999;"), std::set<AnsiString>{});
}

// A dialect setting wins over what the driver tells.
TEST_F(OrvTest, ADialectSettingChoosesItsTextOverTheDriversOne)
{
    TdtmDBGeral* module = CreateDataModule(SampleDatabase(DatabaseKind::SQLite));
    module->adcGeral->SetConnected(false);
    module->adcGeral->SetDialectName("Generic");
    module->adcGeral->SetConnected(true);
    auto* query = ReadForm(kClienteObjects)->Get<TADOIBQuery>("qryCliente");
    EXPECT_EQ(query->ChosenSQL(), JoinLines(*query->SQL()));
    setClientParams(*query, ";000001;", "T");
    EXPECT_TRUE(query->Active());
    EXPECT_TRUE(query->IsEmpty()); // the generic text's "AND 'A' = 'E'"
}

TEST_P(OrvKindTest, AQueryWithoutTextForTheDialectRunsSQLAndRerunsAfterClose)
{
    ConnectSample(GetParam());
    auto* query = ReadForm(kFilialObjects)->Get<TADOIBQuery>("qryFilial");
    EXPECT_EQ(query->ChosenSQL(), JoinLines(*query->SQL()));

    query->ParamByName("P_CDFILIAL")->SetAsString("0003");
    query->ParamByName("P_TCDFILIAL")->SetAsString("");
    query->Open();
    EXPECT_EQ(Rows(*query, {"CDFILIAL", "NMFILIAL"}), std::vector<AnsiString>{"0003 Filial Santos"});

    query->ParamByName("P_CDFILIAL")->SetAsString("0010");
    query->Open(); // open already: the rows stay those of the first opening
    EXPECT_EQ(Rows(*query, {"CDFILIAL"}), std::vector<AnsiString>{"0003"});
    query->Close();
    query->Open();
    EXPECT_EQ(Rows(*query, {"CDFILIAL"}), std::vector<AnsiString>{"0010"});

    query->Close();
    query->ParamByName("P_TCDFILIAL")->SetAsString("T");
    query->Open();
    EXPECT_EQ(Rows(*query, {"CDFILIAL", "NMFILIAL"}), kAllBranches);
}

TEST_P(OrvKindTest, ParametersFollowTheMarkersAndBindByPosition)
{
    ConnectSample(GetParam());
    auto* query = ReadForm(kFilialObjects)->Get<TADOIBQuery>("qryFilial");
    query->Query()->Fields(1)->SetDataSet(nullptr); // NMFILIAL is not selected below
    // The declared type survives, a name the text lacks is gone, a name may repeat, and a
    // quoted colon is no marker.
    query->SQL()->Lines = {"SELECT CDFILIAL FROM FILIAL", "WHERE CDFILIAL >= :P_CDFILIAL AND CDFILIAL <= :P_CDFILIAL",
                           "  AND NMFILIAL <> ':P_NOT_A_MARKER'"};
    ASSERT_EQ(query->Params().Count(), 1);
    EXPECT_EQ(query->Params().Items(0)->DataType(), ftString);
    query->ParamByName("P_CDFILIAL")->SetAsString("0002");
    query->Open();
    EXPECT_EQ(Rows(*query, {"CDFILIAL"}), std::vector<AnsiString>{"0002"});

    try {
        query->ParamByName("P_TCDFILIAL");
        ADD_FAILURE() << "no error for a parameter the text no longer has";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "qryFilial: parameter 'P_TCDFILIAL' not found");
    }
}

TEST_P(OrvKindTest, TextsAndDatesCrossTheDatabaseBoundaryInCodePage1252)
{
    ConnectSample(GetParam());
    auto* query = ReadForm(kBareQuery)->Get<TADOIBQuery>("qryTeste");
    // A name with accented letters, found by itself: bound and read back in 1252.
    const AnsiString name = "Concei\xE7\xE3o Gon\xE7"
                            "alves Assun\xE7\xE3o";
    query->SQL()->Lines = {"SELECT CDCLIENTE, NMRAZSOCCLIE FROM CLIENTE WHERE NMRAZSOCCLIE = :NOME"};
    query->ParamByName("NOME")->SetAsString(name);
    query->Open();
    ASSERT_FALSE(query->IsEmpty());
    EXPECT_EQ(query->Query()->FieldByName("NMRAZSOCCLIE")->AsString(), name);

    // Dates bind as dates: the orders of each day of January add up to those of the month.
    query->Close();
    query->SQL()->Lines = {"SELECT COUNT(*) AS N FROM PEDIDO WHERE DTPEDIDO BETWEEN :INI AND :FIM"};
    auto count = [&](TDateTime first, TDateTime last) {
        query->Close();
        query->ParamByName("INI")->SetAsDateTime(first);
        query->ParamByName("FIM")->SetAsDateTime(last);
        query->Open();
        return query->Query()->FieldByName("N")->AsInteger();
    };
    const long long january = count(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 31));
    long long days = 0;
    for (int d = 1; d <= 31; ++d)
        days += count(EncodeDate(2024, 1, d), EncodeDate(2024, 1, d));
    EXPECT_GT(january, 0);
    EXPECT_EQ(days, january);
}

TEST_F(OrvTest, FirebirdDatesAndNumbersComeBackTyped)
{
    ConnectSample(DatabaseKind::Firebird);
    auto* query = ReadForm(kBareQuery)->Get<TADOIBQuery>("qryTeste");
    query->SQL()->Lines = {"SELECT MAX(DTPEDIDO) AS D, COUNT(*) AS N, SUM(QTPEDIDA) AS Q",
                           "FROM PEDIDO JOIN ITEMPEDIDO ON ITEMPEDIDO.NRPEDIDO = PEDIDO.NRPEDIDO"};
    query->Open();
    const TValue date = query->Query()->FieldByName("D")->Value();
    ASSERT_TRUE(std::holds_alternative<TDateTime>(date));
    EXPECT_LE(std::get<TDateTime>(date), EncodeDate(2024, 3, 15));
    EXPECT_GT(std::get<TDateTime>(date), EncodeDate(2024, 2, 15));
    EXPECT_TRUE(std::holds_alternative<long long>(query->Query()->FieldByName("N")->Value()));
    EXPECT_TRUE(std::holds_alternative<double>(query->Query()->FieldByName("Q")->Value()));
}

TEST_P(OrvKindTest, ADatabaseErrorNamesTheQueryAndGivesTheDatabasesMessage)
{
    ConnectSample(GetParam());
    auto* query = ReadForm(kBareQuery)->Get<TADOIBQuery>("qryTeste");
    query->SQL()->Lines = {"SELECT NOSUCHCOLUMN FROM FILIAL"};
    try {
        query->Open();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message().rfind("qryTeste: ", 0), 0u) << e.Message();
        EXPECT_NE(UpperCase(e.Message()).find("NOSUCHCOLUMN"), AnsiString::npos) << e.Message();
    }
    EXPECT_FALSE(query->Active());
}

// The host's one way to the current branch's name, on either path.
TEST_P(OrvKindTest, BranchNameReadsTheNameOfAKnownCodeAndNothingForAnUnknownOne)
{
    TdtmDBGeral* module = ConnectSample(GetParam());
    auto name = [&](const AnsiString& code) {
        return BranchName(code, module->adcGeral, module->dtbGeral, module->ibtGeral);
    };
    EXPECT_EQ(name("0002"), "Filial Campinas");
    EXPECT_EQ(name("0002"), "Filial Campinas");
    EXPECT_EQ(name("9999"), "");
    EXPECT_EQ(name("'OR'"), ""); // bound, never pasted into the text
    module->adcGeral->SetConnected(false);
    module->dtbGeral->SetConnected(false);
    EXPECT_THROW(name("0002"), EDatabaseError);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OrvKindTest, ::testing::Values(DatabaseKind::Firebird, DatabaseKind::SQLite), KindName);

TEST_F(OrvTest, TheAdoPathHonoursItsRowLimitAndReadOnlyLock)
{
    ConnectSample(DatabaseKind::SQLite);
    auto* query = ReadForm(kBareQuery)->Get<TADOIBQuery>("qryTeste");
    query->SQL()->Lines = {"SELECT CDFILIAL FROM FILIAL ORDER BY CDFILIAL"};
    query->SetADOMaxRecords(2);
    query->Open();
    EXPECT_EQ(Rows(*query, {"CDFILIAL"}), (std::vector<AnsiString>{"0001", "0002"}));

    query->Close();
    query->SQL()->Lines = {"  /* read-only */ DELETE FROM ITEMPEDIDO"};
    EXPECT_THROW(query->Open(), EDatabaseError);
    query->SQL()->Lines = {"SELECT COUNT(*) AS N FROM ITEMPEDIDO"};
    query->Open();
    EXPECT_GT(query->Query()->FieldByName("N")->AsInteger(), 0) << "the refused DELETE did not run";
}

} // namespace

// The branch check as the branch field runs it, again and again on one query: the statement
// stays prepared and reads in the connection's long read-committed transaction, which must
// still see what another connection commits.
TEST_P(OrvKindTest, TheBranchCheckSeesABranchAnotherConnectionCommitted)
{
    const DatabaseSettings settings = SampleDatabase(GetParam());
    CreateDataModule(settings);
    auto* query = ReadForm(kFilialObjects)->Get<TADOIBQuery>("qryFilial");
    auto check = [&](const AnsiString& code) {
        query->Close();
        query->ParamByName("P_CDFILIAL")->SetAsString(code);
        query->ParamByName("P_TCDFILIAL")->SetAsString("");
        query->Open();
        const AnsiString name = query->IsEmpty() ? AnsiString() : query->Query()->FieldByName("NMFILIAL")->AsString();
        query->Close(); // an SQLite reader mid-statement would lock the writer out
        return name;
    };
    EXPECT_EQ(check("0002"), "Filial Campinas");
    EXPECT_EQ(check("0077"), "");

    Exec(settings, {"INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0077', 'Filial S\xC3\xA3o Carlos')"});
    EXPECT_EQ(check("0077"), "Filial S\xE3o Carlos");
    Exec(settings, {"UPDATE FILIAL SET NMFILIAL = 'Filial Ribeir\xC3\xA3o' WHERE CDFILIAL = '0077'"});
    EXPECT_EQ(check("0077"), "Filial Ribeir\xE3o");
    EXPECT_EQ(check("0002"), "Filial Campinas");
}

// The picker opens the client query in the background: on a connection of its own, with the
// same rows as in place, stopped when closed halfway, and its failures named as the query's.
TEST_F(OrvTest, TheClientQueryReadInTheBackgroundGivesItsRowsFromAConnectionOfItsOwn)
{
    ConnectSample(DatabaseKind::Firebird);
    TTestForm* form = ReadForm(kClienteObjects + kConnectionObject);
    auto* query = form->Get<TADOIBQuery>("qryCliente");
    query->ParamByName("P_TCDCLIENTE")->SetAsString("T");
    query->ParamByName("P_CDCLIENTE")->SetAsString("");
    TDataSet& clients = *query->Query();
    clients.OpenInBackground();
    clients.Close(); // halfway, or before it began: the reader stops
    clients.OpenInBackground();
    clients.FetchAll();
    EXPECT_FALSE(clients.Arriving());
    EXPECT_EQ(Rows(*query, {"CDCLIENTE"}), codes(1, 200));

    auto* connection = form->Get<TADOIBQuery>("qryConexao");
    auto connectionNumber = [&](bool background) {
        connection->Close();
        background ? connection->Query()->OpenInBackground() : connection->Open();
        return connection->Query()->FieldByName("C")->AsString();
    };
    const AnsiString own = connectionNumber(false);
    EXPECT_NE(connectionNumber(true), own);
    EXPECT_EQ(connectionNumber(false), own);

    connection->Close();
    connection->SQL()->Lines = {"SELECT NOME AS C FROM TABELA_QUE_NAO_HA"};
    connection->Query()->OpenInBackground();
    try {
        connection->Query()->FetchAll();
        ADD_FAILURE() << "no failure";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message().rfind("qryConexao: ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find("TABELA_QUE_NAO_HA"), AnsiString::npos) << e.Message();
    }
}

// A read stopped halfway gives its attachment back once it answers again: the next readers get
// their rows, with no cancel left over for them, and no attachment is made for each opening.
TEST_F(OrvTest, AReadStoppedHalfwayLeavesItsAttachmentToTheNextReaders)
{
    ConnectSample(DatabaseKind::Firebird);
    TTestForm* form = ReadForm(kClienteObjects + R"(  object qryLonga: TADOIBQuery
    DataBase = dtmDBGeral.dtbGeral
    Transaction = dtmDBGeral.ibtGeral
    SQL.Strings = (
      'SELECT A.RDB$FIELD_NAME AS C FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C')
    object qryLongaC: TADOIBStringField
      FieldName = 'C'
    end
  end
)" + kConnectionObject);
    TDataSet& longRead = *form->Get<TADOIBQuery>("qryLonga")->Query();
    TDataSet& connection = *form->Get<TADOIBQuery>("qryConexao")->Query();
    std::set<AnsiString> attachments;
    for (int round = 0; round < 8; ++round) {
        longRead.OpenInBackground();
        ASSERT_FALSE(longRead.Eof()); // its first row came: the read is under way
        longRead.Close();
        ASSERT_TRUE(Eventually([&] { return !longRead.ReadsEnding(); })) << "round " << round;
        connection.OpenInBackground();
        ASSERT_NO_THROW(connection.FetchAll()) << "round " << round;
        ASSERT_FALSE(connection.IsEmpty());
        attachments.insert(connection.FieldByName("C")->AsString());
        connection.Close();
    }
    EXPECT_LE(attachments.size(), 3u); // the kept ones, not one a round
}

// The long transaction reads through the Firebird client itself; a transaction that may write
// reads through Qt's driver. Both must give the same values, types included.
// A list of codes reaches a routine's text-blob parameter with its characters as they are, short
// (as text) or beyond 32,767 bytes (as a blob), on the read transaction's own path.
TEST_F(OrvTest, AListBoundToABlobParameterKeepsItsCharactersShortOrLong)
{
    ConnectSample(DatabaseKind::Firebird);
    auto* query = ReadForm(kBareQuery)->Get<TADOIBQuery>("qryTeste");
    query->SQL()->Lines = {"SELECT CDCLIENTE FROM LISTA_CLIENTE(:L)"};
    AnsiString longList = ";";
    for (int i = 0; i < 5000; ++i)
        longList += "X" + IntToStr(100000 + i) + ";";
    for (const AnsiString& list : {AnsiString(";A\xC7\xE3"
                                              "01;000002;"),
                                   ";A\xC7\xE3"
                                   "01;" +
                                       longList}) {
        query->Close();
        query->ParamByName("L")->SetAsString(list);
        query->Open();
        ASSERT_FALSE(query->IsEmpty()) << list.size();
        EXPECT_EQ(query->Query()->FieldByName("CDCLIENTE")->AsString(), "A\xC7\xE3"
                                                                        "01")
            << list.size();
        query->Query()->FetchAll();
        EXPECT_EQ(query->Query()->FetchedRows(), list.size() > 100 ? 5001u : 2u);
    }
}

TEST_F(OrvTest, FirebirdReadsGiveWhatQtsDriverGives)
{
    ConnectSample(DatabaseKind::Firebird);
    TTestForm* form = ReadForm(AnsiString(kBareQuery) + R"(  object ibtEscrita: TIBTransaction
    DefaultDatabase = dtmDBGeral.dtbGeral
    Params.Strings = (
      'write'
      'read_committed'
      'rec_version'
      'nowait')
  end
  object qryQt: TADOIBQuery
    DataBase = dtmDBGeral.dtbGeral
    Transaction = ibtEscrita
  end
)");
    auto* native = form->Get<TADOIBQuery>("qryTeste");
    auto* qt = form->Get<TADOIBQuery>("qryQt");
    const std::vector<AnsiString> texts = {
        "SELECT * FROM FILIAL ORDER BY CDFILIAL",
        "SELECT FIRST 60 * FROM CLIENTE ORDER BY CDCLIENTE",
        "SELECT FIRST 60 * FROM PEDIDO ORDER BY NRPEDIDO",
        "SELECT FIRST 60 * FROM ITEMPEDIDO ORDER BY 1, 2",
        "SELECT CAST('ab' AS CHAR(4)) AS C, CAST('\xE7' AS VARCHAR(3)) AS V, CAST(NULL AS INTEGER) AS N,"
        " CAST(12.25 AS NUMERIC(9,2)) AS D, CAST(-7.125 AS NUMERIC(18,3)) AS E, CAST(3 AS SMALLINT) AS S,"
        " CAST(2.5 AS DOUBLE PRECISION) AS F, TIMESTAMP '2026-01-02 03:04:05.678' AS T,"
        " TIME '13:14:15.5' AS H, DATE '1899-12-30' AS Z, TRUE AS B FROM RDB$DATABASE",
        "SELECT COUNT(*) AS N, MIN(NRPEDIDO) AS P FROM PEDIDO WHERE CDFILIAL = :C AND DTPEDIDO >= :D"
        " AND NRPEDIDO > :N AND (DTPEDIDO < :T OR :T IS NULL) AND (SELECT MAX(QTPEDIDA) FROM ITEMPEDIDO) > :X",
    };
    for (const AnsiString& text : texts) {
        std::vector<std::vector<TValue>> rows[2];
        TADOIBQuery* queries[2] = {native, qt};
        for (int q = 0; q < 2; ++q) {
            TADOIBQuery& query = *queries[q];
            query.Close();
            query.SQL()->Lines = {text};
            if (text.find(":C") != AnsiString::npos) {
                query.ParamByName("C")->SetAsString("0001");
                query.ParamByName("D")->SetAsDateTime(EncodeDate(2023, 6, 1));
                query.ParamByName("N")->SetAsInteger(10);
                query.ParamByName("X")->SetAsFloat(2.5);
                query.ParamByName("T")->SetAsDateTime(TDateTime(EncodeDate(2024, 2, 1).Value + 0.5));
            }
            query.Open();
            TDataSet& ds = *query.Query();
            ds.FetchAll();
            for (size_t r = 0; r < ds.FetchedRows(); ++r) {
                rows[q].emplace_back();
                for (int c = 0; c < static_cast<int>(ds.ColumnNames().size()); ++c)
                    rows[q].back().push_back(ds.ValueAt(r, c));
            }
            EXPECT_FALSE(rows[q].empty()) << text;
        }
        EXPECT_EQ(rows[0], rows[1]) << text;
        EXPECT_EQ(native->Query()->ColumnNames(), qt->Query()->ColumnNames()) << text;
    }
}
