#pragma once
// Controls: the state of every visual control lives here; a backend peer only mirrors it.
#include "Backend.h"
#include "Classes.h"
#include "Graphics.h"

#include <memory>

class TWinControl;
class TCustomForm;

enum class TKey { Tab, ShiftTab, Enter, Escape, Delete, Backspace, Home, End, Left, Right };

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

    virtual bool CanFocus() const { return false; }
    virtual bool TakesFocus() const { return false; } // a windowed control; graphic ones never do

    // Raises OnClick (and whatever the control does on a click).
    virtual void Click();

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

    // Keys that reach the control while it holds the focus.
    virtual void KeyPress(char ch) { (void)ch; }
    virtual void KeyDown(TKey key) { (void)key; }

protected:
    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;
    bool tabStop_ = false;
};

// The control's name, for messages and recordings; empty for none.
AnsiString ControlName(const TControl* c);
