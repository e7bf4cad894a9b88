// pedhost: the order module's host application. Modes:
//   pedhost [--open] [options]              the main window
//   pedhost report [options] --from ...     a report written without a window
//   pedhost script FILE|- [options]         a scripted session on the headless backend
//   pedhost db init [--sample] [--force]    the tables (and the sample) on the configured database
// options: --db PATH  --branch CODE  --bound  --reports DIR  --help
#include "BatchReport.h"
#include "CommandLine.h"
#include "DbCommand.h"
#include "HeadlessBackend.h"
#include "HostSession.h"
#include "Log.h"
#include "MainWindow.h"
#include "MessageDialogs.h"
#include "QtBackend.h"
#include "ScriptInput.h"
#include "TerminationSignals.h"
#include "Translations.h"
#include "UserInput.h"

#include <QApplication>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

AnsiString ansi(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

// Without a window, standard error carries the dialog's own messages only, not Qt's chatter.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << message.toStdString() << "\n";
}

int usageError(const Exception& e)
{
    std::cerr << "pedhost: " << AnsiToUtf8(e.Message()) << "\n";
    return ExitBadArguments;
}

const char* signalName(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

// A session ends as its user would end it: the dialog's close box first, then the database goes.
void closeDialog(HostSession& session)
{
    if (TCustomForm* dialog = session.Dialog())
        User::Close(dialog);
}

int runScript(const HostSettings& settings, const QStringList& args)
{
    if (args.size() != 1 || args[0].startsWith("--"))
        return usageError(EUsageError(Utf8ToAnsi(
            u("pedhost script pede um arquivo de roteiro (ou - para a entrada padrão). Veja pedhost script --help.")
                .toStdString())));
    const std::string name = args[0] == "-" ? "stdin" : args[0].toStdString();
    const int fd = args[0] == "-" ? STDIN_FILENO : ::open(args[0].toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        LogToStandardError(u("O roteiro ") + args[0] + u(" não pôde ser lido: confira o nome e as permissões."),
                           QString::fromLocal8Bit(std::strerror(errno)));
        return ExitUnusable;
    }
    THeadlessBackend backend;
    std::unique_ptr<HostSession> session;
    try {
        session = std::make_unique<HostSession>(settings, backend, LogToStandardError);
    } catch (const EDatabaseError& e) {
        PrintDatabaseFailure(e, std::cerr);
        return ExitUnusable;
    } catch (const std::exception& e) {
        const Failure f = DescribeFailure(
            e, u("A sessão não pôde ser iniciada: veja o detalhe, corrija e tente de novo."));
        LogToStandardError(f.Text, f.Detail);
        return ExitUnusable;
    }
    ScriptRunner runner(backend, session->ForScripts(), std::cout);
    ScriptInput* input = nullptr;
    TerminationSignals termination([&](int signal) {
        input->Stop();
        std::cerr << "pedhost: " << u("sessão encerrada por ").toStdString() << signalName(signal) << ".\n";
        QCoreApplication::exit(SignalExitStatus(signal));
    });
    input = new ScriptInput(
        fd,
        [&](const std::string& line, int number) {
            try {
                runner.RunLineAt(line, name, number);
            } catch (const EScriptError& e) {
                input->Stop();
                std::cerr << e.what() << "\n";
                QCoreApplication::exit(ExitBadArguments);
            } catch (const std::exception& e) { // nothing throws into Qt's event loop
                input->Stop();
                const Failure f = DescribeFailure(e, u("A sessão parou numa falha inesperada: veja o detalhe."));
                LogToStandardError(f.Text, f.Detail);
                QCoreApplication::exit(ExitUnusable);
            }
        },
        [&](const QString& error) {
            if (error.isEmpty())
                return QCoreApplication::exit(ExitDone);
            LogToStandardError(u("O roteiro ") + args[0] + u(" não pôde ser lido até o fim."), error);
            QCoreApplication::exit(ExitUnusable);
        });
    const int status = QCoreApplication::exec();
    delete input;
    if (fd != STDIN_FILENO)
        ::close(fd);
    closeDialog(*session);
    return status;
}

int runWindow(const HostSettings& settings, bool openAtStart)
{
    MainWindow window;
    TQtBackend backend(window.Area());
    backend.OnStatus = [&window](const QString& text) { window.statusBar()->showMessage(text); };
    // What the layers log (a report definition that cannot be read, a driver's text) is also
    // said in the status bar.
    struct SinkRestore {
        TLogSink previous;
        ~SinkRestore() { SetLogSink(std::move(previous)); } // before the window goes
    } restore{SetLogSink([&window](TLogLevel, std::string_view utf8) {
        std::cerr << "pedhost: " << utf8 << "\n";
        window.statusBar()->showMessage(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
    })};
    std::unique_ptr<HostSession> session;
    try {
        session = std::make_unique<HostSession>(settings, backend,
                                                [&window](const QString& text, const QString& detail) {
                                                    LogToStandardError(text, detail);
                                                    window.statusBar()->showMessage(text);
                                                });
    } catch (const std::exception& e) {
        const Failure f = DescribeFailure(e, u("O programa não pôde ser iniciado. Veja os detalhes, corrija o que eles "
                                               "apontam e abra o programa de novo."));
        LogToStandardError(f.Text, f.Detail);
        std::unique_ptr<QMessageBox> box = MakeMessageBox(TMessageKind::Error, ansi(f.Text), nullptr, ansi(f.Detail));
        box->setWindowTitle(u("Pedidos"));
        box->exec();
        return ExitUnusable;
    }
    // Every event loop ends, the modal ones too: an open message or dialog returns as cancelled.
    TerminationSignals termination([](int signal) {
        std::cerr << "pedhost: " << u("encerrado por ").toStdString() << signalName(signal) << ".\n";
        QCoreApplication::exit(SignalExitStatus(signal));
    });
    window.SetSession(session.get());
    if (settings.RememberValues)
        session->RememberValuesIn(HostSettings::RememberedValuesFile());
    window.show();
    if (session->DatabaseCreated())
        window.statusBar()->showMessage(u("Banco de dados de exemplo criado em ") + settings.Database.Path);
    // Once the window stands: a branch the dialog cannot use is explained, in the status bar and a message.
    if (!session->BranchWarning().isEmpty())
        QTimer::singleShot(0, &window, [&] {
            window.statusBar()->showMessage(session->BranchWarning());
            std::unique_ptr<QMessageBox> box = MakeMessageBox(TMessageKind::Warning, ansi(session->BranchWarning()),
                                                              &window, AnsiString());
            box->setWindowTitle(u("Pedidos"));
            box->exec();
        });
    if (openAtStart)
        QTimer::singleShot(0, &window, [&] { session->OpenDialog(); });
    const int status = QApplication::exec();
    closeDialog(*session);
    session.reset();
    return status;
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    // The command line is read whole before any window or database: help and bad arguments
    // need neither.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    CommandLine line;
    BatchArguments batch;
    try {
        line = ParseCommandLine(args);
        if (line.Help) {
            std::cout << UsageText(line.Mode).toStdString();
            return ExitDone;
        }
        if (line.Mode == HostMode::Report)
            batch = ParseBatchArguments(line.Rest);
        else if (line.Mode == HostMode::Window && !line.Rest.isEmpty())
            throw EUsageError(
                ansi(u("argumento desconhecido '") + ShownValue(line.Rest.first()) + u("'. Veja pedhost --help.")));
    } catch (const EUsageError& e) {
        return usageError(e);
    }
    const bool headless = line.Mode != HostMode::Window;
    if (headless) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen"); // fonts for PDF output, no window
        qInstallMessageHandler(quietQtMessages);
    } else if (!hasDisplay()) {
        LogToStandardError(u("Não há tela para a janela (DISPLAY não está definido). Rode o programa numa sessão "
                             "gráfica, ou use pedhost report ou pedhost script, que não precisam de tela."),
                           QString());
        return ExitUnusable;
    }
    if (line.Mode == HostMode::Report)
        TerminationSignals::EndAtOnce();
    QApplication app(argc, argv);
    QApplication::setApplicationName("pedhost");
    QApplication::setOrganizationName("ped03400");
    // Before the settings, so that even their failure speaks the program's language; a language
    // of the settings is loaded over it.
    QString why;
    if (!InstallQtTranslations(app, InterfaceLanguage(QString()), &why))
        LogToStandardError(u("As traduções do Qt não foram encontradas; os diálogos do Qt ficam em inglês. "
                             "Instale o pacote qt6-translations-l10n."),
                           why);
    HostSettings settings;
    try {
        settings = HostSettings::Load();
    } catch (const std::exception& e) {
        const Failure f = DescribeFailure(e, u("A configuração não pôde ser lida: corrija-a e tente de novo."));
        LogToStandardError(f.Text, f.Detail);
        if (!headless) {
            std::unique_ptr<QMessageBox> box = MakeMessageBox(TMessageKind::Error, ansi(f.Text), nullptr,
                                                              ansi(f.Detail));
            box->setWindowTitle(u("Pedidos"));
            box->exec();
        }
        return ExitUnusable;
    }
    try {
        settings.ApplyCommandLine(line);
    } catch (const Exception& e) {
        return usageError(e);
    }
    if (InterfaceLanguage(settings.Language) != InterfaceLanguage(QString()) &&
        !InstallQtTranslations(app, InterfaceLanguage(settings.Language), &why))
        LogToStandardError(u("As traduções do Qt para ") + settings.Language +
                               u(" não foram encontradas (Interface/Language); os diálogos do Qt seguem em ") +
                               InterfaceLanguage(QString()) + ".",
                           why);
    // Batch and scripted runs never invent data: a missing database is theirs to be told about.
    if (line.Mode != HostMode::Window)
        settings.CreateIfMissing = false;
    switch (line.Mode) {
    case HostMode::Report: return RunBatchReport(settings, batch, std::cout, std::cerr);
    case HostMode::Script: return runScript(settings, line.Rest);
    case HostMode::Db: return RunDbCommand(settings, line.Rest, std::cout, std::cerr);
    case HostMode::Window: break;
    }
    return runWindow(settings, line.Open);
}
