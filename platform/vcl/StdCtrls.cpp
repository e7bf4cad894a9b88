#include "StdCtrls.h"

#include "ClassBuilder.h"

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {}

void TLabel::Notification(TComponent* c, bool removing)
{
    if (removing)
        Forget(focusControl_, c);
}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner)
{
    color_ = clWindow;
    tabStop_ = true;
}

void TCustomEdit::SetText(const AnsiString& text)
{
    AnsiString before = state_.EditText();
    state_.SetText(text);
    if (state_.EditText() != before)
        Changed(TChange::Text);
}

void TCustomEdit::SetMaxLength(int v)
{
    maxLength_ = v;
    setMask(mask_);
}

void TCustomEdit::setMask(const AnsiString& mask)
{
    AnsiString text = state_.Text();
    mask_ = mask;
    state_ = TMaskEditState(mask_, maxLength_);
    state_.SetText(text);
    Changed(TChange::Text);
}

void TCustomEdit::userChanged()
{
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

void TCustomEdit::KeyDown(TKey key)
{
    bool changed = false;
    switch (key) {
    case TKey::Backspace: changed = !readOnly_ && state_.Backspace(); break;
    case TKey::Delete: changed = !readOnly_ && state_.Delete(); break;
    case TKey::Home: state_.SetCursor(0); break;
    case TKey::End: state_.SetCursor(state_.EditText().size()); break;
    case TKey::Left: if (state_.Cursor() > 0) state_.SetCursor(state_.Cursor() - 1); break;
    case TKey::Right: state_.SetCursor(state_.Cursor() + 1); break;
    default: break;
    }
    if (changed)
        userChanged();
}

void TCustomEdit::ClearByUser()
{
    if (readOnly_)
        return;
    AnsiString before = state_.EditText();
    state_.Clear();
    if (state_.EditText() != before)
        userChanged();
}

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) { tabStop_ = false; }

void TRadioButton::SetChecked(bool v)
{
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
    SetChecked(true);
    TWinControl::Click();
}

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner)
{
    color_ = clWindow;
    tabStop_ = true;
}

void TComboBox::ItemsChanged()
{
    if (itemIndex_ >= items_.Count())
        itemIndex_ = -1;
    Changed(TChange::Items);
}

void TComboBox::SetItemIndex(int i)
{
    if (i < -1 || i >= items_.Count())
        i = -1;
    itemIndex_ = i;
    Changed(TChange::Text);
}

AnsiString TComboBox::Text() const { return itemIndex_ >= 0 ? items_[itemIndex_] : text_; }

void TComboBox::SelectByUser(int index)
{
    if (index == itemIndex_ || index < 0 || index >= items_.Count())
        return;
    SetItemIndex(index);
    if (OnChange)
        OnChange(this);
}

void TComboBox::KeyDown(TKey key)
{
    if (key == TKey::Right)
        SelectByUser(itemIndex_ + 1);
    else if (key == TKey::Left)
        SelectByUser(itemIndex_ - 1);
}

static void ignoreValue(TControl&, const FormValue&, TReaderContext&) {}

BEGIN_CLASS(TLabel)
    .Reference("FocusControl", &TLabel::SetFocusControl)
    .Property("AutoSize", &TLabel::SetAutoSize)
    .Custom("Transparent", ignoreValue)
    .Custom("Layout", ignoreValue)
    .Custom("Alignment", ignoreValue)
END_CLASS

BEGIN_CLASS(TCustomEdit)
    .Property("Text", &TCustomEdit::SetText)
    .Property("MaxLength", &TCustomEdit::SetMaxLength)
    .Property("ReadOnly", &TCustomEdit::SetReadOnly)
    .Custom("Ctl3D", ignoreValue)
    .Custom("ParentCtl3D", ignoreValue)
    .Custom("BorderStyle", ignoreValue)
    .Custom("CharCase", ignoreValue)
    .Event("OnChange", &TCustomEdit::OnChange)
END_CLASS

BEGIN_CLASS(TEdit)
END_CLASS

BEGIN_CLASS(TMaskEdit)
    .Property("EditMask", &TMaskEdit::SetEditMask)
END_CLASS

BEGIN_CLASS(TGroupBox)
END_CLASS

BEGIN_CLASS(TRadioButton)
    .Property("Checked", &TRadioButton::SetChecked)
    .Custom("Alignment", ignoreValue)
END_CLASS

static const EnumTable kComboStyles = {{"csDropDown", csDropDown}, {"csSimple", csSimple},
                                       {"csDropDownList", csDropDownList}};

BEGIN_CLASS(TComboBox)
    .Custom("Items", [](TComboBox& c, const FormValue& v, TReaderContext& ctx) {
        c.Items()->Lines = detail::ReadStrings(v, ctx);
        c.ItemsChanged();
    })
    .Custom("Items.Strings", [](TComboBox& c, const FormValue& v, TReaderContext& ctx) {
        c.Items()->Lines = detail::ReadStrings(v, ctx);
        c.ItemsChanged();
    })
    .Property("ItemIndex", &TComboBox::SetItemIndex)
    .Property("Text", &TComboBox::SetText)
    .Enum("Style", &TComboBox::SetStyle, kComboStyles)
    .Custom("ItemHeight", ignoreValue)
    .Event("OnChange", &TComboBox::OnChange)
END_CLASS
