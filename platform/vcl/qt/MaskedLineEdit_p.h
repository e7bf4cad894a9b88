#pragma once
// The line edit of a TCustomEdit: it shows the control's edit text, caret and selection, and sends
// what is typed, pasted and clicked to the control, so the control's mask code decides what the
// field holds. The other keys reach the control through the form's window.
#include "EventSink_p.h"
#include "StdCtrls.h"

#include <QLineEdit>

class TMaskedLineEdit : public QLineEdit {
public:
    TMaskedLineEdit(TCustomEdit& edit, TUserEventSink& sink, QWidget* parent);
    // The control is going away: the widget stays inert until Qt deletes it.
    void Detach();
    TCustomEdit* Control() const { return edit_; }
    // Text, caret and selection as the control holds them.
    virtual void Redisplay();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Runs the event through the sink, then shows the control's state again.
    void run(const std::function<void()>& event);

private:
    void typeText(const QString& text);
    void paste();

    TCustomEdit* edit_;
    TUserEventSink* sink_;
};
