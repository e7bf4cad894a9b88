// The host on its databases as users meet them: two processes on one embedded file, the failures
// that stop a run, and pedhost db init.
#include "AppFixture.h"

#include "Database.h"
#include "FirebirdFile_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

class DatabaseHostTest : public PedhostTest {
protected:
    DatabaseHostTest()
    {
        // A clean home: the engine's lock and configuration folders are the ones pedhost makes.
        for (const char* name : {"FIREBIRD", "FIREBIRD_LOCK", "XDG_RUNTIME_DIR"})
            SetEnvironment(name, QString());
    }

    // Reads standard output until a whole line has come.
    static QByteArray nextLine(QProcess& process)
    {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(60000))
                return {};
        return process.readLine();
    }

    HostRun yearReport(const QString& db, const QString& out) const
    {
        return Run({"report", "--db", db, "--reports", ReportDirectory(), "--branch", "2", "--from", "01/01/2026",
                    "--to", "30/11/2026", "--out", out});
    }
};

TEST_F(DatabaseHostTest, ABatchReportRunsWhileAScriptedSessionHoldsTheSameEmbeddedFile)
{
    QProcess session;
    Start(session, {"script", "-", "--db", DatabasePath(), "--reports", ReportDirectory()});
    ASSERT_TRUE(session.waitForStarted(30000));
    session.write("open\nstate\n");
    const QByteArray opened = nextLine(session);
    ASSERT_TRUE(opened.contains("\"event\":\"state\""))
        << opened.toStdString() << session.readAllStandardError().toStdString();

    const HostRun report = yearReport(DatabasePath(), PathOf("while-open.csv"));
    EXPECT_EQ(report.ExitCode, 0) << report.Err.toStdString();
    EXPECT_GT(QFileInfo(PathOf("while-open.csv")).size(), 100);

    // The session goes on after the other process has come and gone.
    session.write("type depDtPedIni 01/01/2026\ntype depDtPedFin 30/11/2026\nclick sbtPreview\n");
    session.closeWriteChannel();
    ASSERT_TRUE(session.waitForFinished(60000));
    EXPECT_EQ(session.exitCode(), 0) << session.readAllStandardError().toStdString();
    EXPECT_TRUE(session.readAllStandardOutput().contains("\"event\":\"report\""));
}

struct FailureCase {
    const char* name;
    const char* file;     // the --db path, in the test's folder
    const char* sentence; // how the first line of standard error starts, after "O ... <path>"
    bool details;         // the driver's text follows on a line of its own
};

TEST_F(DatabaseHostTest, ADatabaseThatCannotBeUsedIsAPortugueseSentenceNamingItAndExitStatus3)
{
    // An empty database of each kind: made, but without the order module's tables.
    {
        DatabaseSettings empty;
        empty.Path = PathOf("empty.fdb");
        EnsureFirebirdLockFolder();
        CreateFirebirdFile(empty);
        QSqlDatabase sqlite = QSqlDatabase::addDatabase("QSQLITE", "empty");
        sqlite.setDatabaseName(PathOf("empty.db"));
        ASSERT_TRUE(sqlite.open());
        QSqlQuery(sqlite).exec("CREATE TABLE OTHER (A INTEGER)");
        sqlite.close();
    }
    QSqlDatabase::removeDatabase("empty");
    {
        QFile sample(DatabasePath()), broken(PathOf("broken.fdb"));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly) && broken.open(QIODevice::WriteOnly));
        broken.write(sample.read(sample.size() / 4)); // as an interrupted copy leaves it
    }
    const FailureCase cases[] = {
        {"missing", "typo.fdb", " não existe.", true},
        {"missing folder", "nowhere/x.db", " não existe.", true},
        {"no tables, Firebird", "empty.fdb", " não tem a tabela FILIAL (veja data/schema.sql)", false},
        {"no tables, SQLite", "empty.db", " não tem a tabela FILIAL (veja data/schema.sql)", false},
        {"broken", "broken.fdb", " não é um banco de dados utilizável", true},
    };
    for (const FailureCase& c : cases) {
        const QString path = PathOf(c.file);
        const HostRun run = yearReport(path, PathOf("r.csv"));
        EXPECT_EQ(run.ExitCode, 3) << c.name << ": " << run.Err.toStdString();
        const QStringList lines = run.ErrText().split('\n');
        EXPECT_TRUE(lines[0].contains(path + u(c.sentence))) << c.name << ": " << run.Err.toStdString();
        EXPECT_EQ(lines.size() > 1 && lines[1].startsWith("Detalhes: "), c.details)
            << c.name << ": " << run.Err.toStdString();
        EXPECT_FALSE(run.ErrText().contains("Parameter count mismatch")) << c.name;
        EXPECT_FALSE(QFileInfo::exists(PathOf("r.csv"))) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(PathOf("typo.fdb"))) << "no sample is invented at a mistyped path";
}

TEST_F(DatabaseHostTest, AFileHeldExclusivelyByAnotherProgramIsNamedWithWhatToDo)
{
    const int fd = ::open(QFile::encodeName(DatabasePath()).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const HostRun run = yearReport(DatabasePath(), PathOf("r.csv"));
    ::close(fd);
    EXPECT_EQ(run.ExitCode, 3) << run.Err.toStdString();
    EXPECT_TRUE(run.ErrText().contains(u("O banco de dados ") + DatabasePath() +
                                       u(" está em uso exclusivo por outro programa. Feche esse programa")))
        << run.Err.toStdString();
}

TEST_F(DatabaseHostTest, DbInitCreatesFillsRefusesAndReplacesAsAsked)
{
    const QString fdb = PathOf("new.fdb");
    HostRun run = Run({"db", "init", "--sample", "--db", fdb});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.Out).contains(u("Banco de dados ") + fdb + u(": criado.")))
        << run.Out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.Out).contains(u("rotinas PARAM, INSTR e LISTA_CLIENTE criadas")));
    EXPECT_TRUE(QString::fromUtf8(run.Out).contains(u("Dados de exemplo: 4 filiais, 200 clientes, 2000 pedidos,")))
        << run.Out.toStdString();

    run = Run({"db", "init", "--db", fdb});
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_TRUE(run.ErrText().contains(u("já tem as tabelas do módulo de pedidos; nada foi alterado")))
        << run.Err.toStdString();

    run = Run({"db", "init", "--force", "--db", fdb});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.Out).contains(u("substituído por um novo")));
    EXPECT_TRUE(QString::fromUtf8(run.Out).contains(u("Sem dados de exemplo")));

    // An empty SQLite file someone made is filled where it is.
    QFile(PathOf("blank.db")).open(QIODevice::WriteOnly);
    run = Run({"db", "init", "--sample", "--db", PathOf("blank.db")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.Out).contains(u("preenchido"))) << run.Out.toStdString();
    EXPECT_EQ(yearReport(PathOf("blank.db"), PathOf("r.csv")).ExitCode, 0);

    EXPECT_EQ(Run({"db", "init", "--bogus"}).ExitCode, 2);
    EXPECT_EQ(Run({"db", "drop"}).ExitCode, 2);
    EXPECT_EQ(Run({"db", "--help"}).ExitCode, 0);
}

// Killed at any moment, the creation leaves either nothing at the path or a whole database.
TEST_F(DatabaseHostTest, AnInterruptedCreationLeavesNoBrokenFileBehind)
{
    for (int delay : {150, 400, 800, 1500}) {
        const QString path = PathOf(QString("killed-%1.fdb").arg(delay));
        QProcess init;
        Start(init, {"db", "init", "--sample", "--db", path});
        ASSERT_TRUE(init.waitForStarted(30000));
        QThread::msleep(static_cast<unsigned long>(delay));
        ::kill(static_cast<pid_t>(init.processId()), SIGKILL);
        init.waitForFinished(30000);
        if (!QFileInfo::exists(path)) {
            const HostRun run = yearReport(path, PathOf("r.csv"));
            EXPECT_EQ(run.ExitCode, 3) << delay;
            EXPECT_TRUE(run.ErrText().contains(u(" não existe."))) << run.Err.toStdString();
            continue;
        }
        const HostRun run = yearReport(path, PathOf("r.csv"));
        EXPECT_EQ(run.ExitCode, 0) << delay
                                   << ": a file at the path must be a whole database: " << run.Err.toStdString();
    }
    // The next creation at each path clears what the killed one left there.
    for (int delay : {150, 400, 800, 1500}) {
        const QString name = QString("killed-%1.fdb").arg(delay);
        EXPECT_EQ(Run({"db", "init", "--force", "--db", PathOf(name)}).ExitCode, 0) << delay;
        EXPECT_TRUE(QDir(PathOf("")).entryList({"." + name + ".*"}, QDir::Files | QDir::Hidden).isEmpty()) << delay;
    }
}

} // namespace
