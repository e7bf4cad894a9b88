/*
 * Builds small report documents from fixed rows, turns them into CSV or HTML text or saves them as
 * CSV, HTML, XLSX or PDF files, and compares the outcome with exact expectations. Most documents
 * pass from a parsed definition and its data through LayOutReport to a writer; PDF and XLSX files
 * are then read back with pdftotext, pdfinfo and python3 with openpyxl, which must be installed.
 * Other cases make a save fail or stop midway and check that an earlier file survives and that no
 * stray file stays behind. Those cases change folder permissions or the process's file size limit
 * and must put them back.
 */
#include "ReportWriters.h"
#include "Qrdesign.h"
#include "ReportLayout.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

TReportDocument sampleDocument()
{
    // Static, so the text is parsed once and the definition outlives every document made from it;
    // data and params end with the call. The title holds an accent, angle brackets, an ampersand
    // and quotes to exercise the HTML escaping.
    static const TReportDefinition def = ParseReportDefinition(
        "[Report]\nCode = W01\nTitle = Relat\xF3rio <teste> & \"aspas\"\n"
        "[Query]\nSELECT C, P, Q FROM T\n"
        "[Columns]\nC | Cliente | 30\nP | Produto | 80\nQ | Qt. pendente | 30 | right | 0.000\n"
        "[Totals]\nFields = Q\n",
        "W01.rpt");
    TReportData data;
    data.Columns = {"C", "P", "Q"};
    // Each row has its own trap for CSV: a semicolon inside a value, quotes with a trailing space,
    // and a line break. The quantities add up to 2.5 + 1234 + 0.25 = 1236.75, the total that the
    // HTML and PDF tests look for. Changing a value here changes the expected texts of several
    // tests.
    data.Rows = {{AnsiString("000001"), AnsiString("Feij\xE3o; carioca"), 2.5},
                 {AnsiString("000017"), AnsiString("Caf\xE9 \"extra\" "), 1234.0},
                 {AnsiString("000042"), AnsiString("A\r\nB"), 0.25}};
    TParams params;
    return LayOutReport({def, data, {{"Per\xEDodo", "01/01/2024 a 31/01/2024"}}, params, EncodeDate(2024, 2, 1)});
}

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened gives the same empty array as an empty file, so a caller's
    // isEmpty check catches both.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ReportWriters, CsvIsATidyUtf8TableWithBomSemicolonsAndQuotesWhereNeeded)
{
    // A space inside a title needs no quotes, while a separator, a quote or a line break does, and
    // inner quotes are doubled. Numbers follow the column's 0.000 format with a decimal comma and
    // a thousands point, so 1234.0 becomes 1.234,000. The grand total is left out, which keeps the
    // table to one line per row.
    const std::string csv = ReportToCsv(sampleDocument());
    EXPECT_EQ(csv, "\xEF\xBB\xBF"
                   "Cliente;Produto;Qt. pendente\r\n"
                   "000001;\"Feij\xC3\xA3o; carioca\";2,500\r\n"
                   "000017;\"Caf\xC3\xA9 \"\"extra\"\" \";1.234,000\r\n"
                   "000042;\"A\r\nB\";0,250\r\n");
}

TEST(ReportWriters, CsvColumnTitlesThatAreEmptyKeepTheirPlaces)
{
    // Filled by hand instead of laid out, to get titles that are empty. Group columns precede the
    // plain ones, so the titles come out as empty, Nome, empty, Qt. and the cells as 1, x, a, b;
    // dropping an empty title would shift the later ones over the wrong cells.
    TReportDocument d;
    d.GroupColumns = {"", "Nome"};
    d.Columns = {"", "Qt."};
    TReportRow row;
    row.Cells = {"a", "b"};
    row.GroupCells = {"1", "x"};
    d.AddRow(row);
    d.Finish();
    EXPECT_EQ(ReportToCsv(d), "\xEF\xBB\xBF;Nome;;Qt.\r\n1;x;a;b\r\n");
}

TEST(ReportWriters, CellsASpreadsheetWouldRunAreNeutralisedAndNumbersStayNumbers)
{
    // A text starting with =, +, -, @, tab or carriage return gets an apostrophe in front. Quoting
    // is decided separately: the carriage return needs both, the tab only the apostrophe. In the
    // last case the equals sign is not the first character, so the text stays as it is.
    const struct {
        const char* cell;
        const char* csv;
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+55 11", "'+55 11"},
        {"-1", "'-1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"Ana = Bia", "Ana = Bia"},
    };
    const TReportDefinition def = ParseReportDefinition("[Report]\nCode = W02\nTitle = W\n[Query]\nSELECT C, Q FROM T\n"
                                                        "[Columns]\nC | Cliente | 30\nQ | Qt. | 30 | right | 0.000\n",
                                                        "W02.rpt");
    for (const auto& c : cases) {
        TReportData data;
        data.Columns = {"C", "Q"};
        // The quantity is negative on purpose: it must come out as -2,500 without an apostrophe,
        // although the text -1 gets one. What counts is whether the cell is a number, not its
        // first character.
        data.Rows = {{AnsiString(c.cell), -2.5}};
        TParams params;
        const std::string csv = ReportToCsv(LayOutReport({def, data, {}, params, EncodeDate(2024, 2, 1)}));
        EXPECT_EQ(csv, std::string("\xEF\xBB\xBF"
                                   "Cliente;Qt.\r\n") +
                           c.csv + ";-2,500\r\n")
            << c.cell;
    }
}

TEST(ReportWriters, HtmlIsEscapedUtf8)
{
    const std::string html = ReportToHtml(sampleDocument());
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(html.find("<h1>Relat\xC3\xB3rio &lt;teste&gt; &amp; &quot;aspas&quot;</h1>"), std::string::npos);
    // The trailing space of the value is kept, and only number cells carry the num class.
    EXPECT_NE(html.find("<td>Caf\xC3\xA9 &quot;extra&quot; </td><td class=\"num\">1.234,000</td>"), std::string::npos);
    // The caption spans the two columns before the quantity, and the sum of all three rows stands
    // under the quantity itself.
    EXPECT_NE(html.find("<tr class=\"total\"><td colspan=\"2\">Total geral</td><td class=\"num\">1.236,750</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr><th>Per\xC3\xADodo</th><td>01/01/2024 a 31/01/2024</td></tr>"), std::string::npos);
    EXPECT_NE(html.find("Emitido em 01/02/2024"), std::string::npos);
    // The escaped title was found above; this makes sure the raw tag does not appear elsewhere,
    // for instance in the page's title element.
    EXPECT_EQ(html.find("<teste>"), std::string::npos);
}

TEST(ReportWriters, SavesEachFormatByItsExtension)
{
    QTemporaryDir dir;
    const TReportDocument doc = sampleDocument();
    // The upper-case extension and the short htm are here because the format must be found
    // whatever the case or the spelling.
    for (const char* name : {"r.csv", "r.HTML", "r.htm", "r.pdf", "r.xlsx"}) {
        const QString path = dir.filePath(name);
        SaveReport(doc, path.toStdString());
        EXPECT_FALSE(readAll(path).isEmpty()) << name;
    }
    // The saved file must hold the same bytes as the string function gives, byte order mark and
    // CRLF included.
    EXPECT_EQ(readAll(dir.filePath("r.csv")).toStdString(), ReportToCsv(doc));
    EXPECT_TRUE(readAll(dir.filePath("r.pdf")).startsWith("%PDF"));

    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", dir.filePath("r.pdf"), "-"});
    // False also when pdftotext could not be started, so a missing tool fails the test here and
    // not in the text comparisons below.
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char* t : {"000001", "Feij\xC3\xA3o; carioca", "1.234,000", "Total geral", "1.236,750",
                          "P\xC3\xA1gina 1 de 1", "Emitido em 01/02/2024"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
}

TEST(ReportWriters, AFailedSaveLeavesNoFileAndNamesThePath)
{
    QTemporaryDir dir;
    const TReportDocument doc = sampleDocument();
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    // Read and enter, but no write: creating a file in the folder is refused to an ordinary user.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root passes over the permission bits, so the probe can be created and the refused-save part
    // is skipped. For root the probe leaves an empty file behind, which is removed before the
    // folder is listed.
    const bool root = QFile(locked + "/probe").open(QIODevice::WriteOnly);
    for (const char* name : {"/r.pdf", "/r.csv", "/r.html", "/r.xlsx"}) {
        const AnsiString path = (locked + name).toStdString();
        if (!root) {
            try {
                SaveReport(doc, path);
                ADD_FAILURE() << "no error for " << path;
            } catch (const EReportError& e) {
                // rfind with position 0 tests for a prefix: it gives 0 only when the message
                // starts with this text. The literal is split after \xF4 because a hex escape
                // takes in every hex digit that follows, and the d and e of the next word are such
                // digits.
                EXPECT_EQ(e.Message().rfind("O relat\xF3rio n\xE3o p\xF4"
                                            "de ser gravado em " +
                                                path + " (",
                                            0),
                          0u)
                    << e.Message();
                EXPECT_NE(e.Message().find("Permission denied"), std::string::npos) << e.Message();
            }
        }
        // A path such as no/folder/r.pdf, whose folders do not exist. This fails for root as well,
        // so each format has at least one failing save under any user.
        const AnsiString missing = (dir.path() + "/no/folder" + name).toStdString();
        EXPECT_THROW(SaveReport(doc, missing), EReportError) << missing;
    }
    // Must precede the listing, which would otherwise count root's own probe as a file left by a
    // save.
    QFile::remove(locked + "/probe");
    EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    try {
        SaveReport(doc, dir.filePath("r.xls").toStdString());
        ADD_FAILURE() << "no error for .xls";
    } catch (const EReportError& e) {
        // An extension that names no format is refused with the list of those that do, and before
        // any file is created, as the check after this block shows.
        EXPECT_NE(e.Message().find("PDF, CSV, HTML ou XLSX"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("r.xls")));
}

// Lets writes of this process grow files to `bytes` at most, for the life of the object: a
// write beyond fails with EFBIG (the signal it would raise is ignored meanwhile). It holds for
// root too, where folder permissions do not.
class FileSizeLimit {
public:
    // Only the soft limit is lowered. The hard limit stays as it was, since a process without
    // privileges could not raise it again and the destructor could then not restore the old value.
    // The limit holds for the whole process, so keep the object's scope to the save alone.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // By default this signal ends the process. It is ignored before the limit is set, so that
        // no write can meet the limit with the default action in place.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the limit goes first, then the handler, so the signal
    // stays ignored as long as the low limit holds.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST(ReportWriters, AFailedSaveKeepsTheFileThatWasThere)
{
    const TReportDocument doc = sampleDocument();
    for (const char* name : {"r.csv", "r.html", "r.xlsx", "r.pdf"}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        {
            // The inner block closes the file, so that the old content is on disk before the save
            // begins.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        {
            // 64 bytes is more than the old content and less than any of the outputs: the CSV, the
            // shortest, has 124 bytes. The block ends before the checks, so that the limit is
            // lifted again by then.
            const FileSizeLimit full(64); // the file system fills up during the save
            EXPECT_THROW(SaveReport(doc, path.toStdString()), EReportError) << name;
        }
        EXPECT_EQ(readAll(path), "old") << name;
        // Hidden files are counted too, so a temporary file left beside the target would make this
        // 2.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << name;
    }

    // a folder the user may not write (root may write it anyway)
    QTemporaryDir dir;
    const QString path = dir.filePath("r.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Creating a file here fails for an ordinary user but succeeds for root, who would also save
    // without an error; the expectation is therefore skipped for root.
    if (!QFile(dir.filePath("probe")).open(QIODevice::WriteOnly)) {
        EXPECT_THROW(SaveReport(doc, path.toStdString()), EReportError);
    }
    // Without write permission on the folder, QTemporaryDir could not delete the file in it at the
    // end of the test.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readAll(path), "old");
}

TEST(ReportWriters, TheSaveNamesExtensionDecidesWhenItNamesAFormatElseTheChosenTypeIsAdded)
{
    // Only a known extension in the last path component counts. In junho.2026 the part after the
    // dot names no format, in a.b/rel the dot belongs to the folder, and in /tmp/.pdf the leading
    // dot marks a hidden file, so all three get the chosen type added. The final dot of rel. is
    // kept, which gives two dots.
    const struct {
        const char *name, *type, *saved;
    } cases[] = {
        {"ui.html", "pdf", "ui.html"},     {"ui", "pdf", "ui.pdf"},
        {"Ui.XLSX", "csv", "Ui.XLSX"},     {"junho.2026", "xlsx", "junho.2026.xlsx"},
        {"a.b/rel", "csv", "a.b/rel.csv"}, {"rel.htm", "pdf", "rel.htm"},
        {"rel.", "pdf", "rel..pdf"},       {"/tmp/.pdf", "csv", "/tmp/.pdf.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportSaveName(c.name, c.type), c.saved) << c.name << " as " << c.type;
}

TEST(ReportWriters, AFullDiskGivesTheSystemsReason)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // A name that leads to /dev/full, the disk that is full: written in place, as a device is.
    const TReportDocument doc = sampleDocument();
    QTemporaryDir dir;
    for (const char* name : {"r.csv", "r.html"}) {
        const QString path = dir.filePath(name);
        // A symbolic link gives the device a name with the extension that selects the format.
        ASSERT_TRUE(QFile::link("/dev/full", path));
        try {
            SaveReport(doc, path.toStdString());
            ADD_FAILURE() << "no error for " << name;
        } catch (const EReportError& e) {
            EXPECT_NE(e.Message().find("No space left on device"), std::string::npos) << e.Message();
        }
    }
}

TEST(ReportWriters, NonAsciiPathsAreWrittenUnderTheirOwnNames)
{
    QTemporaryDir dir;
    // In UTF-8: an accented file name, an accented folder, Chinese characters, and an emoji that
    // takes two UTF-16 units in a QString.
    const char* const names[] = {"relat\xC3\xB3rio.csv", "Relat\xC3\xB3rios/x.html", "\xE6\x8A\xA5\xE5\x91\x8A.xlsx",
                                 "\xF0\x9F\x93\x8A.pdf"};
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf8("Relat\xC3\xB3rios")));
    const TReportDocument doc = sampleDocument();
    for (const char* name : names) {
        // Joined as bytes so that SaveReport gets plain UTF-8; the check below decodes the same
        // bytes through Qt and must find the same file.
        const std::string path = dir.path().toStdString() + "/" + name;
        SaveReport(doc, path);
        EXPECT_TRUE(QFile::exists(QString::fromUtf8(path.c_str()))) << name;
    }
    // Three and not four, because the HTML file lies in the subfolder and the listing does not
    // descend. A file written under a wrongly encoded name would not be found above.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST(ReportWriters, ACancelledWriteKeepsTheFileThatWasThereAndLeavesNothingElse)
{
    QTemporaryDir dir;
    const TReportDocument doc = sampleDocument();
    for (const char* name : {"r.pdf", "r.csv", "r.html", "r.xlsx"}) {
        const QString path = dir.filePath(name);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        size_t told = 0;
        // A false answer stops the save. The first call raises told to 1 and returns 1 > 1, which
        // is false, so EAbort follows; a second call would make told 2, so the next check proves
        // that the writer does not ask again after a refusal.
        EXPECT_THROW(SaveReport(doc, path.toStdString(), [&](size_t, size_t) { return ++told > 1; }), EAbort) << name;
        EXPECT_EQ(told, 1u) << name;
        EXPECT_EQ(readAll(path), "old") << name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << name;
        // The formats share one folder, so the file must go before the next round counts the
        // entries.
        QFile::remove(path);
    }
}

namespace {

// A client named like a formula, in a group row, with order and item numbers and a long name.
TReportDocument groupedDocument()
{
    // C and NOME appear in the group header and not under Columns, so they become group cells,
    // which the CSV and XLSX outputs place before the four plain columns.
    static const TReportDefinition def = ParseReportDefinition(
        "[Report]\nCode = W03\nTitle = W\n"
        "[Query]\nSELECT C, NOME, PED, ITEM, PROD, Q FROM T\n"
        "[Columns]\nPED | Pedido | 16 | right | integer\nITEM | Item | 12 | center | integer\n"
        "PROD | Produto | 60\nQ | Qt. | 30 | right | 0.000\n"
        "[Group]\nField = C\nHeader = Cliente {C} - {NOME}\n[Totals]\nFields = Q\n",
        "W03.rpt");
    TReportData data;
    data.Columns = {"C", "NOME", "PED", "ITEM", "PROD", "Q"};
    const AnsiString formula = "=HYPERLINK(\"http://x\",\"clique\")";
    // Both rows have the same C and so form one group, with the subtotal 1234.5 + 2 = 1236.5. The
    // 200 characters in the second row are there to exceed the widest column the XLSX writer sets.
    data.Rows = {{AnsiString("=1+1"), formula, 123456LL, 1LL, AnsiString("-1 caixa"), 1234.5},
                 {AnsiString("=1+1"), formula, 123456LL, 2LL, AnsiString(std::string(200, 'x')), 2.0}};
    TParams params;
    return LayOutReport({def, data, {}, params, EncodeDate(2024, 2, 1)});
}

} // namespace

TEST(ReportWriters, CsvNeutralisesTheGroupsCellsToo)
{
    const std::string csv = ReportToCsv(groupedDocument());
    // Cuts out the second line: it starts two characters after the first CRLF, and its length is
    // the distance between the two CRLFs less those two characters.
    const std::string firstRow = csv.substr(csv.find("\r\n") + 2,
                                            csv.find("\r\n", csv.find("\r\n") + 2) - csv.find("\r\n") - 2);
    // Both group cells and the product get the apostrophe. The order number has the integer format
    // and stays without a thousands point.
    EXPECT_EQ(firstRow, "'=1+1;\"'=HYPERLINK(\"\"http://x\"\",\"\"clique\"\")\";123456;1;'-1 caixa;1.234,500");
}

TEST(ReportWriters, HtmlSumRowsSpanTheirCaptionOverTheColumnsBeforeTheSums)
{
    // the caption lies in the order number's column, which is a number column itself
    const std::string html = ReportToHtml(groupedDocument());
    // The caption covers order, item and product, three columns; client code and name are no
    // columns of the HTML table.
    EXPECT_NE(html.find("<tr class=\"subtotal\"><td colspan=\"3\">Total</td><td class=\"num\">1.236,500</td>"),
              std::string::npos)
        << html;
}

TEST(ReportWriters, XlsxHoldsTextExactlyNumbersAsNumbersAndWidthsFromTheValues)
{
    // The system's interpreter is preferred because a python3 found earlier on the PATH may lack
    // the openpyxl module that the system package installs.
    const QString python = QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                                             : QStandardPaths::findExecutable("python3");
    ASSERT_FALSE(python.isEmpty()) << "python3 with python3-openpyxl is needed (scripts/install-deps.sh)";
    QTemporaryDir dir;
    const QString path = dir.filePath("r.xlsx");
    SaveReport(groupedDocument(), path.toStdString());
    QProcess reader;
    // Prints each row below the titles as type:value pairs, then one line with the column widths
    // cut to whole numbers.
    reader.start(python, {"-c", R"(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in sheet.iter_rows(min_row=2, values_only=True):
    print('|'.join(type(v).__name__ + ':' + str(v) for v in row))
print('widths', ' '.join('%d' % sheet.column_dimensions[c].width for c in 'ABCDEF'))
)",
                          path});
    ASSERT_TRUE(reader.waitForFinished(60000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Two data rows and the widths: the first sheet holds no subtotal or total row.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    // Text comes without the apostrophe that the CSV adds, and the numbers arrive as int and
    // float, not as formatted text.
    EXPECT_EQ(lines[0].toStdString(),
              "str:=1+1|str:=HYPERLINK(\"http://x\",\"clique\")|int:123456|int:1|str:-1 caixa|float:1234.5");
    // code, name, order, item, product (capped), quantity: the longest value or title, and a margin
    EXPECT_EQ(lines[2].toStdString(), "widths 14 33 8 6 60 11");
}

TEST(ReportWriters, APdfHasThePaperOfTheDefinition)
{
    QTemporaryDir dir;
    // Without page lines the paper is A4 upright; with Landscape the same two measures change
    // places.
    for (const auto& [page, size] : {std::pair{"", "595 x 842 pts (A4)"},
                                     std::pair{"Page = A4\nOrientation = Landscape\n", "842 x 595 pts (A4)"}}) {
        // The page lines go in before the Query heading, so they belong to the Report section.
        const TReportDefinition def = ParseReportDefinition(
            std::string("[Report]\nCode = W04\nTitle = W\n") + page +
                "[Query]\nSELECT C FROM T\n[Columns]\nC | Cliente | 30\n",
            "W04.rpt");
        TReportData data;
        data.Columns = {"C"};
        data.Rows = {{AnsiString("000001")}};
        TParams params;
        const QString path = dir.filePath("r.pdf");
        SaveReport(LayOutReport({def, data, {}, params, EncodeDate(2024, 2, 1)}), path.toStdString());
        QProcess pdfinfo;
        pdfinfo.start("pdfinfo", {path});
        ASSERT_TRUE(pdfinfo.waitForFinished(30000));
        const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
        EXPECT_TRUE(info.contains(QString("Page size:       ") + size)) << page << info.toStdString();
    }
}
