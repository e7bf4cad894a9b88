#pragma once
// The Qt backend: each shown form becomes a window of real widgets (an MDI child of the host's
// main window, or a top-level window without an MDI area); it owns the Qt services, whose
// dialogs it runs over those windows. The controls stay the truth: the widgets show their state
// and send every key and click back to them through the application's dispatch.
#include "Backend.h"
#include "HelpWindow.h"
#include "QtReportViewer.h"
#include "QtServices.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QMdiArea;
class QMdiSubWindow;
class QWidget;
class TControl;
class TFormWindow;

class TQtBackend : public TWidgetBackend {
public:
    // A QApplication must exist. Forms shown later go into mdiArea; without one they become
    // top-level windows.
    explicit TQtBackend(QMdiArea* mdiArea = nullptr);
    ~TQtBackend() override;
    TQtBackend(const TQtBackend&) = delete;
    TQtBackend& operator=(const TQtBackend&) = delete;

    void SetMdiArea(QMdiArea* mdiArea);
    QMdiArea* MdiArea() const;

    // The window of a shown form (its MDI sub-window or top-level widget), its client area and
    // the widget of one of its controls; null when there is none.
    QWidget* FormWindow(const TCustomForm* form) const;
    QWidget* FormClient(const TCustomForm* form) const;
    QWidget* ControlWidget(const TControl* control) const;
    // The form's window as it looks now, frame and title included.
    QImage Grab(const TCustomForm* form) const;
    // The help window, null until help was asked for.
    THelpWindow* HelpWindow() const { return help_.Window(); }

    // Called with each modal dialog once it is on screen, from inside its event loop: to grab it
    // for a picture, or to answer it in a test. The dialog stays open until someone closes it.
    std::function<void(QDialog&)> OnDialogShown;
    // What was done, for the host's status bar ("Relatório salvo em ...").
    std::function<void(const QString&)> OnStatus;
    void Status(const QString& text) const
    {
        if (OnStatus)
            OnStatus(text);
    }
    // A report run shows its progress once it has taken this long.
    int ProgressDelayMs = 500;

    // Runs what the user did (User:: calls, Application->Dispatch) from a Qt event: nothing gets
    // past it into Qt's event loop, and afterwards Qt's focus follows the active control.
    void RunUserEvent(const std::function<void()>& event);
    // Qt's focus to the active control of the active form.
    void SyncFocus();

    void FormShown(TCustomForm* form) override;
    void FormHidden(TCustomForm* form) override;
    void FormActivated(TCustomForm* form) override;
    void FormDestroyed(TCustomForm* form) override;
    void FormRefreshed(TCustomForm* form) override;
    void FocusChanged(TCustomForm* form, TWinControl* control) override;
    void CursorChanged(int cursor) override;
    // The Qt services below; none of them keeps failures of its own.
    TUserServices Services() override;

    TQtListDialogs& ListDialogs() { return lists_; }
    TQtFileDialogs& FileDialogs() { return files_; }
    TQtPrompts& Prompts() { return prompts_; }
    TQtHelpViewer& HelpViewer() { return help_; }
    TQtReportViewer& Viewer() { return *viewer_; }

private:
    friend class TFormWindow;
    friend class TQtReportViewer;
    friend class TQtListDialogs;
    friend class TQtFileDialogs;
    friend class TQtPrompts;
    friend class TQtHelpViewer;
    TFormWindow* windowOf(const TCustomForm* form) const;
    QWidget* dialogParent() const;
    int execDialog(QDialog& dialog);
    QAction* execMenu(QMenu& menu, const QPoint& where);
    void reportFailure(const char* what);
    // A closed form's sub-window, kept for the next form: making one decodes the style's
    // title-bar pictures, a tenth of opening a form.
    QMdiSubWindow* takeSubWindow();
    void keepSubWindow(QMdiSubWindow* sub);

    QPointer<QMdiArea> mdiArea_;
    QPointer<QMdiSubWindow> spareSubWindow_; // hidden, outside any area, without a widget
    std::map<const TCustomForm*, TFormWindow*> windows_;
    int driving_ = 0;         // inside a form event of the controls: Qt's echoes of it are ignored
    bool busyCursor_ = false; // the hourglass override is on
    TQtListDialogs lists_{*this};
    TQtFileDialogs files_{*this};
    TQtPrompts prompts_{*this};
    TQtHelpViewer help_{*this};
    std::unique_ptr<TQtReportViewer> viewer_ = std::make_unique<TQtReportViewer>(*this);
};
