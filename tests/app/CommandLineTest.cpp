#include "AppFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <csignal>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

class CommandLineTest : public PedhostTest {
protected:
    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// Every exit status of the host, by mode. Without a display even the window's help works.
TEST_F(CommandLineTest, ExitStatusesSayWhatHappened)
{
    writeFile("broken.fdb", "not a database\n");
    struct StatusCase {
        QStringList args;
        int status;
        const char* errContains; // a word of the message on standard error; "" for none
    };
    const QString db = DatabasePath(), reports = ReportDirectory(), out = PathOf("r.csv");
    const QStringList report{"report", "--db", db, "--reports", reports};
    const StatusCase cases[] = {
        {{"--help"}, 0, ""},
        {{"report", "--help"}, 0, ""},
        {{"script", "-h"}, 0, ""},
        {report + QStringList{"--branch", "2", "--from", "2026-01-01", "--to", "30/11/2026", "--out", out}, 0, ""},
        {report + QStringList{"--branch", "9", "--from", "01/01/2026", "--to", "30/11/2026", "--out", out}, 1,
         "Filial não cadastrada."},
        {report + QStringList{"--branch", "2", "--from", "2026-01-01", "--to", "2026-11-30", "--clients", "999999",
                              "--out", out},
         1, "--clients"},
        {report + QStringList{"--from", "1/1/2026", "--out", out}, 2, "dd/mm/aaaa"},
        {report + QStringList{"--from", "01/01/2026", "--colour", "red", "--out", out}, 2, "--colour"},
        {{"report", "--branch"}, 2, "--branch"},
        {{"--frob"}, 2, "--frob"},
        {{"script"}, 2, "roteiro"},
        {{"report", "--db", PathOf("x.txt"), "--out", out}, 2, "extensão"},
        {{"report", "--db", PathOf("broken.fdb"), "--reports", reports, "--from", "01/01/2026", "--to", "30/11/2026",
          "--out", out},
         3,
         "broken.fdb"},
        {{"script", PathOf("missing.txt"), "--db", db}, 3, "missing.txt"},
        {report + QStringList{"--from", "01/01/2026", "--to", "30/11/2026", "--out", "/proc/r.csv"}, 3, "/proc/r.csv"},
    };
    for (const StatusCase& c : cases) {
        const std::string what = c.args.join(' ').toStdString();
        QFile::remove(out);
        const HostRun run = Run(c.args, {}, {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
        EXPECT_EQ(run.ExitCode, c.status) << what << "\n" << run.Err.toStdString();
        EXPECT_TRUE(run.ErrText().contains(u(c.errContains))) << what << "\n" << run.Err.toStdString();
        const bool help = c.args.contains("--help") || c.args.contains("-h");
        if (help) {
            EXPECT_TRUE(run.Out.startsWith("Uso: pedhost")) << what;
        }
        EXPECT_EQ(QFileInfo::exists(out), c.status == 0 && !help) << what;
    }
}

TEST_F(CommandLineTest, AnUnreadableSettingsFileIsAnErrorNamingIt)
{
    // A folder where the file should be: unreadable even for root, who reads any file.
    const QString settings = PathOf("config/ped03400/pedhost.ini");
    ASSERT_TRUE(QDir().mkpath(settings));
    const HostRun run = RunScript("open\n");
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_TRUE(run.ErrText().contains(settings)) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty());
}

// The current branch reaches the dialog in its stored form, with its name; a code longer than
// the field opens the dialog empty, and the check asks for a branch.
TEST_F(CommandLineTest, TheCurrentBranchComesInItsStoredForm)
{
    struct BranchCase {
        QStringList args;
        const char* code;
        const char* name;
        bool enabled;
    };
    const BranchCase cases[] = {
        {{"--branch", "2"}, "0002", "Filial Campinas", true},
        {{"--branch", " 3 ", "--bound"}, "0003", "Filial Santos", false},
        {{"--branch", "00001"}, "", "", true},
    };
    for (const BranchCase& c : cases) {
        const std::string what = c.args.join(' ').toStdString();
        const HostRun run = RunScript("open\nstate\nanswer ok\nclick sbtPreview\n", c.args);
        ASSERT_EQ(run.ExitCode, 0) << what << "\n" << run.Err.toStdString();
        const auto events = run.Events();
        const QJsonObject state = FirstEvent(events, "state");
        EXPECT_EQ(ControlState(state, "medCdFilial")["text"].toString(), u(c.code)) << what;
        EXPECT_EQ(ControlState(state, "edtNmFilial")["text"].toString(), u(c.name)) << what;
        EXPECT_EQ(ControlState(state, "medCdFilial")["enabled"].toBool(), c.enabled) << what;
        if (*c.code == '\0') {
            EXPECT_EQ(FirstEvent(events, "message")["text"].toString(), u("Filial deve ser informada.")) << what;
            EXPECT_TRUE(run.ErrText().contains("00001")) << run.Err.toStdString();
        }
    }
}

// The client picker's handler ends quietly, as the dialog's contract says, yet the reason
// reaches standard error.
TEST_F(CommandLineTest, APickerFailureIsLoggedAndTheDialogStaysUsable)
{
    // Every table is there, so the database opens; the client table lacks its columns.
    const QString path = PathOf("branches-only.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "branches-only");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE FILIAL (CDFILIAL VARCHAR(4), NMFILIAL VARCHAR(30))"));
        ASSERT_TRUE(q.exec("INSERT INTO FILIAL VALUES ('0001', 'Filial Matriz')"));
        for (const char* table : {"CLIENTE", "PEDIDO", "ITEMPEDIDO"})
            ASSERT_TRUE(q.exec(QString("CREATE TABLE %1 (OUTRA VARCHAR(1))").arg(table)));
    }
    QSqlDatabase::removeDatabase("branches-only");
    const HostRun run = Run({"script", "-", "--db", path, "--reports", ReportDirectory()},
                            "open\nclick rbtListaCliente\nclick btnCliente\nstate\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const auto events = run.Events();
    EXPECT_TRUE(EventsOf(events, "message").empty());
    EXPECT_EQ(FirstEvent(events, "state")["focus"].toString(), "rbtListaCliente");
    EXPECT_TRUE(run.ErrText().contains("CLIENTE")) << run.Err.toStdString();
}

// SIGTERM ends a running host at once, through its event loop, with the signal's status; the
// database is left whole for the next run.
class TerminationTest : public CommandLineTest {
protected:
    void start(QProcess& process, const QStringList& args) const
    {
        process.setProcessEnvironment(HostEnvironment());
        process.setWorkingDirectory(PathOf(""));
        process.start(HostProgram(), args);
        ASSERT_TRUE(process.waitForStarted(30000));
    }
    // True once the process holds the database file open: it has connected.
    bool connected(const QProcess& process) const
    {
        const QDir fds(QString("/proc/%1/fd").arg(process.processId()));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
            if (fd.symLinkTarget() == QFileInfo(DatabasePath()).canonicalFilePath())
                return true;
        return false;
    }
    static void expectEndsWithin1s(QProcess& process, int status)
    {
#ifdef __SANITIZE_ADDRESS__
        const int bound = 5000; // the leak check at exit and a loaded machine: the host still ends
#else
        const int bound = 1000;
#endif
        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        const bool ended = process.waitForFinished(bound);
        EXPECT_TRUE(ended) << "still running " << clock.elapsed() << " ms after SIGTERM";
        if (!ended) {
            process.kill();
            process.waitForFinished();
            return;
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), status) << process.readAllStandardError().toStdString();
    }
    void expectDatabaseStillWorks() const
    {
        const HostRun again = RunScript("open\nstate\n");
        EXPECT_EQ(again.ExitCode, 0) << again.Err.toStdString();
        EXPECT_EQ(EventsOf(again.Events(), "state").size(), 1u);
    }
};

TEST_F(TerminationTest, SigtermEndsAScriptWaitingForInput)
{
    QProcess process;
    start(process, {"script", "-", "--db", DatabasePath(), "--reports", ReportDirectory()});
    process.write("open\nstate\n"); // standard input stays open: the script waits for more
    QByteArray out;
    for (int i = 0; i < 600 && !out.contains("\"state\""); ++i) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("\"state\"")) << process.readAllStandardError().toStdString();
    expectEndsWithin1s(process, 128 + SIGTERM);
    expectDatabaseStillWorks();
}

TEST_F(TerminationTest, SigtermEndsTheWindowWithTheDialogOpen)
{
    QProcess process;
    start(process, {"--open", "--db", DatabasePath(), "--reports", ReportDirectory()});
    for (int i = 0; i < 600 && !connected(process); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(connected(process)) << process.readAllStandardError().toStdString();
    QThread::msleep(300); // the window's event loop under way
    expectEndsWithin1s(process, 128 + SIGTERM);
    expectDatabaseStillWorks();
}

} // namespace
