// The Firebird text of the client query against a plain ordered scan, on 100,000 clients.
// INSTR runs once per row, so its declared argument sizes show directly in these figures.
#include "Database.h"
#include "Exceptions.h"
#include "ScaleDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// PARAM serves as a one-row table that holds the list, so the join adds no rows. A client is kept
// when INSTR finds its code in that list, or whatever the list holds when the second parameter is
// 'T'.
const char* const kClienteIb = "SELECT\n"
                               "   CDCLIENTE,\n"
                               "   NRINSJURCLIE,\n"
                               "   NMRAZSOCCLIE,\n"
                               "   IDTPIJURCLIE\n"
                               "FROM\n"
                               "   CLIENTE,\n"
                               "   PARAM(:P_CDCLIENTE) P_CDCLIENTE\n"
                               "WHERE\n"
                               "   ((INSTR(P_CDCLIENTE.PARAM, CLIENTE.CDCLIENTE) <> 0)  OR (:P_TCDCLIENTE = 'T'))\n"
                               "ORDER BY\n"
                               "   CDCLIENTE";

const char* const kPlainScan =
    "SELECT CDCLIENTE, NRINSJURCLIE, NMRAZSOCCLIE, IDTPIJURCLIE FROM CLIENTE ORDER BY CDCLIENTE";

// The same routines declared VARCHAR(8000), to show what a generous size costs.
const char* const kWideRoutines[] = {
    "CREATE PROCEDURE PARAM_8000 (CLIENT_LIST VARCHAR(8000)) RETURNS (PARAM VARCHAR(8000)) AS "
    "BEGIN PARAM = CLIENT_LIST; SUSPEND; END",
    "CREATE FUNCTION INSTR_8000 (CLIENT_LIST VARCHAR(8000), CLIENT_CODE VARCHAR(21)) RETURNS INTEGER AS "
    "DECLARE SEPARATOR_AT INTEGER; BEGIN SEPARATOR_AT = POSITION(';' || CLIENT_CODE || ';' IN CLIENT_LIST); "
    "RETURN SEPARATOR_AT + SIGN(SEPARATOR_AT); END"};

// std::exit still destroys static objects, such as the temporary folder of benchDatabase, but not
// the locals of the functions it leaves.
[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "bench_client_query: %s\n", what.toUtf8().constData());
    std::exit(1);
}

void exec(QSqlQuery& query)
{
    if (!query.exec())
        die(query.lastError().text());
}

// The sample database plus clients up to Scale().Clients, made once per run in a temporary folder.
QSqlDatabase benchDatabase()
{
    // Doubles as the mark that the database was made: later calls find it set and take the open
    // connection by its name.
    static std::unique_ptr<QTemporaryDir> folder;
    if (folder)
        return QSqlDatabase::database("bench");
    folder = std::make_unique<QTemporaryDir>();
    DatabaseSettings settings;
    settings.Path = folder->filePath("bench.fdb");
    try {
        CreateSampleDatabase(settings);
        QSqlDatabase db = OpenDatabase(settings, "bench");
        // One transaction for all the rows; otherwise every insert would commit by itself.
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare("INSERT INTO CLIENTE (CDCLIENTE, NRINSJURCLIE, NMRAZSOCCLIE, IDTPIJURCLIE) VALUES (?, "
                       "?, ?, 'J')");
        // Codes up to 200 are left to the sample database. The first row added gets the code
        // 000201, and the zeros keep the text order of the codes equal to their numeric order.
        for (int i = 201; i <= Scale().Clients; ++i) {
            insert.bindValue(0, QString::number(i).rightJustified(6, u'0'));
            insert.bindValue(1, QString::number(i).rightJustified(14, u'0'));
            insert.bindValue(2, QString::fromUtf8("Comércio e Distribuição %1 Ltda").arg(i));
            exec(insert);
        }
        db.commit();
        for (const char* sql : kWideRoutines) {
            QSqlQuery ddl(db);
            if (!ddl.exec(sql))
                die(ddl.lastError().text());
        }
        return db;
    } catch (const Exception& e) {
        die(QString::fromStdString(AnsiToUtf8(e.Message())));
    }
}

// The database is fetched before the timed loop, so making it isn't measured, while preparing,
// running and reading the query are measured in each iteration.
void fetchAll(benchmark::State& state, const QString& sql, const QString& list, const QString& all)
{
    QSqlDatabase db = benchDatabase();
    long rows = 0;
    for (auto _ : state) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            die(query.lastError().text());
        // The plain scan has no placeholders, so nothing is bound for it.
        if (sql.contains(":P_CDCLIENTE")) {
            query.bindValue(":P_CDCLIENTE", list);
            query.bindValue(":P_TCDCLIENTE", all);
        }
        exec(query);
        // Starts again in each iteration, so the counter shows the rows of one run and not their
        // sum.
        rows = 0;
        while (query.next()) {
            // Both SELECTs return four columns; reading each one puts the cost of fetching its
            // value into the figure.
            for (int c = 0; c < 4; ++c)
                benchmark::DoNotOptimize(query.value(c));
            ++rows;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// Gives ";004321;008642;...;086420;". The separators at both ends matter, because a code is looked
// up as ";code;" and the first and last would otherwise not be found. All twenty exist only with
// at least 86,420 clients.
QString twentyClients()
{
    QStringList codes;
    for (int i = 1; i <= 20; ++i)
        codes << QString::number(i * 4321).rightJustified(6, u'0');
    return ";" + codes.join(';') + ";";
}

void ClientScanAllRows(benchmark::State& state) { fetchAll(state, kPlainScan, {}, {}); }
// The empty list matches no client; the "T" alone lets every row through, though the query still
// names INSTR.
void ClientIbAllClients(benchmark::State& state) { fetchAll(state, kClienteIb, "", "T"); }
void ClientIbTwentyClients(benchmark::State& state) { fetchAll(state, kClienteIb, twentyClients(), ""); }
void ClientIbAllClientsDeclared8000(benchmark::State& state)
{
    // The colon in "PARAM(:" limits the change to the procedure call; the column P_CDCLIENTE.PARAM
    // keeps its name, which PARAM_8000 returns too.
    QString sql = QString(kClienteIb).replace("PARAM(:", "PARAM_8000(:").replace("INSTR(", "INSTR_8000(");
    fetchAll(state, sql, "", "T");
}

BENCHMARK(ClientScanAllRows)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientIbAllClients)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientIbTwentyClients)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientIbAllClientsDeclared8000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Status 2 marks bad arguments, apart from the 1 of a failed run.
    if (!InitBenchmarks(argc, argv))
        return 2;
    return RunBenchmarks("bench_client_query");
}
