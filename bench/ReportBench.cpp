// The Ped03400 report as it streams: the first page against the query's first rows, memory as the
// rows grow tenfold and a hundredfold, and the time each output format takes per page.
#include "BenchGuard.h"
#include "Connections.h"
#include "Params.h"
#include "Qrdesign.h"
#include "ReportFiles.h"
#include "ReportLayout.h"
#include "ReportWriters.h"
#include "ScaleDatabase.h"
#include "ScaleEnvironment.h"

#include <QDate>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

const AnsiString kDefinition = std::string(PED_SOURCE_DIR) + "/data/reports/Ped03400.rpt";
const AnsiString kBranch = "0001";
constexpr int kFirstRows = 40; // about what page 1 shows

QDate lastDay()
{
    int y = 0, m = 0, d = 0;
    DecodeDate(ScaleReferenceDate(), y, m, d);
    return QDate(y, m, d);
}

// The report's parameters: branch 0001, the days up to the data's last day, every client.
void setParams(TReportDesignerDialog& designer, int days)
{
    const QDate to = lastDay(), from = to.addDays(1 - days);
    designer.BeforeGetQueryParams = [=](TParams* params, bool&) {
        params->ParamByName("P_CDFILIAL")->SetAsString(kBranch);
        params->ParamByName("P_DTPEDINI")->SetAsDateTime(EncodeDate(from.year(), from.month(), from.day()));
        params->ParamByName("P_DTPEDFIN")->SetAsDateTime(EncodeDate(to.year(), to.month(), to.day()));
        params->ParamByName("L_CLIENTE")->SetAsString("T");
    };
}

// From the action to page 1 laid out, over the last three months (about 32,000 rows).
void ReportFirstPage(benchmark::State& state)
{
    Guarded(state, [&] {
        TReportDesignerDialog& designer = ScaleDesigner();
        setParams(designer, 91);
        size_t rows = 0;
        for (auto _ : state) {
            std::unique_ptr<TReportJob> job = designer.Start(kDefinition);
            while (job->Document().PageCount() == 0 && job->Step()) {
            }
            rows = job->RowsRead();
            state.PauseTiming();
            job.reset(); // the rest is never read, as when the preview closes early
            state.ResumeTiming();
        }
        state.counters["rows_read"] = static_cast<double>(rows);
    });
}

// The reference: the same query's first rows through a bare Qt query.
void ReportQueryFirstBatch(benchmark::State& state)
{
    Guarded(state, [&] {
        RawConnection raw("bench_report_first_batch");
        const AnsiString text = ReportQueryText();
        const QDate to = lastDay(), from = to.addDays(1 - 91);
        const std::map<AnsiString, QVariant> values = {
            {"P_CDFILIAL", ToQString(kBranch)}, {"P_DTPEDINI", from}, {"P_DTPEDFIN", to}, {"L_CLIENTE", QString("T")}};
        size_t rows = 0;
        for (auto _ : state)
            rows = raw.Read(text, values, kFirstRows);
        if (rows == 0)
            throw EReportError("the report's query gave no row: the reference measures nothing");
        state.counters["rows"] = static_cast<double>(rows);
    });
}

// The whole report over 4, 36 and 365 days (about 1x, 10x and 100x the rows): resident growth
// should stay flat, since pages and rows go to the document's temporary file.
void ReportResidentGrowth(benchmark::State& state)
{
    Guarded(state, [&] {
        TReportDesignerDialog& designer = ScaleDesigner();
        setParams(designer, static_cast<int>(state.range(0)));
        double growth = 0;
        size_t rows = 0, pages = 0;
        for (auto _ : state) {
            state.PauseTiming();
            const double before = SettledResidentMiB();
            state.ResumeTiming();
            std::unique_ptr<TReportJob> job = designer.Start(kDefinition);
            job->RunToEnd();
            rows = job->RowsRead();
            pages = job->Document().PageCount();
            state.PauseTiming();
            growth = std::max(growth, ResidentMiB() - before);
            job.reset();
            state.ResumeTiming();
        }
        state.counters["rows"] = static_cast<double>(rows);
        state.counters["pages"] = static_cast<double>(pages);
        state.counters["rss_growth_MiB"] = growth;
    });
}

// A document of about the given number of pages, laid out from made-up rows in the report's form.
TReportDocument documentOf(size_t pages)
{
    static const TReportDefinition def = LoadReportDefinition(kDefinition);
    const std::vector<AnsiString> columns = {"CDCLIENTE", "NMRAZSOCCLIE", "NRPEDIDO",   "DTPEDIDO",  "NRITEM",
                                             "DSPRODUTO", "QTPEDIDA",     "QTATENDIDA", "QTPENDENTE"};
    TParams params;
    params.CreateParam(ftString, "P_CDFILIAL", ptInput)->SetAsString(kBranch);
    TReportDocument document;
    TReportLayout layout(def, columns, params, ScaleReferenceDate(), document);
    layout.SetHeader({{"Filial", "0001 - Matriz"}, {"Per\xEDodo", "01/09/2026 a 30/11/2026"}, {"Clientes", "Todos"}});
    for (long long r = 0; document.PageCount() < pages; ++r) {
        const long long client = r / 12;
        char code[24];
        std::snprintf(code, sizeof code, "%06lld", client + 1);
        layout.AddRow({AnsiString(code), AnsiString("Cliente de teste ") + code, r / 3 + 1,
                       TDateTime(EncodeDate(2026, 9, 1).Value + static_cast<double>(r % 90)), r % 3 + 1,
                       AnsiString("Produto de teste"), 10.0 + static_cast<double>(r % 7), 3.5,
                       6.5 + static_cast<double>(r % 7)});
    }
    layout.Finish();
    return document;
}

const char* const kFormats[] = {"pdf", "csv", "html", "xlsx"};

// PDF needs fonts: a QGuiApplication, on the offscreen platform unless another is asked for.
void ensureGuiApplication()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (QCoreApplication::instance())
        throw std::runtime_error("a QCoreApplication runs already: PDF cannot be written");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_scale";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

// Time per page of each writer at 10, 100 and 1,000 pages: linear when the figure stays put.
void ReportOutputPerPage(benchmark::State& state)
{
    Guarded(state, [&] {
        ensureGuiApplication();
        const size_t pages = static_cast<size_t>(state.range(0));
        const char* format = kFormats[state.range(1)];
        const TReportDocument document = documentOf(pages);
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("r.") + format).toStdString();
        for (auto _ : state)
            SaveReport(document, path);
        state.SetLabel(format);
        state.counters["pages"] = static_cast<double>(document.PageCount());
        state.counters["per_page"] = benchmark::Counter(static_cast<double>(document.PageCount()),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
    });
}

// The whole twelve-month report of branch 0001 for every client, run and written to PDF, as "Salvar"
// does from the dialog.
void ReportPdfTwelveMonths(benchmark::State& state)
{
    Guarded(state, [&] {
        ensureGuiApplication();
        TReportDesignerDialog& designer = ScaleDesigner();
        setParams(designer, 365);
        QTemporaryDir dir;
        const std::string path = dir.filePath("grande.pdf").toStdString();
        size_t pages = 0, rows = 0;
        for (auto _ : state) {
            std::unique_ptr<TReportJob> job = designer.Start(kDefinition);
            job->RunToEnd();
            SaveReport(job->Document(), path);
            pages = job->Document().PageCount();
            rows = job->RowsRead();
        }
        state.counters["pages"] = static_cast<double>(pages);
        state.counters["rows"] = static_cast<double>(rows);
    });
}

// Its reference: the same query fetched whole on a plain query, and a plain QPdfWriter program
// painting each row as one line of text, 30 lines a page: about as many pages as the report has.
void PlainPdfTwelveMonths(benchmark::State& state)
{
    Guarded(state, [&] {
        ensureGuiApplication();
        RawConnection raw("bench_report_plain_pdf");
        const AnsiString text = ReportQueryText();
        const QDate to = lastDay(), from = to.addDays(1 - 365);
        const std::map<AnsiString, QVariant> values = {
            {"P_CDFILIAL", ToQString(kBranch)}, {"P_DTPEDINI", from}, {"P_DTPEDFIN", to}, {"L_CLIENTE", QString("T")}};
        const TParsedSql parsed = ParseParamMarkers(text);
        QTemporaryDir dir;
        size_t pages = 0, rows = 0;
        for (auto _ : state) {
            QSqlQuery query(raw.Db());
            query.setForwardOnly(true);
            if (!query.prepare(ToQString(parsed.Sql)))
                throw EReportError(FromQString(query.lastError().text()));
            for (size_t i = 0; i < parsed.Names.size(); ++i)
                query.bindValue(static_cast<int>(i), values.at(parsed.Names[i]));
            if (!query.exec())
                throw EReportError(FromQString(query.lastError().text()));
            QPdfWriter writer(dir.filePath("plain.pdf"));
            writer.setPageSize(QPageSize(QPageSize::A4));
            QPainter painter(&writer);
            painter.setFont(QFont("DejaVu Sans", 7));
            const int columns = query.record().count();
            const int lineHeight = painter.fontMetrics().height();
            constexpr int perPage = 30; // the report's detail lines a page, about
            int line = 0;
            pages = 1, rows = 0;
            while (query.next()) {
                QString textLine;
                for (int c = 0; c < columns; ++c)
                    textLine += query.value(c).toString() + QLatin1Char(' ');
                if (line == perPage) {
                    writer.newPage();
                    ++pages, line = 0;
                }
                painter.drawText(0, (line + 1) * lineHeight, textLine);
                ++line, ++rows;
            }
            painter.end();
        }
        state.counters["pages"] = static_cast<double>(pages);
        state.counters["rows"] = static_cast<double>(rows);
    });
}

BENCHMARK(ReportFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ReportQueryFirstBatch)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ReportResidentGrowth)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(4)->Arg(36)->Arg(365);
BENCHMARK(ReportOutputPerPage)
    ->Unit(benchmark::kMillisecond)
    ->ArgsProduct({{10, 100, 1000}, {0, 1, 2, 3}})
    ->MinTime(0.5);
BENCHMARK(ReportPdfTwelveMonths)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PlainPdfTwelveMonths)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
