#pragma once
// The search list: pick one row of a row source. A filter field narrows the rows (any column,
// case-insensitive); Enter or a double click picks, Esc cancels. Rows are read as the list
// scrolls, and all at once only when the user filters.
#include "Backend.h"

#include <QDialog>

#include <exception>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class TRowFilterProxy;
class QTableView;
class TRowSourceModel;

class TSearchDialog : public QDialog {
public:
    explicit TSearchDialog(const TSearchRequest& request, QWidget* parent = nullptr);

    // The selected row of the source, counted from 0.
    std::optional<size_t> ChosenRow() const;
    void SetFilter(const QString& text);
    int VisibleRows() const;
    // The row source's failure that ended the dialog (rethrown by the caller), if any.
    std::exception_ptr Failure() const;

    QLineEdit* FilterEdit() const { return filter_; }
    QTableView* View() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter(const QString& text);
    void selectFirst();

    TRowSourceModel* model_;
    TRowFilterProxy* proxy_;
    QLineEdit* filter_;
    QTableView* view_;
    QPushButton* ok_;
    QLabel* count_;
};

// The filter field over a filtering proxy and the table both list dialogs show; events of the
// filter field go to eventFilter.
struct TRowList {
    TRowFilterProxy* Proxy;
    QLineEdit* Filter;
    QLabel* FilterLabel;
    QTableView* View;
};
TRowList MakeRowList(TRowSourceModel* model, QObject* owner, QObject* eventFilter);
// Keys that move through a list while the focus is in its filter field go to the list.
bool ForwardsToList(int key);
