#include "QtReportViewer.h"

#include "Exceptions.h"
#include "PreviewDialog.h"
#include "QtBackend.h"
#include "QtConvert_p.h"
#include "ReportEditDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

QString brazilian(size_t n)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(static_cast<qulonglong>(n));
}

// The progress of long work: the busy cursor at once, then after delayMs a window with a
// "Cancelar" that only Esc or a click presses (Enter typed for the window beneath must not cancel).
// Keys typed meanwhile are kept and handed to the window that has the focus once it is gone.
class TProgressWindow : public QObject {
public:
    TProgressWindow(QWidget* parent, int delayMs, const std::function<void(QDialog&)>& shown)
        : parent_(parent), delayMs_(delayMs), shown_(shown), focusBefore_(QApplication::focusWidget())
    {
        clock_.start();
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // Shown before the first step, which may open the query and take a while.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~TProgressWindow() override
    {
        QApplication::restoreOverrideCursor();
        if (dialog_)
            qApp->removeEventFilter(this);
        dialog_.reset();
        replayKeys();
    }

    // False once the user cancelled. With a total, the bar shows the fraction done; widest is the
    // longest text this work will show, so the window is made wide enough for it at once.
    bool Update(const QString& text, size_t done = 0, size_t total = 0, const QString& widest = {})
    {
        if (!dialog_ && clock_.elapsed() >= delayMs_)
            open(text, widest);
        if (!dialog_) {
            // Input waits in the queue, not lost; the windows repaint.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
            return true;
        }
        dialog_->setLabelText(text);
        if (total > 0) {
            const int scale = total > 1000000 ? static_cast<int>(total / 1000000 + 1) : 1; // an int range
            dialog_->setRange(0, static_cast<int>(total / static_cast<size_t>(scale)));
            dialog_->setValue(static_cast<int>(std::min(done, total) / static_cast<size_t>(scale)));
        }
        if (dialog_->sizeHint().width() > dialog_->width())
            dialog_->resize(dialog_->sizeHint().width(), dialog_->height());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return !dialog_->wasCanceled();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!dialog_ || !widget || (widget != dialog_.get() && !dialog_->isAncestorOf(widget)))
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            if (event->type() == QEvent::KeyPress)
                dialog_->cancel(); // a dialog's own Esc would only hide it
            return true;
        }
        if (event->type() == QEvent::KeyPress)
            keys_.push_back(std::unique_ptr<QKeyEvent>(key->clone()));
        return true;
    }

private:
    void open(const QString& text, const QString& widest)
    {
        dialog_ = std::make_unique<QProgressDialog>(parent_);
        auto* cancel = new QPushButton(QStringLiteral("Cancelar"));
        cancel->setAutoDefault(false);
        cancel->setDefault(false);
        cancel->setFocusPolicy(Qt::NoFocus);
        dialog_->setCancelButton(cancel);
        dialog_->setWindowTitle(QStringLiteral("Relatório"));
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setRange(0, 0);
        dialog_->setLabelText(widest.isEmpty() ? text : widest);
        dialog_->resize(std::max(dialog_->sizeHint().width() + 24, 360), dialog_->sizeHint().height());
        dialog_->setLabelText(text);
        qApp->installEventFilter(this);
        dialog_->show();
        if (shown_)
            QTimer::singleShot(0, dialog_.get(), [this] {
                if (shown_)
                    shown_(*dialog_);
            });
    }

    // Each key to the focus of the moment it is delivered (the window that follows the work), or
    // back where the focus was when no window has it.
    void replayKeys()
    {
        for (auto& key : keys_)
            QTimer::singleShot(0, qApp, [key = std::shared_ptr<QKeyEvent>(std::move(key)), before = focusBefore_] {
                QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : before.data();
                if (target) {
                    QKeyEvent press(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
                    QApplication::sendEvent(target, &press);
                    QKeyEvent release(QEvent::KeyRelease, key->key(), key->modifiers(), key->text());
                    QApplication::sendEvent(target, &release);
                }
            });
        keys_.clear();
    }

    QWidget* parent_;
    int delayMs_;
    const std::function<void(QDialog&)>& shown_;
    QElapsedTimer clock_;
    std::unique_ptr<QProgressDialog> dialog_;
    std::vector<std::unique_ptr<QKeyEvent>> keys_;
    QPointer<QWidget> focusBefore_;
};

bool firstPage(const TReportJob& job) { return job.Document().PageCount() > 0; }
bool never(const TReportJob&) { return false; }

// Over the main window and within it: its MDI area (or the window itself), a margin inside.
void placeOver(QDialog& dialog, QMdiArea* area, QWidget* parent)
{
    QWidget* over = area && area->isVisible() ? static_cast<QWidget*>(area->viewport()) : parent;
    if (!over || !over->isVisible())
        return;
    const QRect room(over->mapToGlobal(QPoint(0, 0)), over->size());
    // The geometry is the client's: the window manager's title bar goes above it.
    const int titleBar = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
    const QRect frame = room.adjusted(16, 8 + titleBar, -16, -8);
    if (frame.width() < 400 || frame.height() < 300)
        return; // too small to read a page in: the dialog's own size
    dialog.setGeometry(frame);
}

} // namespace

void TQtReportViewer::status(const QString& text) { backend_.Status(text); }

void TQtReportViewer::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EAbort&) {
        // cancelled: the status line says so already
    } catch (const Exception& e) {
        backend_.Prompts().ShowMessage(TMessageKind::Error, e.Message());
    } catch (const std::exception& e) {
        backend_.Prompts().ShowMessage(TMessageKind::Error, Utf8ToAnsi(e.what()));
    }
}

bool TQtReportViewer::stepWithProgress(TReportJob& job, bool (*enough)(const TReportJob&))
{
    TProgressWindow progress(backend_.dialogParent(), backend_.ProgressDelayMs, backend_.OnDialogShown);
    while (!enough(job) && job.Step()) {
        if (!progress.Update(QStringLiteral("Gerando o relatório: %1 linhas lidas, %2 páginas...")
                                 .arg(brazilian(job.RowsRead()), brazilian(job.Document().PageCount())))) {
            status(QStringLiteral("Relatório cancelado."));
            return false;
        }
    }
    return true;
}

bool TQtReportViewer::RunReport(TReportJob& job) { return stepWithProgress(job, never); }

TReportProgress TQtReportViewer::SaveProgress(const std::string& path)
{
    auto window = std::make_shared<TProgressWindow>(backend_.dialogParent(), backend_.ProgressDelayMs,
                                                    backend_.OnDialogShown);
    const QFileInfo file(QString::fromStdString(path));
    const QString unit = file.suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("páginas")
                             : QStringLiteral("linhas");
    const QString name = file.fileName();
    return [window, name, unit](size_t done, size_t total) {
        const QString pattern = QStringLiteral("Gravando %1: %2 de %3 %4");
        return window->Update(pattern.arg(name, brazilian(done), brazilian(total), unit), done, total,
                              pattern.arg(name, brazilian(total), brazilian(total), unit));
    };
}

void TQtReportViewer::ReportSaved(const TReportDocument&, const std::string& path)
{
    status(QStringLiteral("Relatório salvo em %1").arg(QString::fromStdString(path)));
}

void TQtReportViewer::SaveFailed(const std::string& path)
{
    status(QStringLiteral("O relatório não foi salvo em %1.").arg(QString::fromStdString(path)));
}

void TQtReportViewer::SaveCancelled() { status(QStringLiteral("Gravação cancelada; nenhum arquivo foi alterado.")); }

bool TQtReportViewer::print(const TReportDocument& document, QWidget* parent)
{
    QString printer = PrintTo.isEmpty() ? lastPrinter_ : PrintTo;
    bool printed = false;
    try {
        if (PrintTo.isEmpty())
            printed = PrintWithDialog(
                document, parent, [this](QDialog& d) { return backend_.execDialog(d); }, printer);
        else
            PrintToPrinter(document, PrintTo), printed = true;
    } catch (...) {
        status(QStringLiteral("O relatório não foi impresso."));
        throw;
    }
    if (!printed) {
        status(QStringLiteral("Impressão cancelada."));
        return false;
    }
    lastPrinter_ = printer;
    status(QStringLiteral("Relatório enviado para a impressora %1.").arg(printer));
    return true;
}

bool TQtReportViewer::PrintReport(TReportJob& job)
{
    if (!RunReport(job))
        return false;
    return print(job.Document(), backend_.dialogParent());
}

bool TQtReportViewer::PreviewReport(TReportJob& job, const TReportSaver& save)
{
    // Page 1 on screen as soon as it is laid out; the preview reads the rest while it is open.
    if (!stepWithProgress(job, firstPage))
        return false;
    const TReportDocument& document = job.Document();
    QWidget* parent = backend_.dialogParent();
    TPreviewDialog dialog(
        document,
        [this, &job, &document, &dialog] {
            guarded([&] {
                if (RunReport(job))
                    print(document, &dialog);
            });
        },
        parent, &job);
    if (save)
        dialog.SetSave([this, &job, &document, &save] {
            guarded([&] {
                if (RunReport(job))
                    save(document);
            });
        });
    placeOver(dialog, backend_.MdiArea(), parent ? parent->window() : nullptr);
    backend_.execDialog(dialog);
    if (dialog.Failure())
        std::rethrow_exception(dialog.Failure());
    return true;
}

bool TQtReportViewer::EditReport(TReportEditRequest& request)
{
    TReportEditDialog dialog(
        request,
        [this, &request, &dialog] {
            if (request.Preview) {
                TPreviewDialog preview(*request.Preview, nullptr, &dialog);
                backend_.execDialog(preview);
            }
        },
        backend_.dialogParent());
    dialog.SetAsk([this](QMessageBox& box) { return backend_.execDialog(box); });
    if (backend_.execDialog(dialog) != QDialog::Accepted || request.ReadOnly)
        return false;
    AnsiString text = dialog.DefinitionText();
    if (text == request.DefinitionText)
        return false;
    request.DefinitionText = std::move(text);
    return true;
}
