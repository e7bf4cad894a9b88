// A read-only query cannot change data whatever its text: the first-word check only gives an early
// message, the connection itself refuses the write.
#include "Adoibquery.h"
#include "DtmDBGeral.h"
#include "OrvFixture.h"

namespace {

int countOf(TADOIBQuery& query, const char* table)
{
    query.Close();
    query.SQL()->Lines = {AnsiString("SELECT COUNT(*) AS N FROM ") + table};
    query.Open();
    const int n = static_cast<int>(query.Query()->FieldByName("N")->AsInteger());
    query.Close();
    return n;
}

TEST_P(OrvKindTest, AStatementThatWritesBehindAWithIsRefusedAndChangesNothing)
{
    ConnectSample(GetParam());
    auto* query = ReadForm(kBareQuery)->Get<TADOIBQuery>("qryTeste");
    const int items = countOf(*query, "ITEMPEDIDO"), branches = countOf(*query, "FILIAL");
    ASSERT_GT(items, 0);
    const char* const writes[] = {
        "WITH X AS (SELECT 1 AS A) DELETE FROM ITEMPEDIDO WHERE NRPEDIDO > 0",
        "WITH X AS (SELECT 1 AS A) UPDATE ITEMPEDIDO SET QTATENDIDA = 0 WHERE NRPEDIDO > 0",
        "WITH X AS (SELECT '0099' AS C, 'Nova' AS N) INSERT INTO FILIAL (CDFILIAL, NMFILIAL) SELECT C, N FROM X",
    };
    for (const char* sql : writes) {
        query->SQL()->Lines = {sql};
        EXPECT_THROW(query->Open(), EDatabaseError) << sql;
        query->Close();
        EXPECT_EQ(countOf(*query, "ITEMPEDIDO"), items) << sql;
        EXPECT_EQ(countOf(*query, "FILIAL"), branches) << sql;
    }
    // The update would have zeroed every delivered quantity.
    query->SQL()->Lines = {"SELECT COUNT(*) AS N FROM ITEMPEDIDO WHERE QTATENDIDA > 0"};
    query->Open();
    EXPECT_GT(query->Query()->FieldByName("N")->AsInteger(), 0);
}

} // namespace
