/*
 * Builds a modal list frame in which rows flow from a row source through a model and a filtering,
 * sorting proxy into a table. Typing in the filter field reaches the derived dialog's
 * filterChanged, while header clicks and Ctrl+digit end in SortBy, which sorts the proxy and then
 * mirrors its state in the header. The widgets are built once without rows; attach and detach swap
 * the row source under them, so one dialog can serve several requests. Column numbers here are the
 * model's, which may start with a check box column that has no source column.
 */
#include "ListDialog.h"

#include "QtConvert_p.h"
#include "RowSourceModel.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// The rows the columns are sized from: enough for a fair width, few enough to open at once.
constexpr int kSizingSample = 30;

void setUpRowView(QTableView* view)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    // Tab leaves the table for the next widget instead of walking through its cells.
    view->setTabKeyNavigation(false);
    QHeaderView* rows = view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed); // no row is measured
    rows->setDefaultSectionSize(view->fontMetrics().height() + 6);
    QHeaderView* columns = view->horizontalHeader();
    columns->setStretchLastSection(true);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(true);
}

} // namespace

QString GroupedNumber(size_t n)
{
    static const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    return brazil.toString(static_cast<qulonglong>(n));
}

// The delegated constructor has finished when attach runs, so if attach throws for missing rows,
// the destructor still cleans up the widgets and the model.
TListDialog::TListDialog(const char* what, const AnsiString& title, TRowSource* rows, bool checkable, QWidget* parent)
    : TListDialog(what, checkable, parent)
{
    attach(title, rows);
}

TListDialog::TListDialog(const char* what, bool checkable, QWidget* parent) : QDialog(parent), what_(what)
{
    model_ = new TRowSourceModel(nullptr, checkable, this, checkable);
    proxy_ = new TRowFilterProxy(this);
    proxy_->setSourceModel(model_);

    filter_ = new QLineEdit;
    filter_->setClearButtonEnabled(true);
    filter_->setPlaceholderText(QStringLiteral("Digite para filtrar"));
    filter_->installEventFilter(this);
    auto* filterLabel = new QLabel(QStringLiteral("&Filtrar:"));
    filterLabel->setBuddy(filter_);

    view_ = new QTableView;
    setUpRowView(view_);
    view_->setModel(proxy_);
    view_->installEventFilter(this);

    actions_ = new QHBoxLayout;
    count_ = new QLabel;
    status_ = new QLabel;
    status_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox;
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    ok_->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(filterLabel);
    top->addWidget(filter_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(view_, 1);
    layout->addLayout(actions_);
    layout->addLayout(bottom);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) { filterChanged(text); });
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TListDialog::headerClicked);
    // The digit counts source columns, so leading check box columns are skipped. With one check
    // box column and three source columns, Ctrl+1 gives 4 - 3 + 1 - 1 = 1, the first column after
    // the boxes; without the boxes it gives 0. Ctrl+5 does nothing in that dialog.
    for (int n = 0; n <= 9; ++n) {
        auto* key = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + n)), this);
        connect(key, &QShortcut::activated, this, [this, n] {
            if (n == 0)
                SortBy(-1, Qt::AscendingOrder);
            else if (n <= model_->SourceColumns())
                headerClicked(model_->columnCount() - model_->SourceColumns() + n - 1);
        });
    }
}

// Null rows are refused before anything is touched, so the dialog keeps its former rows. The title
// serves just the error text.
void TListDialog::attach(const AnsiString& title, TRowSource* rows)
{
    if (!rows)
        throw std::invalid_argument(std::string(what_) + " for '" + title + "' has no rows");
    model_->Attach(rows);
    view_->horizontalHeader()->setSortIndicatorShown(false);
    sizeColumns();
}

// The pending sizing is dropped first, so that rows arriving later cannot trigger it on behalf of
// a request that has ended.
void TListDialog::detach()
{
    disconnect(sizing_);
    model_->Attach(nullptr);
}

// Sizes at once when rows are there, else on the first insertion. Disconnecting beforehand keeps a
// second attach from leaving two pending connections, of which sizing_ could name just one.
void TListDialog::sizeColumns()
{
    disconnect(sizing_);
    if (model_->rowCount() > 0) {
        sizeColumnsFromSample();
        return;
    }
    // Rows that arrive after the window shows size the columns when the first of them come.
    sizing_ = connect(model_, &QAbstractItemModel::rowsInserted, view_, [this] {
        // Later batches must not resize the columns under the user's hands, so the connection ends
        // itself at the first batch.
        disconnect(sizing_);
        sizeColumnsFromSample();
    });
}

// The widest of the header and the first rows' texts, measured as plain text: asking the
// delegate for each cell's size hint costs more than the rest of the window.
void TListDialog::sizeColumnsFromSample()
{
    const QFontMetrics cells = view_->fontMetrics();
    const QFontMetrics titles = view_->horizontalHeader()->fontMetrics();
    const int padding = 2 * view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 12;
    // At most 30 rows are measured, so a longer text further down may be cut off in its column.
    const int rows = std::min(model_->rowCount(), kSizingSample);
    for (int column = 0; column < model_->columnCount(); ++column) {
        const int source = model_->SourceColumn(column);
        if (source < 0) { // the check boxes
            view_->setColumnWidth(column, view_->style()->pixelMetric(QStyle::PM_IndicatorWidth) + padding);
            continue;
        }
        // Starting from the header's width keeps the title readable when the cells are narrower,
        // and gives a width even for empty cells.
        int width = titles.horizontalAdvance(model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        for (int r = 0; r < rows; ++r)
            width = std::max(width, cells.horizontalAdvance(ToQString(model_->Cell(r, source))));
        view_->setColumnWidth(column, width + padding);
    }
}

// Goes through textChanged, so filterChanged runs just as for typing; setting the text already
// there triggers nothing.
void TListDialog::SetFilter(const QString& text) { filter_->setText(text); }

int TListDialog::VisibleRows() const { return static_cast<int>(proxy_->ShownRows()); }

std::exception_ptr TListDialog::Failure() const { return model_->Failure(); }

QString TListDialog::CountText() const { return count_->text(); }

// A first click on a column sorts ascending, a second descending, a third ascending again; moving
// to another column starts at ascending.
void TListDialog::headerClicked(int section)
{
    if (model_->SourceColumn(section) < 0)
        return; // the check boxes
    const bool again = proxy_->SortColumn() == section;
    SortBy(section, again && proxy_->SortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TListDialog::SortBy(int column, Qt::SortOrder order)
{
    if (!model_->AllFetched())
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // Read before the sort, which can leave the model fully fetched. Asking afterwards could then
    // skip the restore and leave the wait cursor on, since Qt stacks override cursors and needs
    // one restore for each set.
    const bool waited = !model_->AllFetched();
    proxy_->SortBy(column, order);
    if (waited)
        QApplication::restoreOverrideCursor();
    // The indicator shows what the proxy reports after the sort, not what was asked for; a
    // negative sort column hides it.
    QHeaderView* header = view_->horizontalHeader();
    header->setSortIndicatorShown(proxy_->SortColumn() >= 0);
    if (proxy_->SortColumn() >= 0)
        header->setSortIndicator(proxy_->SortColumn(), proxy_->SortOrder());
    selectFirst();
}

// With no rows left, both the selection and the current index are cleared, so neither still points
// at a row the filter has hidden.
void TListDialog::selectFirst()
{
    if (proxy_->rowCount() == 0) {
        view_->selectionModel()->clearSelection();
        view_->setCurrentIndex({});
        return;
    }
    view_->selectRow(0);
    view_->scrollToTop();
}

// The focus stays in the filter field while the four movement keys go to the table; returning true
// keeps the line edit from acting on them too. The table has this same filter installed, but the
// forwarded key arrives with the table as watched object, fails the first test and is not
// forwarded again.
bool TListDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == filter_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown) {
            QApplication::sendEvent(view_, key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
