/*
 * Lets the user pick one row from a searchable list. Typing reads the rest of the source and
 * narrows the proxy, which the view shows; the proxy's row signals refresh the count, and the
 * selection decides whether OK is enabled. ChosenRow turns the selection into a row number of the
 * source.
 */
#include "SearchDialog.h"

#include "QtConvert_p.h"
#include "RowSourceModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

TSearchDialog::TSearchDialog(const TSearchRequest& request, QWidget* parent)
    : TListDialog("ChooseRow: the search request", request.Title, request.Rows, false, parent)
{
    setWindowTitle(request.Title.empty() ? QStringLiteral("Pesquisa") : ToQString(request.Title));
    view_->setAccessibleName(windowTitle());
    actions_->addStretch(1);
    actions_->addWidget(count_);
    resize(560, 420);

    connect(view_, &QTableView::doubleClicked, this, [this] {
        if (ChosenRow())
            accept();
    });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ok_->setEnabled(ChosenRow().has_value()); });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(proxy_, signal, this, &TSearchDialog::updateCount);
    connect(proxy_, &QAbstractItemModel::modelReset, this, &TSearchDialog::updateCount);
    // A failure while the list scrolls happens inside Qt's painting: the dialog ends after it.
    model_->OnFailure = [this] { QTimer::singleShot(0, this, &QDialog::reject); };
    updateCount();
    selectFirst();
    // Set once by hand: selectionChanged fires only on a change, so an empty list would never send
    // it.
    ok_->setEnabled(ChosenRow().has_value());
    filter_->setFocus();
}

std::optional<size_t> TSearchDialog::ChosenRow() const
{
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    // The view's row is a place in the filtered list: with source rows 4 and 9 shown, picking the
    // second gives 9.
    return static_cast<size_t>(proxy_->mapToSource(rows.first()).row());
}

void TSearchDialog::updateCount()
{
    const QString shown = GroupedNumber(static_cast<size_t>(proxy_->rowCount()));
    count_->setText(model_->AllFetched() ? QStringLiteral("%1 registro(s)").arg(shown)
                                         : QStringLiteral("%1+ registro(s)").arg(shown));
}

void TSearchDialog::filterChanged(const QString& text)
{
    // A search list is short: it filters every row at once.
    const bool wait = !text.isEmpty() && !model_->AllFetched();
    // Kept from before the reading: FetchAll can turn AllFetched true, and a fresh test below
    // would then leave the wait cursor on.
    if (wait) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        model_->FetchAll();
    }
    proxy_->SetFilterText(text);
    // SetFilterText looks at a first slice only; the rest must follow before a row is selected.
    model_->FoldAll();
    if (wait)
        QApplication::restoreOverrideCursor();
    selectFirst();
}
