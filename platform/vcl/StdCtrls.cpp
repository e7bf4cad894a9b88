/*
 * Carries out what labels, edits, radio buttons and combo boxes do, works out the names a screen
 * reader speaks, and builds the tables by which a form description fills these controls. Setters
 * change the state and announce it through Changed; the user's paths (typed keys, clearing,
 * picking an item) end in the same state but raise OnChange as well. An edit keeps its text, caret
 * and selection in one TMaskEditState, and radio buttons find each other through their parent. The
 * tables at the end name those same setters, so loading a description takes the code's path, not
 * the user's.
 */
#include "StdCtrls.h"

#include "ClassBuilder.h"
#include "Forms.h"

#include <algorithm>

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {}

// The label does not own its focus control, so the pointer has to go when that component does;
// MouseDown would otherwise follow it.
void TLabel::Notification(TComponent* c, bool removing)
{
    if (removing)
        Forget(focusControl_, c);
}

bool TLabel::MouseDown()
{
    if (focusControl_)
        focusControl_->FocusByClick();
    // False keeps the widget's own press handling from following, since the focus has already been
    // moved.
    return false;
}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner)
{
    color_ = clWindow;
    tabStop_ = true;
}

void TCustomEdit::SetText(const AnsiString& text)
{
    // The shown text is compared, not the argument: the mask decides what is kept, so only a
    // visible difference is announced.
    AnsiString before = state_.EditText();
    state_.SetText(text);
    if (state_.EditText() != before)
        Changed(TChange::Text);
}

void TCustomEdit::SetMaxLength(int v)
{
    maxLength_ = v;
    // The limit is a constructor argument of the mask state, so a new limit takes effect by
    // rebuilding the state with the same mask.
    setMask(mask_);
}

void TCustomEdit::setMask(const AnsiString& mask)
{
    // The text must be read before the state is replaced; it is then set again through the new
    // mask. Caret and selection are not carried over.
    AnsiString text = state_.Text();
    mask_ = mask;
    state_ = TMaskEditState(mask_, maxLength_);
    state_.SetText(text);
    Changed(TChange::Text);
}

void TCustomEdit::userChanged()
{
    // The change is announced before the handler runs, so a handler that changes the text again
    // announces its own change after this one.
    Changed(TChange::Text);
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::KeyPress(char ch)
{
    if (readOnly_)
        return;
    if (state_.TypeChar(ch))
        userChanged();
}

bool TCustomEdit::KeyDown(TKey key, TShiftState shift)
{
    const bool extend = (shift & ssShift) != 0;
    if (shift & (ssCtrl | ssAlt)) {
        // The comparison is exact: Ctrl+Shift+A is not taken here and goes on as a possible
        // shortcut.
        if (key == TKey::A && shift == ssCtrl) {
            SelectAll();
            return true;
        }
        return false; // shortcuts of the form
    }
    bool changed = false;
    switch (key) {
    // In a read-only edit the key changes nothing but still counts as used, so it does not travel
    // on to the form.
    case TKey::Backspace: changed = !readOnly_ && state_.Backspace(); break;
    case TKey::Delete: changed = !readOnly_ && state_.Delete(); break;
    case TKey::Home: state_.SetCursor(0, extend); break;
    case TKey::End: state_.SetCursor(state_.EditText().size(), extend); break;
    // The position is unsigned, so stepping left from 0 would wrap to a huge number.
    case TKey::Left: state_.SetCursor(state_.Cursor() > 0 ? state_.Cursor() - 1 : 0, extend); break;
    case TKey::Right: state_.SetCursor(state_.Cursor() + 1, extend); break;
    // KeyPress announces its own change, hence the return before the common part below.
    case TKey::Space: KeyPress(' '); return true;
    default: return false;
    }
    if (changed)
        userChanged();
    else
        Changed(TChange::Text); // the caret moved
    return true;
}

void TCustomEdit::SetSelection(size_t start, size_t length)
{
    state_.Select(start, length);
    Changed(TChange::Text);
}

void TCustomEdit::GotFocus() { SelectAll(); }

void TCustomEdit::ClickAt(size_t pos)
{
    state_.ClickAt(pos);
    Changed(TChange::Text);
}

void TCustomEdit::ClearByUser()
{
    if (readOnly_)
        return;
    // Clearing a field that already looks empty leaves the shown text the same and raises no
    // OnChange.
    AnsiString before = state_.EditText();
    state_.Clear();
    if (state_.EditText() != before)
        userChanged();
}

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) { tabStop_ = false; }

void TRadioButton::SetChecked(bool v)
{
    // This also ends the walk over the siblings: those already unchecked return here. With A
    // checked, checking B sets B first and then calls SetChecked(false) on A, which looks at no
    // siblings because v is false.
    if (v == checked_)
        return;
    checked_ = v;
    tabStop_ = v;
    if (v && parent_)
        for (int i = 0; i < parent_->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(parent_->Controls(i)); other && other != this)
                other->SetChecked(false);
    Changed(TChange::Checked);
}

void TRadioButton::Click()
{
    if (checked_)
        return;
    // The state changes before the click is raised, so an OnClick handler already sees this button
    // checked and the others not.
    SetChecked(true);
    TWinControl::Click();
}

bool TRadioButton::KeyDown(TKey key, TShiftState shift)
{
    if (shift != ssNone)
        return false;
    if (key == TKey::Space) {
        Click();
        return true;
    }
    const bool next = key == TKey::Down || key == TKey::Right;
    const bool previous = key == TKey::Up || key == TKey::Left;
    if ((!next && !previous) || !parent_)
        return false;
    // Only siblings that can take the focus count, so the arrows pass over disabled buttons.
    std::vector<TRadioButton*> group;
    for (TWinControl* sibling : parent_->TabList())
        if (auto* r = dynamic_cast<TRadioButton*>(sibling); r && r->CanFocus())
            group.push_back(r);
    const auto at = std::find(group.begin(), group.end(), this);
    // With nowhere to go the arrow is still used up, so it does not reach the form.
    if (group.size() < 2 || at == group.end())
        return true;
    const size_t i = static_cast<size_t>(at - group.begin());
    // Going back adds size - 1 instead of subtracting 1, which keeps the unsigned sum from
    // wrapping. With three buttons, back from 0 gives (0 + 2) % 3 = 2, and forward from 2 gives (2
    // + 1) % 3 = 0.
    TRadioButton* target = group[(i + (next ? 1 : group.size() - 1)) % group.size()];
    TCustomForm* form = ParentForm();
    form->FocusControl(target);
    if (form->ActiveControl() == target) // an exit check may have kept the focus here
        target->Click();
    return true;
}

bool TRadioButton::MouseDown()
{
    // Remembers whether the press got the focus; a release after a refused press must not check
    // the button.
    pressed_ = FocusByClick();
    return false; // the widget would check itself
}

void TRadioButton::MouseUp(bool inside)
{
    const bool clicked = pressed_ && inside && ParentForm() && ParentForm()->ActiveControl() == this;
    pressed_ = false;
    if (clicked)
        Click();
}

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner)
{
    color_ = clWindow;
    tabStop_ = true;
}

void TComboBox::ItemsChanged()
{
    // A shorter list can leave the index past its end: index 4 with three new items becomes -1. An
    // index still in range is kept, whatever item now stands there.
    if (itemIndex_ >= items_.Count())
        itemIndex_ = -1;
    Changed(TChange::Items);
}

void TComboBox::SetItemIndex(int i)
{
    // Anything out of range means no choice. Items must therefore be in place first: an index set
    // while the list is empty ends as -1.
    if (i < -1 || i >= items_.Count())
        i = -1;
    itemIndex_ = i;
    Changed(TChange::Text);
}

AnsiString TComboBox::Text() const { return itemIndex_ >= 0 ? items_[itemIndex_] : text_; }

void TComboBox::SelectByUser(int index)
{
    // KeyDown relies on this check at the ends of the list: with three items and index 2, Down
    // asks for 3 and nothing happens. With no choice yet, Down asks for 0 and picks the first
    // item.
    if (index == itemIndex_ || index < 0 || index >= items_.Count())
        return;
    SetItemIndex(index);
    if (OnChange)
        OnChange(this);
}

bool TComboBox::KeyDown(TKey key, TShiftState shift)
{
    // Tested before the modifier check below, which would turn Alt+Down away.
    if (IsDropDownKey(key, shift)) {
        Changed(TChange::DropDown);
        return true;
    }
    if (shift != ssNone)
        return false;
    switch (key) {
    case TKey::Right:
    case TKey::Down: SelectByUser(itemIndex_ + 1); return true;
    case TKey::Left:
    case TKey::Up: SelectByUser(itemIndex_ - 1); return true;
    case TKey::Home: SelectByUser(0); return true;
    case TKey::End: SelectByUser(items_.Count() - 1); return true;
    default: return false;
    }
}

// Accepts a property and drops its value unread, for settings these controls do not keep.
static void ignoreValue(TControl&, const FormValue&, TReaderContext&) {}

namespace {
// Drops each mark and keeps the character after it: "&File" gives "File" and "A && B" gives "A &
// B". A lone mark at the very end stays.
AnsiString withoutMnemonics(const AnsiString& caption)
{
    AnsiString out;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

// The plain part of a hint ("short|long" shows the short one).
AnsiString shortHint(const AnsiString& hint) { return hint.substr(0, hint.find('|')); }

// Searches depth first, because the label may sit in another container than the control it
// focuses.
const TLabel* focusingLabel(const TWinControl& parent, const TControl& control)
{
    for (int i = 0; i < parent.ControlCount(); ++i) {
        const TControl* c = parent.Controls(i);
        if (auto* label = dynamic_cast<const TLabel*>(c); label && label->FocusControl() == &control)
            return label;
        if (auto* w = dynamic_cast<const TWinControl*>(c))
            if (const TLabel* inner = focusingLabel(*w, control))
                return inner;
    }
    return nullptr;
}

// Looks only at siblings, whose coordinates share one origin. Of the captioned labels on the row,
// the one whose right edge lies furthest right wins.
const TLabel* labelOnTheLeft(const TControl& control)
{
    const TWinControl* parent = control.Parent();
    if (!parent)
        return nullptr;
    const TLabel* nearest = nullptr;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* label = dynamic_cast<const TLabel*>(parent->Controls(i));
        if (!label || label->Caption().empty())
            continue;
        // The same row means that the vertical extents overlap at all; the tops need not match.
        const bool sameRow = label->Top() < control.Top() + control.Height() &&
                             label->Top() + label->Height() > control.Top();
        const int right = label->Left() + label->Width();
        // A label may reach up to 2 units into the control: one ending at 60 still counts for a
        // control at 58, but not for one at 57.
        if (sameRow && right <= control.Left() + 2 && (!nearest || right > nearest->Left() + nearest->Width()))
            nearest = label;
    }
    return nearest;
}
} // namespace

AnsiString AccessibleName(const TControl& control)
{
    const bool showsContent = dynamic_cast<const TCustomEdit*>(&control) || dynamic_cast<const TComboBox*>(&control);
    if (!showsContent && !control.Caption().empty())
        return withoutMnemonics(control.Caption());
    if (showsContent) {
        const TCustomForm* form = control.ParentForm();
        const TLabel* label = form ? focusingLabel(*form, control) : nullptr;
        if (!label)
            label = labelOnTheLeft(control);
        if (label) {
            AnsiString name = withoutMnemonics(label->Caption());
            // The group is that of the label, which need not be the control's own parent.
            if (auto* group = dynamic_cast<const TGroupBox*>(label->Parent()); group && !group->Caption().empty())
                name = withoutMnemonics(group->Caption()) + " " + name;
            return name;
        }
    }
    return shortHint(control.Hint());
}

AnsiString AccessibleDescription(const TControl& control) { return shortHint(control.ShownHint()); }

BEGIN_CLASS(TLabel)
    .Reference("FocusControl", &TLabel::SetFocusControl)
    .Property("AutoSize", &TLabel::SetAutoSize)
    .Custom("Transparent", ignoreValue)
    .Custom("Layout", ignoreValue)
    .Custom("Alignment", ignoreValue);
END_CLASS

BEGIN_CLASS(TCustomEdit)
    .Property("Text", &TCustomEdit::SetText)
    .Property("MaxLength", &TCustomEdit::SetMaxLength)
    .Property("ReadOnly", &TCustomEdit::SetReadOnly)
    .Custom("Ctl3D", ignoreValue)
    .Custom("ParentCtl3D", ignoreValue)
    .Custom("BorderStyle", ignoreValue)
    .Custom("CharCase", ignoreValue)
    .Event("OnChange", &TCustomEdit::OnChange);
END_CLASS

BEGIN_CLASS(TEdit);
END_CLASS

BEGIN_CLASS(TMaskEdit).Property("EditMask", &TMaskEdit::SetEditMask);
END_CLASS

BEGIN_CLASS(TGroupBox);
END_CLASS

BEGIN_CLASS(TRadioButton).Property("Checked", &TRadioButton::SetChecked).Custom("Alignment", ignoreValue);
END_CLASS

static const EnumTable kComboStyles = {
    {"csDropDown", csDropDown}, {"csSimple", csSimple}, {"csDropDownList", csDropDownList}};

BEGIN_CLASS(TComboBox)
    .Custom("Items",
            [](TComboBox& c, const FormValue& v, TReaderContext& ctx) {
                c.Items()->Lines = detail::ReadStrings(v, ctx);
                // Lines is replaced directly, so ItemsChanged has to follow to check the index and
                // announce the new list.
                c.ItemsChanged();
            })
    .Custom("Items.Strings",
            [](TComboBox& c, const FormValue& v, TReaderContext& ctx) {
                c.Items()->Lines = detail::ReadStrings(v, ctx);
                c.ItemsChanged();
            })
    .Property("ItemIndex", &TComboBox::SetItemIndex)
    .Property("Text", &TComboBox::SetText)
    .Enum("Style", &TComboBox::SetStyle, kComboStyles)
    .Custom("ItemHeight", ignoreValue)
    .Event("OnChange", &TComboBox::OnChange);
END_CLASS
