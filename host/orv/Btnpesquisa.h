#pragma once
// The search button: lists the rows of a data source and lets the user choose one.
#include "DB.h"
#include "ExtCtrls.h"

#include <functional>

// flag comes in true; a handler that sets it false stops the search.
using TBeforePesqEvent = std::function<void(TObject* Sender, bool& flag)>;

class TBtnPesquisa : public TSpeedButton {
    DECLARE_CLASS(TBtnPesquisa, TSpeedButton)
public:
    explicit TBtnPesquisa(TComponent* owner);

    // The control the button serves; kept for the backend (it takes no part in the search).
    TWinControl* Associate() const { return associate_; }
    void SetAssociate(TWinControl* c);
    const AnsiString& Title() const { return title_; }
    void SetTitle(const AnsiString& t) { title_ = t; }
    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* s);
    const AnsiString& EmptyError() const { return emptyError_; }
    void SetEmptyError(const AnsiString& t) { emptyError_ = t; }

    // A disabled button does nothing. Otherwise OnClick runs; then, with a DataSource, the search:
    // OnBeforePesq, the data set opened when closed, EmptyError shown and the silent abort when
    // it has no row (the abort alone when EmptyError is ""), else the list; a chosen row becomes the data set's current
    // row and OnAfterPesq runs. A cancelled list ends the search quietly.
    void Click() override;
    // F4 or Alt+Down in the associated control opens the search, as a click would.
    bool IsShortCut(TKey key, TShiftState shift, const TWinControl* focused) const override;
    AnsiString ShortCutText() const override { return associate_ ? "F4" : AnsiString(); }

    TBeforePesqEvent OnBeforePesq;
    TNotifyEvent OnAfterPesq;

    void Notification(TComponent* component, bool removing) override;

private:
    void search();

    TWinControl* associate_ = nullptr;
    AnsiString title_, emptyError_;
    TDataSource* dataSource_ = nullptr;
};
