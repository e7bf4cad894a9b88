/*
 * Draws one page of a report with a QPainter, scaling millimetres to device units by a fixed
 * factor. Lines are drawn first and texts over them. Each text picks a cached font by pixel size
 * and weight, then a cached glyph run, which is placed in its box and drawn without a new layout.
 * If the font has no usable raw font, Qt's own text drawing takes over.
 */
#include "ReportPainter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <array>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace {

// Used only when Qt lays out the text. The vertical centring matches the baseline computed for
// glyph runs.
Qt::Alignment alignment(TReportText::Align a)
{
    switch (a) {
    case TReportText::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TReportText::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case TReportText::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Code page 1252 to UTF-16 by a table filled once from the real converter.
const std::array<QChar, 256>& fromAnsi()
{
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const QString c = QString::fromStdString(AnsiToUtf8(std::string(1, static_cast<char>(b))));
            // A byte that converts to nothing shows as the replacement character, so each byte
            // still has exactly one QChar.
            t[static_cast<size_t>(b)] = c.isEmpty() ? QChar(0xFFFD) : c[0];
        }
        return t;
    }();
    return table;
}

// The table path maps one byte to one QChar, so the result is as long as the input.
QString toQString(const AnsiString& text)
{
    // 0x81 may begin the escape of a character 1252 cannot hold: the full conversion reads it.
    if (text.find('\x81') != AnsiString::npos)
        return QString::fromStdString(AnsiToUtf8(text));
    const auto& table = fromAnsi();
    QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    // Fills every position, as the string was created uninitialized. The cast keeps bytes from
    // 0x80 up from becoming negative indexes.
    for (size_t i = 0; i < text.size(); ++i)
        out[static_cast<qsizetype>(i)] = table[static_cast<unsigned char>(text[i])];
    return out;
}

// Strings turned into glyphs are kept up to this many per font; then the cache starts again.
constexpr size_t kShapedPerFont = 8192;

} // namespace

// Lives as long as its page painter and serves a single resolution, since fonts and glyph
// positions are stored in device units.
struct TReportPagePainter::Cache {
    struct Shaped {
        QGlyphRun Run; // positions from the text's start on the baseline
        qreal Width = 0;
    };
    struct Font {
        QFont Font;
        QRawFont Raw;
        qreal Ascent = 0, Height = 0;
        std::unordered_map<AnsiString, Shaped> Texts;
    };

    // Has no default, so it must be set before the first call to font.
    double DotsPerMm;
    std::unordered_map<int, Font> Fonts; // by pixel size and weight

    Font& font(const TReportText& t)
    {
        // At 300 dots per inch, about 11.81 per mm, 10 points come to 41.67 and round to 42
        // pixels. At least 1 is kept because a pixel size must be positive.
        const int pixels = std::max(1, qRound(t.FontSize * 25.4 / 72.0 * DotsPerMm));
        // Doubling leaves the lowest bit for the weight: 42 pixels give 84, or 85 in bold. Sizes
        // that round to the same pixel count share an entry.
        const int key = pixels * 2 + (t.Bold ? 1 : 0);
        auto found = Fonts.find(key);
        if (found != Fonts.end())
            return found->second;
        Font f;
        f.Font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
        f.Font.setStyleHint(QFont::SansSerif);
        // In device units from dotsPerMm, whatever resolution the device reports.
        f.Font.setPixelSize(pixels);
        f.Font.setBold(t.Bold);
        f.Font.setKerning(false); // glyph advances are then the font's own, as the raw font gives them
        f.Raw = QRawFont::fromFont(f.Font);
        const QFontMetricsF metrics(f.Font);
        f.Ascent = metrics.ascent();
        f.Height = metrics.height();
        // The returned reference stays valid when more fonts are added, because an unordered_map
        // does not move its elements.
        return Fonts.emplace(key, std::move(f)).first->second;
    }

    // Places each glyph at the sum of the advances before it. Advances of 5, 7 and 6 give
    // positions 0, 5 and 12 and a width of 18.
    static Shaped shape(const Font& f, const QString& text)
    {
        Shaped s;
        QList<quint32> glyphs = f.Raw.glyphIndexesForString(text);
        const QList<QPointF> advances = f.Raw.advancesForGlyphIndexes(glyphs);
        QList<QPointF> positions;
        positions.reserve(advances.size());
        qreal x = 0;
        for (const QPointF& a : advances) {
            positions.push_back(QPointF(x, 0));
            x += a.x();
        }
        s.Run.setRawFont(f.Raw);
        s.Run.setGlyphIndexes(glyphs);
        s.Run.setPositions(positions);
        s.Width = x;
        return s;
    }

    // The result is valid only until the next call for the same font, which may clear the map.
    // paint therefore uses it for one text and does not keep it.
    const Shaped& shaped(Font& f, const AnsiString& text)
    {
        auto found = f.Texts.find(text);
        if (found != f.Texts.end())
            return found->second;
        if (f.Texts.size() >= kShapedPerFont)
            f.Texts.clear();
        return f.Texts.emplace(text, shape(f, toQString(text))).first->second;
    }

    void paint(QPainter& painter, const TReportText& t)
    {
        Font& f = font(t);
        const QRectF box(t.X * DotsPerMm, t.Y * DotsPerMm, t.Width * DotsPerMm, t.Height * DotsPerMm);
        if (!f.Raw.isValid()) { // no font file behind the font: let Qt find one
            painter.setFont(f.Font);
            // A width of 0 or less means no limit, so the text is given a huge width and is not
            // elided.
            painter.drawText(box, alignment(t.Alignment) | Qt::TextSingleLine | Qt::TextDontClip,
                             QFontMetricsF(f.Font, painter.device())
                                 .elidedText(toQString(t.Text), Qt::ElideRight, t.Width > 0 ? box.width() : 1e9));
            return;
        }
        const Shaped* s = &shaped(f, t.Text);
        // Declared outside the branch because s may point to it until the glyphs are drawn. The
        // shortened run is not cached.
        Shaped elided;
        if (t.Width > 0 && s->Width > box.width()) { // rare: only then is the text measured for eliding
            elided = shape(f, QFontMetricsF(f.Font).elidedText(toQString(t.Text), Qt::ElideRight, box.width()));
            s = &elided;
        }
        // In a box 100 wide, a text of 40 starts at 60 when right-aligned and at 30 when centred.
        // With a width of 0 the text ends at X or is centred on it.
        qreal x = box.left();
        if (t.Alignment == TReportText::Right)
            x = box.right() - s->Width;
        else if (t.Alignment == TReportText::Center)
            x = box.left() + (box.width() - s->Width) / 2;
        // Centres the font's height and not the ink of this text, so neighbouring boxes share a
        // baseline. A box of 20 with height 14 and ascent 11 puts it 3 + 11 = 14 below the top.
        const qreal baseline = box.top() + (box.height() - f.Height) / 2 + f.Ascent;
        painter.drawGlyphRun(QPointF(x, baseline), s->Run);
    }
};

TReportPagePainter::TReportPagePainter(double dotsPerMm) : cache_(std::make_unique<Cache>())
{
    cache_->DotsPerMm = dotsPerMm;
}

// Defined here, where Cache is complete, as unique_ptr needs that to delete it.
TReportPagePainter::~TReportPagePainter() = default;

// page counts from zero, while the error message counts from one. The check precedes save, so a
// bad page leaves the painter untouched.
void TReportPagePainter::Paint(QPainter& painter, const TReportDocument& document, size_t page)
{
    if (page >= document.PageCount())
        throw std::out_of_range("PaintReportPage: page " + std::to_string(page + 1) + " of a report of " +
                                std::to_string(document.PageCount()) + " page(s)");
    const double dotsPerMm = cache_->DotsPerMm;
    const TReportPage p = document.Page(page);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const TReportLine& l : p.Lines) {
        // Keeps thin lines visible: 0.1 mm at 3.78 dots per mm would be 0.378 and is raised to 1.
        painter.setPen(QPen(Qt::black, std::max(1.0, l.Width * dotsPerMm)));
        painter.drawLine(QPointF(l.X1 * dotsPerMm, l.Y1 * dotsPerMm), QPointF(l.X2 * dotsPerMm, l.Y2 * dotsPerMm));
    }
    // Glyphs and text take their colour from the pen, which the last line may have changed.
    painter.setPen(Qt::black);
    for (const TReportText& t : p.Texts)
        if (!t.Text.empty())
            cache_->paint(painter, t);
    painter.restore();
}

// Starts with an empty cache on each call. For several pages, one TReportPagePainter reuses its
// fonts and glyph runs.
void PaintReportPage(QPainter& painter, const TReportDocument& document, size_t page, double dotsPerMm)
{
    TReportPagePainter(dotsPerMm).Paint(painter, document, page);
}
