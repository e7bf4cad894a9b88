#pragma once
// The date edit: the masked line edit with a calendar button inside its right edge; the text is
// drawn in the control's text colour (blue on a valid date) and the weekday shows as a tooltip.
#include "DateEditExtras.h"
#include "MaskedLineEdit_p.h"

#include <QPointer>

class QToolButton;
class QCalendarWidget;

class TDateLineEdit : public TMaskedLineEdit {
public:
    TDateLineEdit(TCustomEdit& edit, IDateEditExtras& extras, TUserEventSink& sink, QWidget* parent);
    void Redisplay() override;
    // The control's text colour: blue on a valid date.
    QColor TextColour() const;
    void SetHint(const QString& hint);
    void SetButtonPicture();
    QToolButton* CalendarButton() const { return button_; }
    // The open calendar, null while none is open.
    QCalendarWidget* Calendar() const;
    // The control asked for its calendar (F4, Alt+Down): it opens under the field.
    void ShowCalendar();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void openCalendar();
    void choose(const QDate& date);

    IDateEditExtras* extras_;
    QToolButton* button_;
    QPointer<QWidget> popup_;
    QString hint_;
};
