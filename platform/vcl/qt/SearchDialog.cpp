#include "SearchDialog.h"

#include "QtConvert_p.h"
#include "RowSourceModel.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {
void setUpRowView(QTableView* view)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setHighlightSections(false);
    view->setTabKeyNavigation(false);
}
} // namespace

TRowList MakeRowList(TRowSourceModel* model, QObject* owner, QObject* eventFilter)
{
    TRowList list;
    list.Proxy = new TRowFilterProxy(owner);
    list.Proxy->setSourceModel(model);

    list.Filter = new QLineEdit;
    list.Filter->setClearButtonEnabled(true);
    list.Filter->setPlaceholderText(QStringLiteral("Digite para filtrar"));
    list.Filter->installEventFilter(eventFilter);
    list.FilterLabel = new QLabel(QStringLiteral("&Filtrar:"));
    list.FilterLabel->setBuddy(list.Filter);

    list.View = new QTableView;
    setUpRowView(list.View);
    list.View->setModel(list.Proxy);
    list.View->resizeColumnsToContents();
    if (model->rowCount() == 0) {
        // Rows that arrive after the window shows size the columns when the first of them come.
        QTableView* view = list.View;
        auto first = std::make_shared<QMetaObject::Connection>();
        *first = QObject::connect(model, &QAbstractItemModel::rowsInserted, view, [view, first] {
            QObject::disconnect(*first);
            view->resizeColumnsToContents();
        });
    }
    return list;
}

bool ForwardsToList(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

TSearchDialog::TSearchDialog(const TSearchRequest& request, QWidget* parent) : QDialog(parent)
{
    if (!request.Rows)
        throw std::invalid_argument("ChooseRow: the search request for '" + request.Title + "' has no rows");
    setWindowTitle(request.Title.empty() ? QStringLiteral("Pesquisa") : ToQString(request.Title));
    model_ = new TRowSourceModel(*request.Rows, false, this);
    const TRowList list = MakeRowList(model_, this, this);
    proxy_ = list.Proxy;
    filter_ = list.Filter;
    auto* filterLabel = list.FilterLabel;
    view_ = list.View;

    count_ = new QLabel;
    auto* buttons = new QDialogButtonBox;
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    ok_->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(filterLabel);
    top->addWidget(filter_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(count_, 1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(view_, 1);
    layout->addLayout(bottom);
    resize(560, 420);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(view_, &QTableView::doubleClicked, this, [this] {
        if (ChosenRow())
            accept();
    });
    connect(filter_, &QLineEdit::textChanged, this, &TSearchDialog::applyFilter);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ok_->setEnabled(ChosenRow().has_value()); });
    auto updateCount = [this] {
        count_->setText(model_->AllFetched() ? QStringLiteral("%1 registro(s)").arg(proxy_->rowCount())
                                             : QStringLiteral("%1+ registro(s)").arg(proxy_->rowCount()));
    };
    connect(proxy_, &QAbstractItemModel::rowsInserted, this, updateCount);
    connect(proxy_, &QAbstractItemModel::modelReset, this, updateCount);
    connect(proxy_, &QAbstractItemModel::layoutChanged, this, updateCount);
    connect(proxy_, &QAbstractItemModel::rowsRemoved, this, updateCount);
    // A failure while the list scrolls happens inside Qt's painting: the dialog ends after it.
    model_->OnFailure = [this] { QTimer::singleShot(0, this, &QDialog::reject); };
    updateCount();
    selectFirst();
    filter_->setFocus();
}

std::optional<size_t> TSearchDialog::ChosenRow() const
{
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return static_cast<size_t>(proxy_->mapToSource(rows.first()).row());
}

void TSearchDialog::SetFilter(const QString& text) { filter_->setText(text); }

int TSearchDialog::VisibleRows() const { return proxy_->rowCount(); }

std::exception_ptr TSearchDialog::Failure() const { return model_->Failure(); }

void TSearchDialog::applyFilter(const QString& text)
{
    if (!text.isEmpty() && (!model_->AllFetched() || !model_->AllFolded())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        model_->FetchAll();
        model_->FoldAll(); // a search list filters every row at once
        QApplication::restoreOverrideCursor();
    }
    proxy_->SetFilterText(text);
    selectFirst();
}

void TSearchDialog::selectFirst()
{
    if (proxy_->rowCount() == 0) {
        view_->selectionModel()->clearSelection();
        ok_->setEnabled(false);
        return;
    }
    view_->selectRow(0);
    view_->scrollToTop();
    ok_->setEnabled(true);
}

bool TSearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == filter_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (ForwardsToList(key->key())) {
            QApplication::sendEvent(view_, key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
