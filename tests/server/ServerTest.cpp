// The host on a real Firebird server over TCP: the dialog, batch reports beside a session, many
// clients at once, and a server that stops and comes back during a session.
#include "AppFixture.h"

#include "Database.h"
#include "Forms.h"
#include "HostSession.h"
#include "PickerDialog.h"
#include "QtBackend.h"
#include "QtTestWindow.h"
#include "RowSourceModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <signal.h>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

struct Server {
    QString Dir;
    int Port = 0;
    QString Password;
    qint64 Pid = 0;
};

// Runs the harness script: start or stop the server in dir.
bool serverCommand(const QStringList& args, QString* output = nullptr)
{
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PED_FIREBIRD_ROOT", PED_FIREBIRD_ROOT_DIR);
    env.insert("PED_FIREBIRD_SERVER", PED_FIREBIRD_SERVER);
    script.setProcessEnvironment(env);
    script.start("bash", QStringList{PED_SERVER_SCRIPT} + args);
    const bool done = script.waitForFinished(120000) && script.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(script.readAllStandardOutput() + script.readAllStandardError());
    return done;
}

Server readServer(const QString& dir)
{
    Server server;
    server.Dir = dir;
    QFile env(dir + "/server.env");
    if (!env.open(QIODevice::ReadOnly))
        return server;
    for (const QByteArray& line : env.readAll().split('\n')) {
        if (line.startsWith("PORT="))
            server.Port = line.mid(5).toInt();
        else if (line.startsWith("PASSWORD="))
            server.Password = QString::fromUtf8(line.mid(9));
        else if (line.startsWith("PID="))
            server.Pid = line.mid(4).toLongLong();
    }
    return server;
}

class ServerTest : public PedhostTest {
protected:
    void SetUp() override
    {
        UseServer(readServer(PED_SERVER_DIR));
        ASSERT_GT(server_.Port, 0) << "no test server in " PED_SERVER_DIR " (the firebird_server fixture)";
        InitServerDatabase();
        // The same sample, made today as the server's was, embedded: the reference for every report.
        const HostRun reference = Run({"db", "init", "--sample", "--db", PathOf("reference.fdb")});
        ASSERT_EQ(reference.ExitCode, 0) << reference.Err.toStdString();
        const HostRun report = Run(reportArgs(PathOf("reference.csv")) + QStringList{"--db", PathOf("reference.fdb")});
        ASSERT_EQ(report.ExitCode, 0) << report.Err.toStdString();
        reference_ = fileBytes(PathOf("reference.csv"));
        ASSERT_GT(reference_.size(), 100);
    }

    // Points pedhost.ini at the server; the password comes through the environment.
    void UseServer(const Server& server)
    {
        server_ = server;
        database_ = server.Dir + "/" +
                    QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".fdb";
        QFile::remove(database_);
        QDir().mkpath(PathOf("config/ped03400"));
        QFile ini(PathOf("config/ped03400/pedhost.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QString("[Database]\nHost=127.0.0.1\nPort=%1\nPath=%2\nUser=SYSDBA\n\n[Branch]\nCode=0001\n")
                      .arg(server.Port)
                      .arg(database_)
                      .toUtf8());
        SetEnvironment("PED_DB_PASSWORD", server.Password);
    }

    // The host's settings for a session in this process, on the test's server database.
    HostSettings serverSettings() const
    {
        HostSettings settings;
        settings.Database.Host = "127.0.0.1";
        settings.Database.Port = server_.Port;
        settings.Database.Path = database_;
        settings.Database.Password = server_.Password;
        settings.ReportDirectory = ReportDirectory();
        settings.CreateIfMissing = false;
        return settings;
    }

    // A session in this process on the test's server database, its dialog open and shown.
    std::unique_ptr<HostSession> openSession(QtTestWindow& window) const
    {
        auto session = std::make_unique<HostSession>(serverSettings(), *window.Backend);
        session->OpenDialog();
        QtTestWindow::Settle();
        return session;
    }

    void InitServerDatabase()
    {
        const HostRun init = Run({"db", "init", "--sample"});
        ASSERT_EQ(init.ExitCode, 0) << init.Err.toStdString();
        ASSERT_TRUE(
            QString::fromUtf8(init.Out).contains(u("Banco de dados 127.0.0.1/") + QString::number(server_.Port)))
            << init.Out.toStdString();
    }

    static QStringList reportArgs(const QString& out)
    {
        return {"report",     "--reports", ReportDirectory(), "--branch", "2", "--from",
                "01/01/2026", "--to",      "31/12/2026",      "--out",    out};
    }

    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Reads standard output until a whole line has come.
    static QByteArray nextLine(QProcess& process)
    {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(60000))
                return {};
        return process.readLine();
    }

    void StartSession(QProcess& session)
    {
        Start(session, {"script", "-", "--reports", ReportDirectory()});
        ASSERT_TRUE(session.waitForStarted(30000));
        session.write("open\nstate\n");
        const QByteArray opened = nextLine(session);
        ASSERT_TRUE(opened.contains("\"event\":\"state\"") && opened.contains("Matriz"))
            << opened.toStdString() << session.readAllStandardError().toStdString();
    }

    // A server of the test's own, with the sample, in place of the shared one: these tests stop it.
    struct OwnServer {
        QTemporaryDir folder;
        QString dir = folder.filePath("server");
        ~OwnServer() { serverCommand({"stop", dir, "--remove"}); }
    };
    void UseOwnServer(OwnServer& own)
    {
        QString output;
        ASSERT_TRUE(serverCommand({"start", own.dir}, &output)) << output.toStdString();
        UseServer(readServer(own.dir));
        ASSERT_GT(server_.Pid, 0);
        InitServerDatabase();
    }
    // Stops the server's process as a hung machine would, or lets it go on. A stopped server goes
    // on by itself after 60 s, so that a wait without a limit fails its test instead of hanging it.
    void Freeze(bool frozen)
    {
        if (!frozen) {
            {
                std::lock_guard<std::mutex> lock(thawMutex_);
                thawed_ = true;
            }
            thawChanged_.notify_all();
            if (thaw_.joinable())
                thaw_.join();
        }
        ASSERT_EQ(::kill(static_cast<pid_t>(server_.Pid), frozen ? SIGSTOP : SIGCONT), 0);
        if (frozen) {
            thawed_ = false;
            thaw_ = std::thread([this, pid = static_cast<pid_t>(server_.Pid)] {
                std::unique_lock<std::mutex> lock(thawMutex_);
                if (!thawChanged_.wait_for(lock, std::chrono::seconds(60), [&] { return thawed_; }))
                    ::kill(pid, SIGCONT);
            });
        }
    }
    void TearDown() override
    {
        if (thaw_.joinable())
            Freeze(false);
    }

    std::thread thaw_;
    std::mutex thawMutex_;
    std::condition_variable thawChanged_;
    bool thawed_ = true;

    Server server_;
    QString database_;
    QByteArray reference_;
};

TEST_F(ServerTest, TheDialogsBranchCheckPickerAndReportRunOnTheServer)
{
    const HostRun run = Run({"script", "-", "--reports", ReportDirectory()}, "open\n"
                                                                             "clear medCdFilial\n"
                                                                             "type medCdFilial 9\n"
                                                                             "answer ok\n"
                                                                             "key medCdFilial Tab\n"
                                                                             "clear medCdFilial\n"
                                                                             "type medCdFilial 2\n"
                                                                             "key medCdFilial Tab\n"
                                                                             "type depDtPedIni 01/01/2026\n"
                                                                             "type depDtPedFin 31/12/2026\n"
                                                                             "click rbtListaCliente\n"
                                                                             "answer pick 000003,000010\n"
                                                                             "click btnCliente\n"
                                                                             "click sbtPreview\n"
                                                                             "state\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const std::vector<QJsonObject> events = run.Events();
    ASSERT_EQ(events.size(), 4u) << run.Out.toStdString();
    EXPECT_EQ(events[0]["event"].toString(), "message");
    EXPECT_EQ(events[0]["text"].toString(), u("Filial não cadastrada."));
    EXPECT_EQ(events[1]["event"].toString(), "picker");
    EXPECT_EQ(events[1]["rows"].toInt(), 200);
    EXPECT_EQ(events[2]["event"].toString(), "report");
    EXPECT_EQ(events[2]["params"].toObject()["L_CLIENTE"].toString(), ";000003;000010;");
    EXPECT_GT(events[2]["rows"].toInt(), 0);
    EXPECT_EQ(ControlState(events[3], "edtNmFilial")["text"].toString(), "Filial Campinas");
}

// The window's client picker reads in the background on a connection of its own, made from the
// host's: over TCP too, with the password the host was given.
TEST_F(ServerTest, TheWindowsClientPickerReadsItsRowsOnTheServer)
{
    TestApplication();
    QtTestWindow window;
    auto session = openSession(window);
    TCustomForm* dialog = session->Dialog();
    ASSERT_NE(dialog, nullptr);
    auto click = [&](const char* name) {
        QTest::mouseClick(window.Backend->ControlWidget(dynamic_cast<TControl*>(dialog->FindComponent(name))),
                          Qt::LeftButton);
        QtTestWindow::Settle();
    };
    int rows = -1;
    window.Backend->OnDialogShown = [&](QDialog& d) {
        auto& picker = dynamic_cast<TPickerDialog&>(d);
        QTRY_VERIFY(picker.Model()->AllFetched());
        rows = picker.Model()->rowCount();
        picker.PasteCodes(QStringLiteral("000010 000003"));
        picker.accept();
    };
    click("rbtListaCliente");
    click("btnCliente");
    EXPECT_EQ(rows, 200);
    EXPECT_EQ(session->ClientList(), ";000003;000010;");
    session.reset(); // the forms go while the backend is whole
}

// The picker's reader takes an attachment kept ready for it. One the server dropped (it was
// restarted) is replaced without a word to the user, and every attachment the session kept goes
// with its connection.
TEST_F(ServerTest, AttachmentsKeptForThePickerAreReplacedAfterARestartAndGoWithTheSession)
{
    OwnServer own;
    UseOwnServer(own);
    TestApplication();
    QtTestWindow window;
    auto session = openSession(window);
    auto click = [&](const char* name) {
        QTest::mouseClick(
            window.Backend->ControlWidget(dynamic_cast<TControl*>(session->Dialog()->FindComponent(name))),
            Qt::LeftButton);
        QtTestWindow::Settle();
    };
    click("rbtListaCliente");
    auto pick = [&](const QString& codes) {
        int rows = -1;
        QString shown;
        window.Backend->OnDialogShown = [&](QDialog& d) {
            auto* picker = dynamic_cast<TPickerDialog*>(&d);
            if (!picker) {
                shown = d.windowTitle();
                return d.reject();
            }
            QTRY_VERIFY_WITH_TIMEOUT(picker->Model()->AllFetched() || picker->Failure(), 60000);
            rows = picker->Failure() ? -2 : picker->Model()->rowCount();
            picker->PasteCodes(codes);
            picker->accept();
        };
        click("btnCliente");
        window.Backend->OnDialogShown = nullptr;
        EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        return rows;
    };
    EXPECT_EQ(pick(QStringLiteral("000010")), 200);

    QString output;
    ASSERT_TRUE(serverCommand({"stop", own.dir}, &output)) << output.toStdString();
    ASSERT_TRUE(serverCommand({"start", own.dir}, &output)) << output.toStdString();
    EXPECT_EQ(pick(QStringLiteral("000003")), 200);
    EXPECT_EQ(session->ClientList(), ";000003;000010;");

    session.reset();
    QtTestWindow::Settle();
    DatabaseSettings watcher = serverSettings().Database;
    {
        QSqlDatabase db = OpenDatabase(watcher, "attachments_left");
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                               "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
            << query.lastError().text().toStdString();
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 0);
        db.close();
    }
    QSqlDatabase::removeDatabase("attachments_left");
}

TEST_F(ServerTest, ABatchReportRunsWhileAScriptedSessionHoldsTheDialog)
{
    QProcess session;
    StartSession(session);
    const HostRun report = Run(reportArgs(PathOf("while-open.csv")));
    EXPECT_EQ(report.ExitCode, 0) << report.Err.toStdString();
    EXPECT_EQ(fileBytes(PathOf("while-open.csv")), reference_);
    session.closeWriteChannel();
    ASSERT_TRUE(session.waitForFinished(60000));
    EXPECT_EQ(session.exitCode(), 0) << session.readAllStandardError().toStdString();
}

TEST_F(ServerTest, SixteenBatchReportsAtOnceAreAllCorrect)
{
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 16; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        Start(*runs.back(), reportArgs(PathOf(QString("r%1.csv").arg(i))));
    }
    for (int i = 0; i < 16; ++i) {
        QProcess& run = *runs[static_cast<size_t>(i)];
        ASSERT_TRUE(run.waitForFinished(300000)) << i;
        EXPECT_EQ(run.exitCode(), 0) << i << ": " << run.readAllStandardError().toStdString();
        EXPECT_EQ(fileBytes(PathOf(QString("r%1.csv").arg(i))), reference_) << i;
    }
}

TEST_F(ServerTest, AServerThatCannotBeReachedOrRefusesTheLoginIsAPortugueseSentence)
{
    struct Case {
        const char* name;
        int port;
        const char* password;
        const char* sentence;
    };
    const Case cases[] = {
        {"wrong password", server_.Port, "not-the-password",
         "recusou o usuário “SYSDBA”. Confira Database/User e Database/Password"},
        {"nothing listening", 1, nullptr, "Não foi possível conectar ao servidor de banco de dados “127.0.0.1/1”"},
    };
    for (const Case& c : cases) {
        Server server = server_;
        server.Port = c.port;
        if (c.password)
            server.Password = QString::fromUtf8(c.password);
        UseServer(server);
        const HostRun run = Run(reportArgs(PathOf("r.csv")));
        EXPECT_EQ(run.ExitCode, 3) << c.name << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.ErrText().section('\n', 0, 0).contains(u(c.sentence)))
            << c.name << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.ErrText().contains("Detalhes: ")) << c.name;
        EXPECT_FALSE(run.ErrText().contains(server_.Password)) << c.name;
    }
}

// A server of this test's own, stopped and started again while the dialog stays open.
TEST_F(ServerTest, AServerStoppedDuringASessionIsToldAndTheSessionWorksAgainWhenItIsBack)
{
    QTemporaryDir folder;
    const QString dir = folder.filePath("server");
    QString output;
    ASSERT_TRUE(serverCommand({"start", dir}, &output)) << output.toStdString();
    struct Stop {
        QString dir;
        ~Stop() { serverCommand({"stop", dir, "--remove"}); }
    } stopAtEnd{dir};
    UseServer(readServer(dir));
    InitServerDatabase();

    QProcess session;
    StartSession(session);
    session.write("type depDtPedIni 01/01/2026\ntype depDtPedFin 31/12/2026\nstate\n");
    ASSERT_TRUE(nextLine(session).contains("\"event\":\"state\""));

    ASSERT_TRUE(serverCommand({"stop", dir}, &output)) << output.toStdString();
    // The action gets the message, and no report; the dialog stays open.
    session.write("answer ok\nclick sbtPreview\nstate\n");
    const QByteArray lost = nextLine(session);
    EXPECT_TRUE(lost.contains("\"event\":\"message\"")) << lost.toStdString();
    EXPECT_TRUE(QString::fromUtf8(lost).contains(u("A conexão com o banco de dados 127.0.0.1/"))) << lost.toStdString();
    EXPECT_TRUE(QString::fromUtf8(lost).contains(u("foi perdida"))) << lost.toStdString();
    const QByteArray still = nextLine(session);
    EXPECT_TRUE(still.contains("\"boIdCriado\":true"))
        << still.toStdString() << session.readAllStandardError().toStdString();

    ASSERT_TRUE(serverCommand({"start", dir}, &output)) << output.toStdString();
    session.write("click sbtPreview\n");
    const QByteArray again = nextLine(session);
    EXPECT_TRUE(again.contains("\"event\":\"report\""))
        << again.toStdString() << session.readAllStandardError().toStdString();
    session.closeWriteChannel();
    ASSERT_TRUE(session.waitForFinished(60000));
    EXPECT_EQ(session.exitCode(), 0) << session.readAllStandardError().toStdString();
}

// The picker reads on a connection of its own from a server that stops answering: closing the
// picker and the dialog returns at once, a picker left open ends its read with the reason within
// the time limit, and once the server goes on, the next pick works.
TEST_F(ServerTest, ThePickerOnAStoppedServerClosesAtOnceOrEndsItsReadWithAMessage)
{
    OwnServer own;
    UseOwnServer(own);
    TestApplication();
    QtTestWindow window;
    auto session = std::make_unique<HostSession>(serverSettings(), *window.Backend);
    auto click = [&](const char* name) {
        TCustomForm* dialog = session->Dialog();
        QTest::mouseClick(window.Backend->ControlWidget(dynamic_cast<TControl*>(dialog->FindComponent(name))),
                          Qt::LeftButton);
        QtTestWindow::Settle();
    };
    session->OpenDialog();
    QtTestWindow::Settle();
    click("rbtListaCliente");

    Freeze(true);
    bool waiting = false;
    window.Backend->OnDialogShown = [&](QDialog& d) {
        waiting = !dynamic_cast<TPickerDialog&>(d).Model()->AllFetched();
        d.reject();
    };
    click("btnCliente");
    EXPECT_TRUE(waiting) << "the picker had its rows from a stopped server";
    const auto closing = std::chrono::steady_clock::now();
    session->Dialog()->Close();
    QtTestWindow::Settle();
    const auto closed = std::chrono::steady_clock::now() - closing;
    Freeze(false);
    EXPECT_FALSE(session->DialogCreated());
    // Half a second for the reader to stop, then it is left to end on its own; a loaded machine
    // gets room beyond that, and a close that waited for the server would never have come back.
    EXPECT_LT(closed, std::chrono::seconds(5));

    // Left open on a stopped server, the picker ends its read with the reason within the limit.
    session->OpenDialog();
    QtTestWindow::Settle();
    click("rbtListaCliente");
    Freeze(true);
    QString failure;
    window.Backend->OnDialogShown = [&](QDialog& d) {
        auto& picker = dynamic_cast<TPickerDialog&>(d);
        QTRY_VERIFY_WITH_TIMEOUT(picker.Failure() != nullptr, 45000);
        try {
            std::rethrow_exception(picker.Failure());
        } catch (const Exception& e) {
            failure = QString::fromStdString(AnsiToUtf8(e.Message()));
        }
    };
    click("btnCliente");
    Freeze(false);
    EXPECT_TRUE(failure.contains(u("não respondeu em 15 s"))) << failure.toStdString();
    session->Dialog()->Close();
    QtTestWindow::Settle();

    session->OpenDialog();
    QtTestWindow::Settle();
    click("rbtListaCliente");
    int rows = -1;
    window.Backend->OnDialogShown = [&](QDialog& d) {
        auto& picker = dynamic_cast<TPickerDialog&>(d);
        QTRY_VERIFY_WITH_TIMEOUT(picker.Model()->AllFetched(), 60000);
        rows = picker.Model()->rowCount();
        picker.PasteCodes(QStringLiteral("000010"));
        picker.accept();
    };
    click("btnCliente");
    EXPECT_EQ(rows, 200);
    EXPECT_EQ(session->ClientList(), ";000010;");
    session.reset();
}

// A branch check on a server that stops answering ends with a message within the time limit;
// once the server goes on, the next action runs its report.
TEST_F(ServerTest, ABranchCheckOnAStoppedServerEndsWithAMessageWithinTheLimit)
{
    OwnServer own;
    UseOwnServer(own);
    QProcess session;
    StartSession(session);
    session.write("type depDtPedIni 01/01/2026\ntype depDtPedFin 31/12/2026\nstate\n");
    ASSERT_TRUE(nextLine(session).contains("\"event\":\"state\""));

    Freeze(true);
    const auto checking = std::chrono::steady_clock::now();
    session.write("clear medCdFilial\ntype medCdFilial 2\nanswer ok\nkey medCdFilial Tab\nstate\n");
    const QByteArray said = nextLine(session);
    const auto waited = std::chrono::steady_clock::now() - checking;
    EXPECT_TRUE(said.contains("\"event\":\"message\"")) << said.toStdString();
    EXPECT_TRUE(QString::fromUtf8(said).contains(u("não respondeu em 15 s"))) << said.toStdString();
    EXPECT_LT(waited, std::chrono::seconds(15 + 20)); // the limit, and room for a loaded machine
    const QByteArray still = nextLine(session);
    EXPECT_TRUE(still.contains("\"boIdCriado\":true")) << still.toStdString();

    // Connecting again while the server still does not answer is held to the limit as well.
    session.write("answer ok\nkey medCdFilial Tab\n");
    const QByteArray again = nextLine(session);
    Freeze(false);
    EXPECT_TRUE(QString::fromUtf8(again).contains(u("não respondeu em 15 s"))) << again.toStdString();

    session.write("click sbtPreview\n");
    const QByteArray report = nextLine(session);
    EXPECT_TRUE(report.contains("\"event\":\"report\""))
        << report.toStdString() << session.readAllStandardError().toStdString();
    session.closeWriteChannel();
    ASSERT_TRUE(session.waitForFinished(60000));
    EXPECT_EQ(session.exitCode(), 0) << session.readAllStandardError().toStdString();
}

// While the window's thread waits for a branch check on a server that stops answering, the
// windows repaint and nothing else of the program runs (no timer: it could reach the connection
// in mid-call); the check ends with its message within the limit, and once the server goes on,
// the next check works.
TEST_F(ServerTest, TheWindowRepaintsWhileABranchCheckWaitsOnAStoppedServer)
{
    OwnServer own;
    UseOwnServer(own);
    TestApplication();
    QtTestWindow window;
    auto session = openSession(window);
    QWidget* branch = window.Backend->ControlWidget(
        dynamic_cast<TControl*>(session->Dialog()->FindComponent("medCdFilial")));
    ASSERT_NE(branch, nullptr);

    using Clock = std::chrono::steady_clock;
    Clock::time_point started;
    bool checking = false;
    struct PaintCounter : QWidget {
        std::function<void()> painted;
        void paintEvent(QPaintEvent*) override
        {
            QPainter(this).fillRect(rect(), Qt::white);
            painted();
        }
    } other;
    int paintsWhileChecking = 0;
    // Past the grace and long before the limit, the check is surely still waiting on the server.
    auto midCheck = [&] {
        const auto elapsed = Clock::now() - started;
        return checking && elapsed > std::chrono::milliseconds(90) && elapsed < std::chrono::seconds(5);
    };
    other.painted = [&] { paintsWhileChecking += midCheck() ? 1 : 0; };
    other.resize(80, 40);
    other.show();
    QtTestWindow::Settle();
    int ticksWhileChecking = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ticksWhileChecking += midCheck() ? 1 : 0; });
    ticking.start(10);

    QString said;
    int messages = 0;
    window.Backend->OnDialogShown = [&](QDialog& d) {
        checking = false;
        ++messages;
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            said = box->text();
        d.accept();
    };
    auto checkBranch = [&](const char* code) {
        branch->setFocus();
        QTest::keyClick(branch, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(branch, Qt::Key_Delete);
        QTest::keyClicks(branch, QString::fromLatin1(code));
        other.update();
        started = Clock::now();
        checking = true;
        QTest::keyClick(branch, Qt::Key_Tab);
        checking = false;
        QtTestWindow::Settle();
    };

    Freeze(true);
    checkBranch("2");
    const auto waited = Clock::now() - started;
    Freeze(false);
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(said.contains(u("não respondeu em 15 s"))) << said.toStdString();
    EXPECT_LT(waited, std::chrono::seconds(15 + 20)); // the limit, and room for a loaded machine
    EXPECT_GE(paintsWhileChecking, 1) << "the window did not repaint while the check waited";
    EXPECT_EQ(ticksWhileChecking, 0) << "a timer of the program ran in the middle of the check";

    messages = 0;
    said.clear();
    checkBranch("1");
    EXPECT_EQ(messages, 0) << said.toStdString();
    checkBranch("2");
    EXPECT_EQ(messages, 0) << said.toStdString();
    EXPECT_TRUE(session->DialogCreated());
    session.reset();
}

} // namespace
