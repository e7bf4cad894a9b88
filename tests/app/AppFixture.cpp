/*
 * Runs the pedhost binary as a child process and turns what it leaves behind into values a test
 * can check. The fixture's constructor copies one sample database into the test's temporary
 * folder. RunScript and RunReport put that copy and the report folder into the arguments and go
 * through Run, which starts the process, feeds its input and collects its output and exit code;
 * the event functions then pick that output apart. The application object and the sample database
 * are made once per process, the folder and the copy anew for each test.
 */
#include "AppFixture.h"

#include <QFileInfo>

#include "Database.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

// Fontconfig keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '{';
    // The last item is found by its address, not its text, so a list with equal strings, {"a",
    // "a"}, keeps its comma.
    for (const QString& text : list)
        PrintTo(text, out), *out << (&text == &list.back() ? "" : ", ");
    *out << '}';
}

void PrintTo(const QJsonObject& object, std::ostream* out)
{
    *out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// A JSON document holds an object or an array at its top, so a bare value is wrapped: 5 prints as
// [5].
void PrintTo(const QJsonValue& value, std::ostream* out)
{
    *out << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

QApplication& TestApplication()
{
    // What ctest sets, for runs of the program by hand.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("PED_PACKAGE_PATH"))
        qputenv("PED_PACKAGE_PATH", PED_BINARY_DIR "/lib");
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    // The constructor reads the platform name, so the variables above must be set first. The
    // object is never deleted, which keeps its teardown out of the static destructors.
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

const QString& SampleDatabase()
{
    // Static, so the folder lasts until the program ends; the copies are taken from it.
    static QTemporaryDir dir;
    static const QString path = [] {
        DatabaseSettings settings;
        settings.Kind = DatabaseKind::Firebird;
        settings.Path = dir.filePath("sample.fdb");
        CreateSampleDatabase(settings, EncodeDate(kReferenceYear, kReferenceMonth, kReferenceDay));
        return settings.Path;
    }();
    return path;
}

std::vector<QJsonObject> HostRun::Events() const
{
    std::vector<QJsonObject> events;
    for (const QByteArray& line : Out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        // The check does not end the loop: a bad line is reported and then stored as an empty
        // object.
        EXPECT_TRUE(doc.isObject()) << "not a JSON object (" << error.errorString().toStdString()
                                    << "): " << line.toStdString();
        events.push_back(doc.object());
    }
    return events;
}

std::vector<QJsonObject> EventsOf(const std::vector<QJsonObject>& events, const QString& kind)
{
    std::vector<QJsonObject> found;
    for (const QJsonObject& e : events)
        if (e["event"].toString() == kind)
            found.push_back(e);
    return found;
}

QJsonObject FirstEvent(const std::vector<QJsonObject>& events, const QString& kind)
{
    const std::vector<QJsonObject> found = EventsOf(events, kind);
    return found.empty() ? QJsonObject() : found.front();
}

QJsonObject ControlState(const QJsonObject& state, const char* name)
{
    // Each step gives an empty object when its key is absent, so an unknown control reads as empty
    // text and false.
    return state["controls"].toObject()[QString::fromUtf8(name)].toObject();
}

PedhostTest::PedhostTest()
{
    TestApplication();
    EXPECT_TRUE(dir_.isValid());
    EXPECT_TRUE(QFile::copy(SampleDatabase(), DatabasePath()));
}

QProcessEnvironment PedhostTest::HostEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Settings, data and caches in the test's own folder: the user's files stay untouched.
    env.insert("HOME", dir_.path());
    env.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    env.insert("XDG_DATA_HOME", dir_.filePath("data"));
    env.insert("XDG_CACHE_HOME", dir_.filePath("cache"));
    env.remove("PED_DB_PASSWORD");
    // Applied last, so a test's own variable wins over those above. Null removes a variable, while
    // an empty string sets it to empty.
    for (auto it = environment_.begin(); it != environment_.end(); ++it)
        it.value().isNull() ? env.remove(it.key()) : env.insert(it.key(), it.value());
    return env;
}

void PedhostTest::Start(QProcess& process, const QStringList& args, const QStringList& unset) const
{
    QProcessEnvironment env = HostEnvironment();
    for (const QString& name : unset)
        env.remove(name);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir_.path());
    process.start(HostProgram(), args);
}

HostRun PedhostTest::Run(const QStringList& args, const QByteArray& input, const QStringList& unset) const
{
    QProcess process;
    Start(process, args, unset);
    HostRun run;
    if (!process.waitForStarted(30000)) {
        ADD_FAILURE() << "pedhost did not start: " << process.errorString().toStdString();
        return run;
    }
    process.write(input);
    // Gives the host the end of its input; a script read from standard input would otherwise wait
    // for more.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << "pedhost did not finish";
        process.kill();
        process.waitForFinished();
    }
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    // A host ended by a signal gives -1, which no normal exit does.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

HostRun PedhostTest::RunScript(const QString& script, const QStringList& extra) const
{
    QFile file(PathOf("session.txt"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();
    return Run(QStringList{"script", file.fileName(), "--db", DatabasePath(), "--reports", ReportDirectory()} + extra);
}

HostRun PedhostTest::RunReport(const QStringList& args) const
{
    return Run(QStringList{"report", "--db", DatabasePath(), "--reports", ReportDirectory()} + args);
}

bool BuildReachableByOthers()
{
    // Climbs from the build folder to the root, as in /a/b, /a, /, and stops at the first folder
    // without the execute bit for others, which is what lets them pass through.
    for (QString folder = QStringLiteral(PED_BINARY_DIR);; folder = QFileInfo(folder).path()) {
        if (!(QFileInfo(folder).permissions() & QFileDevice::ExeOther))
            return false;
        if (folder == "/" || folder.isEmpty())
            return true;
    }
}
