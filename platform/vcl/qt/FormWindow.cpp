#include "FormWindow_p.h"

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
// Controls that a click puts the focus into; containers (panels, group boxes) take none.
bool takesClickFocus(const TControl& c)
{
    return dynamic_cast<const TCustomEdit*>(&c) || dynamic_cast<const TComboBox*>(&c) ||
           dynamic_cast<const TRadioButton*>(&c);
}

bool fixedSize(TFormBorderStyle s) { return s == bsSingle || s == bsDialog || s == bsToolWindow || s == bsNone; }
} // namespace

TFormWindow::TFormWindow(TQtBackend& backend, TCustomForm& form, QMdiArea* area)
    : backend_(backend), form_(form), area_(area)
{
}

TFormWindow::~TFormWindow()
{
    if (!destroyed_)
        Destroy();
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
            sub_ = new QMdiSubWindow;
            sub_->setAttribute(Qt::WA_DeleteOnClose, false);
            sub_->setWidget(client_);
            Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (form_.BorderStyle() != bsDialog)
                flags |= Qt::WindowMinimizeButtonHint;
            if (!fixedSize(form_.BorderStyle()))
                flags |= Qt::WindowMaximizeButtonHint;
            area_->addSubWindow(sub_, flags);
            sub_->installEventFilter(this);
            connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
                if (s && s == sub_)
                    activatedByQt();
            });
        } else {
            Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (form_.BorderStyle() != bsDialog)
                flags |= Qt::WindowMinimizeButtonHint;
            if (!fixedSize(form_.BorderStyle()))
                flags |= Qt::WindowMaximizeButtonHint;
            client_->setWindowFlags(flags);
            client_->installEventFilter(this);
        }
        auto peer = CreateFormPeer(form_, client_, *this);
        TQtPeer* formPeer = peer.get();
        form_.SetPeer(std::move(peer));
        formPeer->ApplyAll();
        buildChildren(form_, client_);
    }
    if (sub_ && sub_->isMinimized())
        sub_->showNormal();
    Frame()->show();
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
    if (!client_)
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
    case QEvent::Wheel: return dynamic_cast<TComboBox*>(&control) != nullptr; // would change the choice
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

bool TFormWindow::mousePress(TControl& control, QEvent* event)
{
    if (auto* label = dynamic_cast<TLabel*>(&control)) {
        if (TWinControl* target = label->FocusControl())
            RunUserEvent([target] { User::Focus(target); });
        return true;
    }
    auto* w = dynamic_cast<TWinControl*>(&control);
    if (!w || !takesClickFocus(*w))
        return false;
    if (dynamic_cast<TRadioButton*>(w)) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            pressed_ = w;
        return true;
    }
    if (!(form_.Active() && form_.ActiveControl() == w))
        RunUserEvent([w] { User::Focus(w); });
    if (destroyed_ || !WidgetOf(w))
        return true;
    // The widget sees the press (the cursor placed, the list opened) only when the focus stayed.
    return !(form_.ActiveControl() == w && w->CanFocus());
}

bool TFormWindow::mouseRelease(TControl& control, QEvent* event)
{
    if (dynamic_cast<TLabel*>(&control))
        return true;
    auto* radio = dynamic_cast<TRadioButton*>(&control);
    if (!radio)
        return false;
    const bool clicked = pressed_ == radio && WidgetOf(radio) &&
                         WidgetOf(radio)->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
    pressed_ = nullptr;
    if (clicked)
        RunUserEvent([radio] { User::Click(radio); });
    return true;
}

bool TFormWindow::keyPress(TControl& control, QEvent* event)
{
    auto* w = dynamic_cast<TWinControl*>(&control);
    if (!w)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    auto send = [this, w](TKey k) {
        RunUserEvent([w, k] { User::Key(w, k); });
        return true;
    };
    if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        return send(back ? TKey::ShiftTab : TKey::Tab);
    }
    if (dynamic_cast<TCustomEdit*>(w))
        return false; // the line edit sends its own keys
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return send(TKey::Enter);
    if (key->key() == Qt::Key_Escape)
        return send(TKey::Escape);
    if (auto* radio = dynamic_cast<TRadioButton*>(w)) {
        if (key->key() == Qt::Key_Space) {
            RunUserEvent([radio] { User::Click(radio); });
            return true;
        }
        const bool next = key->key() == Qt::Key_Down || key->key() == Qt::Key_Right;
        const bool prev = key->key() == Qt::Key_Up || key->key() == Qt::Key_Left;
        if (!next && !prev)
            return false;
        // Arrows move through the buttons of the group and check the one reached.
        std::vector<TRadioButton*> group;
        for (TWinControl* sibling : radio->Parent()->TabList())
            if (auto* r = dynamic_cast<TRadioButton*>(sibling); r && r->CanFocus())
                group.push_back(r);
        auto at = std::find(group.begin(), group.end(), radio);
        if (group.size() < 2 || at == group.end())
            return true;
        const size_t i = static_cast<size_t>(at - group.begin());
        TRadioButton* target = group[(i + (next ? 1 : group.size() - 1)) % group.size()];
        RunUserEvent([target] { User::Click(target); });
        return true;
    }
    if (dynamic_cast<TComboBox*>(w)) {
        const bool popup = key->key() == Qt::Key_F4 || ((key->modifiers() & Qt::AltModifier) &&
                                                        (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up));
        if (popup)
            return false;
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left)
            return send(TKey::Left);
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Right)
            return send(TKey::Right);
        return true; // Qt's own type-to-select would change the choice behind the control's back
    }
    return false;
}
