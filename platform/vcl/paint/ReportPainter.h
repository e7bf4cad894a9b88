#pragma once
// Painting a laid-out report page onto any Qt paint device: the preview, a printer, a PDF
// writer. Qt Gui only, so the report kit can use it without widgets.
#include "ReportDocument.h"

#include <cstddef>

class QPainter;

// Draws the texts and lines of page `page` (counted from 0) with the page's top left at the
// painter's origin, at dotsPerMm device units per millimetre; the caller fills the paper.
// Texts are elided to their boxes. std::out_of_range for a page the document lacks.
void PaintReportPage(QPainter& painter, const TReportDocument& document, size_t page, double dotsPerMm);
