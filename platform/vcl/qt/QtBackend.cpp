/*
 * Keeps one TFormWindow for each form that has been shown and passes the form's events on to it. A
 * window is made on the first FormShown, survives hiding, and leaves the map in FormDestroyed or
 * the backend's destructor. Calls coming from the forms raise driving_ while they touch Qt. What
 * the user does goes the other way, through RunUserEvent, which ends by putting Qt's focus back on
 * the active control. Dialogs and menus run through execDialog and execMenu, which cover the
 * hourglass with an arrow while they wait.
 */
#include "QtBackend.h"

#include "FormWindow_p.h"
#include "MessageDialogs.h"
#include "QtConvert_p.h"

#include <QApplication>
#include <QCursor>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <stdexcept>

namespace {
// Model code that shows a form or brings it forward: Qt's echoes of it are not the user's.
struct TDriving {
    // A depth and not a flag, because these events can nest: showing a form that activates another
    // goes 1, 2, 1, and the outer call still counts as driving.
    explicit TDriving(int& depth) : depth_(depth) { ++depth_; }
    ~TDriving() { --depth_; }
    int& depth_;
};

// The hourglass is for work; over a dialog waiting for the user, the arrow.
struct TArrowOverDialog {
    explicit TArrowOverDialog(bool busy) : busy_(busy)
    {
        // Qt stacks override cursors, so the arrow covers the hourglass and popping it brings the
        // hourglass back. busy_ is a copy, so the pop matches the push even if the backend's flag
        // changes while the dialog is open.
        if (busy_)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~TArrowOverDialog()
    {
        if (busy_)
            QApplication::restoreOverrideCursor();
    }
    bool busy_;
};
} // namespace

TQtBackend::TQtBackend(QMdiArea* mdiArea) : mdiArea_(mdiArea)
{
    // The cast also turns away a plain QCoreApplication, with which no widget can be created.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::logic_error("TQtBackend: a QApplication must exist before the backend");
}

TQtBackend::~TQtBackend()
{
    for (auto& [form, window] : windows_) {
        window->Destroy();
        delete window;
    }
    windows_.clear();
    // After the loop, so that a sub-window handed to keepSubWindow during it goes too. The spare
    // has no parent that would delete it.
    delete spareSubWindow_;
    if (busyCursor_)
        QApplication::restoreOverrideCursor();
}

void TQtBackend::SetMdiArea(QMdiArea* mdiArea) { mdiArea_ = mdiArea; }

QMdiSubWindow* TQtBackend::takeSubWindow()
{
    if (QMdiSubWindow* sub = spareSubWindow_) {
        // The slot is emptied before the window is handed out, so one sub-window can't serve two
        // forms.
        spareSubWindow_ = nullptr;
        return sub;
    }
    auto* sub = new QMdiSubWindow;
    // Closing must not delete it: keepSubWindow decides whether it is reused or deleted.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    return sub;
}

void TQtBackend::keepSubWindow(QMdiSubWindow* sub)
{
    // Only an emptied window in its normal state comes back as a new one would be.
    const Qt::WindowStates resized = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    // A maximized, shaded or still filled window fails here, as does any window while the slot is
    // taken. The area is checked because the removal below goes through it.
    const bool reusable = !spareSubWindow_ && !sub->widget() && !(sub->windowState() & resized) && !sub->isShaded() &&
                          sub->mdiArea();
    if (!reusable) {
        sub->deleteLater();
        return;
    }
    sub->mdiArea()->removeSubWindow(sub);
    spareSubWindow_ = sub;
}

QMdiArea* TQtBackend::MdiArea() const { return mdiArea_; }

TFormWindow* TQtBackend::windowOf(const TCustomForm* form) const
{
    auto it = windows_.find(form);
    return it == windows_.end() ? nullptr : it->second;
}

QWidget* TQtBackend::FormWindow(const TCustomForm* form) const
{
    TFormWindow* w = windowOf(form);
    return w ? w->Frame() : nullptr;
}

QWidget* TQtBackend::FormClient(const TCustomForm* form) const
{
    TFormWindow* w = windowOf(form);
    return w ? w->Client() : nullptr;
}

QWidget* TQtBackend::ControlWidget(const TControl* control) const
{
    TFormWindow* w = control ? windowOf(control->ParentForm()) : nullptr;
    return w ? w->WidgetOf(control) : nullptr;
}

QImage TQtBackend::Grab(const TCustomForm* form) const
{
    QWidget* frame = FormWindow(form);
    return frame ? frame->grab().toImage() : QImage();
}

void TQtBackend::RunUserEvent(const std::function<void()>& event)
{
    // An event that arrives when there is no Application is dropped without being run.
    if (!Application)
        return;
    try {
        event();
    } catch (const std::exception& e) {
        reportFailure(e.what());
    } catch (...) {
        reportFailure("an unknown failure");
    }
    // Also reached after a failure, once its message box is closed.
    SyncFocus();
}

void TQtBackend::reportFailure(const char* what)
{
    // Only the backend's own failures get past the dispatch; their texts are UTF-8.
    qCritical("Qt backend: %s", what);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Erro"), QString::fromUtf8(what), QMessageBox::Ok,
                    dialogParent());
    box.setTextFormat(Qt::PlainText);
    execDialog(box);
}

void TQtBackend::SyncFocus()
{
    if (!Screen || !Screen->ActiveForm())
        return;
    if (TFormWindow* w = windowOf(Screen->ActiveForm()))
        w->FocusActiveControl();
}

void TQtBackend::FormShown(TCustomForm* form)
{
    TDriving driving(driving_);
    // A reference into the map: a first showing finds null and stores the new window in place,
    // while a form shown again gets the window it had.
    TFormWindow*& w = windows_[form];
    if (!w)
        w = new TFormWindow(*this, *form, mdiArea_);
    w->Show();
    lists_.PreparePicker(); // in the idle time after the form is on screen
}

void TQtBackend::FormHidden(TCustomForm* form)
{
    TDriving driving(driving_);
    if (TFormWindow* w = windowOf(form))
        w->Hide();
}

void TQtBackend::FormActivated(TCustomForm* form)
{
    TDriving driving(driving_);
    if (TFormWindow* w = windowOf(form))
        w->Activate();
}

void TQtBackend::FormDestroyed(TCustomForm* form)
{
    auto it = windows_.find(form);
    if (it == windows_.end())
        return;
    TFormWindow* w = it->second;
    // Out of the map before Destroy, so a lookup made during the teardown finds no window instead
    // of one half taken apart.
    windows_.erase(it);
    w->Destroy();
    w->deleteLater(); // we may be inside one of its events
}

void TQtBackend::FormRefreshed(TCustomForm* form)
{
    if (TFormWindow* w = windowOf(form)) {
        w->AddMissingWidgets();
        if (w->Client())
            w->Client()->update();
    }
}

void TQtBackend::FocusChanged(TCustomForm* form, TWinControl*)
{
    // A form in the background keeps its choice for when it comes forward.
    if (!Screen || Screen->ActiveForm() != form)
        return;
    TDriving driving(driving_);
    if (TFormWindow* w = windowOf(form))
        w->FocusActiveControl();
}

void TQtBackend::CursorChanged(int cursor)
{
    const bool busy = cursor == crHourGlass;
    // Only a change gets through, so at most one hourglass is pushed: setting crHourGlass twice
    // and then another cursor gives one push and one pop. The destructor's single restore relies
    // on this.
    if (busy == busyCursor_)
        return;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    busyCursor_ = busy;
}

QWidget* TQtBackend::dialogParent() const
{
    // An open modal dialog comes first, so that a second one is stacked over it and not behind it.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (Screen && Screen->ActiveForm())
        if (QWidget* frame = FormWindow(Screen->ActiveForm()))
            return frame->window();
    if (mdiArea_)
        return mdiArea_->window();
    return QApplication::activeWindow();
}

int TQtBackend::execDialog(QDialog& dialog)
{
    // The zero timer fires once exec() runs its event loop. With the dialog as its context it is
    // dropped if the dialog dies first, and the hook is tested again because it may have been
    // cleared meanwhile.
    if (OnDialogShown)
        QTimer::singleShot(0, &dialog, [this, &dialog] {
            try {
                if (OnDialogShown)
                    OnDialogShown(dialog);
            } catch (const std::exception& e) {
                qCritical("Qt backend: the dialog hook failed: %s", e.what());
                // The exception must not travel through Qt's event loop, and without the reject
                // the dialog would stay open waiting for an answer.
                dialog.reject();
            }
        });
    TArrowOverDialog arrow(busyCursor_);
    return dialog.exec();
}

QAction* TQtBackend::execMenu(QMenu& menu, const QPoint& where)
{
    TArrowOverDialog arrow(busyCursor_);
    return menu.exec(where);
}

// These point into the backend's own members, so they are valid only as long as it lives.
TUserServices TQtBackend::Services() { return {&lists_, &files_, &prompts_, &help_, viewer_.get(), nullptr}; }
