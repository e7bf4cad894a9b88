// Many clients at once: the Ped03400 report's query run by 1, 4 and 16 clients, each on a connection
// of its own in a thread of its own, on the scale database, embedded and on a Firebird server of the
// benchmark's own (started on 127.0.0.1 with tests/server/firebird-test-server.sh, stopped by its id).
#include "Adoibquery.h"
#include "Exceptions.h"
#include "Params.h"
#include "ReportDefinition.h"
#include "ReportFiles.h"
#include "ScaleDatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kRunsPerClient = 3;

QDate reportTo()
{
    int year = 0, month = 0, day = 0;
    DecodeDate(ScaleReferenceDate(), year, month, day);
    return QDate(year, month, day);
}

struct LoadEnvironment {
    DatabaseSettings Embedded;
    DatabaseSettings Server;
    QTemporaryDir ServerFolder;
    TParsedSql Query;
    std::map<AnsiString, QVariant> Values;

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

// One client: its own connection, the report's query kRunsPerClient times, every row read.
void runClient(const DatabaseSettings& settings, int client, std::atomic<long>& rows, std::atomic<int>& failures)
{
    const QString name = QString("bench_load_%1").arg(client);
    {
        try {
            QSqlDatabase db = OpenDatabase(settings, name);
            for (int run = 0; run < kRunsPerClient; ++run) {
                QSqlQuery query(db);
                query.setForwardOnly(true);
                if (!query.prepare(ToQString(environment->Query.Sql)))
                    throw EDatabaseError(FromQString(query.lastError().text()));
                for (size_t i = 0; i < environment->Query.Names.size(); ++i)
                    query.bindValue(static_cast<int>(i), environment->Values.at(environment->Query.Names[i]));
                if (!query.exec())
                    throw EDatabaseError(FromQString(query.lastError().text()));
                const int columns = query.record().count();
                while (query.next()) {
                    for (int c = 0; c < columns; ++c)
                        benchmark::DoNotOptimize(query.value(c));
                    ++rows;
                }
            }
            db.close();
        } catch (const Exception& e) {
            std::fprintf(stderr, "client %d: %s\n", client, AnsiToUtf8(e.Message()).c_str());
            ++failures;
        }
    }
    QSqlDatabase::removeDatabase(name);
}

void load(benchmark::State& state, bool server)
{
    const int clients = static_cast<int>(state.range(0));
    if (server && environment->Server.Host.isEmpty())
        environment->StartServer();
    const DatabaseSettings settings = server ? environment->Server : environment->Embedded;
    std::atomic<long> rows{0};
    std::atomic<int> failures{0};
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back(runClient, settings, c, std::ref(rows), std::ref(failures));
        for (std::thread& t : threads)
            t.join();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
    if (failures > 0)
        state.SkipWithError("a client failed");
    state.counters["reports_per_s"] = clients * kRunsPerClient / seconds;
    state.counters["rows_per_report"] = static_cast<double>(rows) / (clients * kRunsPerClient);
}

void Embedded(benchmark::State& state) { load(state, false); }
void Server(benchmark::State& state) { load(state, true); }

BENCHMARK(Embedded)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Server)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!InitBenchmarks(argc, argv))
        return 2;
    try {
        environment = std::make_unique<LoadEnvironment>();
        environment->Embedded = ScaleDatabase();
        // Both engines are Firebird: the IB text.
        environment->Query = ParseParamMarkers(LoadReportDefinition(PED_SOURCE_DIR "/data/reports/Ped03400.rpt").SqlIB);
        environment->Values = {{"P_CDFILIAL", QString("0001")},
                               {"P_DTPEDINI", QDate(reportTo().year(), reportTo().month(), 1).addMonths(-2)},
                               {"P_DTPEDFIN", reportTo()},
                               {"L_CLIENTE", QString("T")}};
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_load: %s\n", AnsiToUtf8(e.Message()).c_str());
        return 1;
    }
    const int status = RunBenchmarks("bench_load");
    environment->StopServer();
    environment.reset();
    benchmark::Shutdown();
    return status;
}
