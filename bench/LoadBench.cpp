// Many clients at once: the Ped03400 report's query run by 1, 4 and 16 clients on the scale
// database, embedded and on a Firebird server of the benchmark's own (started on 127.0.0.1 with
// tests/server/firebird-test-server.sh, stopped by its id). Each client is a process of its own, as each user's pedhost
// is (the client library's locks are the process's, so threads of one process would contend where an office's clients
// do not), and reads as a report does, through the engine's own reader: on a server, how the rows cross the wire and
// become values is the product's cost, not a Qt driver's.
#include "Connections.h"
#include "Exceptions.h"
#include "Params.h"
#include "PreparedRead.h"
#include "ReportDefinition.h"
#include "ReportFiles.h"
#include "ScaleDatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRunsPerClient = 3;
// The report's own read transaction (TReportDesignerDialog::Start).
const std::vector<AnsiString> kReportTransaction = {"read", "read_committed", "rec_version", "nowait"};

QDate reportTo()
{
    int year = 0, month = 0, day = 0;
    DecodeDate(ScaleReferenceDate(), year, month, day);
    return QDate(year, month, day);
}

struct LoadEnvironment {
    DatabaseSettings Embedded;
    DatabaseSettings Server;
    long long ServerPid = 0;
    QTemporaryDir ServerFolder;
    TParsedSql Query;
    std::vector<TValue> Values; // in marker order

    bool serverCommand(const QStringList& args)
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        script.start("bash", QStringList{PED_SOURCE_DIR "/tests/server/firebird-test-server.sh"} + args);
        return script.waitForFinished(120000) && script.exitCode() == 0;
    }

    void StartServer()
    {
        const QString dir = ServerFolder.filePath("server");
        if (!serverCommand({"start", dir}))
            throw EDatabaseError("the benchmark's Firebird server did not start");
        QFile env(dir + "/server.env");
        env.open(QIODevice::ReadOnly);
        Server = Embedded;
        Server.Host = "127.0.0.1";
        for (const QByteArray& line : env.readAll().split('\n')) {
            if (line.startsWith("PORT="))
                Server.Port = line.mid(5).toInt();
            else if (line.startsWith("PASSWORD="))
                Server.Password = QString::fromUtf8(line.mid(9));
            else if (line.startsWith("PID="))
                ServerPid = line.mid(4).toLongLong();
        }
    }
    void StopServer()
    {
        if (!Server.Host.isEmpty())
            serverCommand({"stop", ServerFolder.filePath("server")});
        Server.Host.clear();
    }
};
std::unique_ptr<LoadEnvironment> environment;

// CPU seconds this process has used, its engine's threads included when embedded.
double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A process's CPU ticks from /proc (user and system, with those of its ended children), and its
// parent's id; false when it is gone.
bool processTicks(const QString& pid, long long& ticks, QByteArray& parent)
{
    QFile stat("/proc/" + pid + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The fields after the command's name, which is in parentheses and may hold blanks.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return false;
    parent = fields[1];
    ticks = 0;
    for (int field = 11; field < 15; ++field)
        ticks += fields[field].toLongLong();
    return true;
}

// CPU seconds the server has used: its process and, in Classic mode, the processes it starts for
// attachments, ended or still running; 0 without a server.
double serverCpuSeconds(long long pid)
{
    if (pid <= 0)
        return 0;
    long long total = 0, ticks = 0;
    QByteArray parent;
    if (!processTicks(QString::number(pid), total, parent))
        return 0;
    const QByteArray server = QByteArray::number(pid);
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry.front().isDigit() && processTicks(entry, ticks, parent) && parent == server)
            total += ticks;
    return static_cast<double>(total) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One client, in a process of its own (bench_load --client): the line "embedded" or "server PORT
// PASSWORD" and the database's path on standard input, then a connection as pedhost makes it (the host's data module's
// TIBDatabase), "ready" on standard output; on "go", the report's query kRunsPerClient times on
// the engine's background reader in the report's read transaction, every row read, and then
// "done ROWS CPU_SECONDS". A failure is told on standard error, with exit status 1.
int clientMain()
{
    try {
        std::string line, path;
        std::getline(std::cin, line);
        std::getline(std::cin, path);
        DatabaseSettings settings;
        settings.Path = QString::fromStdString(path);
        if (line.rfind("server ", 0) == 0) {
            const QStringList words = QString::fromStdString(line).split(' ');
            if (words.size() != 3)
                throw EDatabaseError("a client's server line must be \"server PORT PASSWORD\"");
            settings.Host = "127.0.0.1";
            settings.Port = words[1].toInt();
            settings.Password = words[2];
        } else if (line != "embedded") {
            throw EDatabaseError("a client's first line must be \"embedded\" or \"server PORT PASSWORD\"");
        }
        PrepareFirebirdEngine(settings);
        TIBDatabase connection(nullptr);
        connection.SetName("bench_load");
        connection.SetDatabaseName(FromQString(settings.Host.isEmpty() ? settings.Path : DatabaseTarget(settings)));
        connection.Params()->Lines = {"user_name=" + FromQString(settings.User),
                                      "password=" + FromQString(settings.Password), "lc_ctype=WIN1252"};
        connection.SetTimeout(settings.Timeout);
        connection.SetConnected(true);
        std::printf("ready\n");
        std::fflush(stdout);
        if (!std::getline(std::cin, line) || line != "go")
            return 1;
        const double cpuBefore = ownCpuSeconds();
        long rows = 0;
        for (int run = 0; run < kRunsPerClient; ++run) {
            std::unique_ptr<TRowReader> reader = PrepareBackgroundRead(connection, environment->Query.Sql,
                                                                       kReportTransaction, environment->Values);
            if (!reader)
                throw EDatabaseError("the engine has no background reader");
            reader->Open();
            std::vector<TValue> row;
            while (reader->Fetch(row)) {
                benchmark::DoNotOptimize(row.data());
                ++rows;
            }
        }
        std::printf("done %ld %.6f\n", rows, ownCpuSeconds() - cpuBefore);
        std::fflush(stdout);
        connection.SetConnected(false);
        return 0;
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_load client: %s\n", AnsiToUtf8(e.Message()).c_str());
        return 1;
    }
}

// The next line a client writes, within the limit that only catches a hang; empty otherwise.
QByteArray clientLine(QProcess& client, std::chrono::steady_clock::time_point deadline)
{
    while (!client.canReadLine()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0 || !client.waitForReadyRead(static_cast<int>(left.count())))
            return client.canReadLine() ? client.readLine().trimmed() : QByteArray();
    }
    return client.readLine().trimmed();
}

void load(benchmark::State& state, bool server)
{
    const int clientCount = static_cast<int>(state.range(0));
    if (server && environment->Server.Host.isEmpty())
        environment->StartServer();
    const DatabaseSettings settings = server ? environment->Server : environment->Embedded;
    const QByteArray firstLines = (server ? QString("server %1 %2\n").arg(settings.Port).arg(settings.Password)
                                          : QString("embedded\n"))
                                      .toUtf8() +
                                  settings.Path.toUtf8() + "\n";
    long rows = 0;
    int failures = 0;
    double seconds = 0, ownCpu = 0, serverCpu = 0;
    const long long serverPid = server ? environment->ServerPid : 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<QProcess>> clients(static_cast<size_t>(clientCount));
        for (auto& client : clients) {
            client = std::make_unique<QProcess>();
            client->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            client->start(QCoreApplication::applicationFilePath(), {"--client"});
            client->write(firstLines);
        }
        // A QProcess writes when asked to wait, or in an event loop this has not.
        for (auto& client : clients)
            client->waitForBytesWritten(60000);
        // Connected first: the load is the reports, not starting programs.
        const auto hang = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        for (auto& client : clients)
            if (clientLine(*client, hang) != "ready")
                ++failures;
        const double serverBefore = serverCpuSeconds(serverPid);
        const auto start = std::chrono::steady_clock::now();
        for (auto& client : clients)
            client->write("go\n");
        for (auto& client : clients)
            client->waitForBytesWritten(60000);
        for (auto& client : clients) {
            const QList<QByteArray> done = clientLine(*client, hang).split(' ');
            if (done.size() != 3 || done[0] != "done") {
                ++failures;
                continue;
            }
            rows += done[1].toLong();
            ownCpu += done[2].toDouble();
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        serverCpu = serverCpuSeconds(serverPid) - serverBefore;
        for (auto& client : clients) {
            client->closeWriteChannel();
            if (!client->waitForFinished(60000) || client->exitStatus() != QProcess::NormalExit ||
                client->exitCode() != 0)
                ++failures;
        }
        state.SetIterationTime(seconds);
    }
    if (failures > 0)
        state.SkipWithError("a client failed");
    const double reports = clientCount * kRunsPerClient;
    state.counters["reports_per_s"] = reports / seconds;
    state.counters["rows_per_report"] = static_cast<double>(rows) / reports;
    // Where the CPU goes: the clients' processes (with the engine, embedded) and the server's, per
    // report, and the cores busy on average over the load.
    state.counters["client_cpu_ms"] = 1000 * ownCpu / reports;
    state.counters["server_cpu_ms"] = 1000 * serverCpu / reports;
    state.counters["cores_busy"] = (ownCpu + serverCpu) / seconds;
}

void Embedded(benchmark::State& state) { load(state, false); }
void Server(benchmark::State& state) { load(state, true); }

BENCHMARK(Embedded)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Server)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool client = argc == 2 && std::string(argv[1]) == "--client";
    if (!client && !InitBenchmarks(argc, argv))
        return 2;
    try {
        environment = std::make_unique<LoadEnvironment>();
        if (!client)
            environment->Embedded = ScaleDatabase(); // made or brought up to date once, here
        // Both engines are Firebird: the IB text.
        environment->Query = ParseParamMarkers(LoadReportDefinition(PED_SOURCE_DIR "/data/reports/Ped03400.rpt").SqlIB);
        const QDate from = QDate(reportTo().year(), reportTo().month(), 1).addMonths(-2);
        const std::map<AnsiString, TValue> values = {{"P_CDFILIAL", AnsiString("0001")},
                                                     {"P_DTPEDINI", EncodeDate(from.year(), from.month(), from.day())},
                                                     {"P_DTPEDFIN", ScaleReferenceDate()},
                                                     {"L_CLIENTE", AnsiString("T")}};
        for (const AnsiString& name : environment->Query.Names)
            environment->Values.push_back(values.at(name));
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_load: %s\n", AnsiToUtf8(e.Message()).c_str());
        return 1;
    }
    if (client)
        return clientMain();
    const int status = RunBenchmarks("bench_load");
    environment->StopServer();
    environment.reset();
    benchmark::Shutdown();
    return status;
}
