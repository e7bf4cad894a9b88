#pragma once
// Painting a laid-out report page onto any Qt paint device: the PDF writer, a printer, the preview.
#include "ReportDocument.h"

#include <cstddef>

class QPainter;

// Draws page `page` of the document with the page's top left at the painter's origin, at
// dotsPerMm device units per millimetre. Texts are elided to their boxes.
void PaintReportPage(QPainter& painter, const TReportDocument& document, size_t page, double dotsPerMm);
