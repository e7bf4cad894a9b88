/*
 * Checks, inside the test's own process, the language of Qt's dialogs and the way a failure
 * reaches the user and the log. The first test loads Qt's translations and reads the texts of real
 * widgets, then puts the global state back for the tests after it. The last one swaps in prompts
 * that record failures, so no dialog has to be answered.
 */
#include "AppFixture.h"

#include "Backend.h"
#include "Forms.h"
#include "HeadlessBackend.h"
#include "MessageDialogs.h"
#include "Translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Qt's own dialogs speak the program's language once its translations are loaded.
TEST(QtTranslations, QtsDialogsSpeakPortuguese)
{
    QApplication& app = TestApplication();
    // Copies the current default locale, to be restored at the end.
    const QLocale before;
    QString why;
    QTranslator* translator = InstallQtTranslations(app, InterfaceLanguage(""), &why);
    ASSERT_NE(translator, nullptr) << why.toStdString();

    QFileDialog files;
    // A native dialog would offer no Qt buttons or labels to look up.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.show();
    EXPECT_EQ(files.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text(), u("Cancelar"));
    EXPECT_EQ(files.labelText(QFileDialog::LookIn), u("Procurar em:"));
    // The question Qt asks before a save dialog overwrites a file.
    EXPECT_TRUE(QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                    .startsWith(u("%1 já existe.")));

    // A failure's box: the user's sentence, the technical text behind Qt's details button.
    std::unique_ptr<QMessageBox> box = MakeMessageBox(TMessageKind::Error, "O banco de dados não pôde ser aberto.",
                                                      nullptr, "I/O error");
    box->show();
    EXPECT_EQ(box->detailedText(), "I/O error");
    bool detailsButton = false;
    for (const QPushButton* b : box->findChildren<QPushButton*>())
        detailsButton |= b->text() == u("Mostrar detalhes...");
    EXPECT_TRUE(detailsButton);

    // The translator is the caller's to delete here, and it is taken out of the application first.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(before);
}

TEST(QtTranslations, TheLanguageIsTheSettingsElsePortuguese)
{
    // Spaces around the setting are trimmed.
    EXPECT_EQ(InterfaceLanguage(" pt_PT "), "pt_PT");
    // On a Portuguese system the result may follow the system's own variant, so no value is
    // expected there.
    if (QLocale::system().language() != QLocale::Portuguese) {
        EXPECT_EQ(InterfaceLanguage(""), "pt_BR");
    }
}

// The host's general failure handling: the failure's sentence shown, its detail beside it, both
// in the host's log; a handler that ends quietly can log what it caught.
TEST(HostFailureHandling, TheDetailGoesToTheMessageAndTheLog)
{
    // Keeps each failure's text and detail instead of showing them.
    struct Recording : THeadlessPrompts {
        using THeadlessPrompts::THeadlessPrompts;
        std::vector<std::pair<AnsiString, AnsiString>> Failures;
        void ShowFailure(const AnsiString& text, const AnsiString& detail) override
        {
            Failures.emplace_back(text, detail);
        }
    };
    // Declared in order of use: the prompts need the backend's recorder and the scope needs both,
    // and they are destroyed in reverse.
    THeadlessBackend headless;
    Recording prompts(headless.Recorder());
    TUserServices services = headless.Services();
    services.Prompts = &prompts;
    TApplicationScope scope(headless, services);
    std::vector<std::pair<AnsiString, AnsiString>> logged;
    Application->OnLog = [&](const AnsiString& text, const AnsiString& detail) { logged.emplace_back(text, detail); };

    Application->Dispatch([] { throw EDatabaseError("A tabela CLIENTE falta.", "no such table: CLIENTE"); });
    ASSERT_EQ(prompts.Failures.size(), 1u);
    EXPECT_EQ(prompts.Failures[0],
              std::make_pair(AnsiString("A tabela CLIENTE falta."), AnsiString("no such table: CLIENTE")));
    // Abort ends an action quietly: nothing is shown, and the final count of two log entries
    // proves that nothing was logged.
    Application->Dispatch([] { Abort(); });
    EXPECT_EQ(prompts.Failures.size(), 1u);

    try {
        throw EDatabaseError("conexão perdida", "invalid database handle");
    } catch (...) {
        // Takes no argument because it reads the exception being handled, so it belongs inside a
        // catch block.
        Application->LogCurrentFailure();
    }
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].second, "no such table: CLIENTE");
    EXPECT_EQ(logged[1], std::make_pair(AnsiString("conexão perdida"), AnsiString("invalid database handle")));
}

} // namespace
