#pragma once
// Peers: each control's widget, kept up to date from the control's state.
#include "Backend.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class TControl;
class TFormWindow;

class TQtPeer : public TControlPeer {
public:
    TQtPeer(TControl& control, QWidget* widget, TFormWindow& window);
    ~TQtPeer() override;
    void Changed(TChange what) override;
    // Every property at once, as when the widget is made.
    void ApplyAll();
    QWidget* Widget() const { return widget_; }

protected:
    virtual void apply(TChange what);
    // The palette role the control's colour paints, and whether the widget fills it.
    virtual QPalette::ColorRole backgroundRole() const { return QPalette::Window; }
    virtual bool fillsBackground() const { return false; }
    // The control's colour and its font's on the widget, set only where they differ from what it
    // shows already.
    void applyColours();
    // The control's accessible name and description on the widget.
    void applyAccessibleText();
    // The colour of typed text: the font's, unless the control says otherwise.
    virtual QColor inputTextColour() const;

    TControl& control_;
    QPointer<QWidget> widget_;
    TFormWindow& window_;
    bool applyingAll_ = false; // ApplyAll sets the accessible texts once, at its end
};

// The grey that disabled text is drawn in on the background: at least 4.5:1 against it.
QColor ReadableDisabledText(const QColor& background);

// Makes the widget of a control inside parentWidget, with its peer; null for a control that
// shows nothing here (a graphic control of a kind the backend does not know).
std::unique_ptr<TQtPeer> CreatePeer(TControl& control, QWidget* parentWidget, TFormWindow& window);
// The peer of the form itself, over its client widget.
std::unique_ptr<TQtPeer> CreateFormPeer(TCustomForm& form, QWidget* client, TFormWindow& window);
