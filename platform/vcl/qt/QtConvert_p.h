#pragma once
// Conversions at the Qt boundary: code page 1252 texts, colours, fonts and glyph pictures.
#include "Controls.h"
#include "Graphics.h"

#include <QColor>
#include <QFont>
#include <QKeyEvent>
#include <QPixmap>
#include <QString>

QString ToQString(std::string_view ansi);
// Characters that code page 1252 lacks become '?'.
AnsiString FromQString(const QString& text);

QColor ToQColor(TColor color);
// The family is mapped to one installed here ("MS Sans Serif" to a sans-serif face) at the
// font's pixel height.
QFont ToQFont(const TFont& font);
// A key the controls know, with its modifiers; nullopt for text being typed (a letter, a digit,
// a blank, with or without Shift) and for keys no control uses.
std::optional<TShortCut> ToShortCut(const QKeyEvent& event);

// The part of a hint before '|' (the rest is the long hint for a status bar).
QString HintText(const AnsiString& hint);

// The pictures of a glyph strip: NumGlyphs cells side by side, the first the normal picture, the
// second (when there is one) the disabled one. The colour of the bottom-left pixel is
// transparent. Both null when the data is no readable BMP picture.
struct TGlyphPictures {
    QPixmap Normal, Disabled;
};
TGlyphPictures GlyphPictures(const TBitmap& glyph, int numGlyphs);
