// libFuzzer target for the CSV and HTML writers. The input is a table: rows end at byte 0x1E,
// cells at 0x1F. The first row holds the column titles (its first cell also names the group
// column), a first data row of two cells is a header pair, and every third row is a subtotal; a
// detail row's first cell is its group's value. The CSV read back gives the tidy table as written
// (a cell that a spreadsheet would take for a formula may come back behind a leading '), and the
// HTML page holds exactly the markup of the same table with plain cells: no text leaks markup.
#include "ReportWriters.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::vector<AnsiString>> table(std::string_view input)
{
    std::vector<std::vector<AnsiString>> rows(1, std::vector<AnsiString>(1));
    for (char c : input) {
        if (c == '\x1E')
            rows.emplace_back(1);
        else if (c == '\x1F')
            rows.back().emplace_back();
        else
            rows.back().back() += c;
    }
    return rows;
}

TReportDocument document(const std::vector<std::vector<AnsiString>>& rows)
{
    TReportDocument d;
    d.Title = rows[0][0];
    d.ReportCode = "Fuzz";
    d.Columns = rows[0];
    d.NumericColumns.assign(d.Columns.size(), false);
    d.ColumnTypes.assign(d.Columns.size(), TReportCellType::Text);
    d.GroupColumns = {rows[0][0]};
    for (size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() == 2 && r == 1) {
            d.Header.emplace_back(rows[r][0], rows[r][1]);
            continue;
        }
        TReportRow row;
        row.RowKind = r % 3 == 0 ? TReportRow::Subtotal : TReportRow::Detail;
        row.Cells = rows[r];
        if (row.RowKind == TReportRow::Detail)
            row.GroupCells = {rows[r][0]};
        d.AddRow(row);
    }
    d.Finish();
    return d;
}

// A reader of the writer's dialect: ';' between fields, '"' quoting with '""' inside, CRLF ends.
std::vector<std::vector<std::string>> readCsv(std::string_view text)
{
    if (text.substr(0, 3) != "\xEF\xBB\xBF")
        std::abort();
    text.remove_prefix(3);
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record(1);
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' && record.back().empty()) {
            size_t j = i + 1;
            for (;; ++j) {
                if (j >= text.size())
                    std::abort(); // an unterminated quote
                if (text[j] == '"') {
                    if (j + 1 < text.size() && text[j + 1] == '"') {
                        record.back() += '"';
                        ++j;
                        continue;
                    }
                    break;
                }
                record.back() += text[j];
            }
            i = j + 1;
            if (i < text.size() && text[i] != ';' && text[i] != '\r')
                std::abort(); // text after a closing quote
        } else if (c == ';') {
            record.emplace_back();
            ++i;
        } else if (c == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n')
                std::abort();
            records.push_back(std::move(record));
            record.assign(1, std::string());
            i += 2;
        } else {
            if (c == '\n')
                std::abort(); // a bare line break outside quotes
            record.back() += c;
            ++i;
        }
    }
    if (record.size() != 1 || !record[0].empty())
        std::abort(); // the last line has no end
    return records;
}

bool sameCell(const std::string& read, const AnsiString& written)
{
    const std::string utf8 = AnsiToUtf8(written);
    return read == utf8 || read == "'" + utf8;
}

void checkCsv(const TReportDocument& d)
{
    const auto records = readCsv(ReportToCsv(d));
    std::vector<std::vector<AnsiString>> expected{d.GroupColumns};
    expected[0].insert(expected[0].end(), d.Columns.begin(), d.Columns.end());
    d.ForEachRow([&](const TReportRow& row) {
        if (row.RowKind != TReportRow::Detail)
            return;
        expected.push_back(row.GroupCells);
        expected.back().insert(expected.back().end(), row.Cells.begin(), row.Cells.end());
    });
    if (records.size() != expected.size())
        std::abort();
    for (size_t r = 0; r < records.size(); ++r) {
        if (records[r].size() != expected[r].size())
            std::abort();
        for (size_t c = 0; c < records[r].size(); ++c)
            if (!sameCell(records[r][c], expected[r][c]))
                std::abort();
    }
}

size_t markup(const std::string& html) { return static_cast<size_t>(std::count(html.begin(), html.end(), '<')); }

void checkHtml(const std::vector<std::vector<AnsiString>>& rows)
{
    std::vector<std::vector<AnsiString>> plain = rows;
    for (auto& row : plain)
        for (AnsiString& cell : row)
            cell = "x";
    const std::string page = ReportToHtml(document(rows));
    if (markup(page) != markup(ReportToHtml(document(plain))) || page.find('>') == std::string::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto rows = table(std::string_view(reinterpret_cast<const char*>(data), size));
    checkCsv(document(rows));
    checkHtml(rows);
    return 0;
}
