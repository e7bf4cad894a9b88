// Reports printed through the tests' own print system: from the window's print path (with the
// print dialog and with a queue chosen by name) and from the command line. Each job must arrive
// at the queue with the report's page count.
#include "AppFixture.h"
#include "HostSession.h"
#include "QtTestWindow.h"
#include "StdCtrls.h"
#include "UserInput.h"

#include <QFile>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest/QTest>

#include <cups/cups.h>

namespace {

const char* const kQueue = "PedPdf";
const QString kQueueOutput = QStringLiteral(PED_CUPS_DIR "/out/PedPdf.pdf");

// libcups and Qt's print support read it once, at their first use.
const bool kCupsServerSet = qputenv("CUPS_SERVER", PED_CUPS_DIR "/cups.sock");

int completedJobs()
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_COMPLETED);
    cupsFreeJobs(count, jobs);
    return count;
}

int pdfPages(const QString& file)
{
    QProcess info;
    info.start("pdfinfo", {file});
    if (!info.waitForFinished(30000) || info.exitCode() != 0)
        return -1;
    const auto m = QRegularExpression("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption)
                       .match(QString::fromUtf8(info.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class Printing : public PedhostTest {
protected:
    void SetUp() override
    {
        if (!BuildReachableByOthers())
            GTEST_SKIP() << "the print system's jobs run as another account, which cannot reach " PED_BINARY_DIR;
        ASSERT_TRUE(kCupsServerSet);
        before_ = completedJobs();
        ASSERT_GE(before_, 0) << "the tests' print system does not answer: " << cupsLastErrorString();
    }
    // The pages of the report as the kit writes it to a file.
    int reportPages()
    {
        const QString pdf = PathOf("report.pdf");
        const HostRun run = RunReport({"--branch", "1", "--from", "01/12/2025", "--to", "30/11/2026", "--out", pdf});
        EXPECT_EQ(run.ExitCode, 0) << run.ErrText().toStdString();
        return pdfPages(pdf);
    }
    // Waits for the queue to finish one more job, then the pages it wrote.
    int nextJobPages()
    {
        const bool done = QTest::qWaitFor([&] { return completedJobs() > before_; }, 60000);
        EXPECT_TRUE(done) << "no job was completed by the queue";
        ++before_;
        return done ? pdfPages(kQueueOutput) : -1;
    }
    int before_ = 0;
};

TEST_F(Printing, TheWindowsPrintPathSendsTheReportToTheQueueChosenInThePrintDialog)
{
    TestApplication();
    const int pages = reportPages();
    ASSERT_GT(pages, 1);

    QtTestWindow window;
    HostSettings settings;
    settings.Database.Kind = DatabaseKind::Firebird;
    settings.Database.Path = DatabasePath();
    settings.BranchCode = "0001";
    settings.ReportDirectory = ReportDirectory();
    settings.CreateIfMissing = false;
    HostSession session(settings, *window.Backend);
    session.OpenDialog();
    QtTestWindow::Settle();
    TCustomForm* dialog = session.Dialog();
    ASSERT_NE(dialog, nullptr);
    User::Type(dynamic_cast<TWinControl*>(dialog->FindComponent("depDtPedIni")), "01/12/2025");
    User::Type(dynamic_cast<TWinControl*>(dialog->FindComponent("depDtPedFin")), "30/11/2026");
    auto* print = dynamic_cast<TControl*>(dialog->FindComponent("sbtPrint"));
    ASSERT_NE(print, nullptr);
    QStringList status;
    window.Backend->OnStatus = [&](const QString& text) { status << text; };

    // Through the print dialog: A4, the queue picked, then offered first the next time.
    QStringList offered;
    window.Backend->OnDialogShown = [&](QDialog& d) {
        auto* printDialog = qobject_cast<QPrintDialog*>(&d);
        if (!printDialog) {
            ADD_FAILURE() << "unexpected dialog " << d.windowTitle().toStdString();
            d.reject();
            return;
        }
        const QPageLayout layout = printDialog->printer()->pageLayout();
        offered << printDialog->printer()->printerName() + " " + layout.pageSize().key() + " " +
                       (layout.orientation() == QPageLayout::Portrait ? "retrato" : "paisagem");
        printDialog->accept();
    };
    User::Click(print);
    EXPECT_EQ(nextJobPages(), pages);
    User::Click(print);
    EXPECT_EQ(nextJobPages(), pages);
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[1], "PedPdf A4 retrato");
    EXPECT_TRUE(offered[0].endsWith(" A4 retrato")) << offered[0].toStdString();
    EXPECT_EQ(window.Backend->Viewer().LastPrinter(), "PedPdf");

    // A cancelled print dialog says so, in place of the last print's message.
    window.Backend->OnDialogShown = [](QDialog& d) { d.reject(); };
    User::Click(print);
    EXPECT_EQ(status.last(), QStringLiteral("Impressão cancelada."));

    // A queue named without the dialog.
    window.Backend->OnDialogShown = nullptr;
    window.Backend->Viewer().PrintTo = kQueue;
    User::Click(print);
    EXPECT_EQ(nextJobPages(), pages);
    EXPECT_EQ(status.last(), QStringLiteral("Relatório enviado para a impressora PedPdf."));
}

TEST_F(Printing, TheCommandLinePrintsToANamedQueueAndNamesAQueueThatIsNotThere)
{
    const int pages = reportPages();
    ASSERT_GT(pages, 1);
    const QStringList inputs{"--branch", "1", "--from", "01/12/2025", "--to", "30/11/2026"};

    const HostRun run = RunReport(inputs + QStringList{"--print", kQueue});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrText().toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.Out).trimmed().startsWith("PedPdf-")) << run.Out.toStdString();
    EXPECT_EQ(nextJobPages(), pages);

    struct Case {
        QStringList args;
        int exit;
        const char* says;
    };
    const Case cases[] = {
        {{"--print", "NaoExiste"}, 3, "a fila de impressão 'NaoExiste' não existe"},
        {{}, 2, "falta --out ARQUIVO (.pdf, .csv, .html ou .xlsx) ou --print FILA"},
        {{"--print", kQueue, "--out", PathOf("x.pdf")}, 2, "use --out ARQUIVO ou --print FILA, não os dois"},
    };
    for (const Case& c : cases) {
        const HostRun refused = RunReport(inputs + c.args);
        EXPECT_EQ(refused.ExitCode, c.exit) << c.args.join(' ').toStdString();
        EXPECT_TRUE(refused.ErrText().contains(QString::fromUtf8(c.says))) << refused.ErrText().toStdString();
    }
    EXPECT_EQ(completedJobs(), before_) << "a refused run sent nothing";
}

} // namespace
