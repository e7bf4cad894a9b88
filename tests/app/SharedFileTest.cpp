// Many processes on one embedded file, started from different homes and by different users: their
// engines must meet in one lock folder, or the file is damaged.
#include "AppFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Decodes the accented Portuguese texts expected from the host.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// What one process left behind. ExitCode stays -1 if the process did not start, crashed or ran out
// of time, so it cannot pass for a success.
struct Finished {
    int ExitCode = -1;
    QByteArray Out, Err;
};

// Starts every command at once and waits for them all.
std::vector<Finished> runTogether(const std::vector<std::pair<QStringList, QProcessEnvironment>>& commands)
{
    // QProcess can be neither copied nor moved, so the vector holds pointers. Starting in this
    // loop and waiting only in the next one is what lets the processes overlap on the file.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const auto& [command, environment] : commands) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->setProcessEnvironment(environment);
        processes.back()->start(command.first(), command.mid(1));
    }
    std::vector<Finished> finished;
    // Waits in starting order, so result i belongs to command i even when a later process ends
    // first.
    for (auto& process : processes) {
        Finished f;
        if (process->waitForStarted(60000) && process->waitForFinished(300000) &&
            process->exitStatus() == QProcess::NormalExit)
            f.ExitCode = process->exitCode();
        else
            process->kill(), process->waitForFinished(30000);
        // Read after a kill too, so that a failed check can show what the process had written.
        f.Out = process->readAllStandardOutput();
        f.Err = process->readAllStandardError();
        finished.push_back(f);
    }
    return finished;
}

// Adds separate homes to the common fixture, so that processes share nothing but the database file
// they are given.
class SharedFileTest : public PedhostTest {
protected:
    // The environment of a process with a home of its own.
    QProcessEnvironment homeOf(const QString& home) const
    {
        // The engine variables are taken out so that each program has to settle on its lock folder
        // by itself; an inherited FIREBIRD_LOCK would make the processes meet without testing that
        // choice.
        QProcessEnvironment env = HostEnvironment();
        for (const char* name : {"FIREBIRD", "FIREBIRD_LOCK", "XDG_RUNTIME_DIR"})
            env.remove(name);
        // The XDG folders are set along with HOME because they take precedence over the places
        // derived from it.
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        return env;
    }
};

// Sixteen processes write the same report at the same time, ten times over, and all 160 files must
// be equal byte for byte.
TEST_F(SharedFileTest, SixteenProcessesFromSeparateHomesReadOneFileAlikeForTenRounds)
{
    constexpr int kProcesses = 16, kRounds = 10;
    // The first file read, from process 0 in round 0, is the measure for the others.
    QByteArray first;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::pair<QStringList, QProcessEnvironment>> commands;
        for (int i = 0; i < kProcesses; ++i) {
            const QString home = PathOf(QString("home-%1").arg(i));
            // Succeeds also when the folder is already there, as it is from the second round on.
            QDir().mkpath(home);
            // The round is part of the file name, so a file left by an earlier round cannot be
            // read as this round's result.
            commands.push_back(
                {{HostProgram(), "report", "--db", DatabasePath(), "--reports", ReportDirectory(), "--branch", "2",
                  "--from", "01/01/2026", "--to", "30/11/2026", "--out", QString("%1/r%2.csv").arg(home).arg(round)},
                 homeOf(home)});
        }
        const std::vector<Finished> runs = runTogether(commands);
        for (int i = 0; i < kProcesses; ++i) {
            ASSERT_EQ(runs[i].ExitCode, 0)
                << "round " << round << ", process " << i << ": " << runs[i].Err.toStdString();
            EXPECT_TRUE(runs[i].Err.isEmpty()) << runs[i].Err.toStdString();
            QFile csv(PathOf(QString("home-%1/r%2.csv").arg(i).arg(round)));
            ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << csv.fileName().toStdString();
            const QByteArray bytes = csv.readAll();
            if (first.isEmpty())
                first = bytes;
            ASSERT_EQ(bytes, first) << "round " << round << ", process " << i;
        }
    }
    // Files that were all empty would also be equal; this rules that out.
    EXPECT_GT(first.size(), 1000);

    // The reader prints the lock folder its engine used: one for all, whatever the home.
    std::vector<std::pair<QStringList, QProcessEnvironment>> readers;
    for (int i = 0; i < kProcesses; ++i)
        readers.push_back({{QStringLiteral(PED_BINARY_DIR "/bin/shared_file_reader"), DatabasePath()},
                           homeOf(PathOf(QString("home-%1").arg(i)))});
    const std::vector<Finished> runs = runTogether(readers);
    for (const Finished& run : runs) {
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        // Equal reports alone would not show that the engines met, so the printed output is
        // compared too.
        EXPECT_EQ(run.Out, runs.front().Out);
    }
}

// Two system users made for the test, removed after it whatever happens.
class TestUsers {
public:
    // The process id keeps the names apart from those of another run: process 4321 makes the group
    // pedsh4321 with the users pedsh4321a and pedsh4321b. A failed command ends the constructor
    // early, which Ready() then reports.
    TestUsers()
    {
        const QString tag = QString::number(::getpid());
        group_ = "pedsh" + tag;
        if (QProcess::execute("groupadd", {group_}) != 0)
            return;
        for (const char* suffix : {"a", "b"}) {
            const QString name = group_ + suffix;
            if (QProcess::execute("useradd", {"--no-create-home", "--no-user-group", "--gid", group_, "--shell",
                                              "/usr/sbin/nologin", name}) != 0)
                return;
            // Listed only once it has been made, so the destructor deletes no account that this
            // object did not create.
            users_ << name;
        }
    }
    // Users go first, because groupdel refuses a group that is still some user's primary group. As
    // a destructor it also runs when an ASSERT leaves the test early.
    ~TestUsers()
    {
        for (const QString& name : users_)
            QProcess::execute("userdel", {name});
        QProcess::execute("groupdel", {group_});
    }
    // To be checked before Uid or Gid is used: both read the looked-up entry directly and need the
    // account or group to exist.
    bool Ready() const { return users_.size() == 2; }
    const QStringList& Names() const { return users_; }
    const QString& Group() const { return group_; }
    static uid_t Uid(const QString& name) { return ::getpwnam(name.toLocal8Bit().constData())->pw_uid; }
    gid_t Gid() const { return ::getgrnam(group_.toLocal8Bit().constData())->gr_gid; }

private:
    QString group_;
    QStringList users_;
};

// The mode is set after the owner, since changing the owner can clear the set-group-id bit that
// 02770 asks for. False if either step fails.
bool own(const QString& path, uid_t user, gid_t group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), user, group) == 0 && ::chmod(name.constData(), mode) == 0;
}

// Two accounts of one group open the same file in turn and together, then two attempts to make the
// database anew are refused: one by root, one by a user without write access.
TEST_F(SharedFileTest, TwoSystemUsersShareAFileOfTheirGroupAndRootIsSentToTheServer)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "making system users needs root";
    // The accounts run programs from the build folder, so they must be able to enter every folder
    // above it.
    if (!BuildReachableByOthers())
        GTEST_SKIP() << "other accounts cannot reach " PED_BINARY_DIR;
    const QString reader = QStringLiteral(PED_BINARY_DIR "/bin/shared_file_reader");
    ASSERT_TRUE(QFileInfo::exists(reader)) << "build the shared_file_reader target";
    TestUsers users;
    ASSERT_TRUE(users.Ready()) << "useradd failed";

    // An office's folder: the users' group may write it, no one else may enter.
    QTemporaryDir office(QDir::tempPath() + "/ped-office-XXXXXX");
    const QString folder = office.filePath("pedidos"), db = folder + "/pedidos.fdb";
    ASSERT_TRUE(QDir().mkdir(folder) && QFile::copy(DatabasePath(), db));
    // A temporary folder starts out closed to others, so 0755 lets the users pass through it. The
    // set-group-id bit in 02770 gives files made inside the folder its group, whoever makes them.
    // The database belongs to the first user, and the second reaches it only through the group.
    ASSERT_TRUE(own(office.path(), 0, 0, 0755) && own(folder, 0, users.Gid(), 02770) &&
                own(db, TestUsers::Uid(users.Names()[0]), users.Gid(), 0660));

    // Processes 0, 2 and 4 run as the first user and 1, 3 and 5 as the second. Later rounds meet
    // whatever lock files the earlier ones left, possibly made by the other user.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::pair<QStringList, QProcessEnvironment>> commands;
        for (int i = 0; i < 6; ++i) {
            QProcessEnvironment env = homeOf(PathOf("nowhere"));
            env.remove("FIREBIRD_LOCK");
            env.remove("FIREBIRD");
            // With -u, runuser starts the program directly and not through a shell, so the
            // accounts' nologin shell does not get in the way.
            commands.push_back({{"runuser", "-u", users.Names()[i % 2], "--", reader, db}, env});
        }
        const std::vector<Finished> runs = runTogether(commands);
        for (const Finished& run : runs) {
            ASSERT_EQ(run.ExitCode, 0) << "round " << round << ": " << run.Err.toStdString();
            EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
            EXPECT_EQ(run.Out, runs.front().Out);
        }
        // The lock folder lies beside the database and not in a home, which is why both accounts
        // arrive at the same one.
        EXPECT_TRUE(runs.front().Out.endsWith(QFile::encodeName(folder + "/.ped03400-firebird/lock\n")))
            << runs.front().Out.toStdString();
    }

    // root would take the engine's lock files from the users.
    const HostRun asRoot = Run({"db", "init", "--force", "--yes", "--db", db});
    EXPECT_EQ(asRoot.ExitCode, 3);
    EXPECT_TRUE(asRoot.ErrText().contains(u("pelo administrador (root)"))) << asRoot.Err.toStdString();

    // A file the user may read but not write is refused, and its rights stay as they were.
    const QString theirs = folder + "/leitura.fdb";
    // Owned by root with 0644, but in a folder the group may write. The user could replace the
    // file through the folder, so the refusal has to come from the file's own rights.
    ASSERT_TRUE(QFile::copy(DatabasePath(), theirs) && own(theirs, 0, 0, 0644));
    // A home that the second user owns and can write, so that the refusal cannot be caused by the
    // home.
    const QString home = office.filePath("home-b");
    ASSERT_TRUE(QDir().mkdir(home) && own(home, TestUsers::Uid(users.Names()[1]), users.Gid(), 0700));
    QProcessEnvironment env = homeOf(home);
    const std::vector<Finished> refused = runTogether(
        {{{"runuser", "-u", users.Names()[1], "--", HostProgram(), "db", "init", "--force", "--yes", "--db", theirs},
          env}});
    EXPECT_EQ(refused[0].ExitCode, 3) << refused[0].Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(refused[0].Err).contains(u("Sem permissão para gravar o banco de dados ") + theirs))
        << refused[0].Err.toStdString();
    // This is 0644 in Qt's terms: the User flags describe the account running the test, here root,
    // which is also the owner.
    EXPECT_EQ(QFileInfo(theirs).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                   QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    // Covers both refused attempts: neither left a backup copy in the folder.
    EXPECT_TRUE(QDir(folder).entryList({"*.bak-*"}, QDir::Files).isEmpty());
}

// A service account has no home (nobody's is /nonexistent): its engine folders are its own under
// /tmp, and db init and a report work for it.
TEST_F(SharedFileTest, AnAccountWithoutAHomeKeepsItsEngineFoldersUnderTmp)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "running as another account needs root";
    if (!BuildReachableByOthers())
        GTEST_SKIP() << "other accounts cannot reach " PED_BINARY_DIR;
    // The entry lies in static storage that another lookup may overwrite, so make no further
    // getpwnam call before its last use below.
    const passwd* nobody = ::getpwnam("nobody");
    // Where the account does have a home folder, this case does not arise and the test is skipped.
    if (!nobody || QFileInfo(QString::fromLocal8Bit(nobody->pw_dir)).isDir())
        GTEST_SKIP() << "no account without a home here";
    QTemporaryDir place(QDir::tempPath() + "/ped-nobody-XXXXXX");
    // Given to the account because it has to create the database in this folder.
    ASSERT_TRUE(own(place.path(), nobody->pw_uid, nobody->pw_gid, 0700));
    const QString db = place.filePath("pedidos.fdb");
    QProcessEnvironment env = homeOf(place.path());
    env.remove("FIREBIRD_LOCK");
    env.remove("FIREBIRD");
    const std::vector<Finished> init = runTogether(
        {{{"runuser", "-u", "nobody", "--", HostProgram(), "db", "init", "--sample", "--db", db}, env}});
    ASSERT_EQ(init[0].ExitCode, 0) << init[0].Err.toStdString();
    // The user id keeps accounts apart: id 65534 gives /tmp/ped03400-65534.
    const QString folder = QString("/tmp/ped03400-%1").arg(nobody->pw_uid);
    EXPECT_TRUE(QFileInfo(folder + "/firebird/lock").isDir());
    EXPECT_EQ(QFileInfo(folder).ownerId(), nobody->pw_uid);
    // Both masked bits must be off: neither the group nor others may read the folder.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

} // namespace
