// pedhost: the order module's host application. Modes:
//   pedhost [--open] [options]              the main window
//   pedhost report [options] --branch ...   a report written without a window
//   pedhost script FILE|- [options]         a scripted session on the headless backend
// options: --db PATH  --branch CODE  --bound  --reports DIR
#include "BatchReport.h"
#include "HeadlessBackend.h"
#include "HostSession.h"
#include "MainWindow.h"
#include "QtBackend.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <fstream>
#include <iostream>

namespace {

// Without a window, standard error carries the dialog's own messages only, not Qt's chatter.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << message.toStdString() << "\n";
}

int runScript(const HostSettings& settings, const QStringList& args)
{
    if (args.size() != 1) {
        std::cerr << "usage: pedhost script FILE|- [--db PATH] [--branch CODE] [--bound] [--reports DIR]\n";
        return 2;
    }
    THeadlessBackend backend;
    try {
        HostSession session(settings, backend);
        ScriptRunner runner(backend, session.ForScripts(), std::cout);
        const std::string name = args[0].toStdString();
        if (name == "-") {
            runner.Run(std::cin, "stdin");
        } else {
            std::ifstream file(name);
            if (!file) {
                std::cerr << "pedhost script: cannot read " << name << "\n";
                return 2;
            }
            runner.Run(file, name);
        }
    } catch (const EScriptError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "pedhost script: " << AnsiToUtf8(e.what()) << "\n";
        return 2;
    }
    return 0;
}

int runWindow(const HostSettings& settings, bool openAtStart)
{
    MainWindow window;
    TQtBackend backend(window.Area());
    backend.OnStatus = [&window](const QString& text) { window.statusBar()->showMessage(text); };
    std::unique_ptr<HostSession> session;
    try {
        session = std::make_unique<HostSession>(settings, backend);
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QString::fromUtf8("Pedidos"),
                              QString::fromUtf8("O programa não pôde ser iniciado:\n\n") +
                                  QString::fromStdString(AnsiToUtf8(e.what())));
        return 1;
    }
    window.SetSession(session.get());
    window.show();
    if (session->DatabaseCreated())
        window.statusBar()->showMessage(QString::fromUtf8("Banco de dados de exemplo criado em ") +
                                        settings.Database.Path);
    if (openAtStart)
        QTimer::singleShot(0, &window, [&] { session->OpenDialog(); });
    const int status = QApplication::exec();
    session.reset();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString mode = args.isEmpty() ? QString() : args.first();
    const bool headless = mode == "report" || mode == "script";
    if (headless) {
        args.removeFirst();
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen"); // fonts for PDF output, no window
        qInstallMessageHandler(quietQtMessages);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("pedhost");
    QApplication::setOrganizationName("ped03400");
    HostSettings settings;
    bool openAtStart = false;
    try {
        settings = HostSettings::Load();
        settings.ApplyArguments(args);
        openAtStart = args.removeAll("--open") > 0;
    } catch (const std::exception& e) {
        if (headless) {
            std::cerr << "pedhost: " << AnsiToUtf8(e.what()) << "\n";
            return 2;
        }
        QMessageBox::critical(nullptr, "Pedidos", QString::fromStdString(AnsiToUtf8(e.what())));
        return 1;
    }
    if (mode == "report") {
        try {
            return RunBatchReport(settings, args, std::cout, std::cerr);
        } catch (const std::exception& e) {
            std::cerr << "pedhost report: " << AnsiToUtf8(e.what()) << "\n";
            return 2;
        }
    }
    if (mode == "script")
        return runScript(settings, args);
    if (!args.isEmpty()) {
        QMessageBox::critical(nullptr, "Pedidos", "Unknown argument: " + args.first());
        return 2;
    }
    return runWindow(settings, openAtStart);
}
