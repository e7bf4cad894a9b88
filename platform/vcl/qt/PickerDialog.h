#pragma once
// The list picker: mark any number of rows of a row source. Check boxes in the first column,
// a filter field, "Marcar todos"/"Desmarcar todos" (every row, or every row the filter shows),
// "Colar códigos" (marks the rows whose keys the clipboard names) and the count "n de N marcado(s)".
// Up, Down, PageUp and PageDown in the filter move into the list; Space there toggles the current
// row; typing in the list goes on in the filter; Enter confirms, Esc cancels. A filter that hides
// every row says so. The window shows at once: rows that a reader of their own still brings are
// taken as they come ("Lendo a lista..." until the first), and a list that ends empty closes the
// picker for the caller to say so. The rest of the rows is read in slices between the user's keys,
// and the filter takes them as they come; marking all, pasting, and confirming with a mark on a
// row not read yet read (or wait for) all of them.
#include "Backend.h"

#include <QDialog>

#include <exception>

class QLabel;
class QLineEdit;
class QPushButton;
class TRowFilterProxy;
class QTableView;
class QTimer;
class TRowSourceModel;

class TPickerDialog : public QDialog {
public:
    explicit TPickerDialog(const TPickerRequest& request, QWidget* parent = nullptr);

    // The marked rows of the source, counted from 0, in order.
    std::vector<size_t> MarkedRows();
    void SetFilter(const QString& text);
    int VisibleRows() const;
    // Every row, or while a filter is on every row it shows.
    void MarkAll(bool marked);
    // Codes separated by blanks, commas, semicolons or line breaks; answers how many no row has.
    int PasteCodes(const QString& text);
    void ToggleCurrent();
    QString CountText() const;
    std::exception_ptr Failure() const;

    QLineEdit* FilterEdit() const { return filter_; }
    QTableView* View() const { return view_; }
    TRowSourceModel* Model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter(const QString& text);
    void fetchAll();
    void loadSlice();
    void updateCount();
    void updateFilterStatus();

    TRowSourceModel* model_;
    TRowFilterProxy* proxy_;
    QLineEdit* filter_;
    QTableView* view_;
    QLabel* count_;
    QLabel* status_;
    QTimer* loader_;
};
