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

namespace
{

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
        ReadComponentText(form, "object frmBranchCheck: TForm\n" + branchQueryObjects() + "end\n",
                          "Cli_Ped03400.dfm");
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

void BranchRawPrepared(benchmark::State& state)
{
    guarded(state, [&] {
        const QString connection = "bench_scale_branch_raw";
        {
            QSqlDatabase db = OpenDatabase(ScaleDatabase(), connection);
            QSqlQuery query(db);
            query.setForwardOnly(true);
            const TParsedSql parsed = ParseParamMarkers(AnsiString(
                "SELECT CDFILIAL, NMFILIAL FROM FILIAL WHERE ((CDFILIAL = :P_CDFILIAL ) OR (:P_TCDFILIAL = 'T'))"
                " ORDER BY CDFILIAL"));
            if (!query.prepare(ToQString(parsed.Sql)))
                throw EDatabaseError(FromQString(query.lastError().text()));
            for (auto _ : state) {
                query.bindValue(0, ToQString(kBranch));
                query.bindValue(1, QString(""));
                if (!query.exec() || !query.next())
                    throw EDatabaseError("branch " + kBranch + " not found");
                benchmark::DoNotOptimize(query.value(1).toString());
            }
            query.finish();
        }
        QSqlDatabase::removeDatabase(connection);
    });
}

BENCHMARK(BranchCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BranchRawPrepared)->Unit(benchmark::kMicrosecond);

} // namespace
