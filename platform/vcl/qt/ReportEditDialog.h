#pragma once
// Editing a report definition: its text, "Visualizar" (the report as it stands), Salvar and
// Cancelar. A definition that cannot be written back opens read-only and says why; leaving with
// unsaved changes (Cancelar, Esc, the close box) asks before they are discarded.
#include "ReportViewer.h"

#include <QDialog>

#include <functional>

class QMessageBox;
class QPlainTextEdit;

class TReportEditDialog : public QDialog {
public:
    // preview shows request.Preview; the button is disabled when there is none.
    TReportEditDialog(const TReportEditRequest& request, std::function<void()> preview, QWidget* parent = nullptr);

    QPlainTextEdit* Editor() const { return editor_; }
    // The edited text, with the line breaks the definition came with.
    AnsiString DefinitionText() const;
    // Runs the question about discarding changes (QDialog::exec by default); it answers the
    // button clicked, as QMessageBox::exec does.
    void SetAsk(std::function<int(QMessageBox&)> ask) { ask_ = std::move(ask); }
    // Closes without saving, asking first when there are unsaved changes; false when the user
    // chose to go on editing.
    bool Discard();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool discardConfirmed();

    QPlainTextEdit* editor_;
    bool crlf_;
    bool readOnly_;
    std::function<int(QMessageBox&)> ask_;
};
