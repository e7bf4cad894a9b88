#include "PickerDialog.h"

#include "QtConvert_p.h"
#include "RowSourceModel.h"
#include "SearchDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

TPickerDialog::TPickerDialog(const TPickerRequest& request, QWidget* parent) : QDialog(parent)
{
    if (!request.Rows)
        throw std::invalid_argument("PickRows: the picker request for '" + request.Title + "' has no rows");
    setWindowTitle(request.Title.empty() ? QStringLiteral("Seleção") : ToQString(request.Title));
    model_ = new TRowSourceModel(*request.Rows, true, this);
    model_->SetMarkedKeys(request.MarkedKeys);
    const TRowList list = MakeRowList(model_, this, this);
    proxy_ = list.Proxy;
    filter_ = list.Filter;
    auto* filterLabel = list.FilterLabel;
    view_ = list.View;
    view_->installEventFilter(this);

    auto* markAll = new QPushButton(QStringLiteral("&Marcar todos"));
    auto* unmarkAll = new QPushButton(QStringLiteral("&Desmarcar todos"));
    auto* paste = new QPushButton(QStringLiteral("&Colar códigos"));
    paste->setToolTip(QStringLiteral("Marca as linhas dos códigos copiados (separados por espaços, vírgulas, "
                                     "ponto e vírgula ou linhas)"));
    for (QPushButton* b : {markAll, unmarkAll, paste})
        b->setAutoDefault(false);
    count_ = new QLabel;
    status_ = new QLabel;
    status_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(filterLabel);
    top->addWidget(filter_);
    auto* actions = new QHBoxLayout;
    actions->addWidget(markAll);
    actions->addWidget(unmarkAll);
    actions->addWidget(paste);
    actions->addStretch(1);
    actions->addWidget(count_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(view_, 1);
    layout->addLayout(actions);
    layout->addLayout(bottom);
    resize(620, 460);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(markAll, &QPushButton::clicked, this, [this] { MarkAll(true); });
    connect(unmarkAll, &QPushButton::clicked, this, [this] { MarkAll(false); });
    connect(paste, &QPushButton::clicked, this, [this] { PasteCodes(QApplication::clipboard()->text()); });
    connect(view_, &QTableView::doubleClicked, this, [this] { ToggleCurrent(); });
    connect(filter_, &QLineEdit::textChanged, this, &TPickerDialog::applyFilter);
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
        updateCount();
        updateFilterStatus();
    });
    connect(proxy_, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!view_->currentIndex().isValid())
            view_->selectRow(0);
    });
    loader_ = new QTimer(this);
    connect(loader_, &QTimer::timeout, this, &TPickerDialog::loadSlice);
    loader_->start(0);
    model_->OnMarksChanged = [this] { updateCount(); };
    model_->OnFailure = [this] { QTimer::singleShot(0, this, &QDialog::reject); };
    updateCount();
    updateFilterStatus();
    if (proxy_->rowCount() > 0)
        view_->selectRow(0);
    view_->setFocus();
}

std::vector<size_t> TPickerDialog::MarkedRows()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<size_t> rows = model_->MarkedRows();
    QApplication::restoreOverrideCursor();
    return rows;
}

void TPickerDialog::SetFilter(const QString& text) { filter_->setText(text); }

int TPickerDialog::VisibleRows() const { return proxy_->rowCount(); }

std::exception_ptr TPickerDialog::Failure() const { return model_->Failure(); }

QString TPickerDialog::CountText() const { return count_->text(); }

void TPickerDialog::fetchAll()
{
    if (model_->AllFetched())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    model_->FetchAll();
    QApplication::restoreOverrideCursor();
}

// Small enough for a key pressed meanwhile to wait no longer than a frame or two.
constexpr size_t kLoadSlice = 1000;

// How often to look for rows that a reader of their own is still bringing.
constexpr int kArrivalPollMs = 15;

// Between the user's keys: reads the rows as they come and folds them for the filter, a slice of
// each at a time, so that no key waits for more than a slice.
void TPickerDialog::loadSlice()
{
    if (model_->AllFetched() && model_->rowCount() == 0 && !model_->Failure()) {
        loader_->stop();
        reject(); // nothing to pick: the caller says the list is empty
        return;
    }
    bool busy = false;
    if (!model_->AllFetched() && !model_->WaitingForRows()) {
        model_->FetchSome(kLoadSlice);
        busy = true;
        if (model_->AllFetched())
            updateCount();
    }
    if (model_->FoldSome(kLoadSlice))
        busy = true;
    updateFilterStatus();
    if (busy)
        loader_->setInterval(0);
    else if (!model_->AllFetched())
        loader_->setInterval(kArrivalPollMs); // nothing to do but wait: leave the processor alone
    else
        loader_->stop();
}

void TPickerDialog::applyFilter(const QString& text)
{
    proxy_->SetFilterText(text);
    if (proxy_->rowCount() > 0)
        view_->selectRow(0);
    updateFilterStatus();
}

// Said, so that a list emptied by a stray character is not taken for an empty table.
void TPickerDialog::updateFilterStatus()
{
    const QString text = filter_->text();
    if (model_->rowCount() == 0 && !model_->AllFetched())
        status_->setText(QStringLiteral("Lendo a lista\u2026"));
    else if (text.isEmpty() || proxy_->rowCount() > 0)
        status_->clear();
    else if (model_->AllFetched() && model_->AllFolded())
        status_->setText(QStringLiteral("Nenhuma linha cont\u00e9m \u201c%1\u201d.").arg(text));
    else
        status_->setText(QStringLiteral("Nenhuma linha lida at\u00e9 agora cont\u00e9m \u201c%1\u201d.").arg(text));
}

void TPickerDialog::MarkAll(bool marked)
{
    fetchAll();
    if (!filter_->text().isEmpty() && !model_->AllFolded()) {
        // Every row the filter shows, not only those it has looked at so far.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        model_->FoldAll();
        QApplication::restoreOverrideCursor();
    }
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(proxy_->rowCount()));
    for (int r = 0; r < proxy_->rowCount(); ++r)
        rows.push_back(proxy_->mapToSource(proxy_->index(r, 0)).row());
    model_->MarkRows(rows, marked);
    status_->clear();
}

int TPickerDialog::PasteCodes(const QString& text)
{
    std::vector<AnsiString> codes;
    for (const QString& code : text.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts))
        codes.push_back(FromQString(code));
    if (codes.empty()) {
        status_->setText(QStringLiteral("A área de transferência não tem códigos."));
        return 0;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<AnsiString> unknown = model_->MarkCodes(codes);
    QApplication::restoreOverrideCursor();
    QString status = QStringLiteral("%1 código(s) colado(s)").arg(codes.size());
    if (!unknown.empty()) {
        QStringList names;
        for (size_t i = 0; i < unknown.size() && i < 10; ++i)
            names << ToQString(unknown[i]);
        status += QStringLiteral("; não encontrado(s): %1%2")
                      .arg(names.join(QStringLiteral(", ")), unknown.size() > 10 ? QStringLiteral(", …") : QString());
    }
    status_->setText(status + QLatin1Char('.'));
    return static_cast<int>(unknown.size());
}

void TPickerDialog::ToggleCurrent()
{
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid())
        return;
    const int row = proxy_->mapToSource(current).row();
    model_->SetMarked(row, !model_->Marked(row));
}

void TPickerDialog::updateCount()
{
    // While rows remain unread the total is a lower bound.
    const QString total = QString::number(model_->rowCount()) + (model_->AllFetched() ? "" : "+");
    count_->setText(QStringLiteral("%1 de %2 marcado(s)").arg(model_->MarkedCount()).arg(total));
}

bool TPickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == filter_ && ForwardsToList(key->key())) {
        // The list takes the focus, so that Space then marks instead of typing a blank.
        view_->setFocus();
        QApplication::sendEvent(view_, key);
        return true;
    }
    if (watched == view_) {
        if (key->key() == Qt::Key_Space) {
            ToggleCurrent();
            return true;
        }
        // Typing in the list goes on in the filter field.
        const QString text = key->text();
        if (!text.isEmpty() && text[0].isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            filter_->setFocus();
            filter_->insert(text);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
