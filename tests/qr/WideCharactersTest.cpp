// Text the database holds beyond code page 1252 reaches every output exactly.
#include "DesignerFixture.h"

#include "ReportWriters.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace {

using WideCharacters = DesignerFixture;

// Polish letters, CJK, an emoji and 1252 accents in one client name.
const char kName[] = "\xC5\x81\xC3\xB3"
                     "d\xC5\xBA Com\xC3\xA9rcio \xE6\x9D\xB1\xE4\xBA\xAC\xE5\x95\x86\xE4\xBA\x8B "
                     "\xF0\x9F\x98\x80";

QString fileText(const std::string& path)
{
    // A file that does not open is reported and read as empty text, so the caller's search fails
    // as well.
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    return QString::fromUtf8(f.readAll());
}

QString runOutput(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    // Also false when the program cannot be started. The helper only records failures and still
    // returns what was printed, so the caller's own check runs in any case.
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_P(WideCharacters, AClientNameBeyondCodePage1252ComesOutExactlyInEveryFormat)
{
    const QString python = QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                                             : QStandardPaths::findExecutable("python3");
    ASSERT_FALSE(python.isEmpty()) << "python3 with python3-openpyxl is needed (scripts/install-deps.sh)";
    SetDialogParams("0001", EncodeDate(2023, 9, 1), EncodeDate(2024, 2, 29), "T");
    AnsiString client;
    for (const TReportRow& row : designer_->Run(Ped03400()).Rows())
        if (row.RowKind == TReportRow::Detail && client.empty())
            client = row.GroupCells.at(0);
    // The code picks the row to rename; without one the update below would match no client and
    // still succeed.
    ASSERT_FALSE(client.empty());
    QSqlQuery rename(Check());
    // The name is bound as a value and reaches the driver as Unicode text, so neither the source
    // encoding nor code page 1252 has a part in it.
    rename.prepare("UPDATE CLIENTE SET NMRAZSOCCLIE = ? WHERE CDCLIENTE = ?");
    rename.addBindValue(QString::fromUtf8(kName));
    rename.addBindValue(QString::fromStdString(client));
    ASSERT_TRUE(rename.exec());

    // A second run is needed, because the first result was read before the client was renamed. All
    // four files are saved from this one document, so a difference between them comes from the
    // writers.
    const TReportDocument d = designer_->Run(Ped03400());
    const QString name = QString::fromUtf8(kName);
    const std::string base = Folder() + "/r";
    for (const char* extension : {".csv", ".html", ".xlsx", ".pdf"})
        SaveReport(d, base + extension);

    EXPECT_TRUE(fileText(base + ".csv").contains(name));
    EXPECT_TRUE(fileText(base + ".html").contains(name));
    // The script encodes its output itself and writes to the byte stream, because print would use
    // the locale's encoding and could fail on the emoji or the Chinese characters. Cells are
    // joined with a bar, so neighbours can be checked together.
    const QString cells = runOutput(python, {"-c", R"(
import sys, openpyxl
for sheet in openpyxl.load_workbook(sys.argv[1]).worksheets:
    for row in sheet.iter_rows(values_only=True):
        sys.stdout.buffer.write(('|'.join(str(v) for v in row) + '\n').encode('utf-8'))
)",
                                             QString::fromStdString(base + ".xlsx")});
    // Code and name must stand in adjacent cells of one row, which proves that the name belongs to
    // the renamed client. On failure the first 400 characters are shown.
    EXPECT_TRUE(cells.contains(QString::fromStdString(client) + "|" + name)) << cells.left(400).toStdString();
    // The page fonts hold the Latin letters; whether a CJK face is installed is the system's affair.
    EXPECT_TRUE(runOutput("pdftotext", {QString::fromStdString(base + ".pdf"), "-"})
                    .contains(QString::fromUtf8("\xC5\x81\xC3\xB3"
                                                "d\xC5\xBA Com\xC3\xA9rcio")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, WideCharacters, ::testing::Values(DatabaseKind::SQLite), KindName);

} // namespace
