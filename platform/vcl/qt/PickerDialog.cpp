#include "PickerDialog.h"

#include "QtConvert_p.h"
#include "RowSourceModel.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>

namespace {

// Small enough for a key pressed meanwhile to wait no longer than a frame or two.
constexpr size_t kLoadSlice = 1000;

// Rows the list gets at a time as the user scrolls: many screens, few bytes.
constexpr size_t kExposeStep = 1000;

// How often to look for rows that a reader of their own is still bringing: often enough that the
// first ones show within a frame of their arrival, at a cost of a timer tick.
constexpr int kArrivalPollMs = 4;

// Regular plurals of the nouns a picker is titled with: "cliente" -> "clientes", "filial" -> "filiais".
QString plural(const QString& noun)
{
    if (noun.endsWith(QLatin1Char('l')))
        return noun.chopped(1) + QStringLiteral("is");
    if (noun.endsWith(QLatin1Char('m')))
        return noun.chopped(1) + QStringLiteral("ns");
    if (noun.endsWith(QLatin1Char('r')) || noun.endsWith(QLatin1Char('z')) || noun.endsWith(QLatin1Char('s')))
        return noun + QStringLiteral("es");
    return noun + QLatin1Char('s');
}

} // namespace

QString ChosenText(const QString& title, size_t chosen)
{
    const QString noun = title.isEmpty() ? QStringLiteral("item") : title.toLower();
    if (chosen == 0)
        return QStringLiteral("Nenhum %1 escolhido").arg(noun);
    if (chosen == 1)
        return QStringLiteral("1 %1 escolhido").arg(noun);
    return QStringLiteral("%1 %2 escolhidos").arg(GroupedNumber(chosen), plural(noun));
}

TPickerDialog::TPickerDialog(QWidget* parent) : TListDialog("PickRows: the picker request", true, parent)
{
    auto* markAll = new QPushButton(QStringLiteral("&Marcar todos"));
    auto* unmarkAll = new QPushButton(QStringLiteral("&Desmarcar todos"));
    auto* paste = new QPushButton(QStringLiteral("&Colar códigos"));
    paste->setToolTip(QStringLiteral("Marca as linhas dos códigos ou CNPJ/CPF copiados, com ou sem zeros e "
                                     "pontuação (separados por espaços, vírgulas, ponto e vírgula ou linhas)"));
    for (QPushButton* b : {markAll, unmarkAll, paste}) {
        b->setAutoDefault(false);
        actions_->addWidget(b);
    }
    actions_->addStretch(1);
    actions_->addWidget(count_);
    resize(620, 460);
    proxy_->ExposeInSteps(kExposeStep);

    connect(markAll, &QPushButton::clicked, this, [this] { MarkAll(true); });
    connect(unmarkAll, &QPushButton::clicked, this, [this] { MarkAll(false); });
    connect(paste, &QPushButton::clicked, this, [this] { PasteCodes(QApplication::clipboard()->text()); });
    connect(view_, &QTableView::doubleClicked, this, [this] { ToggleCurrent(); });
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
    model_->OnMarksChanged = [this] { updateCount(); };
    model_->OnFailure = [this] {
        QTimer::singleShot(0, this, [this, opening = opening_] {
            if (opening == opening_)
                reject();
        });
    };
}

TPickerDialog::TPickerDialog(const TPickerRequest& request, QWidget* parent) : TPickerDialog(parent) { Open(request); }

void TPickerDialog::Open(const TPickerRequest& request)
{
    ++opening_;
    loader_->stop();
    filter_->setText(QString()); // its undo history too
    status_->clear();
    attach(request.Title, request.Rows);
    setWindowTitle(request.Title.empty() ? QStringLiteral("Seleção") : ToQString(request.Title));
    if (!request.Title.empty())
        model_->SetKeyHint(ToQString(request.Title));
    model_->SetMarkedKeys(request.MarkedKeys);
    view_->setAccessibleName(windowTitle());
    loader_->start(kArrivalPollMs); // the first screen is painted, and the first key answered, before the rest is read
    updateCount();
    updateFilterStatus();
    selectFirst();
    view_->setFocus();
    setResult(0);
}

void TPickerDialog::Release()
{
    ++opening_;
    loader_->stop();
    filter_->setText(QString());
    detach();
    status_->clear();
    count_->clear();
}

std::vector<size_t> TPickerDialog::MarkedRows()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<size_t> rows = model_->MarkedRows();
    QApplication::restoreOverrideCursor();
    return rows;
}

QString TPickerDialog::StatusText() const { return status_->text(); }

void TPickerDialog::fetchAll()
{
    if (model_->AllFetched())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    model_->FetchAll();
    QApplication::restoreOverrideCursor();
}

// Between the user's keys: reads the rows as they come and lets the filter look at them, a slice
// of each at a time, so that no key waits for more than a slice.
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
    if (proxy_->ScanSome(kLoadSlice))
        busy = true;
    updateFilterStatus();
    if (busy)
        loader_->setInterval(0);
    else if (!model_->AllFetched())
        loader_->setInterval(kArrivalPollMs); // nothing to do but wait: leave the processor alone
    else
        loader_->stop();
}

void TPickerDialog::filterChanged(const QString& text)
{
    proxy_->SetFilterText(text);
    if (proxy_->rowCount() > 0)
        view_->selectRow(0);
    updateFilterStatus();
    if (!proxy_->AllScanned() && !loader_->isActive())
        loader_->start(0);
}

// Said, so that a list emptied by a stray character is not taken for an empty table.
void TPickerDialog::updateFilterStatus()
{
    const QString text = filter_->text();
    if (model_->rowCount() == 0 && !model_->AllFetched())
        status_->setText(QStringLiteral("Lendo a lista\u2026"));
    else if (text.isEmpty() || proxy_->rowCount() > 0)
        status_->clear();
    else if (model_->AllFetched() && proxy_->AllScanned())
        status_->setText(QStringLiteral("Nenhuma linha cont\u00e9m \u201c%1\u201d.").arg(text));
    else
        status_->setText(QStringLiteral("Nenhuma linha lida at\u00e9 agora cont\u00e9m \u201c%1\u201d.").arg(text));
}

void TPickerDialog::MarkAll(bool marked)
{
    fetchAll();
    if (!proxy_->AllScanned()) {
        // Every row the filter shows, not only those it has looked at so far.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        model_->FoldAll();
        QApplication::restoreOverrideCursor();
    }
    std::vector<int> rows;
    rows.reserve(proxy_->ShownRows());
    for (size_t r = 0; r < proxy_->ShownRows(); ++r)
        rows.push_back(proxy_->ShownSourceRow(r));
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
    const TRowSourceModel::TPasted pasted = model_->MarkCodes(codes);
    const std::vector<AnsiString>& unknown = pasted.Unknown;
    QApplication::restoreOverrideCursor();
    QString status = QStringLiteral("%1 marcado(s)").arg(GroupedNumber(pasted.Rows));
    if (!unknown.empty()) {
        constexpr size_t kNamed = 10;
        QStringList names;
        for (size_t i = 0; i < unknown.size() && i < kNamed; ++i)
            names << ToQString(unknown[i]);
        status += QStringLiteral("; não encontrado(s): %1%2")
                      .arg(names.join(QStringLiteral(", ")),
                           unknown.size() > kNamed
                               ? QStringLiteral(" e mais %1").arg(GroupedNumber(unknown.size() - kNamed))
                               : QString());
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
    const size_t marked = model_->MarkedCount();
    if (!model_->AllFetched()) {
        QString text = QStringLiteral("%1 lidos...").arg(GroupedNumber(static_cast<size_t>(model_->rowCount())));
        if (marked > 0)
            text += QStringLiteral(" %1 marcado(s)").arg(GroupedNumber(marked));
        count_->setText(text);
        return;
    }
    count_->setText(QStringLiteral("%1 de %2 marcado(s)")
                        .arg(GroupedNumber(marked), GroupedNumber(static_cast<size_t>(model_->rowCount()))));
}

bool TPickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return TListDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    if (watched == filter_ && (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown)) {
        // The list takes the focus, so that Space then marks instead of typing a blank; Up and
        // Down land on the row the user sees highlighted.
        view_->setFocus();
        if (!view_->currentIndex().isValid() || k == Qt::Key_PageUp || k == Qt::Key_PageDown)
            QApplication::sendEvent(view_, key);
        return true;
    }
    if (watched == view_) {
        if (k == Qt::Key_Space) {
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
    return TListDialog::eventFilter(watched, event);
}
