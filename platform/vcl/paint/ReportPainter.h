#pragma once
// Painting a laid-out report page onto any Qt paint device: the preview, a printer, a PDF
// writer. Qt Gui only, so the report kit can use it without widgets.
#include "ReportDocument.h"

#include <cstddef>
#include <memory>

class QPainter;

// Paints pages at dotsPerMm device units per millimetre, keeping what many pages share: the
// fonts and each text already turned into glyphs (a report repeats its titles, names, dates and
// quantities on every page), so a text is shaped once and measured from its glyphs.
class TReportPagePainter {
public:
    explicit TReportPagePainter(double dotsPerMm);
    ~TReportPagePainter();
    TReportPagePainter(const TReportPagePainter&) = delete;
    TReportPagePainter& operator=(const TReportPagePainter&) = delete;

    // Draws the texts and lines of page `page` (counted from 0) with the page's top left at the
    // painter's origin; the caller fills the paper. Texts are elided to their boxes.
    // std::out_of_range for a page the document lacks.
    void Paint(QPainter& painter, const TReportDocument& document, size_t page);

private:
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

// One page with a painter of its own: for the preview, which paints a page at a time.
void PaintReportPage(QPainter& painter, const TReportDocument& document, size_t page, double dotsPerMm);
