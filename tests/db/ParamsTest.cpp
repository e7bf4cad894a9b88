/*
 * Pins how named markers in a query text turn into question marks for the driver, how a parameter
 * list follows a change of text, and how one parameter converts the value it holds. The marker
 * cases are a table of query, rewritten query and names in order of appearance, so a new rule of
 * the parser needs just a new row.
 */
#include "Params.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

namespace {

struct MarkerCase {
    const char* sql;
    const char* bound; // the text sent to the driver
    std::vector<AnsiString> names;
};

// A name used twice is listed twice, one entry for each question mark, and keeps its letter case.
// A quote or comment left open runs to the end of the text, so a marker inside it does not count.
// A double colon, or a colon with no name right after it, stays as it is.
const MarkerCase kMarkers[] = {
    {"WHERE A = :P_A AND B = :p_b", "WHERE A = ? AND B = ?", {"P_A", "p_b"}},
    {"WHERE A = :X OR B = :X", "WHERE A = ? OR B = ?", {"X", "X"}},
    {"WHERE A = ':NOT' AND B = :YES", "WHERE A = ':NOT' AND B = ?", {"YES"}},
    {"WHERE A = 'it''s :NOT' AND B = :YES", "WHERE A = 'it''s :NOT' AND B = ?", {"YES"}},
    {"SELECT \":NOT\" FROM T WHERE B = :YES", "SELECT \":NOT\" FROM T WHERE B = ?", {"YES"}},
    {"SELECT A -- :NOT\nFROM T WHERE B = :YES", "SELECT A -- :NOT\nFROM T WHERE B = ?", {"YES"}},
    {"SELECT A /* :NOT\n :NOT */ FROM T WHERE B = :YES", "SELECT A /* :NOT\n :NOT */ FROM T WHERE B = ?", {"YES"}},
    {"SELECT A::TEXT FROM T WHERE B = :YES", "SELECT A::TEXT FROM T WHERE B = ?", {"YES"}},
    {"WHERE A = 'open :NOT", "WHERE A = 'open :NOT", {}},
    {"WHERE A = 1 /* open :NOT", "WHERE A = 1 /* open :NOT", {}},
    {"WHERE A = :LAST", "WHERE A = ?", {"LAST"}},
    {"WHERE A = :", "WHERE A = :", {}},
    {"WHERE A = : B", "WHERE A = : B", {}},
};

TEST(ParseParamMarkers, FindsMarkersOutsideQuotesAndComments)
{
    for (const MarkerCase& c : kMarkers) {
        const TParsedSql parsed = ParseParamMarkers(c.sql);
        EXPECT_EQ(parsed.Sql, c.bound) << c.sql;
        EXPECT_EQ(parsed.Names, c.names) << c.sql;
    }
}

TEST(TParams, FollowTheMarkersAndKeepTheValuesOfNamesTheyHad)
{
    TParams params;
    params.ParseSQL("WHERE A = :A AND B = :B");
    params.ParamByName("b")->SetAsString("kept");
    // B and b are one parameter, so three markers give two entries: C, then B with the value set
    // before. A is no longer in the text and goes.
    params.ParseSQL("WHERE C = :C AND B = :B OR B2 = :b");
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params.Items(0)->Name(), "C");
    EXPECT_EQ(params.Items(1)->AsString(), "kept");
    EXPECT_EQ(params.FindParam("A"), nullptr);
    try {
        params.ParamByName("A");
        ADD_FAILURE() << "no error for a missing parameter";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Parameter 'A' not found");
    }
}

TEST(TParam, ConvertsWhatItHolds)
{
    TParam p("P", ftUnknown, ptInput);
    EXPECT_TRUE(p.IsNull());
    // Null reads as zero, while a text that is no number throws, as the "x" below shows.
    EXPECT_EQ(p.AsInteger(), 0);
    p.SetAsString("17/09/2026");
    EXPECT_EQ(p.DataType(), ftString);
    // The text is read day first: 17/09/2026 is 17 September.
    EXPECT_EQ(p.AsDateTime().Value, EncodeDate(2026, 9, 17).Value);
    p.SetAsString("x");
    EXPECT_THROW(p.AsInteger(), EConvertError);
    p.SetAsDateTime(EncodeDate(2026, 9, 17));
    EXPECT_EQ(p.DataType(), ftDateTime);
    EXPECT_EQ(p.AsString(), "17/09/2026");
    // A date converts to text but not to a number.
    EXPECT_THROW(p.AsFloat(), EConvertError);
}

} // namespace
