#pragma once
// The widgets of one shown form: its window (an MDI sub-window, or a top-level window without an
// MDI area), a widget per control and the events that come back from them.
#include "EventSink_p.h"
#include "Forms.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <unordered_map>

class QMdiArea;
class QMdiSubWindow;
class QWidget;
class TQtBackend;

class TFormWindow : public QObject, public TUserEventSink {
public:
    TFormWindow(TQtBackend& backend, TCustomForm& form, QMdiArea* area);
    ~TFormWindow() override;

    // The sub-window or the top-level widget, and the widget of the form's client area.
    QWidget* Frame() const;
    QWidget* Client() const { return client_; }
    QWidget* WidgetOf(const TControl* control) const;

    void Show();
    void Hide();
    // The model brought the form to the front: so does the window.
    void Activate();
    // Widgets for controls created since the form was shown.
    void AddMissingWidgets();
    // Qt's focus to the widget of the form's active control.
    void FocusActiveControl();
    // The form is going away: the controls lose their peers, the widgets go with the next turn
    // of the event loop (this object may be deep inside one of their events).
    void Destroy();
    void Forget(const TControl* control);
    // The form's caption, position and client size; the caption alone.
    void ApplyFormGeometry();
    void ApplyFormTitle();

    void RunUserEvent(const std::function<void()>& event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildChildren(TWinControl& parent, QWidget* parentWidget);
    void addControl(TControl& control, QWidget* parentWidget);
    void detachPeers(TControl& control);
    void activatedByQt();
    bool filterFrame(QEvent* event);
    bool mousePress(TControl& control, QEvent* event);
    bool mouseRelease(TControl& control, QEvent* event);
    bool keyPress(TControl& control, QEvent* event);
    // Qt's focus is on a control's widget: the frame that shows it follows.
    void showFocusFrame(QWidget* target);

    TQtBackend& backend_;
    TCustomForm& form_;
    QPointer<QMdiArea> area_;
    QPointer<QMdiSubWindow> sub_;
    QPointer<QWidget> client_;
    std::unordered_map<const TControl*, QPointer<QWidget>> widgets_;
    QHash<QObject*, TControl*> controlOf_;
    TControl* pressed_ = nullptr; // the control the primary button went down on
    bool pressSeen_ = false;      // ... and whether its widget saw the press
    QPointer<QWidget> focusFrame_;
    QPointer<QWidget> focusTarget_; // the widget FocusActiveControl last put the focus on
    bool destroyed_ = false;
    bool titleHeld_ = false; // the title waits until the window is first shown
};
