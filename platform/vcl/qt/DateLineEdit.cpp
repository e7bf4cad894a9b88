/*
 * A masked line edit gains a button that drops a calendar under the field. A click on the button
 * goes through openCalendar, which first moves the controls' focus here; ShowCalendar alone opens
 * the popup without that step. Either way the day picked reaches choose, which closes the popup
 * and passes the date to the control's extras as a user event, leaving the text to the control.
 * Colour, tooltip and button picture are read from the control, so these steps are skipped while
 * Control() is null.
 */
#include "DateLineEdit_p.h"

#include "QtConvert_p.h"
#include "UserInput.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A calendar in a popup window that closes on Esc, on a click outside or after a choice.
class TCalendarPopup : public QWidget {
public:
    explicit TCalendarPopup(QWidget* owner) : QWidget(owner, Qt::Popup)
    {
        // Closing deletes the popup soon after, which resets the field's popup_ pointer and lets
        // ShowCalendar open another.
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        calendar = new QCalendarWidget(this);
        calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        calendar->setFirstDayOfWeek(Qt::Sunday);
        calendar->setGridVisible(true);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        layout->addWidget(calendar);
        today = new QPushButton(QStringLiteral("Hoje"), this);
        today->setObjectName(QStringLiteral("calendarToday"));
        // Reachable with Tab, while a click leaves the focus in the calendar.
        today->setFocusPolicy(Qt::TabFocus);
        layout->addWidget(today, 0, Qt::AlignRight);
    }
    QCalendarWidget* calendar;
    QPushButton* today;

protected:
    // Some platforms let a popup take the activation; the field's window gets it back.
    void closeEvent(QCloseEvent* event) override
    {
        QWidget::closeEvent(event);
        if (parentWidget())
            parentWidget()->window()->activateWindow();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            close();
        else
            QWidget::keyPressEvent(event);
    }
};
} // namespace

// The base constructor cannot reach this class's Redisplay, so the call at the end gives colour
// and tooltip their first values. extras is kept as a pointer and must outlive its use here.
TDateLineEdit::TDateLineEdit(TCustomEdit& edit, IDateEditExtras& extras, TUserEventSink& sink, QWidget* parent)
    : TMaskedLineEdit(edit, sink, parent), extras_(&extras), button_(new QToolButton(this))
{
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    button_->setAutoRaise(true);
    button_->setToolTip(QStringLiteral("Calendário (F4)"));
    button_->setAccessibleName(QStringLiteral("Calendário"));
    button_->setAccessibleDescription(QStringLiteral("Calendário (F4)"));
    connect(button_, &QToolButton::clicked, this, [this] { openCalendar(); });
    SetButtonPicture();
    Redisplay();
}

void TDateLineEdit::SetButtonPicture()
{
    if (!Control())
        return;
    const TGlyphPictures pictures = GlyphPictures(*extras_->ButtonBitmap(), 1);
    if (pictures.Normal.isNull()) {
        // A tool button in its default icon-only style shows its text only without an icon, so the
        // old icon has to go first. Text left over in the other branch stays hidden.
        button_->setIcon(QIcon());
        button_->setText(QStringLiteral("…"));
    } else {
        button_->setIcon(QIcon(pictures.Normal));
        button_->setIconSize(pictures.Normal.size());
    }
}

void TDateLineEdit::SetHint(const QString& hint)
{
    hint_ = hint;
    Redisplay();
}

void TDateLineEdit::Redisplay()
{
    TMaskedLineEdit::Redisplay();
    if (!Control())
        return;
    const QColor text = TextColour();
    // Set only on a change, to spare a palette update on every redisplay. Both groups are set so
    // the colour survives the window losing activation; the disabled colour is left alone.
    if (palette().color(QPalette::Active, QPalette::Text) != text ||
        palette().color(QPalette::Inactive, QPalette::Text) != text) {
        QPalette p = palette();
        p.setColor(QPalette::Active, QPalette::Text, text);
        p.setColor(QPalette::Inactive, QPalette::Text, text);
        setPalette(p);
    }
    const QString weekday = ToQString(extras_->WeekdayName());
    const QString tip = weekday.isEmpty() ? hint_ : hint_.isEmpty() ? weekday : weekday + QStringLiteral(" — ") + hint_;
    if (toolTip() != tip)
        setToolTip(tip);
}

QColor TDateLineEdit::TextColour() const { return ToQColor(extras_->TextColor()); }

void TDateLineEdit::resizeEvent(QResizeEvent* event)
{
    TMaskedLineEdit::resizeEvent(event);
    // A field 120 wide and 24 high gets a button of side 20 at x 98, two pixels from the edges,
    // and a right text margin of 20 that keeps the text clear of it.
    const int side = std::max(8, height() - 4);
    button_->setGeometry(width() - side - 2, 2, side, side);
    setTextMargins(0, 0, side, 0);
}

QCalendarWidget* TDateLineEdit::Calendar() const
{
    // The cast holds because only ShowCalendar sets popup_, and to this type.
    return popup_ ? static_cast<TCalendarPopup*>(popup_.data())->calendar : nullptr;
}

void TDateLineEdit::openCalendar()
{
    TCustomEdit* edit = Control();
    if (!edit)
        return;
    // Choosing a date is an edit of this field: the focus comes here first, with the exit
    // check of the field left.
    run([edit] { User::Focus(edit); });
    // Control() is asked again before edit is used, as the focus move may have detached it. If
    // another control kept the focus, no calendar opens.
    if (!Control() || edit->ParentForm()->ActiveControl() != edit)
        return;
    ShowCalendar();
}

void TDateLineEdit::ShowCalendar()
{
    TCustomEdit* edit = Control();
    if (!edit || popup_)
        return;
    auto* popup = new TCalendarPopup(this);
    TDateTime current;
    // Text that is no date leaves the calendar on its default, today.
    if (TryStrToDate(edit->EditText(), current)) {
        int y, m, d;
        DecodeDate(current, y, m, d);
        popup->calendar->setSelectedDate(QDate(y, m, d));
    }
    connect(popup->calendar, &QCalendarWidget::clicked, this, [this](const QDate& d) { choose(d); });
    connect(popup->calendar, &QCalendarWidget::activated, this, [this](const QDate& d) { choose(d); });
    // The date is read at the click, so a popup left open past midnight still gives the right day.
    connect(popup->today, &QPushButton::clicked, this, [this] { choose(QDate::currentDate()); });
    popup_ = popup;
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    popup->calendar->setFocus();
}

void TDateLineEdit::choose(const QDate& date)
{
    // Closed first, because an open popup grabs mouse and keyboard while the control handles the
    // date.
    if (popup_)
        popup_->close();
    TCustomEdit* edit = Control();
    if (!edit || !date.isValid())
        return;
    // Copied so that the lambdas need no member of this widget, which the focus move might delete.
    IDateEditExtras* extras = extras_;
    run([edit, extras, date] {
        // The date is dropped unless the field really holds the focus.
        if (!User::Focus(edit) || edit->ParentForm()->ActiveControl() != edit)
            return;
        Application->Dispatch(
            [extras, date] { extras->SetDateFromCalendar(EncodeDate(date.year(), date.month(), date.day())); });
    });
}
