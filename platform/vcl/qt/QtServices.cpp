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
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>

std::optional<size_t> TQtListDialogs::ChooseRow(const TSearchRequest& request)
{
    TSearchDialog dialog(request, backend_.dialogParent());
    if (dialog.Failure())
        std::rethrow_exception(dialog.Failure());
    const int result = backend_.execDialog(dialog);
    if (dialog.Failure())
        std::rethrow_exception(dialog.Failure());
    return result == QDialog::Accepted ? dialog.ChosenRow() : std::nullopt;
}

std::optional<std::vector<size_t>> TQtListDialogs::PickRows(const TPickerRequest& request)
{
    std::optional<std::vector<size_t>> rows;
    {
        TPickerDialog dialog(request, backend_.dialogParent());
        if (dialog.Failure())
            std::rethrow_exception(dialog.Failure());
        const int result = backend_.execDialog(dialog);
        if (dialog.Failure())
            std::rethrow_exception(dialog.Failure());
        if (result == QDialog::Accepted) {
            rows = dialog.MarkedRows();
            if (dialog.Failure())
                std::rethrow_exception(dialog.Failure());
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

int TQtPrompts::PopupMenu(const std::vector<AnsiString>& items, const TControl* at)
{
    QMenu menu(backend_.dialogParent());
    for (const AnsiString& item : items)
        menu.addAction(ToQString(item));
    QWidget* widget = at ? backend_.ControlWidget(at) : nullptr;
    const QPoint where = widget ? widget->mapToGlobal(QPoint(0, widget->height())) : QCursor::pos();
    QAction* chosen = backend_.execMenu(menu, where);
    return chosen ? static_cast<int>(menu.actions().indexOf(chosen)) : -1;
}

TQtHelpViewer::~TQtHelpViewer() { delete window_; }

void TQtHelpViewer::ShowHelp(const THelpRequest& request)
{
    if (!window_) {
        window_ = new THelpWindow;
        window_->setAttribute(Qt::WA_QuitOnClose, false);
    }
    QMdiArea* area = backend_.MdiArea();
    window_->ShowPage(QString::fromStdString(request.Page), area ? area->window() : backend_.dialogParent());
}
