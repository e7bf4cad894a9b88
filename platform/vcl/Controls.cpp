/*
 * Keeps each control's state in the control and passes a TChange to its peer, if it has one, when
 * a setter here has stored a value. Parent links exist on both sides, parent_ in the child and
 * controls_ and tabList_ in the parent; SetParent, InsertControl, RemoveControl and the
 * destructors keep them in step. Fonts, visibility and enabling are resolved by walking up
 * parent_, while font changes are pushed down to the children. Focus requests are checked here and
 * then handed to the form at the top of the chain. The shortcut conversions share one key-name
 * table, and the class tables at the end bind property names to the same setters.
 */
#include "Controls.h"

#include "ClassBuilder.h"
#include "Forms.h"

#include <algorithm>
#include <cctype>

TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>())
{
    // Touching the control's own font ends inheritance. The flag is cleared first, so a peer that
    // asks for EffectiveFont during the notification already gets font_.
    font_->OnChange = [this] {
        parentFont_ = false;
        FontChanged();
    };
}

TControl::~TControl()
{
    // The form is looked up before RemoveControl cuts parent_, since the search climbs through it.
    // For a form being destroyed itself the lookup gives null: by now the object is only a
    // TControl to dynamic_cast.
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
    // An inherited font may differ under the new parent; a control with its own font has nothing
    // to update.
    if (parentFont_)
        FontChanged();
}

void TControl::SetParentComponent(TComponent* parent)
{
    auto* w = dynamic_cast<TWinControl*>(parent);
    // A null parent passes this check and detaches the control; only a component that is not a
    // windowed control is refused.
    if (parent && !w)
        throw EInvalidOperation(ClassName() + " cannot be placed inside " + parent->ClassName());
    SetParent(w);
}

TCustomForm* TControl::ParentForm() const
{
    // A control without a parent ends the climb, so a top-level form finds itself, and a tree not
    // yet placed on a form gives null.
    const TControl* c = this;
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // SetLeft, SetTop and the base SetWidth and SetHeight all end here, so one call with four
    // values gives one notification, and unchanged bounds give none.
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
    // The climb stops at the first control that has its own font or no parent, and that control's
    // font_ counts.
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
    // The peer hears first, then the children. ParentFontChanged passes the news on only where
    // ParentFont holds, so it stops at a child with its own font and spares everything below it.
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

AnsiString TControl::ShownHint() const
{
    const AnsiString key = ShortCutText();
    if (key.empty())
        return hint_;
    // Before the long hint, when there is one ("short|long").
    const size_t bar = hint_.find('|');
    // With key F5, "Print|Prints the report" becomes "Print (F5)|Prints the report", and an empty
    // hint becomes just "F5". Without a bar the whole hint counts as the short one.
    const AnsiString shortHint = hint_.substr(0, bar);
    const AnsiString shown = shortHint.empty() ? key : shortHint + " (" + key + ")";
    return bar == AnsiString::npos ? shown : shown + hint_.substr(bar);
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

namespace {
// Order matters for keys with two names: keyName returns the first match, so "Escape" and "Delete"
// are written out, while keyByName reads "Esc" and "Del" as well.
const std::pair<const char*, TKey> kKeyNames[] = {
    {"Backspace", TKey::Backspace}, {"Tab", TKey::Tab},           {"Enter", TKey::Enter},
    {"Escape", TKey::Escape},       {"Esc", TKey::Escape},        {"Space", TKey::Space},
    {"PageUp", TKey::PageUp},       {"PageDown", TKey::PageDown}, {"End", TKey::End},
    {"Home", TKey::Home},           {"Left", TKey::Left},         {"Up", TKey::Up},
    {"Right", TKey::Right},         {"Down", TKey::Down},         {"Delete", TKey::Delete},
    {"Del", TKey::Delete},          {"Menu", TKey::Apps}};

AnsiString keyName(TKey key)
{
    const auto code = static_cast<unsigned>(key);
    if (key >= TKey::A && key <= TKey::Z)
        return AnsiString(1, static_cast<char>(code));
    // F5 has code 116, and 116 - 112 + 1 gives 5. A key with no name ends up as "#" and its code,
    // which keyByName does not read back.
    if (key >= TKey::F1 && key <= TKey::F12)
        return "F" + std::to_string(code - static_cast<unsigned>(TKey::F1) + 1);
    for (const auto& [name, k] : kKeyNames)
        if (k == key)
            return name;
    return "#" + std::to_string(code);
}

std::optional<TKey> keyByName(std::string_view name)
{
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
        return static_cast<TKey>(std::toupper(static_cast<unsigned char>(name[0])));
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        // "F12" gives 112 + 12 - 1 = 123. A number outside 1 to 12, or no number, falls through to
        // the name table; a lone "F" was taken as the letter above.
        const long long n = StrToIntDef(AnsiString(name.substr(1)), 0);
        if (n >= 1 && n <= 12)
            return static_cast<TKey>(static_cast<unsigned>(TKey::F1) + static_cast<unsigned>(n) - 1);
    }
    for (const auto& [n, k] : kKeyNames)
        if (SameText(n, name))
            return k;
    return std::nullopt;
}
} // namespace

AnsiString ShortCutToText(TShortCut s)
{
    AnsiString text;
    if (s.Shift & ssCtrl)
        text += "Ctrl+";
    if (s.Shift & ssAlt)
        text += "Alt+";
    if (s.Shift & ssShift)
        text += "Shift+";
    return text + keyName(s.Key);
}

std::optional<TShortCut> TextToShortCut(std::string_view text)
{
    if (SameText(text, "ShiftTab"))
        return TShortCut{TKey::Tab, ssShift};
    TShortCut s;
    size_t plus;
    // Each round strips one modifier: "Ctrl+Shift+P" leaves "P" with Shift = 4 | 1 = 5. A plus at
    // the very end is not split off, so "Ctrl+" reaches keyByName whole and is rejected.
    while ((plus = text.find('+')) != std::string_view::npos && plus + 1 < text.size()) {
        const std::string_view modifier = text.substr(0, plus);
        if (SameText(modifier, "Ctrl"))
            s.Shift |= ssCtrl;
        else if (SameText(modifier, "Alt"))
            s.Shift |= ssAlt;
        else if (SameText(modifier, "Shift"))
            s.Shift |= ssShift;
        else
            return std::nullopt;
        text.remove_prefix(plus + 1);
    }
    const std::optional<TKey> key = keyByName(text);
    if (!key)
        return std::nullopt;
    s.Key = *key;
    return s;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    // Children are detached, not deleted. Without this, a child destroyed later would call
    // RemoveControl on a parent that is gone.
    for (TControl* c : controls_)
        c->parent_ = nullptr;
    controls_.clear();
    tabList_.clear();
}

void TWinControl::InsertControl(TControl* c)
{
    // SetParent has already taken the control off its old parent's lists. Windowed children join
    // the end of the tab list, so insertion order is the tab order until SetTabOrder changes it.
    controls_.push_back(c);
    c->parent_ = this;
    if (auto* w = dynamic_cast<TWinControl*>(c))
        tabList_.push_back(w);
}

void TWinControl::RemoveControl(TControl* c)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
    // Compared by pointer without a cast to TWinControl, because a call from ~TControl comes when
    // the object no longer is one.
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
    // Clamped after the removal, so the highest order means last: among three siblings, order 9
    // becomes 2. The place counts only siblings inserted so far, and later moves can shift it.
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
    // Focusing from code is strict and throws, while FocusByClick answers false for the same
    // condition.
    if (!CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window (" + Name() + ")");
    ParentForm()->FocusControl(this);
}

bool TWinControl::Focused() const
{
    TCustomForm* form = ParentForm();
    return form && form->Active() && form->ActiveControl() == this;
}

bool TWinControl::FocusByClick()
{
    if (!CanFocus())
        return false;
    TCustomForm* form = ParentForm();
    form->BringToFront();
    form->FocusControl(this);
    // Asked again because focus events run in between: a handler may have kept the focus elsewhere
    // or disabled this control.
    return form->ActiveControl() == this && CanFocus();
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    // Runs first so that an OnExit handler reads the completed value.
    LosingFocus();
    if (OnExit)
        OnExit(this);
}

// Values set by name go through the setters, side effects included: "ShowHint" also turns
// ParentShowHint off, and a change to "Font" turns ParentFont off.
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
    .Event("OnClick", &TControl::OnClick);
END_CLASS

BEGIN_CLASS(TGraphicControl);
END_CLASS

BEGIN_CLASS(TWinControl)
    .Property("TabOrder", &TWinControl::SetTabOrder)
    .Property("TabStop", &TWinControl::SetTabStop)
    .Event("OnEnter", &TWinControl::OnEnter)
    .Event("OnExit", &TWinControl::OnExit);
END_CLASS
