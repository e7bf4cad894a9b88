#pragma once
// What a user does, as events from outside: each goes through the application's dispatch.
// The headless scripts, the tests and the Qt backend all act through these.
#include "Forms.h"
#include "StdCtrls.h"

namespace User {
// A click into the control: its form comes to the front and the focus moves there. False when
// the control cannot take the focus (a click on a disabled field does nothing).
bool Focus(TWinControl* control);
// A click on a button, radio button or other control; controls that take the focus get it first
// and the click happens only if they hold it then.
void Click(TControl* control);
// Keystrokes to the control holding the focus after focusing the given one.
void Type(TWinControl* control, std::string_view text);
void Clear(TCustomEdit* control);
void Key(TWinControl* control, TKey key);
void Select(TComboBox* combo, int index);
// The close box.
void Close(TCustomForm* form);
} // namespace User
