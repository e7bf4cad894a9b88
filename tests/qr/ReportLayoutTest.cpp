/*
 * Checks how a definition, query rows and parameters become a paged report. The layout tests go
 * through layOut, which parses the definition and keeps its inputs beside the resulting document,
 * and then look at that document's rows or at the positioned texts of its pages. For page breaks,
 * bodyLines turns a page back into a list of line kinds, and the tests check which kinds may
 * follow one another or end a page. The spool test changes TMPDIR for the whole process while it
 * runs and restores it at the end.
 */
#include "ReportLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kDefinition = "[Report]\nCode = T01\nTitle = Teste\n"
                                "[Query]\nSELECT G, NAME, N, Q, D FROM T WHERE D >= :P_D\n"
                                "[Columns]\n"
                                "N | N\xFAmero | 20 | right | text\n"
                                "Q | Quantidade | 30 | right | 0.000\n"
                                "D | Data | 20 | center | date\n"
                                "[Group]\nField = G\nHeader = Grupo {G} - {NAME}\nFooter = Total de {G}\n"
                                "[Totals]\nFields = Q\n";

TValue s(const char* v) { return AnsiString(v); }

struct Laid {
    TReportDefinition def;
    TReportData data;
    TParams params;
    TReportDocument doc;
};

// Rows must give their values in the order G, NAME, N, Q, D, whatever columns the definition
// shows. The issue date is fixed so that expected texts do not depend on the day of the run.
std::unique_ptr<Laid> layOut(std::vector<std::vector<TValue>> rows, const char* text = kDefinition)
{
    auto l = std::make_unique<Laid>();
    l->def = ParseReportDefinition(text, "T01.rpt");
    l->data.Columns = {"G", "NAME", "N", "Q", "D"};
    l->data.Rows = std::move(rows);
    l->params.CreateParam(ftUnknown, "P_D", ptInput)->SetAsDateTime(EncodeDate(2024, 1, 5));
    l->doc = LayOutReport({l->def, l->data, {{"Filial", "0001 - Matriz"}}, l->params, EncodeDate(2024, 3, 15)});
    return l;
}

std::vector<AnsiString> pageTexts(const TReportPage& page)
{
    std::vector<AnsiString> texts;
    for (const TReportText& t : page.Texts)
        texts.push_back(t.Text);
    return texts;
}

bool hasText(const TReportPage& page, const AnsiString& text)
{
    const auto texts = pageTexts(page);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

TEST(ReportLayout, GroupsDetailsSubtotalsAndTotalInTheTableForm)
{
    // The second row brings its quantity and date as strings, which must be summed and shown like
    // typed values: 1.5 + 2.25 gives 3,750 for A, and 1000 from B makes the total 1.003,750. The
    // empty date becomes an empty cell.
    auto l = layOut({{s("A"), s("Ana"), 1LL, 1.5, EncodeDate(2024, 2, 1)},
                     {s("A"), s("Ana"), 2LL, s("2.25"), s("2024-02-03")},
                     {s("B"), s("Bia"), 3LL, 1000.0, TValue{}}});
    const TReportDocument& d = l->doc;
    EXPECT_EQ(d.Title, "Teste");
    EXPECT_EQ(d.ReportCode, "T01");
    EXPECT_EQ(d.DataRows, 3u);
    EXPECT_EQ(d.Columns, (std::vector<AnsiString>{"N\xFAmero", "Quantidade", "Data"}));
    // N is right-aligned but has the format text, so it does not count as numeric; of these
    // columns only Q does.
    EXPECT_EQ(d.NumericColumns, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(d.Params, (std::vector<std::pair<AnsiString, AnsiString>>{{"P_D", "05/01/2024"}}));

    using R = TReportRow;
    const std::vector<std::pair<R::Kind, std::vector<AnsiString>>> expected = {
        {R::Group, {"Grupo A - Ana"}},
        {R::Detail, {"1", "1,500", "01/02/2024"}},
        {R::Detail, {"2", "2,250", "03/02/2024"}},
        {R::Subtotal, {"Total de A", "3,750", ""}},
        {R::Group, {"Grupo B - Bia"}},
        {R::Detail, {"3", "1.000,000", ""}},
        {R::Subtotal, {"Total de B", "1.000,000", ""}},
        {R::Total, {"Total geral", "1.003,750", ""}},
    };
    ASSERT_EQ(d.Rows().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(d.Rows()[i].RowKind, expected[i].first) << i;
        EXPECT_EQ(d.Rows()[i].Cells, expected[i].second) << i;
    }

    ASSERT_EQ(d.PageCount(), 1u);
    const TReportPage& p = d.Page(0);
    for (const char* t : {"Teste", "T01", "Emitido em 15/03/2024", "Filial:", "0001 - Matriz", "Grupo A - Ana",
                          "1.003,750", "P\xE1gina 1 de 1"})
        EXPECT_TRUE(hasText(p, t)) << t;
    for (const TReportText& t : p.Texts) {
        EXPECT_GE(t.X, 0);
        EXPECT_LE(t.X + t.Width, d.PageWidth + 1e-9) << t.Text;
        EXPECT_LE(t.Y + t.Height, d.PageHeight) << t.Text;
    }
}

TEST(ReportLayout, LongReportsBreakIntoNumberedPagesWithTitlesOnEach)
{
    // Rows 1 to 100 belong to A and 101 to 150 to B, so A is still open when the second page
    // starts and its heading must be repeated there.
    std::vector<std::vector<TValue>> rows;
    for (long long i = 1; i <= 150; ++i)
        rows.push_back({s(i <= 100 ? "A" : "B"), s("x"), i, 1.0, TValue{}});
    auto l = layOut(std::move(rows));
    const TReportDocument& d = l->doc;
    ASSERT_GE(d.PageCount(), 3u);
    const AnsiString count = IntToStr(static_cast<long long>(d.PageCount()));
    for (size_t i = 0; i < d.PageCount(); ++i) {
        const TReportPage& p = d.Page(i);
        EXPECT_TRUE(hasText(p, "P\xE1gina " + IntToStr(static_cast<long long>(i + 1)) + " de " + count)) << i;
        EXPECT_TRUE(hasText(p, "Quantidade")) << i;
        EXPECT_EQ(hasText(p, "Filial:"), i == 0) << i; // the header on the first page only
        for (const TReportText& t : p.Texts)
            EXPECT_LE(t.Y + t.Height, d.PageHeight - 10) << t.Text;
    }
    EXPECT_TRUE(hasText(d.Page(1), "Grupo A - x (continua\xE7\xE3o)"));
    EXPECT_EQ(d.Rows().back().Cells[1], "150,000");
    EXPECT_EQ(d.DataRows, 150u);
}

TEST(ReportLayout, AnEmptyResultSaysSoAndHasNoTotals)
{
    auto l = layOut({});
    EXPECT_TRUE(l->doc.Rows().empty());
    EXPECT_EQ(l->doc.DataRows, 0u);
    ASSERT_EQ(l->doc.PageCount(), 1u);
    EXPECT_TRUE(hasText(l->doc.Page(0), "Nenhum registro encontrado."));
}

TEST(ReportLayout, AColumnTheQueryDoesNotReturnIsAnErrorAtItsLine)
{
    std::string text = kDefinition;
    // Only the column's name changes, so the line number stays that of the D line. Laying out no
    // rows shows that a missing column is an error even when there is nothing to print.
    text.replace(text.find("D | Data"), 1, "DX");
    try {
        layOut({}, text.c_str());
        ADD_FAILURE() << "no error";
    } catch (const EReportError& e) {
        EXPECT_EQ(e.Message(), "T01.rpt, line 9: the query returns no column DX");
    }
}

TEST(ReportLayout, ValuesAsTheirColumnsShowThem)
{
    // n0 keeps the default number of decimals, and the expected -1.234 and 42 need that default to
    // be zero.
    TReportColumn text, date, n0, n3;
    date.Format = TReportColumn::Date;
    n0.Format = n3.Format = TReportColumn::Number;
    n3.Decimals = 3;
    struct Case {
        TValue value;
        const TReportColumn* column;
        const char* shown;
    };
    // Rounding comes before sign and grouping: -0.0001 at three decimals loses its minus, and
    // 999.9996 becomes 1.000,000 with a thousands point. Strings are read as numbers or dates
    // where possible and otherwise shown unchanged, like abc and ontem. A time of day is dropped:
    // a date plus 0.5 is noon of the same day.
    const Case cases[] = {
        {TValue{}, &n3, ""},
        {1234567.5, &n3, "1.234.567,500"},
        {-1234.0, &n0, "-1.234"},
        {-0.0001, &n3, "0,000"},
        {999.9996, &n3, "1.000,000"},
        {s("12.5"), &n3, "12,500"},
        {s("abc"), &n3, "abc"},
        {42LL, &n0, "42"},
        {42LL, &text, "42"},
        {EncodeDate(2024, 2, 29), &date, "29/02/2024"},
        {TDateTime(EncodeDate(2024, 2, 29).Value + 0.5), &date, "29/02/2024"},
        {s("2024-02-29"), &date, "29/02/2024"},
        {s("2024-02-29T00:00:00"), &date, "29/02/2024"},
        {s("ontem"), &date, "ontem"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatReportValue(c.value, *c.column), c.shown) << c.shown;
}

namespace {

// The body of a page read back as a user reads it: one kind per line, top to bottom.
enum class Line { Heading, Continued, Detail, Subtotal, Total };

// Texts at nearly the same height are merged into one line, whose kind comes from the caption's
// opening words. A line without a known caption counts as Detail, so a new header text or column
// title must be excluded below or the detail counts go wrong.
std::vector<Line> bodyLines(const TReportPage& page, double pageHeight)
{
    std::map<long, Line> lines; // by Y in tenths of a millimetre
    for (const TReportText& t : page.Texts) {
        if (t.Y < 17 || t.Y >= pageHeight - 17 || t.Text.empty() || t.Text == "Filial:" || t.Text == "0001 - Matriz" ||
            (t.Bold && (t.Text == "N\xFAmero" || t.Text == "Quantidade" || t.Text == "Data")))
            continue;
        const long y = std::lround(t.Y * 10);
        Line kind = Line::Detail;
        // rfind from position 0 tests for a prefix. A repeated heading begins like a first one, so
        // only its suffix tells them apart.
        if (t.Text.rfind("Grupo ", 0) == 0 || t.Text.rfind("Sub ", 0) == 0)
            kind = t.Text.find("(continua\xE7\xE3o)") != AnsiString::npos ? Line::Continued : Line::Heading;
        else if (t.Text.rfind("Total de ", 0) == 0 || t.Text.rfind("Total sub ", 0) == 0)
            kind = Line::Subtotal;
        else if (t.Text == "Total geral")
            kind = Line::Total;
        // a sum row's numbers lie half a millimetre below its caption's line
        auto near = lines.lower_bound(y - 6);
        // A caption at 50.0 mm is stored as 500. Its number at 50.5 mm gives 505, the search
        // starts at 499 and finds 500, so both count as one line. Separate body lines must lie
        // more than 0.6 mm apart.
        if (near != lines.end() && near->first <= y + 6) {
            // A caption replaces a Detail stored earlier, but a number never replaces a caption,
            // so the order of the texts on the page does not matter.
            if (kind != Line::Detail)
                near->second = kind;
            continue;
        }
        lines[y] = kind;
    }
    std::vector<Line> out;
    for (const auto& [y, kind] : lines)
        out.push_back(kind);
    return out;
}

// Inserting before [Query] puts the lines into the [Report] section; an empty argument adds just a
// blank line.
std::string definitionWithPage(const std::string& page)
{
    std::string text = kDefinition;
    text.insert(text.find("[Query]"), page + "\n");
    return text;
}

// Sizes run through 1 to 9 in mixed order (1, 8, 6, 4 and so on) because 7 and 9 share no factor,
// 300 rows in all. This lets page ends fall at many different places within a group.
std::vector<std::vector<TValue>> groupsOfManySizes()
{
    std::vector<std::vector<TValue>> rows;
    long long n = 0;
    for (int g = 0; g < 60; ++g)
        for (int i = 0; i < (g * 7) % 9 + 1; ++i)
            rows.push_back({s(("G" + std::to_string(100 + g)).c_str()), s("x"), ++n, 1.0, TValue{}});
    return rows;
}

} // namespace

TEST(ReportLayout, NoPageEndsOnAHeadingAndNoContinuedHeadingLacksARowOfItsGroup)
{
    const auto rows = groupsOfManySizes();
    for (const char* page : {"Page = 210 x 100", "Page = 210 x 123", "Page = 210 x 150", "Page = 210 x 181",
                             "Page = 210 x 222", "Page = A4", "Page = A4\nOrientation = Landscape", "Page = A5"}) {
        const std::string text = definitionWithPage(page);
        auto l = layOut(rows, text.c_str());
        const TReportDocument& d = l->doc;
        ASSERT_GT(d.PageCount(), 1u) << page;
        size_t details = 0, continued = 0;
        for (size_t p = 0; p < d.PageCount(); ++p) {
            const std::vector<Line> lines = bodyLines(d.Page(p), d.PageHeight);
            ASSERT_FALSE(lines.empty()) << page << ", page " << p + 1;
            EXPECT_NE(lines.back(), Line::Heading) << page << ", page " << p + 1;
            EXPECT_NE(lines.back(), Line::Continued) << page << ", page " << p + 1;
            for (size_t i = 0; i < lines.size(); ++i) {
                // Summed over all pages and compared with the row count, so a row lost or printed
                // twice at a break shows up.
                details += lines[i] == Line::Detail;
                // With one group level only one heading can be open, so a repeated one must be the
                // page's first line, with a row directly below it and not the group's total.
                if (lines[i] == Line::Continued) {
                    ++continued;
                    EXPECT_EQ(i, 0u) << page << ", page " << p + 1;
                    ASSERT_LT(i + 1, lines.size());
                    EXPECT_EQ(lines[i + 1], Line::Detail) << page << ", page " << p + 1;
                }
                if (lines[i] == Line::Subtotal) { // a group's total sits under its last row
                    EXPECT_TRUE(i > 0 && lines[i - 1] == Line::Detail) << page << ", page " << p + 1;
                }
                if (lines[i] == Line::Total) {
                    EXPECT_TRUE(i > 0 && lines[i - 1] == Line::Subtotal) << page << ", page " << p + 1;
                }
            }
        }
        EXPECT_EQ(details, rows.size()) << page;
        EXPECT_GT(continued, 0u) << page << ": the table should make groups run over pages";
    }
}

TEST(ReportLayout, TheDefinitionsPageSizeAndOrientationShapeThePages)
{
    // Without a page line the size is 210 by 297. Sizes in numbers stay as written unless an
    // orientation is set: 300 x 100 with Portrait becomes 100 by 300.
    const struct {
        const char* page;
        double width, height;
    } cases[] = {
        {"", 210, 297},
        {"Page = A4\nOrientation = Landscape", 297, 210},
        {"Page = A3", 297, 420},
        {"Page = 300 x 100", 300, 100},
        {"Page = 300 x 100\nOrientation = Portrait", 100, 300},
    };
    std::vector<std::vector<TValue>> rows;
    for (long long i = 1; i <= 120; ++i)
        rows.push_back({s("A"), s("x"), i, 1.0, TValue{}});
    for (const auto& c : cases) {
        const std::string text = definitionWithPage(c.page);
        auto l = layOut(rows, text.c_str());
        const TReportDocument& d = l->doc;
        EXPECT_EQ(d.PageWidth, c.width) << c.page;
        EXPECT_EQ(d.PageHeight, c.height) << c.page;
        // The outermost edges over all pages. The lowest text must end between 20 and 10 mm above
        // the paper's edge, which catches both an overflow and a layout that fills a shorter page
        // than the one asked for.
        double right = 0, bottom = 0;
        for (size_t p = 0; p < d.PageCount(); ++p)
            for (const TReportText& t : d.Page(p).Texts) {
                right = std::max(right, t.X + t.Width);
                bottom = std::max(bottom, t.Y + t.Height);
            }
        EXPECT_NEAR(right, c.width - 10, 1e-9) << c.page; // the footer's page number ends at the margin
        EXPECT_LE(bottom, c.height - 10) << c.page;
        EXPECT_GT(bottom, c.height - 20) << c.page;
    }
    // the same rows take fewer pages on a taller page
    auto portrait = layOut(rows, definitionWithPage("Page = A4").c_str());
    auto landscape = layOut(rows, definitionWithPage("Page = A4\nOrientation = Landscape").c_str());
    EXPECT_LT(portrait->doc.PageCount(), landscape->doc.PageCount());
}

namespace {

// The files this process holds open, as the system names them.
std::vector<std::string> openFiles()
{
    std::vector<std::string> names;
    for (int fd = 0; fd < 1024; ++fd) {
        char link[4096];
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        // readlink writes no terminating zero, so the name is built from the returned length.
        const ssize_t n = ::readlink(self.c_str(), link, sizeof link);
        if (n > 0)
            names.emplace_back(link, static_cast<size_t>(n));
    }
    return names;
}

} // namespace

TEST(ReportDocument, TheSpoolLiesInTheTemporaryFolderTheUserChose)
{
    const std::string folder = ::testing::TempDir() + "spool-" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const char* before = std::getenv("TMPDIR");
    // Copied because setenv may invalidate what getenv returned. Later the pointer is only tested
    // for null, to tell an unset variable from an empty one.
    const std::string old = before ? before : "";
    ::setenv("TMPDIR", folder.c_str(), 1);
    {
        TReportDocument document;
        document.AddPage({});
        const auto files = openFiles();
        // Only the start of the name is compared, because the system appends a mark to the link of
        // an open file that was removed.
        EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                                [&](const std::string& f) { return f.rfind(folder + "/", 0) == 0; }))
            << "no open file in " << folder;
        // rmdir succeeds only on an empty folder, so the spool's name must be gone while its
        // document still lives. Removing the folder also sets up the failure tested next.
        EXPECT_EQ(::rmdir(folder.c_str()), 0) << "the spool leaves no name behind";
        try {
            TReportDocument().AddPage({});
            ADD_FAILURE() << "no error for a folder that is gone";
        } catch (const Exception& e) { // in the system's words, converted as every message is
            EXPECT_NE(e.Message().find(folder), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(Utf8ToAnsi(std::strerror(ENOENT))), std::string::npos) << e.Message();
        }
    }
    before ? ::setenv("TMPDIR", old.c_str(), 1) : ::unsetenv("TMPDIR");
}

namespace {

// [Group] is the outer level and [Group 2] the inner. D is queried but not shown, so rows have two
// cells.
const char* const kTwoLevels = "[Report]\nCode = T02\nTitle = Teste\n"
                               "[Query]\nSELECT G, NAME, N, Q, D FROM T\n"
                               "[Columns]\nN | N\xFAmero | 20 | right | integer\nQ | Quantidade | 30 | right | 0.000\n"
                               "[Group]\nField = G\nHeader = Grupo {G}\nFooter = Total de {G}\n"
                               "[Group 2]\nField = NAME\nHeader = Sub {NAME}\nFooter = Total sub {NAME}\n"
                               "[Totals]\nFields = Q\n";

} // namespace

TEST(ReportLayout, GroupsWithinGroupsCloseInnerFirstAndRestartWithTheirOuterGroup)
{
    // The name y ends A and begins B: the inner value stays the same from the third row to the
    // fourth, yet both levels must close and reopen. Sums build up by level: 1 + 2 = 3 for x, 6
    // for A with y, 10 with B.
    auto l = layOut({{s("A"), s("x"), 1LL, 1.0, TValue{}},
                     {s("A"), s("x"), 2LL, 2.0, TValue{}},
                     {s("A"), s("y"), 3LL, 3.0, TValue{}},
                     {s("B"), s("y"), 4LL, 4.0, TValue{}}},
                    kTwoLevels);
    using R = TReportRow;
    const struct {
        R::Kind kind;
        int level;
        std::vector<AnsiString> cells;
    } expected[] = {
        {R::Group, 0, {"Grupo A"}},
        {R::Group, 1, {"Sub x"}},
        {R::Detail, 0, {"1", "1,000"}},
        {R::Detail, 0, {"2", "2,000"}},
        {R::Subtotal, 1, {"Total sub x", "3,000"}},
        {R::Group, 1, {"Sub y"}},
        {R::Detail, 0, {"3", "3,000"}},
        {R::Subtotal, 1, {"Total sub y", "3,000"}},
        {R::Subtotal, 0, {"Total de A", "6,000"}},
        {R::Group, 0, {"Grupo B"}},
        {R::Group, 1, {"Sub y"}},
        {R::Detail, 0, {"4", "4,000"}},
        {R::Subtotal, 1, {"Total sub y", "4,000"}},
        {R::Subtotal, 0, {"Total de B", "4,000"}},
        {R::Total, 0, {"Total geral", "10,000"}},
    };
    const std::vector<TReportRow> rows = l->doc.Rows();
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].RowKind, expected[i].kind) << i;
        EXPECT_EQ(rows[i].Level, expected[i].level) << i;
        EXPECT_EQ(rows[i].Cells, expected[i].cells) << i;
    }
    // The literals are split after the escape because the d that follows is a hex digit and would
    // be read as part of it.
    EXPECT_EQ(l->doc.GroupColumns, (std::vector<AnsiString>{"C\xF3"
                                                            "d. Grupo",
                                                            "C\xF3"
                                                            "d. Sub"}));
    // Row 11 is the one detail row of B; its group values run from outer to inner.
    EXPECT_EQ(rows[11].GroupCells, (std::vector<AnsiString>{"B", "y"}));
}

TEST(ReportLayout, APageThatGoesOnInsideNestedGroupsRepeatsEveryOpenHeadingAboveARow)
{
    // Inner names restart at s0 in each outer group. G0 has only s0 and G1 begins with s0, so
    // there the outer value alone changes. G3 has inner groups of 4, 5, 1 and 2 rows.
    std::vector<std::vector<TValue>> rows;
    long long n = 0;
    for (int g = 0; g < 12; ++g)
        for (int sub = 0; sub < g % 4 + 1; ++sub)
            for (int i = 0; i < (g + sub) % 5 + 1; ++i)
                rows.push_back(
                    {s(("G" + std::to_string(g)).c_str()), s(("s" + std::to_string(sub)).c_str()), ++n, 1.0, TValue{}});
    size_t bothRepeated = 0; // pages that repeat the outer and the inner heading
    for (const char* page : {"Page = 210 x 100", "Page = 210 x 117", "Page = 210 x 139", "Page = A5"}) {
        std::string text = kTwoLevels;
        text.insert(text.find("[Query]"), std::string(page) + "\n");
        auto l = layOut(rows, text.c_str());
        const TReportDocument& d = l->doc;
        ASSERT_GT(d.PageCount(), 2u) << page;
        size_t details = 0;
        for (size_t p = 0; p < d.PageCount(); ++p) {
            const std::vector<Line> lines = bodyLines(d.Page(p), d.PageHeight);
            ASSERT_FALSE(lines.empty()) << page << ", page " << p + 1;
            EXPECT_NE(lines.back(), Line::Heading) << page << ", page " << p + 1;
            size_t i = 0;
            // Counts the repeated headings at the top: 2 when the page goes on inside an inner
            // group, 1 when only the outer group goes on and a new inner one follows.
            while (i < lines.size() && lines[i] == Line::Continued)
                ++i;
            bothRepeated += i == 2;
            if (i > 0) { // the repeated headings, then a row of theirs or a heading within them
                ASSERT_LT(i, lines.size()) << page << ", page " << p + 1;
                EXPECT_TRUE(lines[i] == Line::Detail || lines[i] == Line::Heading) << page << ", page " << p + 1;
            }
            for (size_t k = 0; k < lines.size(); ++k) {
                details += lines[k] == Line::Detail;
                EXPECT_TRUE(lines[k] != Line::Continued || k < i) << page << ", page " << p + 1;
                if (lines[k] == Line::Subtotal) {
                    // An outer total comes right below the last inner one, so a subtotal may
                    // follow a subtotal here. It may not open a page, cut off from the rows it
                    // sums.
                    EXPECT_TRUE(k > 0 && (lines[k - 1] == Line::Detail || lines[k - 1] == Line::Subtotal))
                        << page << ", page " << p + 1;
                }
            }
        }
        EXPECT_EQ(details, rows.size()) << page;
    }
    EXPECT_GT(bothRepeated, 0u) << "no page went on inside both levels";
}
