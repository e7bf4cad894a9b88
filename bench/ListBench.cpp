// Client lists at scale, each figure beside its reference of the same run: the picker's query
// against a plain ordered scan, marking every client against a raw fetch of the same text, and the
// Ped03400 report with lists of 10, 1,000 and 100,000 codes against the report with "T".
#include "BenchGuard.h"
#include "DataSetRows.h"
#include "Exceptions.h"
#include "Qrddlgs.h"
#include "RowSourceModel.h"
#include "ScaleDatabase.h"
#include "ScaleEnvironment.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

namespace {

const AnsiString kReport = AnsiString(PED_SOURCE_DIR) + "/data/reports/Ped03400.rpt";
constexpr int kFirstScreen = 50;
constexpr size_t kPickerSlice = 1000; // the rows the picker folds between two keys

// The reference of PickerFirstScreen: the first screen of the clients in code order.
void ClientScanFirst50(benchmark::State& state)
{
    Guarded(state, [&] {
        RawConnection raw("bench_list_raw");
        size_t rows = 0;
        for (auto _ : state)
            rows = raw.Read(
                "SELECT CDCLIENTE, NRINSJURCLIE, NMRAZSOCCLIE, IDTPIJURCLIE FROM CLIENTE ORDER BY CDCLIENTE", {},
                kFirstScreen);
        state.counters["rows"] = static_cast<double>(rows);
    });
}

// The reference of MarkAllClients: the dialog's own text for every client, read raw.
void RawFullFetch(benchmark::State& state)
{
    Guarded(state, [&] {
        RawConnection raw("bench_list_raw");
        const AnsiString text = ScaleClientQuery().ChosenSQL();
        size_t rows = 0;
        for (auto _ : state)
            rows = raw.Read(text, {{"P_CDCLIENTE", QString("")}, {"P_TCDCLIENTE", QString("T")}});
        state.counters["rows"] = static_cast<double>(rows);
    });
}

// count codes spread evenly over every client, in the picker's layout; "T" for none.
AnsiString clientList(int count)
{
    if (count == 0)
        return "T";
    count = std::min(count, Scale().Clients); // a smaller database has fewer to choose
    AnsiString list = ";";
    list.reserve(static_cast<size_t>(count) * 7 + 1);
    for (int i = 0; i < count; ++i) {
        const std::string code = std::to_string(1 + static_cast<long long>(i) * Scale().Clients / count);
        list += std::string(6 - code.size(), '0') + code + ";";
    }
    return list;
}

// Ped03400 with every list left to the database (LocalFrom above any list): the other side of
// the report's LocalFrom threshold.
const AnsiString& reportListInDatabase()
{
    static const AnsiString path = [] {
        QFile in(QString::fromStdString(kReport));
        if (!in.open(QIODevice::ReadOnly))
            throw Exception("cannot read " + kReport);
        QByteArray text = in.readAll();
        const QRegularExpression localFrom("^LocalFrom = \\d+$", QRegularExpression::MultilineOption);
        if (!QString::fromUtf8(text).contains(localFrom))
            throw Exception(kReport + " has no LocalFrom line");
        text = QString::fromUtf8(text).replace(localFrom, "LocalFrom = 1000000000").toUtf8();
        static QTemporaryDir dir;
        const QString copy = dir.filePath("Ped03400.rpt");
        QFile out(copy);
        if (!dir.isValid() || !out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            throw Exception("cannot write " + copy.toStdString());
        return copy.toStdString();
    }();
    return path;
}

// The report over the last three months at branch 0001; state.range(0) codes, 0 for "T".
void runReportClientList(benchmark::State& state, const AnsiString& report)
{
    Guarded(state, [&] {
        TReportDesignerDialog& designer = ScaleDesigner();
        int year = 0, month = 0, day = 0;
        DecodeDate(ScaleReferenceDate(), year, month, day);
        const QDate to(year, month, day), from = QDate(year, month, 1).addMonths(-2);
        const AnsiString list = clientList(static_cast<int>(state.range(0)));
        designer.BeforeGetQueryParams = [&](TParams* params, bool&) {
            if (ExistParam(params, "P_CDFILIAL"))
                params->ParamByName("P_CDFILIAL")->SetAsString("0001");
            if (ExistParam(params, "P_DTPEDINI"))
                params->ParamByName("P_DTPEDINI")->SetAsDateTime(EncodeDate(from.year(), from.month(), from.day()));
            if (ExistParam(params, "P_DTPEDFIN"))
                params->ParamByName("P_DTPEDFIN")->SetAsDateTime(EncodeDate(to.year(), to.month(), to.day()));
            if (ExistParam(params, "L_CLIENTE"))
                params->ParamByName("L_CLIENTE")->SetAsString(list);
        };
        size_t rows = 0, pages = 0;
        for (auto _ : state) {
            const TReportDocument document = designer.Run(report);
            rows = document.DataRows;
            pages = document.PageCount();
        }
        state.counters["rows"] = static_cast<double>(rows);
        state.counters["pages"] = static_cast<double>(pages);
        state.counters["list_chars"] = static_cast<double>(list.size());
    });
}

void ReportClientList(benchmark::State& state) { runReportClientList(state, kReport); }
void ReportClientListInDatabase(benchmark::State& state) { runReportClientList(state, reportListInDatabase()); }

// The picker's filter on every client: the first key folds every row's cells once (each through
// its get-text), the next keys read only the folded text. Each iteration types "s", "si", ... in turn.
void PickerFilterKeystroke(benchmark::State& state)
{
    Guarded(state, [&] {
        TADOIBQuery& query = ScaleClientQuery();
        query.Close();
        query.ParamByName("P_TCDCLIENTE")->SetAsString("T");
        query.ParamByName("P_CDCLIENTE")->SetAsString("");
        query.Open();
        TDataSetRows rows(*query.Query(), "CDCLIENTE");
        TRowSourceModel model(rows, true);
        model.FetchAll();
        TRowFilterProxy proxy;
        proxy.setSourceModel(&model);
        const bool first = state.range(0) == 0;
        const QString typed = QStringLiteral("silva 9");
        int shown = 0, key = 0;
        using Clock = std::chrono::steady_clock;
        const auto seconds = [](Clock::time_point from) {
            return std::chrono::duration<double>(Clock::now() - from).count();
        };
        double keySeconds = 0, longestSlice = 0;
        for (auto _ : state) {
            if (!first) {
                proxy.SetFilterText(typed.left(1));
                model.FoldAll(); // the folding is behind us
            }
            auto start = Clock::now();
            key = first ? 1 : 2 + static_cast<int>(state.iterations() % (typed.size() - 1));
            proxy.SetFilterText(typed.left(key));
            keySeconds = seconds(start);
            // The first key: the picker then folds the rows in slices between the keys; the
            // longest of them is the longest a key can wait.
            for (bool more = first; more;) {
                start = Clock::now();
                more = model.FoldSome(kPickerSlice);
                longestSlice = std::max(longestSlice, seconds(start));
            }
            shown = proxy.rowCount();
            state.SetIterationTime(std::max(keySeconds, longestSlice));
        }
        if (first) {
            state.counters["key_ms"] = keySeconds * 1000;
            state.counters["slice_ms"] = longestSlice * 1000;
        }
        query.Close();
        state.counters["rows"] = static_cast<double>(model.rowCount());
        state.counters["shown"] = shown;
    });
}

BENCHMARK(ClientScanFirst50)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(RawFullFetch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PickerFilterKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Arg(0);
BENCHMARK(PickerFilterKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6)->Arg(1);
BENCHMARK(ReportClientList)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(0)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(30000)
    ->Arg(40000)
    ->Arg(50000)
    ->Arg(100000);
BENCHMARK(ReportClientListInDatabase)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(30000)
    ->Arg(40000)
    ->Arg(50000)
    ->Arg(100000);

} // namespace
