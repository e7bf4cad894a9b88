#pragma once
#include "Classes.h"

#include <cstdint>
#include <functional>
#include <string>

// BGR colours; the high bit marks a system colour (its low byte the system index).
enum class TColor : int32_t {};
constexpr TColor MakeColor(uint32_t v) { return static_cast<TColor>(static_cast<int32_t>(v)); }

constexpr TColor clBlack = MakeColor(0x000000), clMaroon = MakeColor(0x000080), clGreen = MakeColor(0x008000),
                 clOlive = MakeColor(0x008080), clNavy = MakeColor(0x800000), clPurple = MakeColor(0x800080),
                 clTeal = MakeColor(0x808000), clGray = MakeColor(0x808080), clSilver = MakeColor(0xC0C0C0),
                 clRed = MakeColor(0x0000FF), clLime = MakeColor(0x00FF00), clYellow = MakeColor(0x00FFFF),
                 clBlue = MakeColor(0xFF0000), clFuchsia = MakeColor(0xFF00FF), clAqua = MakeColor(0xFFFF00),
                 clWhite = MakeColor(0xFFFFFF);
constexpr TColor clScrollBar = MakeColor(0x80000000), clBackground = MakeColor(0x80000001),
                 clWindow = MakeColor(0x80000005), clWindowText = MakeColor(0x80000008),
                 clHighlight = MakeColor(0x8000000D), clHighlightText = MakeColor(0x8000000E),
                 clBtnFace = MakeColor(0x8000000F), clBtnShadow = MakeColor(0x80000010),
                 clGrayText = MakeColor(0x80000011), clBtnText = MakeColor(0x80000012),
                 clBtnHighlight = MakeColor(0x80000014), clInfoText = MakeColor(0x80000017),
                 clInfoBk = MakeColor(0x80000018);

// The colour as 0xRRGGBB, system colours from the classic desktop palette.
uint32_t ColorToRGB(TColor c);
// A colour by its ident ("clInfoBk") or number; false when unknown.
bool IdentToColor(std::string_view ident, TColor& color);

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = int; // bit set of TFontStyle

constexpr int DEFAULT_CHARSET = 1, ANSI_CHARSET = 0;

class TFont : public TPersistent {
    DECLARE_CLASS(TFont, TPersistent)
public:
    const AnsiString& Name() const { return name_; }
    void SetName(const AnsiString& v) { name_ = v, changed(); }
    int Height() const { return height_; } // negative: character height in pixels
    void SetHeight(int v) { height_ = v, changed(); }
    int Size() const; // points at 96 pixels per inch
    void SetSize(int points);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles v) { style_ = v, changed(); }
    TColor Color() const { return color_; }
    void SetColor(TColor v) { color_ = v, changed(); }
    int Charset() const { return charset_; }
    void SetCharset(int v) { charset_ = v, changed(); }
    void Assign(const TFont& other);
    bool operator==(const TFont& o) const;

    std::function<void()> OnChange; // the owning control's hook

private:
    void changed()
    {
        if (OnChange)
            OnChange();
    }
    AnsiString name_ = "MS Sans Serif";
    int height_ = -11;
    TFontStyles style_ = 0;
    TColor color_ = clWindowText;
    int charset_ = DEFAULT_CHARSET;
};

// A picture as the description stores it: the bytes of a BMP file (optionally after a
// four-byte length, as some descriptions write it).
class TBitmap : public TPersistent {
    DECLARE_CLASS(TBitmap, TPersistent)
public:
    const std::string& Data() const { return data_; }
    void SetData(const std::string& bytes);
    bool Empty() const { return data_.empty(); }
    std::function<void()> OnChange;

private:
    std::string data_;
};
