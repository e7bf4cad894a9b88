#pragma once
// The widget backend: gives forms and controls their on-screen peers and follows the focus and
// the cursor. The headless backend draws nothing; the Qt backend shows real windows. Dialogs,
// prompts, help and report viewing are services of their own (Services.h).
#include "Services.h"

class TControl;
class TWinControl;
class TCustomForm;

// DropDown: the user asked for the control's list or calendar.
enum class TChange { Bounds, Text, Enabled, Visible, Color, Font, Checked, Items, Glyph, Hint, Style, DropDown };

class TControlPeer {
public:
    virtual ~TControlPeer() = default;
    virtual void Changed(TChange what) = 0;
};

class TWidgetBackend {
public:
    virtual ~TWidgetBackend() = default;

    virtual void FormShown(TCustomForm* form) { (void)form; }
    virtual void FormHidden(TCustomForm* form) { (void)form; }
    virtual void FormActivated(TCustomForm* form) { (void)form; }
    virtual void FormDestroyed(TCustomForm* form) { (void)form; }
    virtual void FormRefreshed(TCustomForm* form) { (void)form; }
    virtual void FocusChanged(TCustomForm* form, TWinControl* control) { (void)form, (void)control; }
    virtual void CursorChanged(int cursor) { (void)cursor; }

    // The services that go with this backend, for an application scope made without its own.
    virtual TUserServices Services() { return {}; }
};
