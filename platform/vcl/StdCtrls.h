#pragma once
// Standard controls: labels, edits, masked edits, group boxes, radio buttons, combo boxes.
#include "Controls.h"
#include "EditMask.h"

class TLabel : public TGraphicControl {
    DECLARE_CLASS(TLabel, TGraphicControl)
public:
    explicit TLabel(TComponent* owner);
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* c) { ReferTo(focusControl_, c); }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v) { autoSize_ = v; }
    void Notification(TComponent* c, bool removing) override;
    // A click on the label moves the focus into its focus control.
    bool MouseDown() override;

private:
    TWinControl* focusControl_ = nullptr;
    bool autoSize_ = true;
};

// An edit whose text is kept through an edit mask (none for a plain edit). OnChange comes from the
// user's edits only, not from text that code sets.
class TCustomEdit : public TWinControl {
    DECLARE_CLASS(TCustomEdit, TWinControl)
public:
    explicit TCustomEdit(TComponent* owner);

    AnsiString Text() const override { return state_.Text(); }
    void SetText(const AnsiString& text) override;
    // The text as the user sees it, mask characters included.
    const AnsiString& EditText() const { return state_.EditText(); }
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int v);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }
    size_t CursorPosition() const { return state_.Cursor(); }
    size_t SelStart() const { return state_.SelStart(); }
    size_t SelLength() const { return state_.SelLength(); }
    void SetSelection(size_t start, size_t length);
    void SelectAll() { SetSelection(0, EditText().size()); }

    // Typed characters replace the selection; the editing and moving keys act on the text,
    // Shift extends the selection, Ctrl+A selects all.
    void KeyPress(char ch) override;
    bool KeyDown(TKey key, TShiftState shift) override;
    // Entering the field by a key or from code selects its text, so typing replaces it.
    void GotFocus() override;
    bool MouseDown() override { return FocusByClick(); }
    // The caret where a click at pos puts it: a click past the text goes to the first free position.
    void ClickAt(size_t pos);
    // Select all, delete: a user edit.
    void ClearByUser();

    TNotifyEvent OnChange;

protected:
    void setMask(const AnsiString& mask);
    void userChanged();

    AnsiString mask_;
    TMaskEditState state_{""};
    int maxLength_ = 0;
    bool readOnly_ = false;
};

class TEdit : public TCustomEdit {
    DECLARE_CLASS(TEdit, TCustomEdit)
public:
    using TCustomEdit::TCustomEdit;
};

class TMaskEdit : public TCustomEdit {
    DECLARE_CLASS(TMaskEdit, TCustomEdit)
public:
    using TCustomEdit::TCustomEdit;
    const AnsiString& EditMask() const { return mask_; }
    void SetEditMask(const AnsiString& mask) { setMask(mask); }
};

class TGroupBox : public TWinControl {
    DECLARE_CLASS(TGroupBox, TWinControl)
public:
    using TWinControl::TWinControl;
};

// One checked button per parent. A user's click checks it and then raises OnClick; code that sets
// Checked raises nothing. A checked button is its group's tab stop.
class TRadioButton : public TWinControl {
    DECLARE_CLASS(TRadioButton, TWinControl)
public:
    explicit TRadioButton(TComponent* owner);
    bool Checked() const { return checked_; }
    void SetChecked(bool v);
    void Click() override;
    // Space clicks the button; the arrows move through the group's buttons and check the one reached.
    bool KeyDown(TKey key, TShiftState shift) override;
    // A press focuses the button, a release over it clicks it.
    bool MouseDown() override;
    void MouseUp(bool inside) override;

private:
    bool checked_ = false;
    bool pressed_ = false;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TWinControl {
    DECLARE_CLASS(TComboBox, TWinControl)
public:
    explicit TComboBox(TComponent* owner);
    TStrings* Items() { return &items_; }
    void ItemsChanged();
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int i);
    AnsiString Text() const override;
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle s) { style_ = s; }
    // The user picks an item: OnChange follows.
    void SelectByUser(int index);
    // The arrows choose the next or previous item, F4 or Alt+Down opens the list; other keys do
    // nothing (a typed letter would change the choice unseen).
    bool KeyDown(TKey key, TShiftState shift) override;
    bool MouseDown() override { return FocusByClick(); }
    // The wheel would change the choice behind the user's back: the box keeps it.
    bool MouseWheel() override { return true; }
    TNotifyEvent OnChange;

private:
    TStrings items_;
    int itemIndex_ = -1;
    TComboBoxStyle style_ = csDropDown;
};

// What a screen reader calls the control: a caption of its own (mnemonic marks dropped); for an
// edit or a combo box, the label that focuses it or else the nearest label to its left on the same
// row, after the caption of its group box ("Data Pedido de"); else its hint without the key.
AnsiString AccessibleName(const TControl& control);
// What it says after the name: the hint as shown, with the key that clicks the control.
AnsiString AccessibleDescription(const TControl& control);
