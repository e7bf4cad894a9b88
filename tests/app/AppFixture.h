#pragma once
// The host application as its users run it: the real pedhost binary, in a home of its own, on a
// copy of one sample database made for the test program with a fixed reference date.
#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

class QApplication;
class QProcess;

// The sample database's orders lie in the twelve months before this day: 01/12/2025..30/11/2026.
constexpr int kReferenceYear = 2026, kReferenceMonth = 12, kReferenceDay = 1;

// Readable failures for the Qt values the tests compare.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QStringList& list, std::ostream* out);
void PrintTo(const QJsonObject& object, std::ostream* out);
void PrintTo(const QJsonValue& value, std::ostream* out);

// One application object for the whole test program (offscreen under ctest).
QApplication& TestApplication();
// The sample Firebird file, made on first use; tests work on copies of it.
const QString& SampleDatabase();
inline QString ReportDirectory() { return QStringLiteral(PED_SOURCE_DIR "/data/reports"); }
// Whether other accounts can reach the build folder (every folder above it lets them through):
// tests that run the program or a job as another account (a test user, nobody, the print
// system's lp) need it, and a checkout under a private folder (mktemp -d) does not give it.
bool BuildReachableByOthers();

struct HostRun {
    int ExitCode = -1;
    QByteArray Out, Err;
    // Standard output, one JSON object a line; a line that is no object fails the test.
    std::vector<QJsonObject> Events() const;
    QString ErrText() const { return QString::fromUtf8(Err); }
};

// The first event of that kind, or an empty object.
QJsonObject FirstEvent(const std::vector<QJsonObject>& events, const QString& kind);
std::vector<QJsonObject> EventsOf(const std::vector<QJsonObject>& events, const QString& kind);
// A control's entry in a state event: {"text", "enabled", "checked"}.
QJsonObject ControlState(const QJsonObject& state, const char* name);

class PedhostTest : public ::testing::Test {
protected:
    PedhostTest();

    // pedhost with args, the private home's environment (less the variables named in unset) and
    // standard input fed from input.
    HostRun Run(const QStringList& args, const QByteArray& input = {}, const QStringList& unset = {}) const;
    // The environment pedhost runs in: settings, data and caches in the test's own folder.
    QProcessEnvironment HostEnvironment() const;
    static QString HostProgram() { return QStringLiteral(PED_BINARY_DIR "/bin/pedhost"); }
    // `pedhost script FILE --db <copy> --reports <data/reports>`, the script written to a file first.
    HostRun RunScript(const QString& script, const QStringList& extra = {}) const;
    // `pedhost report --db <copy> --reports <data/reports>` and args.
    HostRun RunReport(const QStringList& args) const;

    // Starts pedhost with args in the private home's environment, for a test that talks to it as it runs.
    void Start(QProcess& process, const QStringList& args, const QStringList& unset = {}) const;
    // A variable for every later run: set, or removed when value is null.
    void SetEnvironment(const QString& name, const QString& value) { environment_[name] = value; }

    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    QString DatabasePath() const { return PathOf("x.fdb"); }

private:
    QTemporaryDir dir_;
    QMap<QString, QString> environment_;
};
