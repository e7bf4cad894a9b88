#pragma once
// What a user does, as events from outside: each goes through the application's dispatch.
// The headless scripts, the tests and the Qt backend all act through these.
#include "Forms.h"
#include "StdCtrls.h"

namespace User {
// A click into the control, with no place in it: its form comes to the front and the focus moves
// there (an edit's caret goes where a click past its text puts it). False when the control cannot
// take the focus (a click on a disabled field does nothing).
bool Focus(TWinControl* control);
// A click on a button, radio button or other control; controls that take the focus get it first
// and the click happens only if they hold it then.
void Click(TControl* control);
// The primary mouse button pressed on the control, and released (inside it or not): the control
// decides what they do. MouseDown answers whether the widget's own handling may follow.
bool MouseDown(TControl* control);
void MouseUp(TControl* control, bool inside);
// A click at a place in an edit that holds the focus, or a stretch selected with the mouse.
void ClickAt(TCustomEdit* edit, size_t pos);
void SelectText(TCustomEdit* edit, size_t start, size_t length);
// Keystrokes to the control holding the focus; a click into the control comes first unless it
// holds the focus already.
void Type(TWinControl* control, std::string_view text);
void Clear(TCustomEdit* control);
// A key to the control holding the focus (after the same click): Tab and Shift+Tab move the focus;
// a key the control does not use is a shortcut of a button on the form (which acts as a click,
// leaving the focus where it is), else Enter moves on as Tab does (Application->EnterMovesFocus),
// Shift+F10 and the menu key open the control's context menu, else the form's (F1 help, Esc on a
// dialog). False when nothing used the key.
bool Key(TWinControl* control, TKey key, TShiftState shift = ssNone);
void Select(TComboBox* combo, int index);
// A right click on the control: into an edit the focus goes first, as with a click; then the
// control's context menu opens. False when the control has none or the edit did not get the focus.
bool ContextMenu(TControl* control);
// The close box.
void Close(TCustomForm* form);
} // namespace User
