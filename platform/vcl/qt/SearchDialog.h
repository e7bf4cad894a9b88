#pragma once
// The search list: pick one row of a row source. The filter narrows the rows (any column, case
// and accents aside); Enter or a double click picks, Esc cancels. Rows are read as the list
// scrolls, and all at once only when the user filters or sorts.
#include "ListDialog.h"

#include <optional>

class TSearchDialog : public TListDialog {
public:
    explicit TSearchDialog(const TSearchRequest& request, QWidget* parent = nullptr);

    // The selected row of the source, counted from 0.
    std::optional<size_t> ChosenRow() const;

protected:
    void filterChanged(const QString& text) override;

private:
    void updateCount();
};
