#pragma once
// The list picker: mark any number of rows of a row source. Check boxes in the first column,
// "Marcar todos"/"Desmarcar todos" (every row, or every row the filter shows), "Colar códigos"
// (marks the rows that the pasted codes or registration numbers name) and the count
// ("0 de 100.000 marcado(s)"; "12.000 lidos..." while rows arrive). The filter also finds a
// row by its hidden key, and a row's hint names that key. Up and Down in the filter go to the
// highlighted row of the list, PageUp and PageDown move it; Space there toggles it; typing in the
// list goes on in the filter; Enter confirms, Esc cancels. A filter that hides every row says so.
// The window shows at once: rows that a reader of their own still brings are taken as they come
// ("Lendo a lista..." until the first), and a list that ends empty closes the picker for the
// caller to say so. The rest of the rows is read, and filtered, in slices between the user's
// keys; marking all, pasting, sorting and confirming with a mark on a row not read yet read (or
// wait for) all of them.
#include "ListDialog.h"

class QTimer;

class TPickerDialog : public TListDialog {
public:
    // A window without rows, made ahead of its first request (Open).
    explicit TPickerDialog(QWidget* parent = nullptr);
    TPickerDialog(const TPickerRequest& request, QWidget* parent = nullptr);

    // Takes a request as a new window would: its rows and marks, its title, no filter, the first
    // row current and the focus on the list. Throws std::invalid_argument for a request without rows.
    void Open(const TPickerRequest& request);
    // Once closed: lets go of the request's rows, keeping nothing of them for the next opening.
    void Release();

    // The marked rows of the source, counted from 0, in order.
    std::vector<size_t> MarkedRows();
    // Every row, or while a filter is on every row it shows.
    void MarkAll(bool marked);
    // Codes separated by blanks, commas, semicolons or line breaks; answers how many no row has.
    int PasteCodes(const QString& text);
    void ToggleCurrent();
    QString StatusText() const;

protected:
    void filterChanged(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fetchAll();
    void loadSlice();
    void updateCount();
    void updateFilterStatus();

    QTimer* loader_;
    unsigned opening_ = 0; // what a deferred close belongs to: never to a later opening
};

// What the status bar says once the picker closed: "Nenhum cliente escolhido", "1 cliente
// escolhido", "3 clientes escolhidos", the noun being the picker's title.
QString ChosenText(const QString& title, size_t chosen);
