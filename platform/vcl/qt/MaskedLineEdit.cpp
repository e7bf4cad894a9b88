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
    Redisplay();
}

void TMaskedLineEdit::Detach() { edit_ = nullptr, sink_ = nullptr; }

void TMaskedLineEdit::Redisplay()
{
    if (!edit_)
        return;
    const QString shown = ToQString(edit_->EditText());
    if (text() != shown)
        setText(shown);
    setCursorPosition(static_cast<int>(std::min<size_t>(edit_->CursorPosition(), shown.size())));
}

void TMaskedLineEdit::run(const std::function<void()>& event)
{
    if (!sink_)
        return;
    sink_->RunUserEvent(event);
    Redisplay();
}

bool TMaskedLineEdit::allSelected() const { return hasSelectedText() && selectedText() == text(); }

void TMaskedLineEdit::typeText(const QString& text)
{
    AnsiString typed;
    for (QChar ch : text)
        if (ch.isPrint())
            typed += FromQString(QString(ch));
    if (typed.empty() || !edit_)
        return;
    const bool replaceAll = allSelected();
    TCustomEdit* edit = edit_;
    run([edit, typed, replaceAll] {
        if (replaceAll)
            User::Clear(edit);
        User::Type(edit, typed);
    });
}

void TMaskedLineEdit::paste()
{
    QString text = QApplication::clipboard()->text();
    text.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    typeText(text);
}

void TMaskedLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (!edit_)
        return;
    TCustomEdit* edit = edit_;
    if (event->matches(QKeySequence::Paste))
        return paste();
    if (event->matches(QKeySequence::SelectAll))
        return selectAll();
    if (event->matches(QKeySequence::Copy))
        return QLineEdit::keyPressEvent(event);
    if (event->matches(QKeySequence::Cut)) {
        copy();
        if (allSelected())
            run([edit] { User::Clear(edit); });
        return;
    }
    auto key = [&](TKey k) { run([edit, k] { User::Key(edit, k); }); };
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (allSelected())
            run([edit] { User::Clear(edit); });
        else
            key(event->key() == Qt::Key_Delete ? TKey::Delete : TKey::Backspace);
        return;
    case Qt::Key_Home: return key(TKey::Home);
    case Qt::Key_End: return key(TKey::End);
    case Qt::Key_Left: return key(TKey::Left);
    case Qt::Key_Right: return key(TKey::Right);
    case Qt::Key_Return:
    case Qt::Key_Enter: return key(TKey::Enter);
    case Qt::Key_Escape: return key(TKey::Escape);
    default: break;
    }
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
    QLineEdit::mouseReleaseEvent(event);
    if (!edit_ || hasSelectedText() || edit_->ParentForm()->ActiveControl() != edit_)
        return;
    // A click places the control's cursor where Qt placed its own.
    const size_t target = static_cast<size_t>(cursorPosition());
    TCustomEdit* edit = edit_;
    run([edit, target] {
        Application->Dispatch([edit, target] {
            edit->KeyDown(TKey::Home);
            for (size_t i = 0; i < target && edit->CursorPosition() < target; ++i)
                edit->KeyDown(TKey::Right);
        });
    });
}
