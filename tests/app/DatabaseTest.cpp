// The host on its databases as users meet them: two processes on one embedded file, the failures
// that stop a run, and pedhost db init.
#include "AppFixture.h"

#include "Database.h"
#include "DbCommand.h"
#include "FirebirdFile_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>

#include <sstream>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The expected sentences hold accented UTF-8 literals; decoding them here lets them be compared
// with QString text.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The tests run the host as child processes, Run to the end and Start left alive, then judge exit
// status, output and the files in the test's folder. The statuses expected throughout are 0 for
// done, 1 for a declined question, 2 for a command line not accepted and 3 for a database that is
// unusable or must not be touched. Only the terminal test calls the command in this process,
// because it has to supply the answers.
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
        // The buffer is tested before each wait, since a line that has already arrived may be
        // followed by no more output. The 60 seconds bound one silence, not the whole read. On
        // timeout or process end the empty result makes the callers' check for the state event
        // fail.
        while (!process.canReadLine())
            if (!process.waitForReadyRead(60000))
                return {};
        return process.readLine();
    }

    // The orders a database file holds, read in this process; -1 when it cannot be read.
    static int ordersIn(const QString& path, DatabaseKind kind)
    {
        DatabaseSettings settings;
        settings.Path = path;
        settings.Kind = kind;
        // Qt keeps connections by name for the whole process, so each call takes a fresh one:
        // orders-1, orders-2 and so on.
        static int opened = 0;
        const QString name = QString("orders-%1").arg(++opened);
        // The value stays -1 when opening throws or the query fails, which keeps an unreadable
        // file apart from a readable one with 0 orders.
        int orders = -1;
        try {
            QSqlDatabase database = OpenDatabase(settings, name);
            QSqlQuery query(database);
            if (query.exec("SELECT COUNT(*) FROM PEDIDO") && query.next())
                orders = query.value(0).toInt();
            // The statement is released before the connection closes, and both handles end with
            // the try block. Qt needs this order: a connection still referenced when
            // removeDatabase runs leaves its queries invalid.
            query = QSqlQuery();
            database.close();
        } catch (const EDatabaseError&) {
        }
        QSqlDatabase::removeDatabase(name);
        return orders;
    }

    // A scripted session with the dialog open on db, held until the process's input is closed.
    void holdOpen(QProcess& session, const QString& db) const
    {
        Start(session, {"script", "-", "--db", db, "--reports", ReportDirectory()});
        ASSERT_TRUE(session.waitForStarted(30000));
        // The first line to come back must already be the state event, so open is expected to
        // print nothing itself. Once state has answered, the dialog is up and the caller can rely
        // on the database being in use.
        session.write("open\nstate\n");
        const QByteArray opened = nextLine(session);
        ASSERT_TRUE(opened.contains("\"event\":\"state\""))
            << opened.toStdString() << session.readAllStandardError().toStdString();
    }

    // Branch and period are fixed, so callers vary only the database and the output file, and a
    // difference in outcome comes from the database.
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

    // The session's input is still open, so it sits idle with its dialog up while this second
    // process attaches, reports and leaves.
    const HostRun report = yearReport(DatabasePath(), PathOf("while-open.csv"));
    EXPECT_EQ(report.ExitCode, 0) << report.Err.toStdString();
    // A size floor rejects an empty or nearly empty file, which exit status 0 alone would let
    // through.
    EXPECT_GT(QFileInfo(PathOf("while-open.csv")).size(), 100);

    // The session goes on after the other process has come and gone.
    session.write("type depDtPedIni 01/01/2026\ntype depDtPedFin 30/11/2026\nclick sbtPreview\n");
    // End of input is what ends the session, so the orders have to be written before the channel
    // is closed.
    session.closeWriteChannel();
    ASSERT_TRUE(session.waitForFinished(60000));
    EXPECT_EQ(session.exitCode(), 0) << session.readAllStandardError().toStdString();
    EXPECT_TRUE(session.readAllStandardOutput().contains("\"event\":\"report\""));
}

// One way for a database to be unusable. The sentence is joined to the full path, so the row for
// typo.fdb wants "typo.fdb não existe." with its folder in front; name appears only in failure
// messages.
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
        // The engine is prepared before the file is created, as this process uses the embedded
        // engine itself here. The block also ends the SQLite handle's life before its connection
        // name is removed below.
        DatabaseSettings empty;
        empty.Path = PathOf("empty.fdb");
        PrepareFirebirdEngine(empty);
        CreateFirebirdFile(empty);
        QSqlDatabase sqlite = QSqlDatabase::addDatabase("QSQLITE", "empty");
        sqlite.setDatabaseName(PathOf("empty.db"));
        ASSERT_TRUE(sqlite.open());
        // SQLite writes nothing until the first change. A table of another name gives a real
        // database file that still lacks FILIAL, unlike the zero-byte file used in the db init
        // test.
        QSqlQuery(sqlite).exec("CREATE TABLE OTHER (A INTEGER)");
        sqlite.close();
    }
    QSqlDatabase::removeDatabase("empty");
    {
        // The first quarter keeps the start of the file and loses the later pages. Both files
        // close with this block, so the copy is flushed before the host opens it.
        QFile sample(DatabasePath()), broken(PathOf("broken.fdb"));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly) && broken.open(QIODevice::WriteOnly));
        broken.write(sample.read(sample.size() / 4)); // as an interrupted copy leaves it
    }
    // The two databases that open but lack the tables expect the sentence alone; the other three
    // also expect a line with the driver's text.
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
        // Splitting gives at least one element even for empty output, so lines[0] exists whatever
        // the host printed.
        const QStringList lines = run.ErrText().split('\n');
        EXPECT_TRUE(lines[0].contains(path + u(c.sentence))) << c.name << ": " << run.Err.toStdString();
        // The size test guards lines[1]. With a single line the left side is false, which is what
        // a row without details expects.
        EXPECT_EQ(lines.size() > 1 && lines[1].startsWith("Detalhes: "), c.details)
            << c.name << ": " << run.Err.toStdString();
        // Qt reports this text when values are bound to a statement that could not be prepared.
        // Seeing it would mean the host ran its query without noticing the real failure.
        EXPECT_FALSE(run.ErrText().contains("Parameter count mismatch")) << c.name;
        // All cases share one output name, so each has to leave no file for the next case's check
        // to mean anything.
        EXPECT_FALSE(QFileInfo::exists(PathOf("r.csv"))) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(PathOf("typo.fdb"))) << "no sample is invented at a mistyped path";
}

TEST_F(DatabaseHostTest, AFileHeldExclusivelyByAnotherProgramIsNamedWithWhatToDo)
{
    const int fd = ::open(QFile::encodeName(DatabasePath()).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes a lock that cannot be had fail at once instead of hanging the test. The lock
    // belongs to this open descriptor, so the host, opening the file by itself, runs into it.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // The descriptor stays open until the report has ended, as closing it releases the lock.
    const HostRun run = yearReport(DatabasePath(), PathOf("r.csv"));
    ::close(fd);
    EXPECT_EQ(run.ExitCode, 3) << run.Err.toStdString();
    EXPECT_TRUE(run.ErrText().contains(u("O banco de dados ") + DatabasePath() +
                                       u(" está em uso exclusivo por outro programa. Feche esse programa")))
        << run.Err.toStdString();
}

TEST_F(DatabaseHostTest, DbInitCreatesFillsRefusesAndReplacesAsAsked)
{
    // The same path goes through three states in order: absent, holding the tables, and replaced
    // by force. Each run depends on what the one before it left.
    const QString fdb = PathOf("new.fdb");
    HostRun run = Run({"db", "init", "--sample", "--db", fdb});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.Out).contains(u("Banco de dados ") + fdb + u(": criado.")))
        << run.Out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.Out).contains(u("rotinas PARAM, INSTR e LISTA_CLIENTE criadas")));
    EXPECT_TRUE(QString::fromUtf8(run.Out).contains(u("Dados de exemplo: 4 filiais, 200 clientes, 2000 pedidos,")))
        << run.Out.toStdString();

    // Without --force, existing tables are a refusal with status 3, not a mistake in the command
    // line.
    run = Run({"db", "init", "--db", fdb});
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_TRUE(run.ErrText().contains(u("já tem as tabelas do módulo de pedidos; nada foi alterado")))
        << run.Err.toStdString();

    // No --sample here, so the replacement has the tables but no rows, and the output has to say
    // so.
    run = Run({"db", "init", "--force", "--yes", "--db", fdb});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.Out).contains(u("substituído por um novo")));
    EXPECT_TRUE(QString::fromUtf8(run.Out).contains(u("Sem dados de exemplo")));

    // An empty SQLite file someone made is filled where it is.
    QFile(PathOf("blank.db")).open(QIODevice::WriteOnly);
    // A zero-byte file is a valid empty database to SQLite, so there is nothing to replace and no
    // --force is needed.
    run = Run({"db", "init", "--sample", "--db", PathOf("blank.db")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.Out).contains(u("preenchido"))) << run.Out.toStdString();
    // A report that succeeds shows that the filled file has what the host needs, beyond what init
    // said of itself.
    EXPECT_EQ(yearReport(PathOf("blank.db"), PathOf("r.csv")).ExitCode, 0);

    // Mistakes in the command line give 2, apart from the 3 of a database that refuses; asking for
    // help is a success.
    EXPECT_EQ(Run({"db", "init", "--bogus"}).ExitCode, 2);
    EXPECT_EQ(Run({"db", "drop"}).ExitCode, 2);
    EXPECT_EQ(Run({"db", "--help"}).ExitCode, 0);
}

// Killed at any moment, the creation leaves either nothing at the path or a whole database.
TEST_F(DatabaseHostTest, AnInterruptedCreationLeavesNoBrokenFileBehind)
{
    // The delays spread the kill over different stages of the creation. Which stage each one hits
    // depends on the machine, so the loop accepts both permitted outcomes instead of expecting one
    // per delay.
    for (int delay : {150, 400, 800, 1500}) {
        const QString path = PathOf(QString("killed-%1.fdb").arg(delay));
        QProcess init;
        Start(init, {"db", "init", "--sample", "--db", path});
        ASSERT_TRUE(init.waitForStarted(30000));
        QThread::msleep(static_cast<unsigned long>(delay));
        ::kill(static_cast<pid_t>(init.processId()), SIGKILL);
        // The child must be gone before the path is examined; until then it could still change
        // what is there.
        init.waitForFinished(30000);
        // With nothing at the path the host must call the database missing, so leftovers under
        // other names may not be taken for it.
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
        // Leftovers carry a leading dot and the database's name, for example .killed-150.fdb.
        // followed by more. QDir leaves dot files out unless Hidden is asked for, and without that
        // flag the check would pass with leftovers present.
        const QString name = QString("killed-%1.fdb").arg(delay);
        EXPECT_EQ(Run({"db", "init", "--force", "--yes", "--db", PathOf(name)}).ExitCode, 0) << delay;
        EXPECT_TRUE(QDir(PathOf("")).entryList({"." + name + ".*"}, QDir::Files | QDir::Hidden).isEmpty()) << delay;
    }
}

// What a window, a report or a session has open is never replaced under it, and what is replaced is kept.
TEST_F(DatabaseHostTest, DbInitForceRefusesADatabaseInUseAndWithoutATerminalAsksForYes)
{
    QProcess session;
    holdOpen(session, DatabasePath());
    // The run has --yes, so the refusal can only come from the open session and not from a missing
    // confirmation.
    const HostRun held = Run({"db", "init", "--force", "--yes", "--db", DatabasePath()});
    EXPECT_EQ(held.ExitCode, 3) << held.Err.toStdString();
    EXPECT_TRUE(held.ErrText().contains(u("O banco de dados ") + DatabasePath() + u(" está em uso por outro programa")))
        << held.Err.toStdString();
    // The session is ended before the unconfirmed run further down, so that run's status 2 is
    // about the missing --yes and not about a database in use.
    session.closeWriteChannel();
    ASSERT_TRUE(session.waitForFinished(60000));

    // SQLite: a program in the middle of a write holds the file's lock.
    ASSERT_EQ(Run({"db", "init", "--sample", "--db", PathOf("s.db")}).ExitCode, 0);
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase("QSQLITE", "writer");
        writer.setDatabaseName(PathOf("s.db"));
        ASSERT_TRUE(writer.open());
        // BEGIN IMMEDIATE takes SQLite's write lock at once, while a plain BEGIN would take none
        // before the first statement. The transaction belongs to the connection and outlives this
        // temporary query.
        ASSERT_TRUE(QSqlQuery(writer).exec("BEGIN IMMEDIATE"));
        const HostRun locked = Run({"db", "init", "--force", "--yes", "--db", PathOf("s.db")});
        EXPECT_EQ(locked.ExitCode, 3) << locked.Err.toStdString();
        EXPECT_TRUE(locked.ErrText().contains(u(" está em uso por outro programa"))) << locked.Err.toStdString();
        // Closing drops the open transaction and its lock, so the count below can read the file.
        writer.close();
    }
    QSqlDatabase::removeDatabase("writer");

    // The child's standard input is no terminal, so there is nobody to ask and the run has to stop
    // with a hint to add --yes.
    const HostRun unconfirmed = Run({"db", "init", "--force", "--db", DatabasePath()});
    EXPECT_EQ(unconfirmed.ExitCode, 2);
    EXPECT_TRUE(unconfirmed.ErrText().contains("--force --yes")) << unconfirmed.Err.toStdString();

    // After three refusals both databases still hold their 2000 orders, and no backup was made for
    // a replacement that never happened.
    EXPECT_EQ(ordersIn(DatabasePath(), DatabaseKind::Firebird), 2000);
    EXPECT_EQ(ordersIn(PathOf("s.db"), DatabaseKind::SQLite), 2000);
    EXPECT_TRUE(QDir(PathOf("")).entryList({"*.bak-*"}, QDir::Files).isEmpty());
}

TEST_F(DatabaseHostTest, AReplacedDatabaseLeavesABackupBesideItThatHoldsTheOldRows)
{
    const std::pair<const char*, DatabaseKind> kinds[] = {{"old.fdb", DatabaseKind::Firebird},
                                                          {"old.db", DatabaseKind::SQLite}};
    for (const auto& [file, kind] : kinds) {
        const QString path = PathOf(file);
        ASSERT_EQ(Run({"db", "init", "--sample", "--db", path}).ExitCode, 0) << file;
        // The second run leaves out --sample, so old and new differ by row count: 2000 orders in
        // the backup, 0 in the replacement.
        const HostRun run = Run({"db", "init", "--force", "--yes", "--db", path});
        ASSERT_EQ(run.ExitCode, 0) << file << ": " << run.Err.toStdString();
        // The group takes the whole path up to the line's end and insists on the suffix: .bak-,
        // eight digits, a hyphen, six digits. For old.db the captured name begins with
        // old.db.bak-.
        const QRegularExpressionMatch said = QRegularExpression(
                                                 u("Cópia do banco anterior: (.*\\.bak-\\d{8}-\\d{6})\n"))
                                                 .match(QString::fromUtf8(run.Out));
        ASSERT_TRUE(said.hasMatch()) << run.Out.toStdString();
        EXPECT_EQ(QFileInfo(said.captured(1)).path(), PathOf("")) << "beside the database";
        // The backup is opened as a database in its own right; the kind is passed along because
        // the suffix no longer ends in .fdb or .db.
        EXPECT_EQ(ordersIn(said.captured(1), kind), 2000) << file;
        EXPECT_EQ(ordersIn(path, kind), 0) << file;
    }
}

// --force is how a broken file is replaced: no engine can hold it, and its bytes are kept all the same.
TEST_F(DatabaseHostTest, ABrokenFileIsReplacedWithItsBytesKept)
{
    // The text is 26 bytes, repeated 400 times to 10,400, and starts with neither engine's header.
    const QByteArray junk = QByteArray("not a database, only text\n").repeated(400);
    for (const char* file : {"broken.fdb", "broken.db"}) {
        QFile broken(PathOf(file));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly) && broken.write(junk) == junk.size());
        // Closing flushes the bytes, so the host finds the whole file and the comparison with junk
        // below is fair.
        broken.close();
        const HostRun run = Run({"db", "init", "--force", "--yes", "--db", PathOf(file)});
        ASSERT_EQ(run.ExitCode, 0) << file << ": " << run.Err.toStdString();
        // The pattern is anchored to the full name, so broken.db.bak-* does not pick up the backup
        // of broken.fdb. Exactly one backup may exist per file.
        const QStringList backups = QDir(PathOf("")).entryList({QString(file) + ".bak-*"}, QDir::Files);
        ASSERT_EQ(backups.size(), 1) << file;
        QFile backup(PathOf(backups.first()));
        ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
        EXPECT_EQ(backup.readAll(), junk) << file;
        // A count of 0 proves a readable new database with the table in it; -1 would mean that the
        // replacement cannot be used.
        EXPECT_EQ(ordersIn(PathOf(file), QString(file).endsWith(".db") ? DatabaseKind::SQLite : DatabaseKind::Firebird),
                  0)
            << file;
    }
}

// On a terminal the owner is asked, with what the database holds; anything but yes keeps it.
TEST_F(DatabaseHostTest, OnATerminalDbInitForceAsksBeforeReplacing)
{
    // Enter, n and the end of input all decline with status 1; only s replaces. The accepting
    // answer has to come last, because afterwards the database holds no orders and the question
    // about 2000 would no longer match.
    const std::pair<const char*, int> answers[] = {{"\n", 1}, {"n\n", 1}, {"", 1}, {"s\n", 0}};
    for (const auto& [answer, status] : answers) {
        HostSettings settings;
        settings.Database.Path = PathOf("asked.db");
        settings.Database.Kind = DatabaseKind::SQLite;
        // Only the first round creates the database. Later rounds ask about the same file, which
        // shows that declining changed nothing.
        if (!QFileInfo::exists(settings.Database.Path)) {
            InitOptions sample;
            sample.Sample = true;
            InitializeDatabase(settings.Database, sample);
        }
        std::istringstream in(answer);
        std::ostringstream out, err;
        // The string stream and the true flag stand in for a terminal with someone typing, so no
        // real one is needed.
        EXPECT_EQ(RunDbCommand(settings, {"init", "--force"}, out, err, {&in, true}), status) << answer;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // error stream begins with the question while letting other text follow.
        EXPECT_EQ(err.str().rfind(
                      u("Substituir o banco %1 com 2000 pedidos? [s/N] ").arg(settings.Database.Path).toStdString(), 0),
                  0u)
            << err.str();
        EXPECT_EQ(ordersIn(settings.Database.Path, DatabaseKind::SQLite), status == 0 ? 0 : 2000) << answer;
    }
}

TEST_F(DatabaseHostTest, DbInitMakesTheDefaultDatabasesFolderButNoFolderTheUserNamed)
{
    // Without --db the host takes its default path, which the test environment places under the
    // test's folder.
    const HostRun fresh = Run({"db", "init", "--sample"});
    ASSERT_EQ(fresh.ExitCode, 0) << fresh.Err.toStdString();
    const QString folder = PathOf("data/ped03400");
    EXPECT_TRUE(QFileInfo::exists(folder + "/pedidos.fdb"));
    // The mask keeps read, write and execute for owner, user, group and others. The expected value
    // is 0x7000 for the owner plus 0x0700 for the user, 0x7700, so a single group or other bit
    // fails the check.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                            QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);

    const HostRun named = Run({"db", "init", "--sample", "--db", PathOf("absent/x.fdb")});
    EXPECT_EQ(named.ExitCode, 3);
    EXPECT_TRUE(named.ErrText().contains(u("a pasta ") + PathOf("absent") + u(" não existe")))
        << named.Err.toStdString();
    // A folder in a path the user typed may be a slip, so the refusal must not have created it.
    EXPECT_FALSE(QFileInfo::exists(PathOf("absent")));
}

// What a killed db init left beside a database goes with the next run on that path, whatever it does.
TEST_F(DatabaseHostTest, StalePartFilesOfThePathAreRemovedAndALiveOnesAreKept)
{
    QProcess gone;
    gone.start("true");
    ASSERT_TRUE(gone.waitForFinished(30000));
    // QProcess gives 0 as the id of a program that is no longer running, and then a fixed number
    // is used.
    const QString dead = QString::number(gone.processId() > 0 ? gone.processId() : 999999);
    // This process outlives the host's run, so its id is sure to belong to a live process.
    const QString alive = QString::number(::getpid());
    // A leftover's name is a dot, the database's file name, the id of the process that made it and
    // a suffix. The three suffixes cover a part file, SQLite's journal beside one and an
    // unfinished backup.
    const QStringList stale = {".x.fdb." + dead + "-1.part", ".x.fdb." + dead + "-2.part-journal",
                               ".x.fdb." + dead + "-backup.part"};
    // Each kept file misses one condition for removal: the first belongs to a live process, the
    // second to another database.
    const QStringList kept = {".x.fdb." + alive + "-1.part", ".other.fdb." + dead + "-1.part"};
    for (const QString& name : stale + kept)
        QFile(PathOf(name)).open(QIODevice::WriteOnly);
    const HostRun run = Run({"db", "init", "--db", DatabasePath()}); // refused: it has the tables
    EXPECT_EQ(run.ExitCode, 3) << run.Err.toStdString();
    for (const QString& name : stale)
        EXPECT_FALSE(QFileInfo::exists(PathOf(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(PathOf(name))) << name.toStdString();
}

} // namespace
