#pragma once
// Editing a report definition: its text, "Visualizar" (the report as it stands), Salvar and
// Cancelar.
#include "ReportViewer.h"

#include <QDialog>

#include <functional>

class QPlainTextEdit;

class TReportEditDialog : public QDialog {
public:
    // preview shows request.Preview; the button is disabled when there is none.
    TReportEditDialog(const TReportEditRequest& request, std::function<void()> preview, QWidget* parent = nullptr);

    QPlainTextEdit* Editor() const { return editor_; }
    // The edited text, with the line breaks the definition came with.
    AnsiString DefinitionText() const;

private:
    QPlainTextEdit* editor_;
    bool crlf_;
};
