/*
 * Runs the report definition parser and the file functions around it against small texts,
 * temporary folders and one real definition, and compares parsed fields and exact error texts. The
 * parser cases build on one valid eight-line text: sections are appended to it or one of its lines
 * is replaced, so expected line numbers follow from its numbering. The file cases write raw bytes,
 * since files hold UTF-8 while texts in memory are in code page 1252. They then follow a
 * definition through reading, listing by code, logging, creating and writing. Faults arrive as
 * EReportError, whose message starts with the file's name or path.
 */
#include "ReportFiles.h"

#include "Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// PED_SOURCE_DIR comes from the build and has to name the source tree, so the tests find the
// definition whatever the working directory is.
const AnsiString kPed03400 = AnsiString(PED_SOURCE_DIR) + "/data/reports/Ped03400.rpt";

// A small valid definition; cases below break one line of it.
const char* const kMinimal = "[Report]\n"                          // 1
                             "Code = X01\n"                        // 2
                             "Title = T\n"                         // 3
                             "[Query]\n"                           // 4
                             "SELECT A, B FROM T WHERE A = :P_A\n" // 5
                             "[Columns]\n"                         // 6
                             "A | Alfa | 20 | left | text\n"       // 7
                             "B | Beta | 20 | right | 0.00\n";     // 8

// Turns a parse into a comparable string. Only EReportError is caught; another exception escapes
// and fails the test. The fixed name X01.rpt is what the parser puts at the start of its messages,
// so the text for a successful parse can't be mistaken for one of them.
std::string errorOf(const std::string& text)
{
    try {
        ParseReportDefinition(text, "X01.rpt");
    } catch (const EReportError& e) {
        return e.Message();
    }
    return "(no error)";
}

// Writes the bytes as given, without any text conversion, so a case can hold invalid UTF-8. An
// existing file is truncated, which lets a test reuse one path. ASSERT_TRUE needs a function
// returning void, and on failure it leaves this helper only, not the test that called it. The file
// is flushed and closed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Pins the contents of the definition in the source tree, so an edit to that file that changes its
// parameters, columns, groups, totals, header or list needs the same change here. The size checks
// are ASSERTs because the lines after them index into those vectors.
TEST(ReportDefinition, ReadsThePed03400Definition)
{
    const TReportDefinition d = LoadReportDefinition(kPed03400);
    EXPECT_EQ(d.Code, "Ped03400");
    EXPECT_EQ(d.Title, "Pedido Parcialmente Atendido");
    // Parameters are compared in order as well as by name; a reordered result fails.
    EXPECT_EQ(d.ParamNames(), (std::vector<AnsiString>{"P_CDFILIAL", "P_DTPEDINI", "P_DTPEDFIN", "L_CLIENTE"}));
    ASSERT_EQ(d.Columns.size(), 7u);
    EXPECT_EQ(d.Columns[4].Field, "QTPEDIDA");
    EXPECT_EQ(d.Columns[4].Format, TReportColumn::Number);
    EXPECT_EQ(d.Columns[4].Decimals, 3);
    ASSERT_EQ(d.Groups.size(), 1u);
    EXPECT_EQ(d.Groups[0].Field, "CDCLIENTE");
    EXPECT_EQ(d.Totals.Fields, (std::vector<AnsiString>{"QTPEDIDA", "QTATENDIDA", "QTPENDENTE"}));
    ASSERT_EQ(d.Header.size(), 4u);
    EXPECT_EQ(d.Header[1].Label, "Per\xEDodo"); // UTF-8 in the file, 1252 in memory
    EXPECT_EQ(d.Header[2].WhenName, "L_CLIENTE");
    EXPECT_EQ(d.Header[2].WhenValue, "T");
    EXPECT_NE(d.FindLookup("nmfilial"), nullptr);
    EXPECT_EQ(d.List.Parameter, "L_CLIENTE");
    EXPECT_EQ(d.List.Column, "CDCLIENTE");
    EXPECT_EQ(d.List.All, "T");
    EXPECT_EQ(d.List.Longest, 21u);
}

// Without a [List] section the filter's Parameter stays empty, which is how an absent list shows
// in the result.
TEST(ReportDefinition, AListSectionIsOptionalAndDefaultsItsThreshold)
{
    EXPECT_TRUE(ParseReportDefinition(kMinimal, "X01.rpt").List.Parameter.empty());
    const TReportDefinition d = ParseReportDefinition(
        std::string(kMinimal) + "[List]\nparameter = p_a\nColumn = B\nAll =\n", "X01.rpt");
    EXPECT_EQ(d.List.Parameter, "p_a");
    // An empty value after All = is accepted and differs from a missing All key, which the
    // malformed cases expect to be refused.
    EXPECT_EQ(d.List.All, "");
    // Zero stands for a Longest that was not given. It can't be confused with a written value,
    // because Longest = 0 is an error.
    EXPECT_EQ(d.List.Longest, 0u);
    EXPECT_EQ(d.List.LocalFrom, TReportListFilter::kLocalFrom);
    EXPECT_EQ(d.List.ColumnLine, 11);
}

TEST(ReportDefinition, KeepsQueryTextsVerbatimAndParametersOnceInOrder)
{
    const TReportDefinition d = ParseReportDefinition("[Report]\nCode = X\nTitle = T\n"
                                                      "[Query]\n\n  SELECT ';' AS S, :B, :a\n  FROM T -- :C\n"
                                                      "  WHERE X = :A OR Y = ':D' OR Z = :B\n\n"
                                                      "[Query IB]\nSELECT :E FROM RDB$DATABASE\n"
                                                      "[Columns]\nS | S\n",
                                                      "X.rpt");
    EXPECT_EQ(d.Sql, "  SELECT ';' AS S, :B, :a\n  FROM T -- :C\n  WHERE X = :A OR Y = ':D' OR Z = :B");
    EXPECT_EQ(d.SqlLine, 6);
    // :C sits in a comment and ':D' in a string, so neither is a parameter. :A repeats :a in
    // another case and the second :B repeats the first, so each is kept once in its first
    // spelling. :E is found only in the IB text, which shows that dialect texts contribute too and
    // come after the generic one.
    EXPECT_EQ(d.ParamNames(), (std::vector<AnsiString>{"B", "a", "E"}));
}

TEST(ReportDefinition, ALookupTakesATextPerDialectBesideItsGenericOne)
{
    const TReportDefinition d = ParseReportDefinition(std::string(kMinimal) +
                                                          "[Lookup N IB]\nSELECT 2 FROM RDB$DATABASE\n"
                                                          "[Lookup N]\nSELECT 1\n",
                                                      "X01.rpt");
    ASSERT_EQ(d.Lookups.size(), 1u);
    EXPECT_EQ(d.Lookups[0].Sql, "SELECT 1");
    EXPECT_EQ(d.Lookups[0].SqlIB, "SELECT 2 FROM RDB$DATABASE");
    EXPECT_EQ(d.Lookups[0].Line, 12);
}

TEST(ReportDefinition, MalformedLinesNameTheFileAndLine)
{
    struct Case {
        std::string text;
        const char* error;
    };
    const std::string m = kMinimal;
    // Replaces the first occurrence only, in a copy of the base text. The fragment must occur in
    // it: otherwise find returns npos and std::string::replace throws out_of_range.
    auto replace = [&](const char* from, const char* to) {
        std::string s = m;
        s.replace(s.find(from), std::string(from).size(), to);
        return s;
    };
    const Case cases[] = {
        {"Code = X\n" + m, "X01.rpt, line 1: text before the first section"},
        {replace("Title = T", "Title T"), "X01.rpt, line 3: 'key = value' expected in [Report]"},
        {replace("Title = T", "Titel = T"),
         "X01.rpt, line 3: unknown key 'Titel' in [Report] (Code, Title, Page, Orientation)"},
        {replace("Title = T", "Code = Y"), "X01.rpt, line 3: key Code given twice"},
        {replace("[Query]", "[Qery]"), "X01.rpt, line 4: unknown section [Qery]"},
        {replace("[Query]", "[Query DB2]"), "X01.rpt, line 4: unknown query dialect 'DB2'"},
        {replace("SELECT A, B FROM T WHERE A = :P_A", "DELETE FROM T"),
         "X01.rpt, line 5: a report query must be a SELECT, not 'DELETE'"},
        {replace("SELECT A, B FROM T WHERE A = :P_A", "SELECT A, B FROM T;\nDROP TABLE T"),
         "X01.rpt, line 5: a query holds one statement only"},
        {replace("SELECT A, B FROM T WHERE A = :P_A", "/* SELECT */ UPDATE T SET A = 1"),
         "X01.rpt, line 5: a report query must be a SELECT, not 'UPDATE'"},
        {replace("SELECT A, B FROM T WHERE A = :P_A", ""), "X01.rpt, line 4: section [Query] holds no query"},
        {replace("A | Alfa | 20 | left | text", "A | Alfa | 20 | left | text | x"),
         "X01.rpt, line 7: 'field | title | width | align | format' expected"},
        {replace("| 20 | left", "| -3 | left"), "X01.rpt, line 7: width '-3' is no number of millimetres"},
        {replace("| 20 | left", "| 2O | left"), "X01.rpt, line 7: width '2O' is no number of millimetres"},
        {replace("| left |", "| middle |"), "X01.rpt, line 7: alignment 'middle' is none of left, right, center"},
        {replace("0.00", "#,##0.00"), "X01.rpt, line 8: format '#,##0.00' is none of text, date, integer, 0"},
        {replace("Title = T", "Title = T\nPage = B7"), "X01.rpt, line 4: unknown page size 'B7'"},
        {replace("Title = T", "Title = T\nPage = 210 x 20"), "X01.rpt, line 4: unknown page size '210 x 20'"},
        {replace("Title = T", "Title = T\nOrientation = Deitada"), "X01.rpt, line 4: unknown orientation 'Deitada'"},
        {replace("B | Beta", "A | Beta"), "X01.rpt, line 8: column A is listed twice"},
        {m + "[Header]\nFilial {P_A}\n", "X01.rpt, line 10: 'label | value' or 'label | value | NAME=value'"},
        {m + "[Header]\nFilial | {P_A\n", "X01.rpt, line 10: '{' starts no {NAME} placeholder"},
        {m + "[Header]\nFilial | x | P_B=T\n", "X01.rpt, line 10: condition on P_B, which the query does not"},
        {m + "[Lookup N]\nSELECT N FROM F WHERE C = :P_Z\n", "X01.rpt, line 10: lookup N uses :P_Z, which the"},
        {m + "[Lookup P_A]\nSELECT 1 FROM F\n", "X01.rpt, line 10: lookup P_A has the name of a parameter"},
        {m + "[Lookup]\nSELECT 1 FROM F\n", "X01.rpt, line 9: a lookup needs a name"},
        {m + "[Lookup N IB]\nSELECT 1 FROM F\n", "X01.rpt, line 9: lookup N needs a text for any database"},
        {m + "[Lookup N]\nSELECT 1\n[Lookup N DB2]\nSELECT 1\n", "X01.rpt, line 11: unknown query dialect 'DB2'"},
        {m + "[Lookup N]\nSELECT 1\n[Lookup N IB]\nSELECT :P_Z\n", "X01.rpt, line 10: lookup N uses :P_Z"},
        {m + "[Group]\nHeader = x\n", "X01.rpt, line 9: [Group] needs Field = <column name>"},
        {m + "[Group 2]\nField = A\n", "X01.rpt, line 9: the first group is [Group], then [Group 2]"},
        {m + "[Group]\nField = A\n[Group 3]\nField = B\n", "X01.rpt, line 11: the next group is [Group 2]"},
        {m + "[Group]\nField = A\n[Group 2]\n", "X01.rpt, line 11: [Group 2] needs Field = <column name>"},
        {m + "[Totals]\nFields = A\n", "X01.rpt, line 10: total of A, which is no number column"},
        {m + "[Columns]\nC | C\n", "X01.rpt, line 9: section [Columns] appears twice"},
        {replace("Code = X01\n", ""), "X01.rpt, line 7: a [Report] section with Code and Title is required"},
        {m + "[List]\nParameter = P_B\nColumn = A\nAll = T\n",
         "X01.rpt, line 10: [List] names P_B, which the query does not declare"},
        {m + "[List]\nParameter = P_A\nAll = T\n", "X01.rpt, line 9: [List] needs Parameter = <parameter>, Column"},
        {m + "[List]\nParameter = P_A\nColumn = A\n", "X01.rpt, line 9: [List] needs Parameter"},
        {m + "[List]\nParameter = P_A\nColumn = A B\nAll = T\n", "X01.rpt, line 11: 'A B' is no column name"},
        {m + "[List]\nParameter = P_A\nColumn = A\nAll = T\nLocalFrom = 1e3\n",
         "X01.rpt, line 13: LocalFrom '1e3' is no whole number above 0"},
        {m + "[List]\nParameter = P_A\nColumn = A\nAll = T\nLongest = 0\n",
         "X01.rpt, line 13: Longest '0' is no whole number above 0"},
        {m + "[List]\nParameter = P_A\nColumns = A\n",
         "X01.rpt, line 11: unknown key 'Columns' in [List] (Parameter, Column, All, Longest, LocalFrom)"},
    };
    // EXPECT lets the remaining cases run after a failure, and the printed text tells which case
    // it was.
    for (const Case& c : cases) {
        const std::string error = errorOf(c.text);
        // rfind with position 0 tests for a prefix, so an expected text may stop early where the
        // rest of the message doesn't matter. A case that parses without error yields a text with
        // another start and fails.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error << "\n--- for ---\n" << c.text;
    }
    // Shows that the unbroken text parses, so the errors above come from the changes made to it.
    EXPECT_EQ(errorOf(m), "(no error)");
}

// A doubled opening brace becomes one literal brace, while }} outside a placeholder is kept as it
// stands. The value therefore splits into "{a}} ", P_A, "-", B and "!". B is a column and P_A a
// parameter, and a placeholder may name either.
TEST(ReportDefinition, TemplatesSplitIntoLiteralsAndNames)
{
    const TReportDefinition d = ParseReportDefinition(std::string(kMinimal) + "[Header]\nX | {{a}} {P_A}-{B}!\n",
                                                      "X.rpt");
    const auto& pieces = d.Header.at(0).Value.Pieces;
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[0].Text, "{a}} ");
    EXPECT_FALSE(pieces[0].IsName);
    EXPECT_TRUE(pieces[1].IsName);
    EXPECT_EQ(pieces[1].Text, "P_A");
    EXPECT_EQ(pieces[3].Text, "B");
    EXPECT_EQ(pieces[4].Text, "!");
}

// A generated text has to get through the parser unchanged, both as a bare skeleton and as a copy
// of an existing definition. The copy takes the new title but keeps the query of its source.
// Titles are passed in and come back in code page 1252.
TEST(ReportDefinition, NewDefinitionsParse)
{
    const AnsiString skeleton = NewReportDefinitionText("Ped03400", "Meu relat\xF3rio");
    const TReportDefinition s = ParseReportDefinition(skeleton, "new.rpt");
    EXPECT_EQ(s.Code, "Ped03400");
    EXPECT_EQ(s.Title, "Meu relat\xF3rio");

    const AnsiString original = ReadReportFile(kPed03400);
    const AnsiString copy = NewReportDefinitionText("Ped03400", "C\xF3pia", &original);
    const TReportDefinition c = ParseReportDefinition(copy, "copy.rpt");
    EXPECT_EQ(c.Title, "C\xF3pia");
    EXPECT_EQ(c.Sql, LoadReportDefinition(kPed03400).Sql);
}

// The leading byte order mark is dropped, the two bytes of the accented letter become \xF3 and the
// three of the euro sign become \x80.
TEST(ReportFiles, ReadingRefusesBytesThatAreNoUtf8Or1252)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("X.rpt");
    writeFile(path, "\xEF\xBB\xBF[Report]\nTitle = Relat\xC3\xB3rio \xE2\x82\xAC\n");
    EXPECT_EQ(ReadReportFile(path.toStdString()), "[Report]\nTitle = Relat\xF3rio \x80\n");

    // The second text is valid UTF-8 but its character has no place in 1252, so it gets a message
    // of its own. The line counted is the one holding the offending bytes.
    const std::pair<QByteArray, const char*> bad[] = {
        {"[Report]\nTitle = Relat\xF3rio\n", ", line 2: the text is not UTF-8"},
        {"[Report]\n\nTitle = \xE2\x9C\x93\n", ", line 3: a character outside code page 1252"},
        {"\xC0\xAF", ", line 1: the text is not UTF-8"}, // an overlong '/'
    };
    for (const auto& [bytes, error] : bad) {
        writeFile(path, bytes);
        try {
            ReadReportFile(path.toStdString());
            // Reached only when the read succeeds. It records a failure without leaving the loop,
            // so the remaining byte sequences are still tried.
            ADD_FAILURE() << "no error for " << error;
        } catch (const EReportError& e) {
            EXPECT_EQ(e.Message(), path.toStdString() + error);
        }
    }
    EXPECT_THROW(ReadReportFile((dir.path() + "/missing.rpt").toStdString()), EReportError);
}

// Codes match regardless of case, so a.rpt is found. c.rpt has another code, d.txt another
// extension, and e.rpt can't be decoded. f.rpt is listed although its query is no SELECT: the
// listing doesn't judge query texts, and the other files here have no query at all.
TEST(ReportFiles, ListsTheDefinitionsOfACodeByTitle)
{
    QTemporaryDir dir;
    auto definition = [](const char* code, const char* title) {
        return QByteArray("[Report]\nCode = ") + code + "\nTitle = " + title + "\n";
    };
    writeFile(dir.filePath("b.rpt"), definition("Ped03400", "Zeta"));
    writeFile(dir.filePath("a.rpt"), definition("PED03400", "Alfa"));
    writeFile(dir.filePath("c.rpt"), definition("Ped03401", "Beta"));
    writeFile(dir.filePath("d.txt"), definition("Ped03400", "Texto"));
    writeFile(dir.filePath("e.rpt"), "\xFF\xFE garbage");
    writeFile(dir.filePath("f.rpt"), definition("Ped03400", "\xC3\x81gua") + "[Query]\nbroken");

    const TReportListing listing = ListReportDefinitions(dir.path().toStdString(), "Ped03400");
    const auto& list = listing.Definitions;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Title, "Alfa");
    EXPECT_EQ(list[0].FileName, "a.rpt");
    EXPECT_EQ(list[0].Path, dir.filePath("a.rpt").toStdString());
    EXPECT_EQ(list[1].Title, "Zeta");
    EXPECT_EQ(list[2].Title, "\xC1gua"); // byte order of 1252, after the ASCII letters
    // A folder that doesn't exist gives an empty list instead of an exception.
    EXPECT_TRUE(ListReportDefinitions((dir.path() + "/none").toStdString(), "Ped03400").Definitions.empty());
    EXPECT_TRUE(ListReportDefinitions("", "Ped03400").Definitions.empty());
}

// One unreadable definition and the message expected for it. The name serves only to identify the
// case in failure output.
struct DefinitionFault {
    const char* name;
    QByteArray bytes;  // empty: a link to /dev/zero
    const char* error; // after the file's path
};

const DefinitionFault kDefinitionFaults[] = {
    {"byte that is no UTF-8", "[Report]\nCode = Ped03400\nTitle = Relat\xF3rio\n", ", line 3: the text is not UTF-8"},
    {"character outside 1252", "[Report]\nCode = Ped03400\nTitle = \xE2\x9C\x93\n",
     ", line 3: a character outside code page 1252"},
    {"blank in the heading", "[Report ]\nCode = Ped03400\nTitle = T\n",
     ", line 1: section heading [Report ] has a blank too many; write [Report]"},
    {"two blanks in a heading", "[Report]\nCode = Ped03400\nTitle = T\n[Query  IB]\nSELECT 1 FROM T\n",
     ", line 4: section heading [Query  IB] has a blank too many; write [Query IB]"},
    {"heading twice", "[Report]\nCode = Ped03400\nTitle = T\n[report]\n", ", line 4: section [report] appears twice"},
    {"no title", "[Report]\nCode = Ped03400\n\n", ", line 2: a [Report] section with Code and Title is required"},
    {"unknown key", "[Report]\nCode = Ped03400\nTitel = T\n",
     ", line 3: unknown key 'Titel' in [Report] (Code, Title, Page, Orientation)"},
    {"larger than 1 MiB", "[Report]\nCode = Ped03400\nTitle = T\n" + QByteArray(1024 * 1024, ';'),
     ": is larger than 1 MiB, too large for a report definition"},
    {"link to a device", QByteArray(), ": cannot be read: it is no regular file"},
};

// Holds the listing, the log and the parser to the same message for the same file, so what a user
// sees in one place can be found in the others.
TEST(ReportFiles, EveryDefinitionThatCannotBeReadIsNamedByTheListingTheLogAndTheParser)
{
    std::vector<std::string> logged;
    const TLogSink previous = SetLogSink([&](TLogLevel, std::string_view line) { logged.emplace_back(line); });
    for (const DefinitionFault& c : kDefinitionFaults) {
        QTemporaryDir dir;
        const QString path = dir.filePath("Bad.rpt");
        // /dev/zero never ends, so the link has to be refused by its file type before any attempt
        // to read it whole.
        if (c.bytes.isEmpty())
            ASSERT_TRUE(QFile::link("/dev/zero", path));
        else
            writeFile(path, c.bytes);
        // A good neighbour shows that one bad file doesn't stop the listing or hide other
        // definitions of the same code.
        writeFile(dir.filePath("Good.rpt"), "[Report]\nCode = Ped03400\nTitle = Bom\n");
        const std::string expected = path.toStdString() + c.error;

        const TReportListing listing = ListReportDefinitions(dir.path().toStdString(), "Ped03400");
        ASSERT_EQ(listing.Definitions.size(), 1u) << c.name;
        EXPECT_EQ(listing.Definitions[0].Title, "Bom") << c.name;
        EXPECT_EQ(listing.Faults, std::vector<AnsiString>{expected}) << c.name;
        // on the log once, however often the chooser lists the folder
        ListReportDefinitions(dir.path().toStdString(), "Ped03400");
        ASSERT_FALSE(logged.empty()) << c.name;
        // The count is taken after two listings and before the parser runs, so it covers the
        // listings alone. The expected text contains this round's temporary path, which keeps
        // lines of earlier rounds out of the count. It is converted first because log lines are
        // compared as UTF-8.
        EXPECT_EQ(
            std::count_if(logged.begin(), logged.end(),
                          [&](const std::string& l) { return l.find(AnsiToUtf8(expected)) != std::string::npos; }),
            1)
            << c.name;
        try {
            LoadReportDefinition(path.toStdString());
            ADD_FAILURE() << "the parser reads what the listing refused: " << c.name;
        } catch (const EReportError& e) {
            EXPECT_EQ(e.Message(), expected) << c.name;
        }
    }
    SetLogSink(previous);
}

// The plain name is proposed while it is free; once that file exists the next proposal ends in _2.
// Asking for a path doesn't create the file, so the first write still goes to the plain name.
// Writing and reading convert in opposite directions, so the 1252 text comes back unchanged.
TEST(ReportFiles, NewPathsAndAtomicWrites)
{
    QTemporaryDir dir;
    const AnsiString folder = dir.path().toStdString();
    const AnsiString first = NewReportDefinitionPath(folder, "Ped03400");
    EXPECT_EQ(first, folder + "/Ped03400.rpt");
    WriteReportFile(first, "[Report]\nTitle = Relat\xF3rio\n");
    EXPECT_EQ(ReadReportFile(first), "[Report]\nTitle = Relat\xF3rio\n");
    EXPECT_EQ(NewReportDefinitionPath(folder, "Ped03400"), folder + "/Ped03400_2.rpt");

    // A missing folder is an error and is not created.
    EXPECT_THROW(WriteReportFile(folder + "/no/such/folder/x.rpt", "x"), EReportError);
    // After one successful and one failed write the folder shows just the finished file, with no
    // visible temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Ped03400.rpt"});
}
