#include "ReportLayout.h"

#include <gtest/gtest.h>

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
    auto l = layOut({{s("A"), s("Ana"), 1LL, 1.5, EncodeDate(2024, 2, 1)},
                     {s("A"), s("Ana"), 2LL, s("2.25"), s("2024-02-03")},
                     {s("B"), s("Bia"), 3LL, 1000.0, TValue{}}});
    const TReportDocument& d = l->doc;
    EXPECT_EQ(d.Title, "Teste");
    EXPECT_EQ(d.ReportCode, "T01");
    EXPECT_EQ(d.DataRows, 3u);
    EXPECT_EQ(d.Columns, (std::vector<AnsiString>{"N\xFAmero", "Quantidade", "Data"}));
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
    TReportColumn text, date, n0, n3;
    date.Format = TReportColumn::Date;
    n0.Format = n3.Format = TReportColumn::Number;
    n3.Decimals = 3;
    struct Case {
        TValue value;
        const TReportColumn* column;
        const char* shown;
    };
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
