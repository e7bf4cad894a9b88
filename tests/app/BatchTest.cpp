/*
 * Runs pedhost's report command from arguments to finished file and checks the exit status, both
 * output streams and the file itself. A good run exits with 0 and writes the report, a request
 * that fails the dialog's checks exits with 1, and arguments that cannot be used exit with 2;
 * neither refusal leaves a file. Most tests go through runYear, which fixes the branch and the
 * period, and then search the text of the result. The last test also saves through a scripted
 * dialog, so both ways of writing a file meet the same names.
 */
#include "AppFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// A file that cannot be opened gives empty text, so a missing report shows up as a failed search
// for its content.
QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class BatchReportTest : public PedhostTest {
protected:
    // Branch 0002 over the sample's year, every client.
    HostRun runYear(const QString& out, const QStringList& more = {}) const
    {
        return RunReport(QStringList{"--branch", "2", "--from", "01/01/2026", "--to", "30/11/2026", "--out", out} +
                         more);
    }
    // The branch is passed as 2 but expected as 0002 with its name, so this also covers the
    // padding and the lookup. It fits the PDF and the HTML, not the CSV, which has neither
    // parameters nor totals.
    static void expectReportOfBranch2(const QString& text, const QString& what)
    {
        EXPECT_TRUE(text.contains("0002 - Filial Campinas")) << what.toStdString();
        EXPECT_TRUE(text.contains("01/01/2026 a 30/11/2026")) << what.toStdString();
        EXPECT_TRUE(text.contains("Total do cliente")) << what.toStdString();
    }
};

// A broken definition beside the good one is named on standard error; the good one still runs.
TEST_F(BatchReportTest, ABrokenDefinitionBesideTheReportIsNamedAndTheReportRuns)
{
    const QString reports = PathOf("reports");
    ASSERT_TRUE(QDir().mkpath(reports));
    // The good definition is copied into a folder of the test's own, so the broken one never lands
    // among the real reports. RunReport would pass the real folder, hence the plain Run below.
    ASSERT_TRUE(QFile::copy(ReportDirectory() + "/Ped03400.rpt", reports + "/Ped03400.rpt"));
    QFile broken(reports + "/Quebrado.rpt");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("[Report ]\nCode = Ped03400\n");
    // Closed here so that the text is on disk before the host reads the folder.
    broken.close();
    const QString out = PathOf("r.csv");
    const HostRun run = Run({"report", "--db", DatabasePath(), "--reports", reports, "--branch", "2", "--from",
                             "01/01/2026", "--to", "30/11/2026", "--out", out});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(out));
    EXPECT_TRUE(run.Err.contains("Quebrado.rpt")) << run.Err.toStdString();
}

TEST_F(BatchReportTest, APdfHoldsTheBranchThePeriodAndTheReportRows)
{
    const QString out = PathOf("r.pdf");
    const HostRun run = runYear(out);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(QString::fromUtf8(run.Out), out + "\n");
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The signature is checked before the search for pdftotext, so a machine without the tool
    // still tests that a PDF was written.
    EXPECT_TRUE(file.read(5) == "%PDF-");
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: the PDF was written, its text is not checked";
    QProcess extract;
    // With -layout the words of one printed line stay together, which the searches for whole
    // phrases need; the final - sends the text to standard output.
    extract.start(pdftotext, {"-layout", out, "-"});
    ASSERT_TRUE(extract.waitForFinished(60000));
    ASSERT_EQ(extract.exitCode(), 0) << extract.readAllStandardError().toStdString();
    expectReportOfBranch2(QString::fromUtf8(extract.readAllStandardOutput()), "pdf");
}

TEST_F(BatchReportTest, CsvAndHtmlAreWrittenByTheExtension)
{
    struct FormatCase {
        const char* file;
        const char* marker; // only this format writes it
        bool parameters;    // the tidy CSV leaves the parameters and totals out
    };
    // The CSV is known by its header row, the HTML by the table row of a parameter.
    const FormatCase cases[] = {{"r.csv", "C\u00f3d. Cliente;Cliente;Pedido;Data;Item", false},
                                {"r.html", "<tr><th>Filial</th><td>0002 - Filial Campinas</td></tr>", true}};
    for (const FormatCase& c : cases) {
        const QString out = PathOf(c.file);
        const HostRun run = runYear(out);
        ASSERT_EQ(run.ExitCode, 0) << c.file << ": " << run.Err.toStdString();
        const QString text = fileText(out);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.marker))) << c.file;
        if (c.parameters)
            expectReportOfBranch2(text, c.file);
    }
}

// Values as a clerk types them: a two-digit year, ISO text, client codes without their zeros.
TEST_F(BatchReportTest, ShortYearsIsoDatesAndUnpaddedCodesAreTakenAsTyped)
{
    const QString out = PathOf("r.html");
    // The same period as in runYear, typed differently: 26 has to become 2026, and 2026-11-30 has
    // to print as 30/11/2026. Clients 3 and 10 have to match 000003 and 000010.
    const HostRun run = RunReport(
        {"--branch", "2", "--from", "01/01/26", "--to", "2026-11-30", "--clients", "3,10", "--out", out});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QString text = fileText(out);
    expectReportOfBranch2(text, "r.html");
    EXPECT_TRUE(text.contains("000003") && text.contains("000010"));
    // A client that was not asked for: without this line, a report that ignored --clients would
    // pass.
    EXPECT_FALSE(text.contains("000004"));
}

TEST_F(BatchReportTest, PickedClientsNarrowTheReportToThem)
{
    const QString out = PathOf("clients.html");
    const HostRun run = runYear(out, {"--clients", "000003,000010"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QString text = fileText(out);
    EXPECT_TRUE(text.contains("Total do cliente 000003"));
    EXPECT_TRUE(text.contains("Total do cliente 000010"));
    // One total line per client, so exactly two shows that no third client came through.
    EXPECT_EQ(text.count("Total do cliente "), 2) << text.toStdString();
}

TEST_F(BatchReportTest, AFailedCheckExitsWith1AndTheDialogsMessageOnly)
{
    struct CheckCase {
        QStringList args;
        const char* message;
    };
    // These arguments are well formed, so they pass the parser and fail in the checks. 31/02/2026
    // has the right shape but is no day of the calendar. In the reversed period, 01/12/2026 sorts
    // before 30/11/2026 as text, so only a comparison of real dates refuses it.
    const CheckCase cases[] = {
        {{"--branch", "9", "--from", "01/01/2026", "--to", "30/11/2026"}, "Filial não cadastrada."},
        // The quoted edit text, one blank, and the table's text, which starts with a blank of its own.
        {{"--branch", "2", "--from", "31/02/2026", "--to", "30/11/2026"},
         "'31/02/2026' "
         " não é uma data válida."},
        {{"--branch", "2", "--from", "01/01/2026"}, "Data pedido final deve ser informada."},
        {{"--branch", "2", "--from", "01/12/2026", "--to", "30/11/2026"},
         "Data pedido inicial deve ser menor ou igual a data pedido final."},
        // Every code the client table lacks is named, the known ones not.
        {{"--branch", "2", "--from", "01/01/2026", "--to", "30/11/2026", "--clients", "000003, 999998,999999"},
         "Cliente não cadastrado: 999998, 999999. Confira os códigos de --clients."},
        {{"--branch", "2", "--from", "01/01/2026", "--to", "30/11/2026", "--clients", "3,999999"},
         "Cliente não cadastrado: 999999. Confira os códigos de --clients."},
    };
    for (const CheckCase& c : cases) {
        const QString out = PathOf("refused.pdf");
        const HostRun run = RunReport(c.args + QStringList{"--out", out});
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(run.ExitCode, 1) << what;
        // Compared whole, not searched: a prefix, a second message or a stray warning would fail
        // here.
        EXPECT_EQ(run.ErrText(), u(c.message) + "\n") << what;
        EXPECT_TRUE(run.Out.isEmpty()) << what;
        EXPECT_FALSE(QFileInfo::exists(out)) << what;
    }
}

TEST_F(BatchReportTest, BadArgumentsExitWith2AndWriteNothing)
{
    const QString out = PathOf("r.pdf");
    // In order: no output file, an extension that names no report format, an unknown option, and
    // an option without its value. The last puts --branch at the end so that nothing follows it.
    const QStringList cases[] = {
        {"--branch", "2", "--from", "01/01/2026", "--to", "30/11/2026"},
        {"--branch", "2", "--from", "01/01/2026", "--to", "30/11/2026", "--out", PathOf("r.txt")},
        {"--branch", "2", "--colour", "red", "--out", out},
        {"--out", out, "--branch"},
    };
    for (const QStringList& args : cases) {
        const HostRun run = RunReport(args);
        EXPECT_EQ(run.ExitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.ErrText().startsWith("pedhost")) << run.Err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out)) << args.join(' ').toStdString();
        // The second case names r.txt instead of r.pdf, so both names are checked.
        EXPECT_FALSE(QFileInfo::exists(PathOf("r.txt")));
    }
}

} // namespace

// File names are UTF-8 on Linux: written under the name asked for, whatever it holds.
TEST_F(BatchReportTest, NonAsciiSaveNamesAreWrittenAsAskedByOutAndByAScriptedSave)
{
    // Beyond accents, the names cover a folder, Chinese characters and an emoji, which takes two
    // UTF-16 units in a QString and four bytes in UTF-8.
    const char* const names[] = {"relat\u00f3rio.csv", "Relat\u00f3rios/x.html", "\u62a5\u544a.xlsx", "\U0001F4CA.csv"};
    ASSERT_TRUE(QDir(PathOf("")).mkpath(QString::fromUtf8("Relat\u00f3rios")));
    for (const char* name : names) {
        // The prefix goes on the folder and on the file: Relatórios/x.html becomes
        // batch-Relatórios/b-x.html. The batch file thus never shares a path with the scripted
        // save, and neither can pass on the other's output.
        const QString batch = PathOf(QStringLiteral("batch-") + QString::fromUtf8(name).replace('/', "/b-"));
        QDir().mkpath(QFileInfo(batch).absolutePath());
        const HostRun run = runYear(batch);
        ASSERT_EQ(run.ExitCode, 0) << name << ": " << run.Err.toStdString();
        EXPECT_EQ(QString::fromUtf8(run.Out), batch + "\n");
        // The size of a missing file is 0, so this checks that it exists as well.
        EXPECT_TRUE(QFileInfo(batch).size() > 0) << batch.toStdString();

        const QString saved = PathOf(QString::fromUtf8(name));
        // The script fills in the same branch and period as runYear. The answer for the save
        // dialog comes before the click that asks for it.
        const HostRun script = RunScript("open\nclear medCdFilial\ntype medCdFilial 2\n"
                                         "type depDtPedIni 01/01/2026\ntype depDtPedFin 30/11/2026\n"
                                         "answer save " +
                                         saved + "\nclick sbtSalvarComo\n");
        ASSERT_EQ(script.ExitCode, 0) << name << ": " << script.Err.toStdString();
        EXPECT_EQ(FirstEvent(script.Events(), "report").value("path").toString(), saved);
        EXPECT_TRUE(QFileInfo(saved).size() > 0) << saved.toStdString();
    }
}
