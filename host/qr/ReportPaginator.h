#pragma once
// Laying a report table's rows out into pages of bands: the page header (code, title, issue
// date; the applied parameters on page 1; the column titles on every page), group headers,
// details, group footers, the report's total and the page footer ("Página n de m"). The page
// size comes from the definition; measures are millimetres from the page's top left.
//
// Bands that belong together move to the next page together: a group header with its first
// row, a group's last row with its footer, the last footer with the report's total. So a page
// never ends on a heading, and a heading repeated on a new page ("... (continuação)") always has
// at least one of its rows under it.
#include "ReportDefinition.h"

#include <vector>

class TReportPaginator {
public:
    // sumColumns: the columns whose cells the footers and the total fill (TReportTable::SumColumns).
    TReportPaginator(const TReportDefinition& definition, std::vector<size_t> sumColumns, TReportDocument& document);

    // The next row of the table; the document's Header and Printed are read when page 1 starts.
    void Lay(const TReportRow& row);
    // The rows held back, "Nenhum registro encontrado." for a report without rows, the last page.
    void Finish();

private:
    struct Band {
        TReportRow Row;
        double Height;
    };

    void flush();
    void lay(const Band& band);
    void ensure(double height, size_t repeated);
    size_t repeatedFor(const TReportRow& first) const;
    void newPage(size_t repeated);
    void closePage();
    void groupHeading(const AnsiString& caption);
    void detail(const TReportRow& row);
    void sumRow(const TReportRow& row);
    void text(double x, double y, double w, double h, const AnsiString& s, double size, bool bold,
              TReportText::Align a = TReportText::Left);
    void line(double x1, double y1, double x2, double y2, double w = 0.2);

    const TReportDefinition& def_;
    const std::vector<size_t> sumColumns_;
    TReportDocument& doc_;
    const double left_, right_, top_, bodyBottom_;
    std::vector<double> x_, width_; // per column
    TReportPage page_;              // the page being filled
    size_t pages_ = 0;
    double y_ = 0, bodyTop_ = 0;         // bodyTop_: where the page's rows start
    std::vector<Band> held_;             // bands waiting for the band that must stay with them
    std::vector<AnsiString> openGroups_; // per level, outer first: the groups whose footers are to come
};
