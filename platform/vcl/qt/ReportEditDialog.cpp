#include "ReportEditDialog.h"

#include "QtConvert_p.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TReportEditDialog::TReportEditDialog(const TReportEditRequest& request, std::function<void()> preview, QWidget* parent)
    : QDialog(parent), crlf_(request.DefinitionText.find("\r\n") != AnsiString::npos)
{
    setWindowTitle(request.Title.empty() ? QStringLiteral("Editar relatório") : ToQString(request.Title));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    editor_ = new QPlainTextEdit;
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setTabChangesFocus(false);
    editor_->setPlainText(ToQString(request.DefinitionText));

    auto* buttons = new QDialogButtonBox;
    QPushButton* show = buttons->addButton(QStringLiteral("&Visualizar"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("&Salvar"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    show->setEnabled(request.Preview && preview);
    for (QAbstractButton* b : buttons->buttons())
        if (auto* push = qobject_cast<QPushButton*>(b))
            push->setAutoDefault(false); // Enter is a line break in the editor

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editor_, 1);
    layout->addWidget(buttons);
    resize(760, 560);

    connect(show, &QPushButton::clicked, this, [preview] { preview(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    editor_->setFocus();
}

AnsiString TReportEditDialog::DefinitionText() const
{
    QString text = editor_->toPlainText();
    if (crlf_)
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return FromQString(text);
}
