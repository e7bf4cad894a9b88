/*
 * Carries a button press through to a chosen row: Click hands over to search, which opens the data
 * set if needed, lends its rows to the application's list dialog and moves the data set to the row
 * picked. Both component pointers are set through ReferTo and cleared in Notification, so neither
 * is used after its component is gone.
 */
#include "Btnpesquisa.h"

#include "ClassBuilder.h"
#include "Consiste.h"
#include "DataSetRows.h"
#include "Forms.h"
#include "ListDialogs.h"

TBtnPesquisa::TBtnPesquisa(TComponent* owner) : TSpeedButton(owner) {}

void TBtnPesquisa::SetAssociate(TWinControl* c) { ReferTo(associate_, c); }

void TBtnPesquisa::SetDataSource(TDataSource* s) { ReferTo(dataSource_, s); }

void TBtnPesquisa::Notification(TComponent* component, bool removing)
{
    TSpeedButton::Notification(component, removing);
    if (removing && component == associate_)
        associate_ = nullptr;
    if (removing && component == dataSource_)
        dataSource_ = nullptr;
}

void TBtnPesquisa::Click()
{
    if (!EnabledChain())
        return;
    // OnClick runs before dataSource_ is tested, so its handler can still set or clear the source.
    TSpeedButton::Click();
    if (dataSource_)
        search();
}

bool TBtnPesquisa::IsShortCut(TKey key, TShiftState shift, const TWinControl* focused) const
{
    return IsDropDownKey(key, shift) && associate_ && focused == associate_;
}

void TBtnPesquisa::search()
{
    bool flag = true;
    if (OnBeforePesq)
        OnBeforePesq(this, flag);
    if (!flag)
        return;
    // The OnBeforePesq handler may have changed the source, so it is looked at again here.
    TDataSet* dataSet = dataSource_ ? dataSource_->DataSet() : nullptr;
    if (!dataSet)
        throw EInvalidOperation(Name() + ": the data source " + (dataSource_ ? dataSource_->Name() : "") +
                                " has no data set");
    if (!dataSet->Active())
        dataSet->Open();
    if (dataSet->IsEmpty()) {
        // Abort raises, and so does MensErro with true, so neither way reaches the list.
        if (emptyError_.empty())
            Abort();
        MensErro(emptyError_, true);
    }
    TDataSetRows rows(*dataSet);
    const std::optional<size_t> chosen = Application->ListDialogs().ChooseRow({title_, &rows});
    if (!chosen)
        return;
    // Rows count from 0 here and from 1 in the message: index 4 is reported as row 5.
    if (!dataSet->MoveTo(*chosen))
        throw EInvalidOperation(Name() + ": the list chose row " + IntToStr(static_cast<long long>(*chosen) + 1) +
                                ", which the data set does not have");
    if (OnAfterPesq)
        OnAfterPesq(this);
}

BEGIN_CLASS(TBtnPesquisa)
    .Reference("Associate", &TBtnPesquisa::SetAssociate)
    .Property("Title", &TBtnPesquisa::SetTitle)
    .Reference("DataSource", &TBtnPesquisa::SetDataSource)
    .Event("OnBeforePesq", &TBtnPesquisa::OnBeforePesq)
    .Event("OnAfterPesq", &TBtnPesquisa::OnAfterPesq)
    .Property("EmptyError", &TBtnPesquisa::SetEmptyError);
END_CLASS
