// The branch field's check (close, set the code, open, read the name) through the dialog's own
// qryFilial against the same SELECT through a bare QSqlQuery prepared once, on the scale database.
// The environment (packages, data module) is the one ScaleBench.cpp sets up before any runs.
#include "Adoibquery.h"
#include "BenchGuard.h"
#include "Exceptions.h"
#include "Forms.h"
#include "Reader.h"
#include "ScaleDatabase.h"
#include "ScaleEnvironment.h"

#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

const AnsiString kBranch = "0002";

TADOIBQuery& branchQuery()
{
    static TADOIBQuery* query = [] {
        auto* form = new TForm(Application);
        ReadComponentText(form, "object frmBranchCheck: TForm\n" + DialogObjects({"dtsFilial", "qryFilial"}) + "end\n",
                          "Cli_Ped03400.dfm");
        return Cast<TADOIBQuery>(form->FindComponent("qryFilial"));
    }();
    return *query;
}

void BranchCheck(benchmark::State& state)
{
    Guarded(state, [&] {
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
    Guarded(state, [&] {
        RawConnection raw("bench_scale_branch_raw");
        QSqlQuery prepared(raw.Db());
        prepared.setForwardOnly(true);
        if (!prepared.prepare(kBranchSql))
            throw EDatabaseError(FromQString(prepared.lastError().text()));
        for (auto _ : state) {
            if (preparedOnce) {
                runBranchSql(prepared);
            } else {
                QSqlQuery fresh(raw.Db());
                fresh.setForwardOnly(true);
                fresh.prepare(kBranchSql);
                runBranchSql(fresh);
            }
        }
        prepared.finish();
    });
}

void BranchRawPrepared(benchmark::State& state) { rawBranchChecks(state, true); }
void BranchRawFreshQuery(benchmark::State& state) { rawBranchChecks(state, false); }

BENCHMARK(BranchCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BranchRawPrepared)->Unit(benchmark::kMicrosecond);
BENCHMARK(BranchRawFreshQuery)->Unit(benchmark::kMicrosecond);

} // namespace
