/*
 * Translates the controls' values into Qt's: text, colours, fonts, keys, hints and button glyphs,
 * with text and keys also going from Qt to the controls. Text passes through UTF-8 in both
 * directions. The functions keep no state between calls except GlyphPictures, which remembers each
 * glyph it has decoded for the life of the process.
 */
#include "QtConvert_p.h"

#include <QImage>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

QString ToQString(std::string_view ansi) { return QString::fromStdString(AnsiToUtf8(ansi)); }

AnsiString FromQString(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

// The result is opaque, as fromRgb ignores the alpha bits.
QColor ToQColor(TColor color) { return QColor::fromRgb(ColorToRGB(color)); }

namespace {
// Metric-compatible faces first, then what every Debian desktop has.
QStringList familiesFor(const AnsiString& name)
{
    static const char* const sans[] = {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Tahoma",
                                       "Arial",         "Verdana",      "Segoe UI",       "System"};
    for (const char* s : sans)
        if (SameText(name, s))
            return {"Liberation Sans", "Arimo", "DejaVu Sans"};
    if (SameText(name, "Courier New") || SameText(name, "Courier"))
        return {"Liberation Mono", "Cousine", "DejaVu Sans Mono"};
    if (SameText(name, "Times New Roman"))
        return {"Liberation Serif", "Tinos", "DejaVu Serif"};
    // Any other face is tried under its own name first.
    return {ToQString(name), "DejaVu Sans"};
}
} // namespace

QFont ToQFont(const TFont& font)
{
    QFont f;
    f.setFamilies(familiesFor(font.Name()));
    f.setStyleHint(QFont::SansSerif);
    // A positive height is the cell height, internal leading included.
    const int h = font.Height() < 0 ? -font.Height() : (font.Height() * 4 + 2) / 5;
    // A negative height is the pixel size itself: -11 gives 11. A positive one is cut to four
    // fifths, the +2 rounding to the nearest: 13 gives 54 / 5 = 10 and 16 gives 66 / 5 = 13. Zero
    // means no height was set and becomes 11, since Qt needs a size above zero.
    f.setPixelSize(std::max(1, h == 0 ? 11 : h));
    const TFontStyles s = font.Style();
    f.setBold(s & fsBold);
    f.setItalic(s & fsItalic);
    f.setUnderline(s & fsUnderline);
    f.setStrikeOut(s & fsStrikeOut);
    return f;
}

std::optional<TShortCut> ToShortCut(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers m = event.modifiers();
    TShiftState shift = ssNone;
    if (m & Qt::ShiftModifier)
        shift |= ssShift;
    if (m & Qt::ControlModifier)
        shift |= ssCtrl;
    if (m & Qt::AltModifier)
        shift |= ssAlt;
    // Return and the keypad's Enter become the same key, so the controls can't tell them apart.
    static const std::pair<int, TKey> named[] = {{Qt::Key_Tab, TKey::Tab},
                                                 {Qt::Key_Return, TKey::Enter},
                                                 {Qt::Key_Enter, TKey::Enter},
                                                 {Qt::Key_Escape, TKey::Escape},
                                                 {Qt::Key_Backspace, TKey::Backspace},
                                                 {Qt::Key_Delete, TKey::Delete},
                                                 {Qt::Key_Home, TKey::Home},
                                                 {Qt::Key_End, TKey::End},
                                                 {Qt::Key_Left, TKey::Left},
                                                 {Qt::Key_Right, TKey::Right},
                                                 {Qt::Key_Up, TKey::Up},
                                                 {Qt::Key_Down, TKey::Down},
                                                 {Qt::Key_PageUp, TKey::PageUp},
                                                 {Qt::Key_PageDown, TKey::PageDown},
                                                 {Qt::Key_Space, TKey::Space},
                                                 {Qt::Key_Menu, TKey::Apps}};
    const int key = event.key();
    // Qt reports Shift+Tab as a key of its own. It goes back to Tab, with Shift added even if the
    // event's modifiers lack it.
    if (key == Qt::Key_Backtab)
        return TShortCut{TKey::Tab, shift | ssShift};
    for (const auto& [qt, k] : named)
        if (qt == key)
            return TShortCut{k, shift};
    // Counts on TKey's F1 to F12 being consecutive, as Qt's are: F5 is four past Key_F1, so it
    // becomes F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return TShortCut{static_cast<TKey>(static_cast<int>(TKey::F1) + (key - Qt::Key_F1)), shift};
    // Letters count as shortcuts only with Ctrl or Alt; bare or with Shift alone they are typing
    // and give nullopt. TKey's letters must have their ASCII values: Ctrl+C gives 'A' + 2.
    if (key >= Qt::Key_A && key <= Qt::Key_Z && (shift & (ssCtrl | ssAlt)))
        return TShortCut{static_cast<TKey>('A' + (key - Qt::Key_A)), shift};
    return std::nullopt;
}

QString HintText(const AnsiString& hint)
{
    // Only the part before the bar is shown: "Save|Saves the record" gives "Save", and a hint that
    // starts with the bar gives an empty text.
    const size_t bar = hint.find('|');
    return ToQString(bar == AnsiString::npos ? std::string_view(hint) : std::string_view(hint).substr(0, bar));
}

namespace {

TGlyphPictures decodeGlyph(const std::string& data, int numGlyphs)
{
    QImage image = QImage::fromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()), "BMP");
    if (image.isNull())
        return {};
    // The loop below writes QRgb values straight into the scan lines, which needs 32-bit pixels
    // with an alpha channel.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // The bottom-left pixel names the transparent colour. It is read before the loop, which clears
    // that pixel as well, and only exact matches become transparent.
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == transparent)
                line[x] = qRgba(0, 0, 0, 0);
    }
    // The cells lie side by side with equal widths: a 32x16 image with two glyphs gives Normal
    // from x = 0 and Disabled from x = 16, each 16 wide. A count of 0 is taken as 1 and one above
    // 4 as 4. Third and fourth cells only narrow the width; their pictures are not kept.
    const int cells = std::clamp(numGlyphs, 1, 4);
    const int cellWidth = std::max(1, image.width() / cells);
    TGlyphPictures pictures;
    pictures.Normal = QPixmap::fromImage(image.copy(0, 0, cellWidth, image.height()));
    if (cells >= 2)
        pictures.Disabled = QPixmap::fromImage(image.copy(cellWidth, 0, cellWidth, image.height()));
    return pictures;
}

} // namespace

// Every dialog of a class shows the same few glyphs: each is decoded once. Pixmaps share their
// data, so the copies handed out cost nothing. Used on the GUI thread only, as pixmaps are.
TGlyphPictures GlyphPictures(const TBitmap& glyph, int numGlyphs)
{
    if (glyph.Empty())
        return {};
    // Never freed: a pixmap must not be freed after the application object, which goes before statics.
    static auto* decoded = new std::map<std::pair<std::string, int>, TGlyphPictures>;
    // The key is the bitmap's whole contents, so equal glyphs in different TBitmap objects share
    // one entry. The count belongs to it because the same bytes are cut differently for 1 and for
    // 2. A glyph that can't be decoded is remembered too, as empty pictures, and isn't tried
    // again.
    auto key = std::make_pair(glyph.Data(), numGlyphs);
    auto it = decoded->find(key);
    if (it == decoded->end())
        it = decoded->emplace(std::move(key), decodeGlyph(glyph.Data(), numGlyphs)).first;
    return it->second;
}
