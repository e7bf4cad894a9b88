#include "ReportPainter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <stdexcept>
#include <string>

namespace {

QFont reportFont(const TReportText& t, double dotsPerMm)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    // In device units from dotsPerMm, whatever resolution the device reports.
    font.setPixelSize(std::max(1, qRound(t.FontSize * 25.4 / 72.0 * dotsPerMm)));
    font.setBold(t.Bold);
    return font;
}

Qt::Alignment alignment(TReportText::Align a)
{
    switch (a) {
    case TReportText::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TReportText::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case TReportText::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

void PaintReportPage(QPainter& painter, const TReportDocument& document, size_t page, double dotsPerMm)
{
    if (page >= document.PageCount())
        throw std::out_of_range("PaintReportPage: page " + std::to_string(page + 1) + " of a report of " +
                                std::to_string(document.PageCount()) + " page(s)");
    const TReportPage p = document.Page(page);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const TReportLine& l : p.Lines) {
        painter.setPen(QPen(Qt::black, std::max(1.0, l.Width * dotsPerMm)));
        painter.drawLine(QPointF(l.X1 * dotsPerMm, l.Y1 * dotsPerMm), QPointF(l.X2 * dotsPerMm, l.Y2 * dotsPerMm));
    }
    painter.setPen(Qt::black);
    for (const TReportText& t : p.Texts) {
        const QFont font = reportFont(t, dotsPerMm);
        painter.setFont(font);
        const QString text = QString::fromStdString(AnsiToUtf8(t.Text));
        const QRectF box(t.X * dotsPerMm, t.Y * dotsPerMm, t.Width * dotsPerMm, t.Height * dotsPerMm);
        if (t.Width <= 0) { // no box: the text as long as it is
            painter.drawText(box, alignment(t.Alignment) | Qt::TextSingleLine | Qt::TextDontClip, text);
            continue;
        }
        const QString shown = QFontMetricsF(font, painter.device()).elidedText(text, Qt::ElideRight, box.width());
        painter.drawText(box, alignment(t.Alignment) | Qt::TextSingleLine, shown);
    }
    painter.restore();
}
