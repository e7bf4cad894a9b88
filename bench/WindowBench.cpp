// How long the window goes still while the user waits, on the scale database through the Qt
// backend's real windows (offscreen): the client picker opening and "Marcar todos" + OK over every
// client, then the twelve-month report of branch 0001 for all of them previewed to its last page
// and saved as PDF. A timer on the window's thread keeps the longest gap between its ticks
// (StallProbe.h); each figure is that gap, in milliseconds.
#include "BenchRun.h"
#include "Forms.h"
#include "HostSession.h"
#include "PickerDialog.h"
#include "PreviewDialog.h"
#include "QtBackend.h"
#include "RowSourceModel.h"
#include "ScaleDatabase.h"
#include "StallProbe.h"
#include "StdCtrls.h"
#include "UserInput.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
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
