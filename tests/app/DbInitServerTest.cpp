// pedhost db init --force on a Firebird server of the test's own: refused while a session is attached,
// and the engine's backup of the replaced database kept on the server's disk.
#include "AppFixture.h"

#include "Database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Each test has a server of its own. SetUp starts it, reads its port and password, and points the
// host at it through pedhost.ini and the environment, so the runs below need no --db.
class DbInitServerTest : public PedhostTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.isValid());
        // A fatal failure in SetUp skips the test body, but TearDown still runs and calls the
        // script's stop.
        ASSERT_TRUE(script("start")) << output_.toStdString();
        QFile env(server_.filePath("server.env"));
        ASSERT_TRUE(env.open(QIODevice::ReadOnly));
        for (const QByteArray& line : env.readAll().split('\n')) {
            // The offsets are the lengths of the keys: PORT= has 5 characters, PASSWORD= has 9. A
            // line PORT=4050 gives 4050.
            if (line.startsWith("PORT="))
                settings_.Port = line.mid(5).toInt();
            else if (line.startsWith("PASSWORD="))
                settings_.Password = QString::fromUtf8(line.mid(9));
        }
        settings_.Host = "127.0.0.1";
        settings_.Path = server_.filePath("pedidos.fdb");
        QDir().mkpath(PathOf("config/ped03400"));
        QFile ini(PathOf("config/ped03400/pedhost.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QString("[Database]\nHost=127.0.0.1\nPort=%1\nPath=%2\nUser=SYSDBA\n")
                      .arg(settings_.Port)
                      .arg(settings_.Path)
                      .toUtf8());
        // The password goes through the environment and stays out of the file written above.
        SetEnvironment("PED_DB_PASSWORD", settings_.Password);
    }
    void TearDown() override { script("stop"); }

    bool script(const char* command)
    {
        QProcess process;
        process.start("bash", {PED_SOURCE_DIR "/tests/server/firebird-test-server.sh", command, server_.path()});
        // A timeout and a nonzero exit both count as failure; output_ keeps both streams for the
        // assertion's message.
        const bool done = process.waitForFinished(120000) && process.exitCode() == 0;
        output_ = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        return done;
    }

    int ordersOnServer(const QString& path)
    {
        // Only the path changes in the copy, so the same login also counts the orders of the
        // restored database.
        DatabaseSettings settings = settings_;
        settings.Path = path;
        int orders = -1;
        {
            // The handle and its query end with this block, before the connection name is removed.
            QSqlDatabase database = OpenDatabase(settings, "count");
            QSqlQuery query(database);
            if (query.exec("SELECT COUNT(*) FROM PEDIDO") && query.next())
                orders = query.value(0).toInt();
        }
        QSqlDatabase::removeDatabase("count");
        return orders;
    }

    // TearDown runs before members are destroyed, so the server is stopped before its folder is
    // deleted.
    QTemporaryDir server_;
    DatabaseSettings settings_;
    QString output_;
};

TEST_F(DbInitServerTest, ForceIsRefusedWhileASessionIsAttachedAndKeepsTheEnginesBackup)
{
    ASSERT_EQ(Run({"db", "init", "--sample"}).ExitCode, 0);

    QProcess session;
    Start(session, {"script", "-", "--reports", ReportDirectory()});
    ASSERT_TRUE(session.waitForStarted(30000));
    session.write("open\nstate\n");
    // Waiting for a full line proves that the session is attached before the forced init is tried.
    while (!session.canReadLine())
        ASSERT_TRUE(session.waitForReadyRead(60000)) << session.readAllStandardError().toStdString();
    const HostRun held = Run({"db", "init", "--force", "--yes"});
    EXPECT_EQ(held.ExitCode, 3) << held.Err.toStdString();
    EXPECT_TRUE(held.ErrText().contains(u(" está em uso por outro programa"))) << held.Err.toStdString();
    session.closeWriteChannel();
    ASSERT_TRUE(session.waitForFinished(60000));
    EXPECT_EQ(ordersOnServer(settings_.Path), 2000);

    const HostRun run = Run({"db", "init", "--force", "--yes"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // The path captured here is on the server's side and goes to gbak unchanged.
    const QRegularExpressionMatch said =
        QRegularExpression(u("Cópia do banco anterior: (.*\\.bak-\\d{8}-\\d{6})\n")).match(QString::fromUtf8(run.Out));
    ASSERT_TRUE(said.hasMatch()) << run.Out.toStdString();
    EXPECT_EQ(ordersOnServer(settings_.Path), 0);

    // The engine's backup comes back whole.
    QProcess restore;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // gbak takes its login from these variables, which keeps the password off its command line.
    env.insert("ISC_USER", "SYSDBA");
    env.insert("ISC_PASSWORD", settings_.Password);
    restore.setProcessEnvironment(env);
    const QString restored = server_.filePath("restored.fdb");
    // The -c option creates a database from a backup, and -se has the server's service manager do
    // the work, so both paths are opened by the server and not by gbak.
    restore.start("gbak",
                  {"-c", "-se", QString("127.0.0.1/%1:service_mgr").arg(settings_.Port), said.captured(1), restored});
    ASSERT_TRUE(restore.waitForFinished(120000));
    ASSERT_EQ(restore.exitCode(), 0) << restore.readAllStandardError().toStdString();
    // All 2000 orders come back, so the backup was taken before the tables were replaced.
    EXPECT_EQ(ordersOnServer(restored), 2000);
}

} // namespace
