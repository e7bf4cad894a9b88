// The branch field's check (close, set the code, open, read the name) through the dialog's own
// qryFilial against the same SELECT through a bare QSqlQuery prepared once, on the scale database.
// The environment (packages, data module) is the one ScaleBench.cpp sets up before any runs.
#include "Adoibquery.h"
#include "Exceptions.h"
#include "Forms.h"
#include "Reader.h"
#include "ScaleDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

const AnsiString kBranch = "0002";

// The dialog's dtsFilial and qryFilial objects, texts, parameters and fields as its description has them.
std::string branchQueryObjects()
{
    const std::string path = std::string(PED_SOURCE_DIR) + "/package/Cli_Ped03400.dfm";
    std::ifstream in(path);
    if (!in)
        throw EInvalidOperation("Cannot read " + path);
    std::string objects, line;
    bool inside = false;
    int found = 0;
    while (std::getline(in, line)) {
        if (line.rfind("  object dtsFilial: ", 0) == 0 || line.rfind("  object qryFilial: ", 0) == 0)
            inside = true;
        if (!inside)
            continue;
        objects += line + "\n";
        if (line == "  end")
            inside = false, ++found;
    }
    if (found != 2)
        throw EInvalidOperation(path + ": dtsFilial and qryFilial not found");
    return objects;
}

TADOIBQuery& branchQuery()
{
    static TADOIBQuery* query = [] {
        auto* form = new TForm(Application);
        ReadComponentText(form, "object frmBranchCheck: TForm\n" + branchQueryObjects() + "end\n", "Cli_Ped03400.dfm");
        return Cast<TADOIBQuery>(form->FindComponent("qryFilial"));
    }();
    return *query;
}

template <typename F> void guarded(benchmark::State& state, F body)
{
    try {
        body();
    } catch (const Exception& e) {
        state.SkipWithError(AnsiToUtf8(e.Message()).c_str());
    }
}

void BranchCheck(benchmark::State& state)
{
    guarded(state, [&] {
        TADOIBQuery& query = branchQuery();
        AnsiString name;
        for (auto _ : state) {
            query.Close();
            query.ParamByName("P_CDFILIAL")->SetAsString(kBranch);
            query.ParamByName("P_TCDFILIAL")->SetAsString("");
            query.Open();
            if (query.IsEmpty())
                throw EDatabaseError("branch " + kBranch + " not found");
            name = query.Query()->FieldByName("NMFILIAL")->AsString();
            benchmark::DoNotOptimize(name);
        }
        query.Close();
    });
}

const QString kBranchSql =
    "SELECT CDFILIAL, NMFILIAL FROM FILIAL WHERE ((CDFILIAL = ? ) OR (? = 'T')) ORDER BY CDFILIAL";

// The check's SELECT once through a Qt query: bound, run, the name read.
void runBranchSql(QSqlQuery& query)
{
    query.bindValue(0, ToQString(kBranch));
    query.bindValue(1, QString(""));
    if (!query.exec() || !query.next())
        throw EDatabaseError("branch " + kBranch + " not found: " + FromQString(query.lastError().text()));
    benchmark::DoNotOptimize(query.value(1).toString());
}

// On a connection of its own: a query prepared once (fresh: a new query prepared for every check,
// each with a transaction of its own, as the query component did before it kept its statement).
void rawBranchChecks(benchmark::State& state, bool preparedOnce)
{
    guarded(state, [&] {
        const QString connection = "bench_scale_branch_raw";
        {
            QSqlDatabase db = OpenDatabase(ScaleDatabase(), connection);
            QSqlQuery prepared(db);
            prepared.setForwardOnly(true);
            if (!prepared.prepare(kBranchSql))
                throw EDatabaseError(FromQString(prepared.lastError().text()));
            for (auto _ : state) {
                if (preparedOnce) {
                    runBranchSql(prepared);
                } else {
                    QSqlQuery fresh(db);
                    fresh.setForwardOnly(true);
                    fresh.prepare(kBranchSql);
                    runBranchSql(fresh);
                }
            }
            prepared.finish();
        }
        QSqlDatabase::removeDatabase(connection);
    });
}

void BranchRawPrepared(benchmark::State& state) { rawBranchChecks(state, true); }
void BranchRawFreshQuery(benchmark::State& state) { rawBranchChecks(state, false); }

BENCHMARK(BranchCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BranchRawPrepared)->Unit(benchmark::kMicrosecond);
BENCHMARK(BranchRawFreshQuery)->Unit(benchmark::kMicrosecond);

} // namespace
