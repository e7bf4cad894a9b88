/*
 * Plays the user's actions on the controls by running them inside Application->Dispatch. Actions
 * that need the focus first click into the control and then ask the form who really holds it,
 * since handlers run by the focus change may refuse or redirect it. Keys go to that holder first
 * and only then to shortcuts, Enter, the context menu and the form.
 */
#include "UserInput.h"

namespace User {

namespace {
// Being the form's active control is not enough: the form itself must be active too.
bool holdsFocus(const TWinControl* control)
{
    const TCustomForm* form = control->ParentForm();
    return form && form->Active() && form->ActiveControl() == control;
}

TWinControl* focused(TWinControl* fallback)
{
    TCustomForm* form = fallback->ParentForm();
    return form && form->ActiveControl() ? form->ActiveControl() : fallback;
}

// A second click would move the caret to the end and lose the selection, so a control that already
// holds the focus is left alone.
void focusUnlessFocused(TWinControl* control)
{
    if (!holdsFocus(control))
        Focus(control);
}

// The first control of the form, at any depth, that takes the key as its shortcut.
TControl* shortCutOwner(const TWinControl& parent, TKey key, TShiftState shift, const TWinControl* focus)
{
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* c = parent.Controls(i);
        if (c->IsShortCut(key, shift, focus))
            return c;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (TControl* inner = shortCutOwner(*w, key, shift, focus))
                return inner;
    }
    return nullptr;
}
} // namespace

bool Focus(TWinControl* control)
{
    if (!control->CanFocus())
        return false;
    Application->Dispatch([&] {
        // Getting the focus selects an edit's text; the click at the text's end then places the
        // caret there, as a click with no given place does.
        if (control->FocusByClick())
            if (auto* edit = dynamic_cast<TCustomEdit*>(control))
                edit->ClickAt(edit->EditText().size());
    });
    // True says that the click was made, not that the focus arrived. Callers that depend on it
    // compare ActiveControl themselves.
    return true;
}

void Click(TControl* control)
{
    if (!control->Showing() || !control->EnabledChain())
        return;
    if (auto* w = dynamic_cast<TWinControl*>(control); w && w->TakesFocus()) {
        // The field being left may have kept the focus; the click must then not happen.
        if (!Focus(w) || w->ParentForm()->ActiveControl() != w)
            return;
        Application->Dispatch([&] { control->Click(); });
        return;
    }
    // A control without a window: its own press and release rules (a label focuses its
    // control), then the click.
    Application->Dispatch([&] {
        control->MouseDown();
        control->MouseUp(true);
        control->Click();
    });
}

bool MouseDown(TControl* control)
{
    bool widgetToo = false;
    if (control->Showing() && control->EnabledChain())
        Application->Dispatch([&] { widgetToo = control->MouseDown(); });
    // Stays false for a hidden or disabled control, so its widget does not react either.
    return widgetToo;
}

void MouseUp(TControl* control, bool inside)
{
    Application->Dispatch([&] { control->MouseUp(inside); });
}

void ClickAt(TCustomEdit* edit, size_t pos)
{
    if (holdsFocus(edit))
        Application->Dispatch([&] { edit->ClickAt(pos); });
}

void SelectText(TCustomEdit* edit, size_t start, size_t length)
{
    if (holdsFocus(edit))
        Application->Dispatch([&] { edit->SetSelection(start, length); });
}

void Type(TWinControl* control, std::string_view text)
{
    focusUnlessFocused(control);
    for (char ch : text) {
        // Looked up again for each character, because a handler run by the previous one may have
        // moved the focus.
        TWinControl* target = focused(control);
        Application->Dispatch([&] { target->KeyPress(ch); });
    }
}

void Clear(TCustomEdit* control)
{
    if (!Focus(control))
        return;
    if (auto* edit = dynamic_cast<TCustomEdit*>(focused(control)))
        Application->Dispatch([&] { edit->ClearByUser(); });
}

bool Key(TWinControl* control, TKey key, TShiftState shift)
{
    focusUnlessFocused(control);
    TWinControl* target = focused(control);
    TCustomForm* form = target->ParentForm();
    // Stays true on each early return below; only the form's own answer, asked last, can make it
    // false.
    bool used = true;
    Application->Dispatch([&] {
        // Takes Tab alone or with Shift, which goes backwards; Ctrl+Tab falls through to the
        // control.
        if (key == TKey::Tab && (shift & ~ssShift) == 0)
            return form->SelectNext(target, shift == ssNone);
        if (target->KeyDown(key, shift))
            return;
        if (TControl* button = shortCutOwner(*form, key, shift, target)) {
            // As a click on a button that takes no focus: the focus stays in the field.
            if (button->Showing() && button->EnabledChain())
                button->Click();
            // A hidden or disabled owner still uses up its shortcut, so the key does not go on to
            // mean something else.
            return;
        }
        // Comes after the shortcuts, so a button that takes Enter as its shortcut wins over moving
        // the focus.
        if (key == TKey::Enter && shift == ssNone && Application->EnterMovesFocus())
            return form->SelectNext(target, true);
        if (IsContextMenuKey(key, shift) && target->ContextPopup())
            return;
        used = form->KeyDown(key, shift);
    });
    return used;
}

void Select(TComboBox* combo, int index)
{
    if (!Focus(combo))
        return;
    Application->Dispatch([&] { combo->SelectByUser(index); });
}

bool ContextMenu(TControl* control)
{
    if (!control->Showing() || !control->EnabledChain())
        return false;
    // A right click into an edit focuses it, as a left click would; on a button it does not.
    if (auto* edit = dynamic_cast<TCustomEdit*>(control))
        if (!Focus(edit) || edit->ParentForm()->ActiveControl() != edit)
            return false;
    bool shown = false;
    Application->Dispatch([&] { shown = control->ContextPopup(); });
    return shown;
}

void Close(TCustomForm* form)
{
    Application->Dispatch([&] { form->Close(); });
}

} // namespace User
