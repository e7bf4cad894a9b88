#include "CommandLine.h"
#include "AppFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <csignal>
#include <sys/stat.h>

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
        // Values the fields would not take as typed, and a name that is only an extension.
        {report + QStringList{"--branch", "-1", "--from", "01/01/2026", "--to", "30/11/2026", "--out", out}, 2, "'-1'"},
        {report + QStringList{"--branch", "2!", "--from", "01/01/2026", "--to", "30/11/2026", "--out", out}, 2, "'2!'"},
        {report + QStringList{"--branch", "00001", "--from", "01/01/2026", "--to", "30/11/2026", "--out", out}, 2,
         "'00001'"},
        {report + QStringList{"--from", "01/01/2026", "--to", "30/11/2026", "--out", PathOf(".csv")}, 2, ".csv"},
        // Only the window's first start makes the sample; the others say how to make it.
        {{"report", "--reports", reports, "--from", "01/01/2026", "--to", "30/11/2026", "--out", out},
         3,
         "pedhost db init --sample"},
        {{"script", "-", "--reports", reports}, 3, "pedhost db init --sample"},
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
    for (const char* stray : {".csv", ".csv.pdf", "data/ped03400"})
        EXPECT_FALSE(QFileInfo::exists(PathOf(stray))) << stray;
}

// --branch takes what the branch field takes typed, in the case the field gives it.
TEST(ParseCommandLine, BranchCodesAreTakenAsTheFieldTakesThemTyped)
{
    const std::pair<const char*, const char*> taken[] = {{"2", "2"}, {" 0003 ", "0003"}, {"ab1", "AB1"}};
    for (const auto& [given, code] : taken)
        EXPECT_EQ(ParseCommandLine({"report", "--branch", u(given)}).BranchCode, u(code)) << given;
    for (const char* refused : {"-1", "2!", "00001", "1 2", "   "})
        EXPECT_THROW(ParseCommandLine({"report", "--branch", u(refused)}), EUsageError) << refused;
}

// A huge value is named in a message of its own size, not echoed whole.
TEST_F(CommandLineTest, AHugeValueIsShortenedInItsMessage)
{
    const QString huge(100000, 'x');
    for (const QStringList& args :
         {QStringList{"report", "--branch", huge}, QStringList{"report", "--from", huge}, QStringList{huge}}) {
        const HostRun run = Run(args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.ErrText().contains(u("100000 caracteres"))) << run.Err.left(300).toStdString();
        EXPECT_LT(run.Err.size(), 1000);
    }
}

// A setting not of its key's type stops every mode before anything opens, naming the file, the key
// and the value; a settings file that is no plain file is not read at all.
TEST_F(CommandLineTest, AWrongSettingStopsTheStartNamingFileKeyAndValue)
{
    const QString settings = PathOf("config/ped03400/pedhost.ini");
    ASSERT_TRUE(QDir().mkpath(PathOf("config/ped03400")));
    writeFile("config/ped03400/pedhost.ini", "[Branch]\nBound=talvez\n");
    for (const QStringList& args : {QStringList{"script", "-", "--db", DatabasePath()},
                                    QStringList{"report", "--db", DatabasePath(), "--out", PathOf("r.csv")}}) {
        const HostRun run = Run(args, "open\nstate\n");
        EXPECT_EQ(run.ExitCode, 3) << args.first().toStdString();
        for (const QString& word : {settings, u("Branch/Bound"), u("'talvez'")})
            EXPECT_TRUE(run.ErrText().contains(word)) << word.toStdString() << "\n" << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
    }
    ASSERT_TRUE(QFile::remove(settings));
    ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    const HostRun fifo = Run({"script", "-", "--db", DatabasePath()}, "open\n");
    EXPECT_EQ(fifo.ExitCode, 3);
    EXPECT_TRUE(fifo.ErrText().contains(settings)) << fifo.Err.toStdString();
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
// the field opens the dialog empty, and the check asks for a branch. Bound to a code that is no
// branch, the field stays locked and the host says why.
TEST_F(CommandLineTest, TheCurrentBranchComesInItsStoredForm)
{
    struct BranchCase {
        QStringList args;
        const char* settings; // the settings file's [Branch] lines, "" for none
        const char* code;
        const char* name;
        bool enabled;
        const char* errContains; // "" for a quiet start
    };
    const BranchCase cases[] = {
        {{"--branch", "2"}, "", "0002", "Filial Campinas", true, ""},
        {{"--branch", " 3 ", "--bound"}, "", "0003", "Filial Santos", false, ""},
        {{}, "Code=00001\n", "", "", true, "00001"},
        {{}, "Code=9\nBound=true\n", "0009", "", false, "'0009' de Branch/Code não está cadastrada"},
        {{"--branch", "9", "--bound"}, "", "0009", "", false, "Branch/Bound"},
    };
    for (const BranchCase& c : cases) {
        const std::string what = c.args.join(' ').toStdString() + " " + c.settings;
        QDir().mkpath(PathOf("config/ped03400"));
        QFile::remove(PathOf("config/ped03400/pedhost.ini"));
        if (*c.settings)
            writeFile("config/ped03400/pedhost.ini", QByteArray("[Branch]\n") + c.settings);
        const HostRun run = RunScript("open\nstate\nanswer ok\nclick sbtPreview\n", c.args);
        ASSERT_EQ(run.ExitCode, 0) << what << "\n" << run.Err.toStdString();
        const auto events = run.Events();
        const QJsonObject state = FirstEvent(events, "state");
        EXPECT_EQ(ControlState(state, "medCdFilial")["text"].toString(), u(c.code)) << what;
        EXPECT_EQ(ControlState(state, "edtNmFilial")["text"].toString(), u(c.name)) << what;
        EXPECT_EQ(ControlState(state, "medCdFilial")["enabled"].toBool(), c.enabled) << what;
        if (*c.code == '\0') {
            EXPECT_EQ(FirstEvent(events, "message")["text"].toString(), u("Filial deve ser informada.")) << what;
        }
        EXPECT_TRUE(*c.errContains ? run.ErrText().contains(u(c.errContains)) : run.Err.isEmpty())
            << what << "\n"
            << run.Err.toStdString();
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

// SIGTERM ends a running host through its event loop, with the signal's status and its line on
// standard error; the database is left whole for the next run. The tests wait for the host to be
// under way, then for its end; their deadlines only catch a hang, on however loaded a machine.
class TerminationTest : public CommandLineTest {
protected:
    static constexpr int kHangDeadlineMs = 60000;

    void start(QProcess& process, const QStringList& args) const
    {
        process.setProcessEnvironment(HostEnvironment());
        process.setWorkingDirectory(PathOf(""));
        process.start(HostProgram(), args);
        ASSERT_TRUE(process.waitForStarted(kHangDeadlineMs));
    }
    // The order module's package is mapped: the dialog is being opened, from the window's event
    // loop, so the signal is the loop's to take.
    static bool packageLoaded(const QProcess& process)
    {
        QFile maps(QString("/proc/%1/maps").arg(process.processId()));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("Pkg_Ped03400");
    }
    static void expectEndsBySigterm(QProcess& process, const char* line)
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        const bool ended = process.waitForFinished(kHangDeadlineMs);
        EXPECT_TRUE(ended) << "still running " << kHangDeadlineMs << " ms after SIGTERM";
        if (!ended) {
            process.kill();
            process.waitForFinished();
            return;
        }
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 128 + SIGTERM) << err.toStdString();
        EXPECT_TRUE(err.contains(u(line))) << err.toStdString();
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
    QElapsedTimer clock;
    clock.start();
    while (!out.contains("\"state\"") && clock.elapsed() < kHangDeadlineMs && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        out += process.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("\"state\"")) << process.readAllStandardError().toStdString();
    expectEndsBySigterm(process, "sessão encerrada por SIGTERM.");
    expectDatabaseStillWorks();
}

TEST_F(TerminationTest, SigtermEndsTheWindowWithTheDialogOpen)
{
    QProcess process;
    start(process, {"--open", "--db", DatabasePath(), "--reports", ReportDirectory()});
    QElapsedTimer clock;
    clock.start();
    while (!packageLoaded(process) && clock.elapsed() < kHangDeadlineMs && process.state() == QProcess::Running)
        process.waitForFinished(50); // returns at once should the host end
    ASSERT_TRUE(packageLoaded(process)) << process.readAllStandardError().toStdString();
    expectEndsBySigterm(process, "encerrado por SIGTERM.");
    expectDatabaseStillWorks();
}

} // namespace
