#include "Controls.h"

#include "ClassBuilder.h"
#include "Forms.h"

#include <algorithm>

TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>())
{
    font_->OnChange = [this] {
        parentFont_ = false;
        FontChanged();
    };
}

TControl::~TControl()
{
    if (TCustomForm* form = ParentForm())
        form->ControlRemoved(this);
    if (parent_)
        parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    if (parent_)
        parent_->RemoveControl(this);
    if (parent)
        parent->InsertControl(this);
    if (parentFont_)
        FontChanged();
}

void TControl::SetParentComponent(TComponent* parent)
{
    auto* w = dynamic_cast<TWinControl*>(parent);
    if (parent && !w)
        throw EInvalidOperation(ClassName() + " cannot be placed inside " + parent->ClassName());
    SetParent(w);
}

TCustomForm* TControl::ParentForm() const
{
    const TControl* c = this;
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    left_ = left, top_ = top, width_ = width, height_ = height;
    Changed(TChange::Bounds);
}

void TControl::SetText(const AnsiString& text)
{
    if (text == text_)
        return;
    text_ = text;
    Changed(TChange::Text);
}

void TControl::SetEnabled(bool v)
{
    if (v == enabled_)
        return;
    enabled_ = v;
    Changed(TChange::Enabled);
}

void TControl::SetVisible(bool v)
{
    if (v == visible_)
        return;
    visible_ = v;
    Changed(TChange::Visible);
}

bool TControl::Showing() const
{
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_)
            return false;
    return true;
}

bool TControl::EnabledChain() const
{
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->enabled_)
            return false;
    return true;
}

void TControl::SetColor(TColor c)
{
    if (c == color_)
        return;
    color_ = c;
    Changed(TChange::Color);
}

const TFont& TControl::EffectiveFont() const
{
    if (parentFont_ && parent_)
        return parent_->EffectiveFont();
    return *font_;
}

void TControl::SetParentFont(bool v)
{
    if (v == parentFont_)
        return;
    parentFont_ = v;
    FontChanged();
}

void TControl::FontChanged()
{
    Changed(TChange::Font);
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (int i = 0; i < w->ControlCount(); ++i)
            w->Controls(i)->ParentFontChanged();
}

void TControl::ParentFontChanged()
{
    if (parentFont_)
        FontChanged();
}

void TControl::SetHint(const AnsiString& h)
{
    hint_ = h;
    Changed(TChange::Hint);
}

bool TControl::EffectiveShowHint() const
{
    if (parentShowHint_ && parent_)
        return parent_->EffectiveShowHint();
    return showHint_;
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::Changed(TChange what)
{
    if (peer_)
        peer_->Changed(what);
}

AnsiString ControlName(const TControl* c) { return c ? c->Name() : AnsiString(); }

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    for (TControl* c : controls_)
        c->parent_ = nullptr;
    controls_.clear();
    tabList_.clear();
}

void TWinControl::InsertControl(TControl* c)
{
    controls_.push_back(c);
    c->parent_ = this;
    if (auto* w = dynamic_cast<TWinControl*>(c))
        tabList_.push_back(w);
}

void TWinControl::RemoveControl(TControl* c)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), c), tabList_.end());
    if (c->parent_ == this)
        c->parent_ = nullptr;
}

int TWinControl::TabOrder() const
{
    if (!parent_)
        return -1;
    const auto& list = parent_->tabList_;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

// As the platform does it: the control moves to that place in its parent's tab list.
void TWinControl::SetTabOrder(int order)
{
    if (!parent_)
        return;
    auto& list = parent_->tabList_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    order = std::clamp(order, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + order, this);
}

bool TWinControl::CanFocus() const
{
    TCustomForm* form = ParentForm();
    return TakesFocus() && form && Showing() && EnabledChain();
}

void TWinControl::SetFocus()
{
    if (!CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window (" + Name() + ")");
    ParentForm()->FocusControl(this);
}

bool TWinControl::Focused() const
{
    TCustomForm* form = ParentForm();
    return form && form->Active() && form->ActiveControl() == this;
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

BEGIN_CLASS(TControl)
    .Property("Left", &TControl::SetLeft)
    .Property("Top", &TControl::SetTop)
    .Property("Width", &TControl::SetWidth)
    .Property("Height", &TControl::SetHeight)
    .Property("Caption", &TControl::SetCaption)
    .Property("Enabled", &TControl::SetEnabled)
    .Property("Visible", &TControl::SetVisible)
    .Property("Color", &TControl::SetColor)
    .Object("Font", &TControl::Font)
    .Property("ParentFont", &TControl::SetParentFont)
    .Property("Hint", &TControl::SetHint)
    .Property("ShowHint", &TControl::SetShowHint)
    .Property("ParentShowHint", &TControl::SetParentShowHint)
    .Property("HelpContext", &TControl::SetHelpContext)
    .Event("OnClick", &TControl::OnClick)
END_CLASS

BEGIN_CLASS(TGraphicControl)
END_CLASS

BEGIN_CLASS(TWinControl)
    .Property("TabOrder", &TWinControl::SetTabOrder)
    .Property("TabStop", &TWinControl::SetTabStop)
    .Event("OnEnter", &TWinControl::OnEnter)
    .Event("OnExit", &TWinControl::OnExit)
END_CLASS
