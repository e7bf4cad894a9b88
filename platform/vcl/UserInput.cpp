#include "UserInput.h"

namespace User {

bool Focus(TWinControl* control)
{
    if (!control->CanFocus())
        return false;
    TCustomForm* form = control->ParentForm();
    Application->Dispatch([&] {
        form->BringToFront();
        form->FocusControl(control);
    });
    return true;
}

void Click(TControl* control)
{
    if (!control->Showing() || !control->EnabledChain())
        return;
    if (auto* w = dynamic_cast<TWinControl*>(control); w && w->TakesFocus()) {
        if (!Focus(w) || w->ParentForm()->ActiveControl() != w)
            return;
    }
    Application->Dispatch([&] { control->Click(); });
}

namespace {
TWinControl* focused(TWinControl* fallback)
{
    TCustomForm* form = fallback->ParentForm();
    return form && form->ActiveControl() ? form->ActiveControl() : fallback;
}
} // namespace

void Type(TWinControl* control, std::string_view text)
{
    Focus(control);
    for (char ch : text) {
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

void Key(TWinControl* control, TKey key)
{
    Focus(control);
    TWinControl* target = focused(control);
    TCustomForm* form = target->ParentForm();
    Application->Dispatch([&] {
        if (key == TKey::Tab || key == TKey::ShiftTab)
            form->SelectNext(target, key == TKey::Tab);
        else
            target->KeyDown(key);
    });
}

void Select(TComboBox* combo, int index)
{
    if (!Focus(combo))
        return;
    Application->Dispatch([&] { combo->SelectByUser(index); });
}

void Close(TCustomForm* form)
{
    Application->Dispatch([&] { form->Close(); });
}

} // namespace User
