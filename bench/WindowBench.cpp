// The picker's window as the user gets it, against the plain first screen of the client table, and
// the memory it holds for every client, before and after a filter. And how long the window goes
// still while the user waits, on the scale database through the Qt
// backend's real windows (offscreen): the client picker opening and "Marcar todos" + OK over every
// client, then the twelve-month report of branch 0001 for all of them previewed to its last page
// and saved as PDF. A timer on the window's thread keeps the longest gap between its ticks
// (StallProbe.h); each figure is that gap, in milliseconds.
#include "Adoibquery.h"
#include "BenchRun.h"
#include "Connections.h"
#include "Forms.h"
#include "HostSession.h"
#include "PickerDialog.h"
#include "PreviewDialog.h"
#include "QtBackend.h"
#include "ResidentMemory.h"
#include "RowSourceModel.h"
#include "ScaleDatabase.h"
#include "StallProbe.h"
#include "StdCtrls.h"
#include "UserInput.h"
#include "ValueBytes.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Lets Qt deliver what is pending.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What went wrong inside a dialog's own event loop, where nothing may be thrown; told after it.
std::string dialogFailure;

// Runs the event loop until done is true; a deadline only catches a hang (false, and said).
template <typename F> bool waitUntil(F done, const char* what)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 600000) {
            dialogFailure = std::string("no end in 10 minutes: ") + what;
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void throwDialogFailure()
{
    if (!dialogFailure.empty())
        throw std::runtime_error(std::exchange(dialogFailure, {}));
}

QString dateText(QDate d) { return d.toString("dd/MM/yyyy"); }

class WindowEnvironment {
public:
    WindowEnvironment()
    {
        window_.setCentralWidget(area_);
        window_.resize(1000, 760);
        window_.show();
        backend_ = std::make_unique<TQtBackend>(area_);
        HostSettings settings;
        settings.Database = ScaleDatabase();
        settings.BranchCode = "0001";
        settings.ReportDirectory = QStringLiteral(PED_SOURCE_DIR "/data/reports");
        settings.CreateIfMissing = false;
        session_ = std::make_unique<HostSession>(settings, *backend_);
        session_->OpenDialog();
        settle();
        if (!session_->Dialog())
            throw std::runtime_error("the dialog did not open on the scale database");
        int y = 0, m = 0, d = 0;
        DecodeDate(ScaleReferenceDate(), y, m, d);
        const QDate to(y, m, d);
        User::Type(control<TWinControl>("depDtPedIni"), dateText(to.addYears(-1).addDays(1)).toStdString());
        User::Type(control<TWinControl>("depDtPedFin"), dateText(to).toStdString());
        User::Click(control<TControl>("rbtListaCliente"));
        settle();
    }
    ~WindowEnvironment()
    {
        backend_->OnDialogShown = nullptr;
        session_.reset();
        settle();
        backend_.reset();
        settle();
    }

    template <typename T> T* control(const char* name) const
    {
        auto* c = dynamic_cast<T*>(session_->Dialog()->FindComponent(name));
        if (!c)
            throw std::runtime_error(std::string("the dialog has no ") + name);
        return c;
    }
    TQtBackend& Backend() { return *backend_; }
    AnsiString ClientList() const { return session_->ClientList(); }

private:
    QMainWindow window_;
    QMdiArea* area_ = new QMdiArea;
    std::unique_ptr<TQtBackend> backend_;
    std::unique_ptr<HostSession> session_;
};
std::unique_ptr<WindowEnvironment> environment;

// The picker over every client, all of them marked and confirmed.
void pickEveryClient()
{
    environment->Backend().OnDialogShown = [](QDialog& dialog) {
        auto& picker = dynamic_cast<TPickerDialog&>(dialog);
        if (!waitUntil([&] { return picker.Model()->AllFetched(); }, "the picker's rows"))
            return picker.reject();
        picker.MarkAll(true);
        picker.accept();
    };
    User::Click(environment->control<TControl>("btnCliente"));
    environment->Backend().OnDialogShown = nullptr;
    throwDialogFailure();
    if (environment->ClientList().size() < static_cast<size_t>(Scale().Clients) * 7)
        throw std::runtime_error("the picker did not give every client");
}

template <typename Action> void measureStall(benchmark::State& state, Action action)
{
    try {
        double longest = 0;
        for (auto _ : state) {
            StallProbe probe;
            probe.Start();
            action();
            longest = std::max(longest, probe.Stop());
            settle();
        }
        state.counters["longest_stall_ms"] = longest;
    } catch (const std::exception& e) {
        environment->Backend().OnDialogShown = nullptr;
        state.SkipWithError(e.what());
    }
}

void WindowStallPickerMarkAll(benchmark::State& state) { measureStall(state, pickEveryClient); }

// The preview from the click to its last page laid out, then closed.
void WindowStallPreview(benchmark::State& state)
{
    measureStall(state, [] {
        if (environment->ClientList().empty())
            pickEveryClient();
        size_t pages = 0;
        environment->Backend().OnDialogShown = [&](QDialog& dialog) {
            auto* preview = dynamic_cast<TPreviewDialog*>(&dialog);
            if (!preview)
                return dialog.reject();
            if (!waitUntil([&] { return !preview->PageText().endsWith("..."); }, "the preview's last page"))
                return preview->reject();
            pages = static_cast<size_t>(preview->PageText().section(' ', -1).toLongLong());
            preview->reject();
        };
        User::Click(environment->control<TControl>("sbtPreview"));
        environment->Backend().OnDialogShown = nullptr;
        throwDialogFailure();
        if (pages == 0)
            throw std::runtime_error("the preview showed no page");
    });
}

// Save as PDF: the name asked first, then the run and the writing, to the status line's word.
void WindowStallSavePdf(benchmark::State& state)
{
    QTemporaryDir folder;
    measureStall(state, [&] {
        if (environment->ClientList().empty())
            pickEveryClient();
        const QString path = folder.filePath("grande.pdf");
        QFile::remove(path);
        environment->Backend().OnDialogShown = [&](QDialog& dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                files->selectNameFilter(QStringLiteral("PDF (*.pdf)"));
                files->selectFile(path);
                dialog.accept();
            }
        };
        User::Click(environment->control<TControl>("sbtSalvarComo"));
        environment->Backend().OnDialogShown = nullptr;
        if (!QFile::exists(path))
            throw std::runtime_error("the report was not saved");
    });
}

// A text's first 50 rows on a plain query of the benchmark's own, every value read; with values,
// prepared and bound to its parameters in their order.
void rawFirst50(benchmark::State& state, const QString& text, const QVariantList& values = {})
{
    const QString name = "bench_window_raw";
    {
        QSqlDatabase db = OpenDatabase(ScaleDatabase(), name);
        size_t rows = 0;
        for (auto _ : state) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            bool ran = false;
            if (values.isEmpty()) {
                ran = query.exec(text);
            } else if (query.prepare(text)) {
                for (int i = 0; i < values.size(); ++i)
                    query.bindValue(i, values[i]);
                ran = query.exec();
            }
            if (!ran) {
                state.SkipWithError(query.lastError().text().toStdString().c_str());
                break;
            }
            for (rows = 0; rows < 50 && query.next(); ++rows)
                for (int c = 0; c < 4; ++c)
                    benchmark::DoNotOptimize(query.value(c));
        }
        state.counters["rows"] = static_cast<double>(rows);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The reference of the window shown: the first screen of the client table in code order.
void ClientScanFirst50(benchmark::State& state)
{
    rawFirst50(state, "SELECT FIRST 50 CDCLIENTE, NRINSJURCLIE, NMRAZSOCCLIE, IDTPIJURCLIE FROM CLIENTE "
                      "ORDER BY CDCLIENTE");
}

// The reference of the first rows shown: the dialog's own client text for every client, raw (the
// engine's floor for that text: it reads and sorts every client before the first row).
void ClientTextFirst50(benchmark::State& state)
{
    QString text = ToQString(environment->control<TADOIBQuery>("qryCliente")->SQL_IB()->Text());
    text.replace(":P_CDCLIENTE", "''").replace(":P_TCDCLIENTE", "'T'");
    rawFirst50(state, text);
}

// The same text with its two parameters bound, as the dialog (and any client that must not put
// values into its text) sends it: every bound parameter makes the engine's run of this text about
// 50 ms (a third) slower than the literals above.
void ClientTextBoundFirst50(benchmark::State& state)
{
    QString text = ToQString(environment->control<TADOIBQuery>("qryCliente")->SQL_IB()->Text());
    const std::pair<QString, QString> parameters[] = {{":P_TCDCLIENTE", "T"}, {":P_CDCLIENTE", ""}};
    QVariantList values;
    for (qsizetype at = text.indexOf(QLatin1Char(':')); at >= 0; at = text.indexOf(QLatin1Char(':'), at + 1))
        for (const auto& [name, value] : parameters)
            if (text.mid(at, name.size()) == name) {
                values << QVariant(value.isNull() ? QString(QLatin1String("")) : value);
                text.replace(at, name.size(), QStringLiteral("?"));
                break;
            }
    rawFirst50(state, text, values);
}

// The idle time after the picker closed, as the user's next click has it: the picker's window
// made ready, the cancelled read of the former opening ended on its thread, and the spare
// attachment for the next reader made.
void waitForIdleWork()
{
    TDataSet& clients = *environment->control<TADOIBQuery>("qryCliente")->Query();
    if (!waitUntil(
            [&] {
                return environment->Backend().ListDialogs().PreparedPicker() != nullptr && !clients.ReadsEnding() &&
                       environment->control<TADOIBQuery>("qryCliente")->Connection()->ReadersReady();
            },
            "the prepared picker window"))
        throwDialogFailure();
}

// From the click on the client button to the picker's window shown and answering a key in its
// filter (/0), or to its first 50 rows shown (/1); /2 as /0, but the first opening of a window
// just prepared (never shown before).
void PickerWindowFirstScreen(benchmark::State& state)
{
    const bool waitForRows = state.range(0) == 1;
    const bool firstOpening = state.range(0) == 2;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            if (firstOpening)
                environment->Backend().ListDialogs().DiscardPicker();
            environment->Backend().ListDialogs().PreparePicker();
            waitForIdleWork();
            state.ResumeTiming();
            QElapsedTimer clock;
            clock.start();
            double ms = 0;
            environment->Backend().OnDialogShown = [&](QDialog& dialog) {
                auto& picker = dynamic_cast<TPickerDialog&>(dialog);
                if (waitForRows) {
                    if (!waitUntil([&] { return picker.Model()->rowCount() >= 50; }, "the picker's first rows"))
                        return picker.reject();
                } else {
                    QTest::keyClick(picker.FilterEdit(), Qt::Key_9);
                }
                ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                picker.reject();
            };
            User::Click(environment->control<TControl>("btnCliente"));
            environment->Backend().OnDialogShown = nullptr;
            throwDialogFailure();
            state.SetIterationTime(ms / 1000);
            settle();
        }
    } catch (const std::exception& e) {
        environment->Backend().OnDialogShown = nullptr;
        state.SkipWithError(e.what());
    }
}

// What the process holds: resident memory, the allocator's blocks in use, threads and open files.
struct TProcessFigures {
    double ResidentMiB = 0, HeapMiB = 0;
    int Threads = 0, Files = 0;
    static TProcessFigures Now()
    {
        TProcessFigures f;
        f.ResidentMiB = ::ResidentMiB();
        const struct mallinfo2 heap = ::mallinfo2();
        f.HeapMiB = static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
        f.Threads = QDir(QStringLiteral("/proc/self/task")).count() - 2;
        f.Files = QDir(QStringLiteral("/proc/self/fd")).count() - 2;
        return f;
    }
};

// What the window's picker holds for every client (the data set's rows and the window's model),
// in MiB: with every row read, and after the filter "a"; the resident memory and the allocator's
// blocks in use (the difference: what was freed but kept aside, and the database engine's own).
struct TPickerMemory {
    double Whole = 0, Filtered = 0, HeapWhole = 0, HeapFiltered = 0, Rows = 0, Data = 0;
};

TPickerMemory measurePickerMemory()
{
    TPickerMemory held;
    environment->control<TADOIBQuery>("qryCliente")->Close(); // the rows a former opening holds
    waitForIdleWork();
    const double before = SettledResidentMiB();
    const double heapBefore = TProcessFigures::Now().HeapMiB;
    environment->Backend().OnDialogShown = [&](QDialog& dialog) {
        auto& picker = dynamic_cast<TPickerDialog&>(dialog);
        if (!waitUntil([&] { return picker.Model()->AllFetched(); }, "the picker's rows"))
            return picker.reject();
        settle();
        held.Whole = ResidentMiB() - before;
        held.HeapWhole = TProcessFigures::Now().HeapMiB - heapBefore;
        QTest::keyClick(picker.FilterEdit(), Qt::Key_A);
        // The filter goes over the rows in slices between keys: done when the count stays put.
        int last = -1, same = 0;
        waitUntil(
            [&] {
                QApplication::processEvents(QEventLoop::AllEvents, 20);
                const int now = picker.VisibleRows();
                same = now == last ? same + 1 : 0;
                last = now;
                return same >= 20;
            },
            "the filter");
        held.Filtered = ResidentMiB() - before;
        held.HeapFiltered = TProcessFigures::Now().HeapMiB - heapBefore;
        TDataSet& clients = *environment->control<TADOIBQuery>("qryCliente")->Query();
        held.Data = ValueMiB(clients);
        held.Rows = static_cast<double>(clients.HeldBytes()) / (1024.0 * 1024.0);
        picker.reject();
    };
    User::Click(environment->control<TControl>("btnCliente"));
    environment->Backend().OnDialogShown = nullptr;
    throwDialogFailure();
    if (held.Data <= 0)
        throw std::runtime_error("the picker held no values");
    return held;
}

// As a multiple of the values' bytes. The first opening follows a read that was cancelled (the
// benchmarks before it close the picker at once), so its reader attaches to the database anew and
// the engine's memory for that attachment counts too; the second follows a read that ended, whose
// attachment its reader takes again ("reused_connection").
void PickerWindowMemory(benchmark::State& state)
{
    try {
        TPickerMemory first, again;
        for (auto _ : state) {
            first = measurePickerMemory();
            again = measurePickerMemory();
        }
        const double data = first.Data;
        state.counters["data_MiB"] = data;
        state.counters["held_x_values"] = first.Whole / data;
        state.counters["held_after_filter_x_values"] = first.Filtered / data;
        state.counters["heap_x_values"] = first.HeapWhole / data;
        state.counters["heap_after_filter_x_values"] = first.HeapFiltered / data;
        state.counters["rows_x_values"] = first.Rows / data;
        state.counters["held_reused_connection_x_values"] = again.Whole / data;
        state.counters["held_after_filter_reused_connection_x_values"] = again.Filtered / data;
    } catch (const std::exception& e) {
        environment->Backend().OnDialogShown = nullptr;
        state.SkipWithError(e.what());
    }
}

// The picker opened and closed range(1) times over every client: /0 closed at its first key (its
// read cancelled), /1 closed once every row was read. The counters are the growth from the end of
// the first rounds (the caches filled) to the end of the last: resident memory, the allocator's
// blocks in use (a leak grows both), threads and open files.
void PickerWindowRounds(benchmark::State& state)
{
    const bool readAll = state.range(0) == 1;
    const int rounds = static_cast<int>(state.range(1));
    constexpr int kWarmUp = 5;
    try {
        TProcessFigures start, end;
        for (auto _ : state) {
            for (int round = 0; round < rounds; ++round) {
                if (round == kWarmUp)
                    start = TProcessFigures::Now();
                environment->Backend().OnDialogShown = [&](QDialog& dialog) {
                    auto& picker = dynamic_cast<TPickerDialog&>(dialog);
                    if (readAll && !waitUntil([&] { return picker.Model()->AllFetched(); }, "the picker's rows"))
                        return picker.reject();
                    QTest::keyClick(picker.FilterEdit(), Qt::Key_9);
                    picker.reject();
                };
                User::Click(environment->control<TControl>("btnCliente"));
                environment->Backend().OnDialogShown = nullptr;
                throwDialogFailure();
                settle();
            }
            end = TProcessFigures::Now(); // the last opening's rows held, as the first rounds' were
            environment->control<TADOIBQuery>("qryCliente")->Close();
            settle();
        }
        state.counters["rounds"] = rounds;
        state.counters["rss_start_MiB"] = start.ResidentMiB;
        state.counters["rss_growth_MiB"] = end.ResidentMiB - start.ResidentMiB;
        state.counters["heap_growth_MiB"] = end.HeapMiB - start.HeapMiB;
        state.counters["thread_growth"] = end.Threads - start.Threads;
        state.counters["file_growth"] = end.Files - start.Files;
    } catch (const std::exception& e) {
        environment->Backend().OnDialogShown = nullptr;
        state.SkipWithError(e.what());
    }
}

BENCHMARK(ClientScanFirst50)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(ClientTextFirst50)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(ClientTextBoundFirst50)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(PickerWindowFirstScreen)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2);
BENCHMARK(PickerWindowMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PickerWindowRounds)->Unit(benchmark::kMillisecond)->Iterations(1)->Args({0, 200})->Args({1, 60});
BENCHMARK(WindowStallPickerMarkAll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(WindowStallPreview)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(WindowStallSavePdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!InitBenchmarks(argc, argv))
        return 2;
    try {
        environment = std::make_unique<WindowEnvironment>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_window: %s\n", e.what());
        return 1;
    }
    const int status = RunBenchmarks("bench_window");
    environment.reset();
    return status;
}
