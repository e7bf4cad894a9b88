/*
 * Checks the choice between matching a list of codes in the program and leaving it to the
 * database, and that both give the same answer. For returns a matcher only when the list is to be
 * handled here; Keeps then decides row by row. WithoutRepeats shortens a list that goes to the
 * database.
 */
#include "ReportListFilter.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TReportListFilter filter(size_t localFrom, size_t longest = 21)
{
    TReportListFilter f;
    f.Parameter = "L_CLIENTE";
    f.Column = "CDCLIENTE";
    f.All = "T";
    f.Longest = longest;
    f.LocalFrom = localFrom;
    return f;
}

} // namespace

TEST(ReportListMatcher, TheDatabaseKeepsAllShortListsAndPiecesTooLong)
{
    struct Case {
        const char* list;
        size_t localFrom, longest;
        bool here;
    };
    // A matcher is made when the list has at least localFrom codes and none is longer than
    // longest, where 0 means no limit. The long piece has 22 characters and fails a limit of 21;
    // the one with exactly 21 passes. T is the All value and never gives a matcher.
    const Case cases[] = {
        {"T", 1, 21, false},
        {";000001;000002;", 2, 21, true},
        {";000001;000002;", 3, 21, false},
        {";000001;;;000002;", 3, 21, false}, // empty pieces are no codes
        {"000001;000002", 2, 21, true},
        {";000001;0123456789012345678901;", 1, 21, false}, // the database's routine rejects it
        {";000001;0123456789012345678901;", 1, 0, true},
        {";012345678901234567890;", 1, 21, true},
        {"", 1, 21, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TReportListMatcher::For(filter(c.localFrom, c.longest), c.list, true).has_value(), c.here) << c.list;
}

TEST(ReportListMatcher, CodesCompareAsTheDatabaseComparesThem)
{
    struct Case {
        bool padded;
        TValue code;
        bool kept;
    };
    const char* list = ";000001;000002  ;;\xC7\xC3"
                       "01;a;";
    // Padded comparison ignores trailing blanks on both sides, but leading blanks and case still
    // count. Exact comparison wants the blanks as listed, so 000002 fails and the form with two
    // blanks passes. The empty piece in the list matches neither an empty nor a null code.
    const Case cases[] = {
        {true, AnsiString("000001"), true},
        {true, AnsiString("000001   "), true},
        {true, AnsiString("000002"), true},
        {true, AnsiString(" 000001"), false},
        {true, AnsiString("00001"), false},
        {true,
         AnsiString("\xC7\xC3"
                    "01"),
         true},
        {true, AnsiString("A"), false},
        {true, AnsiString(""), false},
        {true, TValue(), false},
        {false, AnsiString("000001"), true},
        {false, AnsiString("000001 "), false},
        {false, AnsiString("000002"), false},
        {false, AnsiString("000002  "), true},
        {false, AnsiString("a"), true},
        {false, AnsiString(""), false},
    };
    for (const Case& c : cases) {
        std::optional<TReportListMatcher> m = TReportListMatcher::For(filter(1), list, c.padded);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Keeps(c.code), c.kept) << ValueToString(c.code) << (c.padded ? " padded" : " exact");
    }
    std::optional<TReportListMatcher> numbers = TReportListMatcher::For(filter(1), ";17;18;", false);
    ASSERT_TRUE(numbers);
    EXPECT_TRUE(numbers->Keeps(17LL));
    EXPECT_FALSE(numbers->Keeps(1LL));
}

// Rows come in the column's order or in any other; the list in any order, codes named twice.
TEST(ReportListMatcher, RowsInAnyOrderMeetTheListInAnyOrder)
{
    AnsiString list;
    std::set<int> listed;
    for (int i = 0; i < 3000; ++i) {
        const int code = (i * 7919) % 5000; // scattered, some named twice
        list += std::to_string(code) + ";";
        listed.insert(code);
    }
    std::optional<TReportListMatcher> m = TReportListMatcher::For(filter(1), list, false);
    ASSERT_TRUE(m);
    // One matcher answers all three passes, so no answer may depend on the row before. Listed
    // codes stay below 5000, so rows 5000 to 5199 must be refused.
    std::vector<int> rows;
    for (int i = 0; i < 5200; ++i)
        rows.push_back(i); // ascending, as the report reads them, then past the last code
    for (int i = 5200; i-- > 0;)
        rows.push_back(i); // descending
    for (int i = 0; i < 5200; ++i)
        rows.push_back((i * 104729) % 5200); // scattered
    for (int code : rows)
        ASSERT_EQ(m->Keeps(std::to_string(code)), listed.count(code) > 0) << code;
}

TEST(ReportListMatcher, AListNamingACodeTwiceGoesToTheDatabaseWithEachCodeOnce)
{
    struct Case {
        const char* list;
        bool padded;
        std::optional<AnsiString> once;
    };
    // No value means nothing was repeated. Otherwise the first spelling of each code stays in its
    // place, empty pieces go, and semicolons enclose the result.
    const Case cases[] = {
        {";000001;000002;", true, std::nullopt},
        {"000002;;000001;000002;000001", true, ";000002;000001;"},
        {";000001;000001  ;", true, ";000001;"},
        {";000001;000001  ;", false, std::nullopt},
        {";000001  ;000001;000001;", false, ";000001  ;000001;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TReportListMatcher::WithoutRepeats(c.list, c.padded), c.once) << c.list;
}
