#include "FormWindow_p.h"

#include "Frames_p.h"
#include "MaskedLineEdit_p.h"
#include "Peers_p.h"
#include "QtBackend.h"
#include "QtConvert_p.h"
#include "UserInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>

namespace {
bool fixedSize(TFormBorderStyle s) { return s == bsSingle || s == bsDialog || s == bsToolWindow || s == bsNone; }

Qt::WindowFlags windowFlags(Qt::WindowType kind, TFormBorderStyle border)
{
    Qt::WindowFlags flags = kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (border != bsDialog)
        flags |= Qt::WindowMinimizeButtonHint;
    if (!fixedSize(border))
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

// Keys that a line edit keeps for itself: the clipboard's.
bool clipboardKey(const QKeyEvent& key)
{
    return key.matches(QKeySequence::Copy) || key.matches(QKeySequence::Cut) || key.matches(QKeySequence::Paste);
}
} // namespace

TFormWindow::TFormWindow(TQtBackend& backend, TCustomForm& form, QMdiArea* area)
    : backend_(backend), form_(form), area_(area)
{
}

TFormWindow::~TFormWindow()
{
    if (!destroyed_)
        Destroy();
    // Deleted at a safe turn of the event loop (or with the backend): the form's widgets go now,
    // and the emptied sub-window may serve the next form.
    if (sub_) {
        delete client_;
        backend_.keepSubWindow(sub_);
    }
}

QWidget* TFormWindow::Frame() const
{
    if (sub_)
        return sub_;
    return client_;
}

QWidget* TFormWindow::WidgetOf(const TControl* control) const
{
    if (control == &form_)
        return client_;
    auto it = widgets_.find(control);
    return it == widgets_.end() ? nullptr : it->second.data();
}

void TFormWindow::Show()
{
    if (destroyed_)
        return;
    if (!client_) {
        client_ = new QWidget;
        client_->setObjectName(ToQString(form_.Name()));
        if (area_) {
            sub_ = backend_.takeSubWindow();
            sub_->setWidget(client_);
            area_->addSubWindow(sub_, windowFlags(Qt::SubWindow, form_.BorderStyle()));
            sub_->installEventFilter(this);
            connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
                if (s && s == sub_)
                    activatedByQt();
            });
        } else {
            client_->setWindowFlags(windowFlags(Qt::Window, form_.BorderStyle()));
            client_->installEventFilter(this);
        }
        auto peer = CreateFormPeer(form_, client_, *this);
        TQtPeer* formPeer = peer.get();
        form_.SetPeer(std::move(peer));
        // A sub-window elides its title again for every geometry, flag, parent and layout change
        // it handles, a seventh of opening the window: it gets the title once it is shown and
        // laid out.
        titleHeld_ = sub_ != nullptr;
        formPeer->ApplyAll();
        buildChildren(form_, client_);
    }
    if (sub_ && sub_->isMinimized())
        sub_->showNormal();
    Frame()->show();
    if (titleHeld_) {
        QCoreApplication::sendPostedEvents(sub_, QEvent::LayoutRequest);
        titleHeld_ = false;
        ApplyFormTitle();
    }
}

void TFormWindow::buildChildren(TWinControl& parent, QWidget* parentWidget)
{
    // Graphic controls paint on their parent, beneath every windowed control.
    for (bool graphic : {true, false})
        for (int i = 0; i < parent.ControlCount(); ++i) {
            TControl* c = parent.Controls(i);
            if ((dynamic_cast<TWinControl*>(c) == nullptr) == graphic && !c->Peer())
                addControl(*c, parentWidget);
        }
}

void TFormWindow::addControl(TControl& control, QWidget* parentWidget)
{
    std::unique_ptr<TQtPeer> peer = CreatePeer(control, parentWidget, *this);
    if (!peer)
        return;
    QWidget* w = peer->Widget();
    widgets_[&control] = w;
    controlOf_.insert(w, &control);
    w->installEventFilter(this);
    TQtPeer* raw = peer.get();
    control.SetPeer(std::move(peer));
    raw->ApplyAll();
    if (auto* container = dynamic_cast<TWinControl*>(&control))
        buildChildren(*container, w);
}

void TFormWindow::AddMissingWidgets()
{
    if (!client_)
        return;
    std::function<void(TWinControl&)> walk = [&](TWinControl& parent) {
        if (QWidget* pw = WidgetOf(&parent))
            buildChildren(parent, pw);
        for (int i = 0; i < parent.ControlCount(); ++i)
            if (auto* w = dynamic_cast<TWinControl*>(parent.Controls(i)))
                walk(*w);
    };
    walk(form_);
}

void TFormWindow::ApplyFormGeometry()
{
    if (!client_)
        return;
    const int w = form_.ClientWidth() > 0 ? form_.ClientWidth() : form_.Width();
    const int h = form_.ClientHeight() > 0 ? form_.ClientHeight() : form_.Height();
    const bool fixed = fixedSize(form_.BorderStyle());
    if (fixed)
        client_->setFixedSize(w, h);
    else
        client_->resize(w, h);
    ApplyFormTitle();
    if (sub_) {
        if (!sub_->isMinimized()) {
            sub_->setMinimumSize(0, 0);
            sub_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            sub_->adjustSize();
            if (fixed)
                sub_->setFixedSize(sub_->size());
            sub_->move(form_.Left(), form_.Top());
        }
    } else {
        client_->move(form_.Left(), form_.Top());
    }
}

// The title alone: the window's size does not depend on it, and laying the window out again
// costs more than the rest of a caption change.
void TFormWindow::ApplyFormTitle()
{
    if (!client_ || titleHeld_)
        return;
    const QString title = ToQString(form_.Caption());
    QWidget* window = sub_ ? static_cast<QWidget*>(sub_) : client_.data();
    if (window->windowTitle() != title)
        window->setWindowTitle(title);
}

void TFormWindow::Hide()
{
    if (!Frame())
        return;
    if (form_.Minimized())
        Frame()->showMinimized();
    else
        Frame()->hide();
}

void TFormWindow::Activate()
{
    if (!Frame())
        return;
    if (sub_) {
        if (sub_->isMinimized())
            sub_->showNormal();
        if (area_)
            area_->setActiveSubWindow(sub_);
    } else {
        client_->raise();
        client_->activateWindow();
    }
    FocusActiveControl();
}

void TFormWindow::FocusActiveControl()
{
    if (!client_ || destroyed_)
        return;
    QWidget* target = WidgetOf(form_.ActiveControl());
    if (!target || !target->isEnabled())
        target = client_;
    if (QApplication::focusWidget() != target)
        target->setFocus(Qt::OtherFocusReason);
    // The field left shows no selection any more, even where Qt's own focus never reached it
    // (the window not active yet).
    if (focusTarget_ && focusTarget_ != target)
        if (auto* left = dynamic_cast<TMaskedLineEdit*>(focusTarget_.data()))
            left->Redisplay();
    focusTarget_ = target;
    showFocusFrame(target == client_ ? nullptr : target);
}

// Drawn by us rather than left to the style: not every style shows the focus of a radio button
// or a combo box, and Qt's own marks come only after Tab, while our moves are all Qt's "other".
void TFormWindow::showFocusFrame(QWidget* target)
{
    if (!target) {
        if (focusFrame_)
            focusFrame_->hide();
        return;
    }
    if (!focusFrame_ || focusFrame_->parentWidget() != target->parentWidget()) {
        delete focusFrame_;
        focusFrame_ = new TFocusFrame(target->parentWidget());
    }
    focusFrame_->setGeometry(target->geometry().adjusted(-2, -2, 2, 2));
    focusFrame_->show();
    focusFrame_->raise();
}

void TFormWindow::detachPeers(TControl& control)
{
    if (auto* w = dynamic_cast<TWinControl*>(&control))
        for (int i = 0; i < w->ControlCount(); ++i)
            detachPeers(*w->Controls(i));
    control.SetPeer(nullptr);
}

void TFormWindow::Destroy()
{
    if (destroyed_)
        return;
    detachPeers(form_);
    destroyed_ = true;
    widgets_.clear();
    controlOf_.clear();
    if (QWidget* frame = Frame()) {
        frame->removeEventFilter(this);
        frame->hide();
        if (sub_)
            sub_->setWindowTitle(QString()); // hidden: its last layout needs no elided title
        else
            frame->deleteLater();
    }
}

void TFormWindow::Forget(const TControl* control)
{
    widgets_.erase(control);
    for (auto it = controlOf_.begin(); it != controlOf_.end();)
        it = it.value() == control ? controlOf_.erase(it) : std::next(it);
    if (pressed_ == control)
        pressed_ = nullptr;
}

void TFormWindow::RunUserEvent(const std::function<void()>& event) { backend_.RunUserEvent(event); }

void TFormWindow::activatedByQt()
{
    // Activations that the controls themselves caused, or that happen while an event is being
    // handled (a message box closing), change nothing.
    if (destroyed_ || backend_.driving_ > 0 || !Application || !Screen || Application->Dispatching())
        return;
    if (Screen->ActiveForm() == &form_ && !form_.Minimized())
        return FocusActiveControl();
    TCustomForm* form = &form_;
    RunUserEvent([form] { Application->Dispatch([form] { form->BringToFront(); }); });
}

bool TFormWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (destroyed_)
        return false;
    if (watched == Frame() && filterFrame(event))
        return true;
    auto it = controlOf_.constFind(watched);
    if (it == controlOf_.constEnd())
        return false;
    TControl& control = *it.value();
    switch (event->type()) {
    case QEvent::KeyPress: return keyPress(control, event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: return mousePress(control, event);
    case QEvent::MouseButtonRelease: return mouseRelease(control, event);
    case QEvent::Wheel: return control.MouseWheel();
    default: return false;
    }
}

bool TFormWindow::filterFrame(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Close: {
        // The close box asks the form; the form closes its window itself when it agrees.
        event->ignore();
        TCustomForm* form = &form_;
        RunUserEvent([form] { User::Close(form); });
        return true;
    }
    case QEvent::WindowActivate:
        if (!sub_)
            activatedByQt();
        return false;
    default: return false;
    }
}

// The primary button goes to the control, the secondary opens its context menu; the others do
// nothing here.
bool TFormWindow::mousePress(TControl& control, QEvent* event)
{
    const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
    TControl* c = &control;
    if (button == Qt::RightButton && event->type() == QEvent::MouseButtonPress && Application)
        RunUserEvent([c] { User::ContextMenu(c); });
    if (button != Qt::LeftButton || !Application)
        return true;
    bool widgetToo = false;
    // Qt's focus follows only a press that moved the controls' focus: pulled back on every press,
    // it would stay behind a dialog that the press of a button is about to open.
    const TWinControl* before = form_.ActiveControl();
    try {
        widgetToo = User::MouseDown(c);
    } catch (const std::exception& e) {
        backend_.reportFailure(e.what());
    }
    if (form_.ActiveControl() != before)
        backend_.SyncFocus();
    if (destroyed_ || !WidgetOf(c))
        return true;
    pressed_ = c;
    pressSeen_ = widgetToo;
    return !widgetToo;
}

bool TFormWindow::mouseRelease(TControl& control, QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return true;
    if (pressed_ != &control)
        return true;
    pressed_ = nullptr;
    if (pressSeen_)
        return false; // the widget took the press, it takes the release (a button's click)
    const bool inside = WidgetOf(&control)->rect().contains(mouse->position().toPoint());
    TControl* c = &control;
    RunUserEvent([c, inside] { User::MouseUp(c, inside); });
    return true;
}

// Every key the controls know goes to them; a line edit keeps the text typed and the clipboard.
bool TFormWindow::keyPress(TControl& control, QEvent* event)
{
    auto* w = dynamic_cast<TWinControl*>(&control);
    if (!w)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool edit = dynamic_cast<TMaskedLineEdit*>(WidgetOf(w)) != nullptr;
    if (edit && clipboardKey(*key))
        return false;
    const std::optional<TShortCut> stroke = ToShortCut(*key);
    if (!stroke)
        return !edit;
    if (edit && stroke->Key == TKey::Space && stroke->Shift == ssNone)
        return false; // typed as a blank
    RunUserEvent([w, s = *stroke] { User::Key(w, s.Key, s.Shift); });
    return true;
}
