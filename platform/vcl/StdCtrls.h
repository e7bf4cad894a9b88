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

    void KeyPress(char ch) override;
    void KeyDown(TKey key) override;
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

private:
    bool checked_ = false;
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
    void KeyDown(TKey key) override;
    TNotifyEvent OnChange;

private:
    TStrings items_;
    int itemIndex_ = -1;
    TComboBoxStyle style_ = csDropDown;
};
