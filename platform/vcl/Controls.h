#pragma once
// Controls: the state of every visual control lives here; a backend peer only mirrors it.
#include "Backend.h"
#include "Classes.h"
#include "Graphics.h"

#include <memory>
#include <optional>

class TWinControl;
class TCustomForm;

// Keys that reach a control besides typed characters, by the platform's key codes.
enum class TKey : unsigned short {
    Backspace = 8,
    Tab = 9,
    Enter = 13,
    Escape = 27,
    Space = 32,
    PageUp = 33,
    PageDown = 34,
    End = 35,
    Home = 36,
    Left = 37,
    Up = 38,
    Right = 39,
    Down = 40,
    Delete = 46,
    Apps = 93, // the menu key
    A = 'A',
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    F1 = 112,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12
};
// The modifiers held with a key.
using TShiftState = unsigned;
constexpr TShiftState ssNone = 0, ssShift = 1, ssAlt = 2, ssCtrl = 4;

struct TShortCut {
    TKey Key = TKey::F1;
    TShiftState Shift = ssNone;
    bool operator==(const TShortCut& o) const { return Key == o.Key && Shift == o.Shift; }
};
// "F4", "Alt+Down", "Ctrl+P": as hints, the README and scripts write them.
AnsiString ShortCutToText(TShortCut shortCut);
// The reverse, case ignored, "ShiftTab" for Shift+Tab too; nullopt for a text that names no key.
std::optional<TShortCut> TextToShortCut(std::string_view text);
// F4 or Alt+Down: the key that opens a field's list, calendar or search.
inline bool IsDropDownKey(TKey key, TShiftState shift)
{
    return (key == TKey::F4 && shift == ssNone) || (key == TKey::Down && shift == ssAlt);
}

// Shift+F10 or the menu key: the key that opens a control's context menu.
inline bool IsContextMenuKey(TKey key, TShiftState shift)
{
    return (key == TKey::F10 && shift == ssShift) || (key == TKey::Apps && shift == ssNone);
}

class TControl : public TComponent {
    DECLARE_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);
    TCustomForm* ParentForm() const;
    void SetParentComponent(TComponent* parent) override;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    virtual void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    virtual void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    void SetBounds(int left, int top, int width, int height);

    // Caption and Text are one text, as the platform keeps them.
    virtual AnsiString Text() const { return text_; }
    virtual void SetText(const AnsiString& text);
    AnsiString Caption() const { return Text(); }
    void SetCaption(const AnsiString& c) { SetText(c); }

    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool v);
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);
    // Enabled and visible, with every parent.
    bool Showing() const;
    bool EnabledChain() const;

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TFont* Font() { return font_.get(); }
    const TFont& EffectiveFont() const; // the parent's font while ParentFont holds
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);

    const AnsiString& Hint() const { return hint_; }
    void SetHint(const AnsiString& h);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v) { showHint_ = v, parentShowHint_ = false; }
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool v) { parentShowHint_ = v; }
    bool EffectiveShowHint() const;
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int v) { helpContext_ = v; }
    // The hint as shown, with the key that clicks the control: "Visualizar (F5)".
    AnsiString ShownHint() const;
    // The key that acts as a click on the control, as text; "" for none.
    virtual AnsiString ShortCutText() const { return {}; }
    // Whether the key, pressed while the control `focused` holds the focus, is this control's shortcut.
    virtual bool IsShortCut(TKey key, TShiftState shift, const TWinControl* focused) const
    {
        (void)key, (void)shift, (void)focused;
        return false;
    }

    virtual bool CanFocus() const { return false; }
    virtual bool TakesFocus() const { return false; } // a windowed control; graphic ones never do

    // Raises OnClick (and whatever the control does on a click).
    virtual void Click();
    // The primary mouse button pressed on the control, then released inside it or not. What that
    // does is the control's; MouseDown answers whether the widget's own handling of the press may
    // follow (the caret placed, a list opened).
    virtual bool MouseDown() { return true; }
    virtual void MouseUp(bool inside) { (void)inside; }
    // A turn of the mouse wheel over the control: true when the control takes it.
    virtual bool MouseWheel() { return false; }
    // The user asked for the control's context menu (right click, Shift+F10, the menu key): true
    // when the control has one and offered it.
    virtual bool ContextPopup() { return false; }

    bool HasParent() const override { return true; }

    TNotifyEvent OnClick;

    TControlPeer* Peer() const { return peer_.get(); }
    void SetPeer(std::unique_ptr<TControlPeer> peer) { peer_ = std::move(peer); }

protected:
    friend class TWinControl;
    void Changed(TChange what);
    virtual void FontChanged();
    void ParentFontChanged();

    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    AnsiString text_;
    bool enabled_ = true, visible_ = true;
    TColor color_ = clBtnFace;
    std::unique_ptr<TFont> font_;
    bool parentFont_ = true;
    AnsiString hint_;
    bool showHint_ = false, parentShowHint_ = true;
    int helpContext_ = 0;
    std::unique_ptr<TControlPeer> peer_;
};

// A control with no window of its own: labels, bevels, speed buttons. It never takes the focus.
class TGraphicControl : public TControl {
    DECLARE_CLASS(TGraphicControl, TControl)
public:
    using TControl::TControl;
};

class TWinControl : public TControl {
    DECLARE_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int i) const { return controls_.at(static_cast<size_t>(i)); }
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);

    int TabOrder() const;
    void SetTabOrder(int order);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v) { tabStop_ = v; }
    // The focusable windowed children in tab order.
    const std::vector<TWinControl*>& TabList() const { return tabList_; }

    bool TakesFocus() const override { return true; }
    bool CanFocus() const override;
    // EInvalidOperation when the control cannot take the focus.
    void SetFocus();
    bool Focused() const;

    // The focus events: the form raises them when the focus moves.
    void DoEnter();
    void DoExit();
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // Keys that reach the control while it holds the focus; KeyDown answers whether the control
    // used the key (one it leaves goes on to the form's shortcuts).
    virtual void KeyPress(char ch) { (void)ch; }
    virtual bool KeyDown(TKey key, TShiftState shift)
    {
        (void)key, (void)shift;
        return false;
    }
    // The focus arrived here, by a key, a click or code (an edit selects its text).
    virtual void GotFocus() {}
    // The focus is leaving, just before OnExit: a field completes what was typed (a date's year).
    virtual void LosingFocus() {}

    // A click moves the focus here: the form comes to the front first. True when the control holds
    // the focus afterwards (an exit check of the control left may have kept it there).
    bool FocusByClick();

protected:
    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;
    bool tabStop_ = false;
};

// The control's name, for messages and recordings; empty for none.
AnsiString ControlName(const TControl* c);
