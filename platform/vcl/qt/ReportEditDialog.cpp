/*
 * Builds the report editor's window and decides when it may close. Save accepts the dialog and
 * leaves it to the caller to fetch the text through DefinitionText. The other ways out (the cancel
 * button, Esc and the close box) pass through discardConfirmed, which relies on the document's
 * modified flag set to false after loading.
 */
#include "ReportEditDialog.h"

#include "QtConvert_p.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// One CR LF pair anywhere in the definition sets crlf_, and DefinitionText then writes all line
// breaks that way.
TReportEditDialog::TReportEditDialog(const TReportEditRequest& request, std::function<void()> preview, QWidget* parent)
    : QDialog(parent), crlf_(request.DefinitionText.find("\r\n") != AnsiString::npos), readOnly_(request.ReadOnly)
{
    const QString title = request.Title.empty() ? QStringLiteral("Editar relatório") : ToQString(request.Title);
    setWindowTitle(readOnly_ ? title + QStringLiteral(" (somente leitura)") : title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    editor_ = new QPlainTextEdit;
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setTabChangesFocus(false);
    editor_->setPlainText(ToQString(request.DefinitionText));
    editor_->setReadOnly(readOnly_);
    // From here on the flag means a change by the user; discardConfirmed asks only when it is set.
    editor_->document()->setModified(false);

    auto* buttons = new QDialogButtonBox;
    QPushButton* show = buttons->addButton(QStringLiteral("&Visualizar"), QDialogButtonBox::ActionRole);
    QPushButton* save = buttons->addButton(QStringLiteral("&Salvar"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(readOnly_ ? QStringLiteral("Fechar") : QStringLiteral("Cancelar"),
                                             QDialogButtonBox::RejectRole);
    // preview may be an empty function, and calling that throws; a disabled button cannot be
    // clicked.
    show->setEnabled(request.Preview && preview);
    save->setVisible(!readOnly_);
    for (QAbstractButton* b : buttons->buttons())
        if (auto* push = qobject_cast<QPushButton*>(b))
            push->setAutoDefault(false); // Enter is a line break in the editor

    auto* layout = new QVBoxLayout(this);
    if (readOnly_) {
        auto* notice = new QLabel(request.ReadOnlyReason.empty() ? QStringLiteral("O relatório abre só para leitura.")
                                                                 : ToQString(request.ReadOnlyReason));
        notice->setWordWrap(true);
        layout->addWidget(notice);
    }
    layout->addWidget(editor_, 1);
    layout->addWidget(buttons);
    resize(760, 560);

    connect(show, &QPushButton::clicked, this, [preview] { preview(); });
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, [this] { Discard(); });
    editor_->setFocus();
}

// The editor gives its lines separated by a lone '\n', so "a\nb" goes back as "a\r\nb" for a
// definition that came with CR LF.
AnsiString TReportEditDialog::DefinitionText() const
{
    QString text = editor_->toPlainText();
    if (crlf_)
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return FromQString(text);
}

// True when the window may close: at once if nothing can be lost, otherwise only if the user chose
// to discard. Enter and Esc both mean to go on editing.
bool TReportEditDialog::discardConfirmed()
{
    if (readOnly_ || !editor_->document()->isModified())
        return true;
    QMessageBox box(QMessageBox::Question, windowTitle(), QStringLiteral("Descartar as alterações do relatório?"),
                    QMessageBox::NoButton, this);
    QPushButton* discard = box.addButton(QStringLiteral("&Descartar"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QStringLiteral("&Continuar editando"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    if (ask_)
        ask_(box);
    else
        box.exec();
    // The clicked button decides, not the number that ask_ or exec returned.
    return box.clickedButton() == discard;
}

bool TReportEditDialog::Discard()
{
    if (!discardConfirmed())
        return false;
    // close() would run closeEvent and ask a second time.
    reject();
    return true;
}

void TReportEditDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handling of Esc would reject without the question.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Discard();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TReportEditDialog::closeEvent(QCloseEvent* event)
{
    if (!discardConfirmed()) {
        event->ignore();
        return;
    }
    // The base class rejects the dialog from here, so execDialog's caller sees the same result as
    // for the cancel button.
    QDialog::closeEvent(event);
}
