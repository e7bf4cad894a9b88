/*
 * Turns colours into RGB and idents into colours, and holds the font and bitmap setters that do
 * more than store a value. A font keeps only its height, so point sizes are converted on the way
 * in and out. Changes to a font or bitmap end in its OnChange hook, through which the owner learns
 * of them. The class tables at the end connect the property names of a form description to these
 * setters.
 */
#include "Graphics.h"

#include "ClassBuilder.h"

#include <cmath>
#include <cstdlib>

// A system colour is looked up by its low byte, so clBtnFace (0x8000000F) has index 15 and gives
// 0xF0F0F0. Indexes without a case, such as 0 and 1 of clScrollBar and clBackground, give the grey
// 0xC0C0C0. For a plain colour the outer bytes swap: clRed, 0x0000FF, becomes 0xFF0000.
uint32_t ColorToRGB(TColor c)
{
    auto v = static_cast<uint32_t>(static_cast<int32_t>(c));
    if (v & 0x80000000u) {
        switch (v & 0xFF) {
        case 5: return 0xFFFFFF;  // window
        case 8: return 0x000000;  // window text
        case 13: return 0x0078D7; // highlight
        case 14: return 0xFFFFFF;
        case 15: return 0xF0F0F0; // button face
        case 16: return 0xA0A0A0;
        case 17: return 0x6D6D6D; // grey text
        case 18: return 0x000000;
        case 20: return 0xFFFFFF;
        case 23: return 0x000000;
        case 24: return 0xFFFFE1; // info background
        default: return 0xC0C0C0;
        }
    }
    // BGR to RGB
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// Compares without regard to case and leaves color untouched when no name matches, so a caller
// must test the result before using it.
bool IdentToColor(std::string_view ident, TColor& color)
{
    static const std::pair<const char*, TColor> names[] = {{"clBlack", clBlack},
                                                           {"clMaroon", clMaroon},
                                                           {"clGreen", clGreen},
                                                           {"clOlive", clOlive},
                                                           {"clNavy", clNavy},
                                                           {"clPurple", clPurple},
                                                           {"clTeal", clTeal},
                                                           {"clGray", clGray},
                                                           {"clSilver", clSilver},
                                                           {"clRed", clRed},
                                                           {"clLime", clLime},
                                                           {"clYellow", clYellow},
                                                           {"clBlue", clBlue},
                                                           {"clFuchsia", clFuchsia},
                                                           {"clAqua", clAqua},
                                                           {"clWhite", clWhite},
                                                           {"clScrollBar", clScrollBar},
                                                           {"clBackground", clBackground},
                                                           {"clWindow", clWindow},
                                                           {"clWindowText", clWindowText},
                                                           {"clHighlight", clHighlight},
                                                           {"clHighlightText", clHighlightText},
                                                           {"clBtnFace", clBtnFace},
                                                           {"clBtnShadow", clBtnShadow},
                                                           {"clGrayText", clGrayText},
                                                           {"clBtnText", clBtnText},
                                                           {"clBtnHighlight", clBtnHighlight},
                                                           {"clInfoText", clInfoText},
                                                           {"clInfoBk", clInfoBk}};
    for (const auto& [name, value] : names)
        if (SameText(ident, name)) {
            color = value;
            return true;
        }
    return false;
}

// Rounding makes this lossy: a height of -14 reads as 10.5, so 11 points, and setting 11 points
// gives a height of -15. The default -11 reads as 8 and survives the round trip. A positive height
// yields a negative size.
int TFont::Size() const { return static_cast<int>(std::lround(-height_ * 72.0 / 96.0)); }
void TFont::SetSize(int points) { SetHeight(-static_cast<int>(std::lround(points * 96.0 / 72.0))); }

// Copies all five values before the single notification, so the hook never sees a half-copied
// font. OnChange itself is not copied: the target stays tied to its own owner.
void TFont::Assign(const TFont& o)
{
    name_ = o.name_, height_ = o.height_, style_ = o.style_, color_ = o.color_, charset_ = o.charset_;
    changed();
}

bool TFont::operator==(const TFont& o) const
{
    return name_ == o.name_ && height_ == o.height_ && style_ == o.style_ && color_ == o.color_ &&
           charset_ == o.charset_;
}

// The size test comes first because compare throws when its start lies beyond the end of the
// string. Empty data is accepted, makes Empty() true and still notifies.
void TBitmap::SetData(const std::string& bytes)
{
    data_ = bytes;
    // A leading length word before "BM" is dropped, so Data() is always a BMP file.
    if (data_.size() > 6 && data_.compare(4, 2, "BM") == 0)
        data_.erase(0, 4);
    if (OnChange)
        OnChange();
}

// Each style is a bit of its own, so a set is the OR of its elements: bold and italic give 1 | 2 =
// 3.
static const EnumTable kFontStyles = {
    {"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}};
static const EnumTable kCharsets = {
    {"ANSI_CHARSET", ANSI_CHARSET}, {"DEFAULT_CHARSET", DEFAULT_CHARSET}, {"SYMBOL_CHARSET", 2}, {"OEM_CHARSET", 255}};

// Height and Size both write the same height, so when a description has both, the one written
// later wins.
BEGIN_CLASS(TFont)
    .Property("Name", &TFont::SetName)
    .Property("Height", &TFont::SetHeight)
    .Property("Size", &TFont::SetSize)
    .Set("Style", &TFont::SetStyle, kFontStyles)
    .Property("Color", &TFont::SetColor)
    .Enum("Charset", &TFont::SetCharset, kCharsets);
END_CLASS

BEGIN_CLASS(TBitmap).Binary("Data", &TBitmap::SetData);
END_CLASS
