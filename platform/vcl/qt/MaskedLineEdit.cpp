/*
 * Lets a line edit act as a mere display and input source for an edit control. Typed text, input
 * method text and pastes meet in typeText; these, cuts and mouse releases go through run, which
 * hands the action to the sink and then copies text, caret and selection back from the control.
 * Qt's own text is thus overwritten with the control's after each such event. Detach clears both
 * pointers, and the handlers that use them test for null.
 */
#include "MaskedLineEdit_p.h"

#include "QtConvert_p.h"
#include "UserInput.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>

TMaskedLineEdit::TMaskedLineEdit(TCustomEdit& edit, TUserEventSink& sink, QWidget* parent)
    : QLineEdit(parent), edit_(&edit), sink_(&sink)
{
    // Qt's own editing paths (context menu, drops, undo) would bypass the mask.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
    // Called from a constructor, so this class's version runs even when a derived widget is being
    // built.
    Redisplay();
}

void TMaskedLineEdit::Detach() { edit_ = nullptr, sink_ = nullptr; }

void TMaskedLineEdit::Redisplay()
{
    if (!edit_)
        return;
    const QString shown = ToQString(edit_->EditText());
    // Setting the same text again would reset Qt's caret and selection for nothing.
    if (text() != shown)
        setText(shown);
    const int size = static_cast<int>(shown.size());
    const int start = static_cast<int>(std::min<size_t>(edit_->SelStart(), shown.size()));
    // Clamped to the text shown: with 10 characters, a start of 8 and a length of 5, two
    // characters are selected.
    const int length = std::min(static_cast<int>(edit_->SelLength()), size - start);
    const int cursor = static_cast<int>(std::min<size_t>(edit_->CursorPosition(), shown.size()));
    // A negative length leaves Qt's caret at the left end. For start 2, length 3 and caret 2, the
    // call is setSelection(5, -3).
    if (length > 0 && edit_->Focused())
        cursor == start ? setSelection(start + length, -length) : setSelection(start, length);
    else
        setCursorPosition(cursor);
}

// The event may detach this widget, so Redisplay tests the control again after it.
void TMaskedLineEdit::run(const std::function<void()>& event)
{
    if (!sink_)
        return;
    sink_->RunUserEvent(event);
    Redisplay();
}

// Control characters are dropped, so the text that comes with Enter or Backspace ends up empty and
// sends no event. What remains goes to the control as one event, not one per character.
void TMaskedLineEdit::typeText(const QString& text)
{
    AnsiString typed;
    for (QChar ch : text)
        if (ch.isPrint())
            typed += FromQString(QString(ch));
    if (typed.empty() || !edit_)
        return;
    TCustomEdit* edit = edit_;
    run([edit, typed] { User::Type(edit, typed); });
}

void TMaskedLineEdit::paste()
{
    QString text = QApplication::clipboard()->text();
    // Removing the carriage returns first turns a Windows line end into a single space: "12\r\n34"
    // becomes "12 34". Unreplaced tabs and line feeds would be dropped as unprintable, joining the
    // words.
    text.remove(QLatin1Char('\r'))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\t'), QLatin1Char(' '));
    typeText(text);
}

void TMaskedLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (!edit_)
        return;
    TCustomEdit* edit = edit_;
    if (event->matches(QKeySequence::Paste))
        return paste();
    if (event->matches(QKeySequence::Copy))
        return QLineEdit::keyPressEvent(event);
    if (event->matches(QKeySequence::Cut)) {
        copy();
        // Without a selection, Delete would take the character after the caret, so a cut then does
        // nothing to the text.
        if (edit->SelLength() > 0)
            run([edit] { User::Key(edit, TKey::Delete); });
        return;
    }
    // Shift is not tested, so capitals count as plain typing.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && !event->text().isEmpty())
        typeText(event->text());
}

void TMaskedLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Composed characters (dead keys, compose sequences) arrive here instead of as key presses.
    if (!event->commitString().isEmpty())
        typeText(event->commitString());
    event->accept();
}

void TMaskedLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt's handling goes first, since the caret and selection it settles on are what is read
    // below.
    QLineEdit::mouseReleaseEvent(event);
    if (!edit_ || event->button() != Qt::LeftButton || !edit_->Focused())
        return;
    // The control takes the caret or the selection where Qt's mouse handling put its own; the
    // control's rule may move the caret (a click past the text goes to the first free position).
    TCustomEdit* edit = edit_;
    if (hasSelectedText()) {
        const auto start = static_cast<size_t>(selectionStart());
        const auto length = static_cast<size_t>(selectedText().size());
        run([edit, start, length] { User::SelectText(edit, start, length); });
    } else {
        const auto pos = static_cast<size_t>(cursorPosition());
        run([edit, pos] { User::ClickAt(edit, pos); });
    }
}
