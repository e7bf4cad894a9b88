#pragma once
// Panels, bevels, speed buttons, popup menus and the save dialog.
#include "Controls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TPanel : public TWinControl {
    DECLARE_CLASS(TPanel, TWinControl)
public:
    using TWinControl::TWinControl;
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut v) { bevelInner_ = v, Changed(TChange::Style); }
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut v) { bevelOuter_ = v, Changed(TChange::Style); }

private:
    TBevelCut bevelInner_ = bvNone, bevelOuter_ = bvRaised;
};

class TBevel : public TGraphicControl {
    DECLARE_CLASS(TBevel, TGraphicControl)
public:
    using TGraphicControl::TGraphicControl;
    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape s) { shape_ = s; }
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle s) { style_ = s; }

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

// A picture button with no window: it never takes the focus, so pressing it leaves the focus
// where it was. A disabled one does nothing on a click.
class TSpeedButton : public TGraphicControl {
    DECLARE_CLASS(TSpeedButton, TGraphicControl)
public:
    explicit TSpeedButton(TComponent* owner);
    TBitmap* Glyph() { return &glyph_; }
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int n) { numGlyphs_ = n, Changed(TChange::Glyph); }
    bool Flat() const { return flat_; }
    void SetFlat(bool v) { flat_ = v; }
    void Click() override;
    // A key that clicks the button wherever the focus is on its form ("Ctrl+P"; "" for none).
    const std::optional<TShortCut>& ShortCut() const { return shortCut_; }
    void SetShortCut(std::optional<TShortCut> s);
    AnsiString ShortCutText() const override;
    bool IsShortCut(TKey key, TShiftState shift, const TWinControl* focused) const override;

private:
    std::optional<TShortCut> shortCut_;
    TBitmap glyph_;
    int numGlyphs_ = 1;
    bool flat_ = false;
};

class TMenuItem : public TComponent {
    DECLARE_CLASS(TMenuItem, TComponent)
public:
    using TComponent::TComponent;
    const AnsiString& Caption() const { return caption_; }
    void SetCaption(const AnsiString& c) { caption_ = c; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { enabled_ = v; }
    const std::vector<TMenuItem*>& Items() const { return items_; }
    void Add(TMenuItem* item) { items_.push_back(item); }
    void SetParentComponent(TComponent* parent) override;
    void Click();
    TNotifyEvent OnClick;

private:
    AnsiString caption_;
    bool enabled_ = true;
    std::vector<TMenuItem*> items_;
};

class TPopupMenu : public TComponent {
    DECLARE_CLASS(TPopupMenu, TComponent)
public:
    using TComponent::TComponent;
    const std::vector<TMenuItem*>& Items() const { return items_; }
    void Add(TMenuItem* item) { items_.push_back(item); }
    // Shows the enabled items under the control; the one the user chose, or null.
    TMenuItem* Popup(const TControl* at);

private:
    std::vector<TMenuItem*> items_;
};

class TSaveDialog : public TComponent {
    DECLARE_CLASS(TSaveDialog, TComponent)
public:
    using TComponent::TComponent;
    AnsiString DefaultExt, Filter, FileName, Title;
    void SetDefaultExt(const AnsiString& v) { DefaultExt = v; }
    void SetFilter(const AnsiString& v) { Filter = v; }
    void SetFileName(const AnsiString& v) { FileName = v; }
    void SetTitle(const AnsiString& v) { Title = v; }
    // Asks the user for a file name through the backend; false on cancel.
    bool Execute();
};
