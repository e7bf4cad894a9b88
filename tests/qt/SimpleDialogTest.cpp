/*
 * Runs the backend's Qt dialogs without a user. Each test puts a callback in
 * backend->OnDialogShown and then makes a call that opens a dialog; the callback reads what is
 * shown, fills it in, and accepts or rejects it so that the call can return. A callback stays
 * installed until the next one replaces it, so it has to be set before a call that needs another
 * reaction. Program text is in code page 1252, written with \x escapes, while Qt's side is
 * Unicode.
 */
#include "MessageDialogs.h"
#include "PreviewDialog.h"
#include "QtFixture.h"
#include "ReportEditDialog.h"

#include <QAbstractProxyModel>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace {

struct MessageCase {
    TMessageKind kind;
    const char* title;
    QMessageBox::Icon icon;
};

TEST_F(QtBackendTest, MessagesAreMessageBoxesOfTheirKindWithTheTextFromCodePage1252)
{
    const MessageCase cases[] = {{TMessageKind::Error, "Erro", QMessageBox::Critical},
                                 {TMessageKind::Warning, "Aviso", QMessageBox::Warning},
                                 {TMessageKind::Information, "Informação", QMessageBox::Information}};
    for (const MessageCase& c : cases) {
        // Declared inside the loop so that a box that is not shown leaves an empty title and
        // NoIcon, and cannot pass on the values of the case before.
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        backend->OnDialogShown = [&](QDialog& dialog) {
            // A reference cast throws std::bad_cast for another dialog class, so it checks the
            // type as well.
            auto& box = dynamic_cast<QMessageBox&>(dialog);
            title = box.windowTitle(), text = box.text(), icon = box.icon();
            box.accept();
        };
        backend->Prompts().ShowMessage(c.kind, "'31/02/2024' Data inv\xE1lida.");
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(text, QStringLiteral("'31/02/2024' Data inválida."));
        EXPECT_EQ(icon, c.icon);
    }
}

TEST_F(QtBackendTest, ThePromptOffersTheValueAndGivesBackWhatTheUserTyped)
{
    backend->OnDialogShown = [](QDialog& dialog) {
        auto& prompt = dynamic_cast<QInputDialog&>(dialog);
        EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Novo relatório"));
        EXPECT_EQ(prompt.labelText(), QStringLiteral("Título:"));
        EXPECT_EQ(prompt.textValue(), QStringLiteral("Ped03400"));
        prompt.setTextValue(QStringLiteral("Relatório de São Paulo"));
        prompt.accept();
    };
    EXPECT_EQ(backend->Prompts().PromptText("Novo relat\xF3rio", "T\xEDtulo:", "Ped03400"),
              "Relat\xF3rio de S\xE3o Paulo");
    // Cancelling gives nullopt, which differs from the empty text offered here.
    backend->OnDialogShown = [](QDialog& dialog) { dialog.reject(); };
    EXPECT_EQ(backend->Prompts().PromptText("Novo", "T\xEDtulo:", ""), std::nullopt);
}

TEST_F(QtBackendTest, TheSaveNamesExtensionDecidesWhenKnownElseTheChosenTypeAddsItsOwn)
{
    EXPECT_EQ(SaveFilterText("PDF", "pdf"), QStringLiteral("PDF (*.pdf)"));
    EXPECT_EQ(SaveFilterText("Planilha (*.csv)", "csv"), QStringLiteral("Planilha (*.csv)"));
    const QStringList known{"pdf", "csv", "html", "xlsx"};
    // With csv chosen, rel.pdf keeps its name because pdf is known; tar and 2026 are not, so
    // rel.tar and junho.2026 count as names without an extension and get .csv. Case is ignored
    // (rel.CSV), and the dot in the folder of a.b/rel does not count.
    const std::pair<const char*, const char*> paths[] = {{"rel", "rel.csv"},         {"rel.CSV", "rel.CSV"},
                                                         {"rel.pdf", "rel.pdf"},     {"ui.html", "ui.html"},
                                                         {"rel.xlsx", "rel.xlsx"},   {"rel.tar", "rel.tar.csv"},
                                                         {"a.b/rel", "a.b/rel.csv"}, {"junho.2026", "junho.2026.csv"}};
    for (const auto& [path, expected] : paths)
        EXPECT_EQ(SaveNameForType(QString::fromUtf8(path), QStringLiteral("csv"), known), QString::fromUtf8(expected))
            << path;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList filters;
    backend->OnDialogShown = [&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        filters = files.nameFilters();
        files.selectNameFilter(QStringLiteral("CSV (*.csv)"));
        // The name has no extension, so the CSV type selected above has to add it. The full path
        // also moves the dialog to the temporary folder.
        files.selectFile(dir.filePath(QStringLiteral("relatório")));
        dialog.accept(); // QDialog's: QFileDialog makes it protected
    };
    const auto chosen = backend->FileDialogs().SaveFileName({"Salvar relat\xF3rio", "Ped03400", {}});
    EXPECT_EQ(filters, (QStringList{"PDF (*.pdf)", "CSV (*.csv)", "HTML (*.html)", "XLSX (*.xlsx)"}));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, dir.filePath(QStringLiteral("relatório.csv")).toStdString()); // UTF-8, as the file system has it
    EXPECT_EQ(SaveFolder(), dir.path()) << "the next save offers the folder used last";
    backend->OnDialogShown = [](QDialog& dialog) { dialog.reject(); };
    EXPECT_EQ(backend->FileDialogs().SaveFileName({"Salvar", "", {{"PDF", "pdf"}}}), std::nullopt);
}

// The file list's dates are Brazilian whatever the system's locale.
TEST_F(QtBackendTest, TheSaveDialogListsDatesInPortuguese)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile old(dir.filePath("antigo.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5));
    // setFileTime needs the file to be open.
    ASSERT_TRUE(old.open(QIODevice::ReadWrite) && old.setFileTime(when, QFileDevice::FileModificationTime));
    old.close();
    QString shown;
    backend->OnDialogShown = [&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        files.setDirectory(dir.path());
        // The displayed texts come from the proxy, but the file system model is the one that finds
        // a row by path, so an index is looked up there and mapped across.
        QAbstractProxyModel* model = files.proxyModel();
        ASSERT_NE(model, nullptr);
        auto* source = qobject_cast<QFileSystemModel*>(model->sourceModel());
        ASSERT_NE(source, nullptr);
        // QFileSystemModel reads folders in a background thread, so this keeps the event loop
        // running until the file has a row with a date. Column 3 is the date, column 2 the type.
        QTRY_VERIFY(source->index(dir.filePath("antigo.pdf")).isValid() &&
                    !model->mapFromSource(source->index(dir.filePath("antigo.pdf"), 3)).data().toString().isEmpty());
        shown = model->mapFromSource(source->index(dir.filePath("antigo.pdf"), 3)).data().toString() + " | " +
                model->mapFromSource(source->index(dir.filePath("antigo.pdf"), 2)).data().toString();
        dialog.reject();
    };
    backend->FileDialogs().SaveFileName({"Salvar", "", {{"PDF", "pdf"}}});
    EXPECT_EQ(shown, QStringLiteral("07/03/2026 09:05 | Arquivo PDF"));
}

TEST_F(QtBackendTest, EditingAReportGivesBackTheChangedTextWithItsLineBreaksAndShowsThePreview)
{
    TReportDocument preview;
    preview.Title = "Pedido Parcialmente Atendido";
    preview.AddPage({});
    preview.AddPage({});
    preview.Finish();
    TReportEditRequest request{"Ped03400", "TITLE=A\r\nSQL=SELECT 1\r\n", &preview};
    QString previewed;
    // Serves two dialogs: the editor, and the preview opened by the editor's button. The pointer
    // cast gives null for the editor, which goes on to the second half.
    backend->OnDialogShown = [&](QDialog& dialog) {
        if (auto* shown = dynamic_cast<TPreviewDialog*>(&dialog)) {
            previewed = shown->PageText();
            shown->reject();
            return;
        }
        auto& editor = dynamic_cast<TReportEditDialog&>(dialog);
        EXPECT_EQ(editor.Editor()->toPlainText(), QStringLiteral("TITLE=A\nSQL=SELECT 1\n"));
        // The button is found by its label, where & marks the shortcut key. Without such a button
        // previewed stays empty and the check after the call fails.
        for (QPushButton* b : editor.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("&Visualizar"))
                b->click();
        editor.Editor()->setPlainText(QStringLiteral("TITLE=Relatório\nSQL=SELECT 2\n"));
        editor.accept();
    };
    EXPECT_TRUE(backend->Viewer().EditReport(request));
    EXPECT_EQ(previewed, QStringLiteral("Página 1 de 2"));
    // The editor works with bare line feeds; the carriage returns come back on saving, and ó
    // becomes the single byte F3 again.
    EXPECT_EQ(request.DefinitionText, "TITLE=Relat\xF3rio\r\nSQL=SELECT 2\r\n");

    backend->OnDialogShown = [](QDialog& dialog) { dialog.accept(); }; // saved unchanged
    // False means the text did not change: its trip through the editor's line ends must not count
    // as an edit.
    EXPECT_FALSE(backend->Viewer().EditReport(request));
    backend->OnDialogShown = [](QDialog& dialog) {
        dynamic_cast<TReportEditDialog&>(dialog).Editor()->setPlainText("lost");
        dialog.reject();
    };
    EXPECT_FALSE(backend->Viewer().EditReport(request));
    EXPECT_EQ(request.DefinitionText, "TITLE=Relat\xF3rio\r\nSQL=SELECT 2\r\n");
}

} // namespace
