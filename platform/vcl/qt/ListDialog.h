#pragma once
// The frame both list dialogs share (the search list and the picker): a filter field over a
// filtering proxy, the table of rows, a row for the dialog's own buttons, a status line with the
// count, and OK/Cancel. Up, Down, PageUp and PageDown in the filter move through the list; a
// column's header sorts by it (a click, or Ctrl+1 ... Ctrl+9; a second time the other way round;
// Ctrl+0 back to the order the rows came in). The columns are sized from the first rows, not all.
#include "ListDialogs.h"

#include <QDialog>

#include <exception>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TRowFilterProxy;
class TRowSourceModel;

class TListDialog : public QDialog {
public:
    void SetFilter(const QString& text);
    int VisibleRows() const;
    // The row source's failure that ended the dialog (rethrown by the caller), if any.
    std::exception_ptr Failure() const;
    QString CountText() const;
    // Sorts by a column of the table as a click on its header does; -1 for the order at opening.
    void SortBy(int column, Qt::SortOrder order);

    QLineEdit* FilterEdit() const { return filter_; }
    QTableView* View() const { return view_; }
    TRowSourceModel* Model() const { return model_; }

protected:
    // what names the caller in the error for a request without rows ("ChooseRow: the search request").
    TListDialog(const char* what, const AnsiString& title, TRowSource* rows, bool checkable, QWidget* parent);
    // Without rows yet: a window made ahead of its request (attach).
    TListDialog(const char* what, bool checkable, QWidget* parent);

    // Shows the rows of another request (null: none, holding nothing of the former rows), with no
    // filter and no sort; throws std::invalid_argument for a request without rows.
    void attach(const AnsiString& title, TRowSource* rows);
    void detach();

    // The filter text changed.
    virtual void filterChanged(const QString& text) = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void selectFirst();

    TRowSourceModel* model_;
    TRowFilterProxy* proxy_;
    QLineEdit* filter_;
    QTableView* view_;
    QHBoxLayout* actions_; // the dialog's own buttons, with the count at its end
    QLabel* count_;
    QLabel* status_;
    QPushButton* ok_;

private:
    const char* what_;
    QMetaObject::Connection sizing_; // sizes the columns once the first rows come
    void headerClicked(int section);
    void sizeColumns();
    void sizeColumnsFromSample();
};

// A number as people here write it: "100.000".
QString GroupedNumber(size_t n);
