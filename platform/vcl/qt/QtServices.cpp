/*
 * Runs the search, picker, save, message, prompt, menu and help windows and turns their outcome
 * into plain return values, with nullopt or -1 for a choice not made. The modal dialogs go through
 * the backend's execDialog and are read before they are destroyed. The picker differs: one window
 * lives on between requests, made ready step by step in idle time, lent to a request and marked as
 * in use while it runs. A failure met inside the search or picker dialog is held there and
 * rethrown once control is back here.
 */
#include "QtServices.h"

#include "HelpWindow.h"
#include "MessageDialogs.h"
#include "PickerDialog.h"
#include "QtBackend.h"
#include "QtConvert_p.h"
#include "SearchDialog.h"

#include <QCursor>
#include <QFileDialog>
#include <QInputDialog>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <stdexcept>

std::optional<size_t> TQtListDialogs::ChooseRow(const TSearchRequest& request)
{
    TSearchDialog dialog(request, backend_.dialogParent());
    // Building the dialog may already have failed; it is then not shown at all.
    if (dialog.Failure())
        std::rethrow_exception(dialog.Failure());
    const int result = backend_.execDialog(dialog);
    // An exception must not cross Qt's event loop, so one met while the dialog ran waits in
    // Failure() until here.
    if (dialog.Failure())
        std::rethrow_exception(dialog.Failure());
    return result == QDialog::Accepted ? dialog.ChosenRow() : std::nullopt;
}

namespace {

// The steps that make the picker's window ready, each short enough for the window never to go
// still: made; styled and laid out; its native window; painted once off screen (fonts, the
// style's pictures).
constexpr int kPickerSteps = 4;

} // namespace

TQtListDialogs::TQtListDialogs(TQtBackend& backend) : backend_(backend), context_(std::make_unique<QObject>()) {}

// When the parent window went first, it took the picker with it and the QPointer is null; the
// delete then does nothing.
TQtListDialogs::~TQtListDialogs() { delete picker_; }

void TQtListDialogs::PreparePicker()
{
    if (preparing_ || (picker_ && prepared_ >= kPickerSteps))
        return;
    preparing_ = true;
    // A zero timer fires once control is back in the event loop, so events already waiting get
    // their turn between two steps.
    QTimer::singleShot(0, context_.get(), [this] { prepareStep(); });
}

void TQtListDialogs::prepareStep()
{
    // Cleared before the work, or the PreparePicker call at the end would take this step for one
    // still due and queue nothing.
    preparing_ = false;
    if (pickerInUse_)
        return; // shown already: nothing left to make ready
    if (!picker_) {
        // Qt deletes the picker with this parent. keptPicker moves it when a request comes from
        // another window.
        QWidget* parent = backend_.MdiArea() ? backend_.MdiArea()->window() : backend_.dialogParent();
        picker_ = new TPickerDialog(parent);
        prepared_ = 1;
    } else if (prepared_ == 1) {
        picker_->ensurePolished();
        picker_->layout()->activate();
        prepared_ = 2;
    } else if (prepared_ == 2) {
        picker_->winId();
        prepared_ = 3;
    } else if (prepared_ == 3) {
        picker_->grab();
        prepared_ = 4;
    }
    if (prepared_ < kPickerSteps)
        PreparePicker();
}

TPickerDialog* TQtListDialogs::PreparedPicker() const { return prepared_ >= kPickerSteps ? picker_.data() : nullptr; }

void TQtListDialogs::DiscardPicker()
{
    // PickRows still holds a plain pointer to the window it is running.
    if (pickerInUse_)
        return;
    delete picker_;
    prepared_ = 0;
}

TPickerDialog* TQtListDialogs::keptPicker(QWidget* parent)
{
    if (!picker_) {
        picker_ = new TPickerDialog(parent);
        prepared_ = 1;
    } else if (picker_->parentWidget() != parent) {
        // setParent without the flags would clear the window flag and embed the dialog in its
        // parent as an ordinary child widget.
        picker_->setParent(parent, picker_->windowFlags());
    }
    prepared_ = kPickerSteps; // showing it does the rest
    return picker_;
}

std::optional<std::vector<size_t>> TQtListDialogs::PickRows(const TPickerRequest& request)
{
    std::optional<std::vector<size_t>> rows;
    {
        // A picker opened from inside the kept one (never, today) gets a window of its own.
        std::unique_ptr<TPickerDialog> own;
        TPickerDialog* picker = nullptr;
        if (pickerInUse_) {
            own = std::make_unique<TPickerDialog>(backend_.dialogParent());
            picker = own.get();
        } else {
            picker = keptPicker(backend_.dialogParent());
            pickerInUse_ = true;
        }
        // Gives the picker back on a normal end and on a throw alike. Being declared after own, it
        // is destroyed first, so Release() still finds that window alive.
        struct TRelease {
            TQtListDialogs& lists;
            QPointer<TPickerDialog> picker;
            bool kept;
            ~TRelease()
            {
                if (picker)
                    picker->Release();
                if (kept)
                    lists.pickerInUse_ = false;
            }
        } release{*this, picker, !own};
        picker->Open(request);
        if (picker->Failure())
            std::rethrow_exception(picker->Failure());
        const int result = backend_.execDialog(*picker);
        // execDialog may return because the parent was destroyed, and picker would then dangle.
        // Only the QPointer can tell, so it is asked before picker is touched again.
        if (!release.picker)
            throw std::runtime_error("PickRows: the picker's window was closed with its parent");
        if (picker->Failure())
            std::rethrow_exception(picker->Failure());
        if (result == QDialog::Accepted) {
            rows = picker->MarkedRows();
            // Collecting the marked rows can fail too, and a partial choice must not be returned
            // as the user's.
            if (picker->Failure())
                std::rethrow_exception(picker->Failure());
        }
    }
    // A cancelled picker leaves the choice the caller came with.
    backend_.Status(ChosenText(ToQString(request.Title), rows ? rows->size() : request.MarkedKeys.size()));
    return rows;
}

std::optional<AnsiString> TQtFileDialogs::SaveFileName(const TSaveRequest& request)
{
    TSaveFileDialog save(request, backend_.dialogParent());
    if (backend_.execDialog(save.Dialog()) != QDialog::Accepted)
        return std::nullopt;
    const QString path = save.ChosenPath();
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString(); // paths stay UTF-8: code page 1252 cannot hold every name
}

void TQtPrompts::ShowMessage(TMessageKind kind, const AnsiString& text)
{
    std::unique_ptr<QMessageBox> box = MakeMessageBox(kind, text, backend_.dialogParent());
    backend_.execDialog(*box);
}

void TQtPrompts::ShowFailure(const AnsiString& text, const AnsiString& detail)
{
    std::unique_ptr<QMessageBox> box = MakeMessageBox(TMessageKind::Error, text, backend_.dialogParent(), detail);
    backend_.execDialog(*box);
}

std::optional<AnsiString> TQtPrompts::PromptText(const AnsiString& caption, const AnsiString& prompt,
                                                 const AnsiString& value)
{
    std::unique_ptr<QInputDialog> dialog = MakePrompt(caption, prompt, value, backend_.dialogParent());
    if (backend_.execDialog(*dialog) != QDialog::Accepted)
        return std::nullopt;
    return FromQString(dialog->textValue());
}

// Returns the position of the chosen item in items, or -1 when the menu was closed without a
// choice. The menu opens under the control's bottom-left corner, or at the mouse when there is no
// control or it has no widget.
int TQtPrompts::PopupMenu(const std::vector<AnsiString>& items, const TControl* at)
{
    QMenu menu(backend_.dialogParent());
    for (const AnsiString& item : items)
        menu.addAction(ToQString(item));
    QWidget* widget = at ? backend_.ControlWidget(at) : nullptr;
    const QPoint where = widget ? widget->mapToGlobal(QPoint(0, widget->height())) : QCursor::pos();
    QAction* chosen = backend_.execMenu(menu, where);
    // Found by the action, not by its text, so two items with equal texts keep their own
    // positions: the third action gives 2.
    return chosen ? static_cast<int>(menu.actions().indexOf(chosen)) : -1;
}

TQtHelpViewer::~TQtHelpViewer() { delete window_; }

void TQtHelpViewer::ShowHelp(const THelpRequest& request)
{
    if (!window_) {
        window_ = new THelpWindow;
        // A help window left open must not keep the application running after its last other
        // window closes.
        window_->setAttribute(Qt::WA_QuitOnClose, false);
    }
    QMdiArea* area = backend_.MdiArea();
    window_->ShowPage(QString::fromStdString(request.Page), area ? area->window() : backend_.dialogParent());
}
