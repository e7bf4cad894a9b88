// The dialog's client picker, a client list and the Ped03400 report on 100,000 clients and
// 1,000,000 order items, through the real layers: the packages loaded through the package
// protocol, the host's data module and the dialog's own client query on the headless backend.
#include "Adoibquery.h"
#include "BenchGuard.h"
#include "Consiste.h"
#include "DataSetRows.h"
#include "DtmDBGeral.h"
#include "EditMask.h"
#include "Exceptions.h"
#include "Forms.h"
#include "HeadlessBackend.h"
#include "Package.h"
#include "Qrddlgs.h"
#include "Qrdesign.h"
#include "Reader.h"
#include "ReportFiles.h"
#include "ScaleDatabase.h"
#include "ScaleEnvironment.h"
#include "ValueBytes.h"

#include "ClassBuilder.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

const std::string kSourceDir = PED_SOURCE_DIR;
const AnsiString kReportDefinition = kSourceDir + "/data/reports/Ped03400.rpt";
constexpr size_t kFirstScreen = 50;

// The report's choices: one branch, the last three months of the data, every client.
const AnsiString kReportBranch = "0001";

QDate reportTo()
{
    int year = 0, month = 0, day = 0;
    DecodeDate(ScaleReferenceDate(), year, month, day);
    return QDate(year, month, day);
}
QDate reportFrom() { return QDate(reportTo().year(), reportTo().month(), 1).addMonths(-2); }
TDateTime toDateTime(QDate d) { return EncodeDate(d.year(), d.month(), d.day()); }

// The form the dialog's client query is read into: its get-text handler does what the dialog's does.
class TScaleForm : public TForm {
    DECLARE_CLASS(TScaleForm, TForm)
public:
    using TForm::TForm;
    void qryClienteNRINSJURCLIEGetText(TField*, AnsiString& Text, bool)
    {
        const AnsiString number = field("qryClienteNRINSJURCLIE")->AsString();
        const AnsiString mask = PictPess(field("qryClienteIDTPIJURCLIE")->AsString());
        Text = FormatMaskText(mask, number);
    }

private:
    TField* field(const char* name) { return Cast<TField>(FindComponent(name)); }
};

} // namespace

namespace {

class ScaleEnvironment {
public:
    ScaleEnvironment() : settings_(ScaleDatabase())
    {
        for (const char* name : {"_vcl", "_db", "_orv", "_qr"})
            packages_.push_back(LoadPackage(name));
        scope_.emplace(backend_);
        TdtmDBGeral* module = CreateDataModule(settings_);
        auto* form = new TScaleForm(Application);
        ReadComponentText(form,
                          "object frmScale: TScaleForm\n" + DialogObjects({"dtsCliente__", "qryCliente"}) + "end\n",
                          "Cli_Ped03400.dfm");
        cliente_ = Cast<TADOIBQuery>(form->FindComponent("qryCliente"));
        designer_ = new TReportDesignerDialog(Application);
        designer_->SetADOConnection(module->adcGeral);
        designer_->SetDataBase(module->dtbGeral);
        designer_->SetTransaction(module->ibtGeral);
    }
    ~ScaleEnvironment()
    {
        scope_.reset(); // the forms and the data module go while their classes are registered
        for (auto it = packages_.rbegin(); it != packages_.rend(); ++it)
            UnloadPackage(*it);
    }

    const DatabaseSettings& Settings() const { return settings_; }
    TADOIBQuery& Cliente() { return *cliente_; }
    TReportDesignerDialog& Designer() { return *designer_; }

private:
    DatabaseSettings settings_;
    THeadlessBackend backend_;
    std::vector<HMODULE> packages_;
    std::optional<TApplicationScope> scope_;
    TADOIBQuery* cliente_ = nullptr;
    TReportDesignerDialog* designer_ = nullptr;
};

std::unique_ptr<ScaleEnvironment> environment;

// As the client button does it: closed, then every client.
// inBackground: as the window's picker opens it (on a thread and a connection of its own).
void openClients(TADOIBQuery& query, const AnsiString& list, const AnsiString& all, bool inBackground = false)
{
    query.Close();
    query.ParamByName("P_TCDCLIENTE")->SetAsString(all);
    query.ParamByName("P_CDCLIENTE")->SetAsString(list);
    inBackground ? query.Query()->OpenInBackground() : query.Open();
}

// A row as the picker reads it: every visible cell through its DisplayText, and the key.
void readRow(TDataSetRows& rows, size_t row, size_t columns)
{
    for (size_t c = 0; c < columns; ++c)
        benchmark::DoNotOptimize(rows.Cell(row, c));
    benchmark::DoNotOptimize(rows.Key(row));
}

// Every row fetched and read as the picker reads it, as marking all does; the rows read.
size_t readAllRows(TDataSetRows& rows)
{
    rows.FetchAll();
    const size_t fetched = rows.FetchedRows();
    const size_t columns = rows.ColumnTitles().size();
    for (size_t r = 0; r < fetched; ++r)
        readRow(rows, r, columns);
    return fetched;
}

// What "Marcar todos" and OK do: every row read, and the list text made of every row's key. The
// cells are read only for the rows on screen and when the user filters.
size_t markAllAndConfirm(TDataSetRows& rows)
{
    rows.FetchAll();
    AnsiString list = ";";
    for (size_t r = 0; r < rows.FetchedRows(); ++r)
        list += rows.Key(r) + ";";
    benchmark::DoNotOptimize(list);
    return rows.FetchedRows();
}

// /0: what the window's picker does before it shows: the query opened in the background and
// the rows that are there taken, without waiting. /1: until the first 50 rows are there to show
// (the engine's sort of the dialog's text). /2: the same rows opened in place, as the headless
// picker reads them.
void PickerFirstScreen(benchmark::State& state)
{
    Guarded(state, [&] {
        TADOIBQuery& query = environment->Cliente();
        const bool waitForRows = state.range(0) >= 1, inBackground = state.range(0) <= 1;
        size_t shown = 0;
        for (auto _ : state) {
            openClients(query, "", "T", inBackground);
            TDataSetRows rows(*query.Query(), "CDCLIENTE");
            const size_t wanted = waitForRows ? kFirstScreen : std::min(kFirstScreen, rows.ReadyRows());
            if (rows.FetchedRows() < wanted)
                rows.FetchMore(wanted - rows.FetchedRows());
            shown = std::min(wanted, rows.FetchedRows());
            const size_t columns = rows.ColumnTitles().size();
            for (size_t r = 0; r < shown; ++r)
                readRow(rows, r, columns);
            state.PauseTiming();
            query.Close(); // stops a reader still under way, which the next opening would otherwise wait for
            state.ResumeTiming();
        }
        state.counters["rows"] = static_cast<double>(shown);
    });
}

void MarkAllClients(benchmark::State& state)
{
    Guarded(state, [&] {
        TADOIBQuery& query = environment->Cliente();
        double growth = 0, held = 0, data = 0;
        size_t fetched = 0;
        for (auto _ : state) {
            state.PauseTiming();
            const double before = SettledResidentMiB();
            state.ResumeTiming();

            openClients(query, "", "T", state.range(0) == 1);
            TDataSetRows rows(*query.Query(), "CDCLIENTE");
            fetched = markAllAndConfirm(rows);

            state.PauseTiming();
            const double holding = ResidentMiB();
            growth = std::max(growth, holding - before);
            data = ValueMiB(*query.Query());
            query.Close();
            held = std::max(held, holding - SettledResidentMiB());
            state.ResumeTiming();
        }
        state.counters["rows"] = static_cast<double>(fetched);
        state.counters["rss_growth_MiB"] = growth;
        state.counters["freed_on_close_MiB"] = held;
        state.counters["data_MiB"] = data;
    });
}

void ReportPed03400(benchmark::State& state)
{
    Guarded(state, [&] {
        TReportDesignerDialog& designer = environment->Designer();
        const TDateTime from = toDateTime(reportFrom()), to = toDateTime(reportTo());
        designer.BeforeGetQueryParams = [=](TParams* params, bool&) {
            if (ExistParam(params, "P_CDFILIAL"))
                params->ParamByName("P_CDFILIAL")->SetAsString(kReportBranch);
            if (ExistParam(params, "P_DTPEDINI"))
                params->ParamByName("P_DTPEDINI")->SetAsDateTime(from);
            if (ExistParam(params, "P_DTPEDFIN"))
                params->ParamByName("P_DTPEDFIN")->SetAsDateTime(to);
            if (ExistParam(params, "L_CLIENTE"))
                params->ParamByName("L_CLIENTE")->SetAsString("T");
        };
        double growth = 0;
        size_t rows = 0, pages = 0;
        for (auto _ : state) {
            state.PauseTiming();
            const double before = SettledResidentMiB();
            state.ResumeTiming();

            std::optional<TReportDocument> document = designer.Run(kReportDefinition);
            rows = document->DataRows;
            pages = document->PageCount();

            state.PauseTiming();
            growth = std::max(growth, ResidentMiB() - before);
            document.reset();
            state.ResumeTiming();
        }
        state.counters["rows"] = static_cast<double>(rows);
        state.counters["pages"] = static_cast<double>(pages);
        state.counters["rss_growth_MiB"] = growth;
    });
}

// The report's query alone, through a plain Qt query on a connection of its own: what the
// database and its driver take of the report run.
void ReportQueryAlone(benchmark::State& state)
{
    Guarded(state, [&] {
        RawConnection raw("bench_scale_report_query");
        const AnsiString text = ReportQueryText();
        const std::map<AnsiString, QVariant> values = {{"P_CDFILIAL", ToQString(kReportBranch)},
                                                       {"P_DTPEDINI", reportFrom()},
                                                       {"P_DTPEDFIN", reportTo()},
                                                       {"L_CLIENTE", QString("T")}};
        size_t rows = 0;
        for (auto _ : state)
            rows = raw.Read(text, values);
        state.counters["rows"] = static_cast<double>(rows);
    });
}

// 200 codes spread over the whole range, in the picker's list layout.
AnsiString twoHundredClients()
{
    AnsiString list = ";";
    for (int i = 0; i < 200; ++i) {
        const std::string code = std::to_string(250 + i * ((Scale().Clients - 250) / 200));
        list += std::string(6 - code.size(), '0') + code + ";";
    }
    return list;
}

void ClientList200(benchmark::State& state)
{
    Guarded(state, [&] {
        TADOIBQuery& query = environment->Cliente();
        const AnsiString list = twoHundredClients();
        size_t fetched = 0;
        for (auto _ : state) {
            openClients(query, list, "");
            TDataSetRows rows(*query.Query(), "CDCLIENTE");
            fetched = readAllRows(rows);
        }
        query.Close();
        state.counters["rows"] = static_cast<double>(fetched);
        state.counters["list_chars"] = static_cast<double>(list.size());
    });
}

BENCHMARK(PickerFirstScreen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(10);
// /0 opened in place, /1 in the background as the window's picker opens it.
BENCHMARK(MarkAllClients)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReportPed03400)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ReportQueryAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ClientList200)->Unit(benchmark::kMillisecond)->Iterations(10);

BEGIN_CLASS(TScaleForm).Method("qryClienteNRINSJURCLIEGetText", &TScaleForm::qryClienteNRINSJURCLIEGetText);
END_CLASS

} // namespace

const DatabaseSettings& ScaleSettings() { return environment->Settings(); }
TADOIBQuery& ScaleClientQuery() { return environment->Cliente(); }
TReportDesignerDialog& ScaleDesigner() { return environment->Designer(); }

size_t ReadRaw(QSqlDatabase& db, const AnsiString& text, const std::map<AnsiString, QVariant>& values, size_t limit)
{
    const TParsedSql parsed = ParseParamMarkers(text);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(ToQString(parsed.Sql)))
        throw EDatabaseError(FromQString(query.lastError().text()));
    for (size_t i = 0; i < parsed.Names.size(); ++i)
        query.bindValue(static_cast<int>(i), values.at(parsed.Names[i]));
    if (!query.exec())
        throw EDatabaseError(FromQString(query.lastError().text()));
    const int columns = query.record().count();
    size_t rows = 0;
    while ((limit == 0 || rows < limit) && query.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(query.value(c));
        ++rows;
    }
    return rows;
}

RawConnection::RawConnection(const QString& name) : name_(name), db_(OpenDatabase(ScaleSettings(), name)) {}
RawConnection::~RawConnection()
{
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

AnsiString ReportQueryText()
{
    const TReportDefinition definition = LoadReportDefinition(kReportDefinition);
    if (definition.SqlIB.empty())
        throw EReportError("Ped03400.rpt has no [Query IB] text for Firebird");
    return definition.SqlIB;
}

int main(int argc, char** argv)
{
    if (!InitBenchmarks(argc, argv))
        return 2;
    try {
        environment = std::make_unique<ScaleEnvironment>();
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_scale: %s\n", AnsiToUtf8(e.Message()).c_str());
        return 1;
    }
    const int status = RunBenchmarks("bench_scale");
    environment.reset();
    benchmark::Shutdown();
    return status;
}
