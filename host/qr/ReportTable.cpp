/*
 * Turns query rows, handed over one at a time, into heading, detail, subtotal and total rows for a
 * sink. The constructor resolves field names to indexes, so a definition that does not fit the
 * query fails before a row is added. AddRow compares the row's group keys with those of the row
 * before, closes and opens levels as needed, adds to the running sums and sends the detail. Finish
 * closes the levels still open and must follow the last row. The definition and the parameters are
 * held by reference and must outlive the table.
 */
#include "ReportTable.h"

#include "ReportTexts.h"

#include <algorithm>
#include <charconv>

namespace {

// Nullopt means "not a number": nulls, dates and text that does not parse as a whole. Sums count
// such a value as 0, and a number column shows it as text.
std::optional<double> numberOf(const TValue& v)
{
    if (auto d = std::get_if<double>(&v))
        return *d;
    if (auto i = std::get_if<long long>(&v))
        return static_cast<double>(*i);
    if (auto s = std::get_if<AnsiString>(&v)) {
        const AnsiString t = Trim(*s);
        double d = 0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        // The parse must reach the end of the text: " 12.5 " gives 12.5, while "1,5" stops at the
        // comma and is refused.
        if (ec == std::errc() && end == t.data() + t.size() && !t.empty())
            return d;
    }
    return std::nullopt;
}

// Rounds to the given decimals, then swaps the separators: 1234567.891 with 2 decimals becomes
// "1234567.89", then "1.234.567,89". A value too long for the buffer shows as "?".
AnsiString formatNumber(double value, int decimals, bool grouped = true)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    AnsiString digits = ec == std::errc() ? AnsiString(buffer, end) : AnsiString("?");
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative)
        digits.erase(0, 1);
    const size_t point = digits.find('.');
    AnsiString whole = digits.substr(0, point), out;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A dot goes in wherever the digits still to come are a multiple of three: in "1234567",
        // before positions 1 and 4.
        if (grouped && i > 0 && (whole.size() - i) % 3 == 0)
            out += '.';
        out += whole[i];
    }
    if (point != AnsiString::npos)
        out += "," + digits.substr(point + 1);
    // A negative value that rounds to nothing loses its sign: -0.001 with 2 decimals shows "0,00",
    // not "-0,00".
    const bool zero = digits.find_first_not_of("0.") == AnsiString::npos;
    return (negative && !zero ? "-" : "") + out;
}

} // namespace

AnsiString ExpandTemplate(const TReportDefinition& definition, const TReportTemplate& text,
                          const TNameResolver& resolve)
{
    AnsiString out;
    for (const TReportTemplate::Piece& piece : text.Pieces) {
        if (!piece.IsName) {
            out += piece.Text;
            continue;
        }
        std::optional<AnsiString> value = resolve(piece.Text);
        // Fail throws, which is why the value can be read without a further test below.
        if (!value)
            definition.Fail(text.Line, "{" + piece.Text + "} is no parameter of the query, no lookup and no column");
        out += *value;
    }
    return out;
}

AnsiString FormatReportValue(const TValue& value, const TReportColumn& column)
{
    if (std::holds_alternative<std::monostate>(value))
        return {};
    // A value that is no number falls through to the plain text at the end, so odd data stays
    // visible in a number column.
    if (column.Format == TReportColumn::Number)
        if (auto n = numberOf(value))
            return formatNumber(*n, column.Decimals, column.Grouped);
    if (column.Format == TReportColumn::Date) {
        if (auto d = std::get_if<TDateTime>(&value))
            return DateToStr(DateOf(*d));
        // An ISO date as text (how SQLite keeps dates): yyyy-mm-dd...
        const AnsiString s = ValueToString(value);
        // Only the position of the dashes is checked: "2024-03-05 10:00" becomes "05/03/2024", and
        // other text is shown unchanged.
        if (s.size() >= 10 && s[4] == '-' && s[7] == '-')
            return s.substr(8, 2) + "/" + s.substr(5, 2) + "/" + s.substr(0, 4);
        return s;
    }
    return ValueToString(value);
}

AnsiString ParamText(const TParam& param) { return ValueToString(param.Value()); }

// Finds the caption where sumRow puts it, so the two must agree on the position. Empty when every
// column holds a sum.
AnsiString SumRowCaption(const TReportRow& row, const std::vector<size_t>& sumColumns)
{
    for (size_t c = 0; c < row.Cells.size(); ++c)
        if (std::find(sumColumns.begin(), sumColumns.end(), c) == sumColumns.end())
            return row.Cells[c];
    return {};
}

TReportTable::TReportTable(const TReportDefinition& definition, const std::vector<AnsiString>& columns,
                           const TParams& params, TRowSink sink)
    : def_(definition), columns_(columns), params_(params), sink_(std::move(sink))
{
    for (const TReportColumn& c : def_.Columns)
        dataColumn_.push_back(find(c.Field, c.Line));
    // sumColumns_ follows the order of Totals.Fields, and the sum vectors share its positions. A
    // field shown by two columns is summed under both.
    for (const AnsiString& f : def_.Totals.Fields)
        for (size_t i = 0; i < def_.Columns.size(); ++i)
            if (SameText(def_.Columns[i].Field, f))
                sumColumns_.push_back(i);
    totalSums_.assign(sumColumns_.size(), 0);
    for (size_t level = 0; level < def_.Groups.size(); ++level) {
        groupColumn_.push_back(find(def_.Groups[level].Field, def_.Groups[level].Line));
        groupSums_.emplace_back(sumColumns_.size(), 0);
        groupCells_.emplace_back();
        // nameGroupColumns appends one entry to groupNames_, so it runs once per level, in level
        // order, to keep that vector indexed by level.
        nameGroupColumns(level);
    }
}

// Appends to the document's lists, so it expects a document not yet described. The per-column
// lists run parallel to def_.Columns.
void TReportTable::Describe(TReportDocument& doc) const
{
    doc.Title = def_.Title;
    doc.ReportCode = def_.Code;
    doc.DefinitionName = def_.FileName;
    doc.PageWidth = def_.PageWidth;
    doc.PageHeight = def_.PageHeight;
    for (int i = 0; i < params_.Count(); ++i)
        doc.Params.emplace_back(params_.Items(i)->Name(), ParamText(*params_.Items(i)));
    for (const TReportColumn& c : def_.Columns) {
        const bool number = c.Format == TReportColumn::Number;
        doc.Columns.push_back(c.Title);
        doc.NumericColumns.push_back(number);
        doc.ColumnTypes.push_back(number                            ? TReportCellType::Number
                                  : c.Format == TReportColumn::Date ? TReportCellType::Date
                                                                    : TReportCellType::Text);
        doc.ColumnDecimals.push_back(c.Decimals);
        doc.ColumnGrouped.push_back(number && c.Grouped);
    }
    doc.GroupColumns = groupTitles_;
}

// The query columns a group's caption names: a tidy table repeats them on every detail row.
void TReportTable::nameGroupColumns(size_t level)
{
    const TReportGroup& group = def_.Groups[level];
    AnsiString caption;
    std::vector<int>& names = groupNames_.emplace_back();
    for (const TReportTemplate::Piece& piece : group.Header.Pieces) {
        if (!piece.IsName) {
            // The first text that is not blank serves as the group's caption; later text, such as
            // a dash between two names, does not replace it.
            if (caption.empty())
                caption = Trim(piece.Text);
            continue;
        }
        const auto column = std::find_if(columns_.begin(), columns_.end(),
                                         [&](const AnsiString& c) { return SameText(c, piece.Text); });
        // A name that is no query column, such as a parameter, gives the tidy table no column.
        if (column == columns_.end())
            continue;
        AnsiString title = piece.Text;
        for (const TReportColumn& c : def_.Columns)
            if (SameText(c.Field, piece.Text))
                title = c.Title;
        // Without a title of its own, the column is named from the caption: for "Cliente {cod} -
        // {nome}" grouped by cod, cod is titled "Cód. Cliente" and nome "Cliente".
        if (title == piece.Text && !caption.empty())
            title = SameText(piece.Text, group.Field) ? ReportTexts::CodeColumn(caption) : caption;
        groupTitles_.push_back(title);
        names.push_back(static_cast<int>(column - columns_.begin()));
    }
}

// The order matters: footers are built from previous_ and the old sums, so groups close before the
// new row is counted or stored.
void TReportTable::AddRow(const std::vector<TValue>& row)
{
    const bool first = dataRows_ == 0;
    ++dataRows_;
    // The outermost level whose key changed: it and every level within it start again.
    size_t changed = def_.Groups.size();
    for (size_t level = 0; level < def_.Groups.size() && changed == def_.Groups.size(); ++level)
        if (first || groupKey(level, row) != groupKey(level, previous_))
            changed = level;
    if (!first)
        for (size_t level = def_.Groups.size(); level-- > changed;)
            closeGroup(level);
    for (size_t level = changed; level < def_.Groups.size(); ++level)
        openGroup(level, row);
    TReportRow out{TReportRow::Detail, {}, {}};
    for (const std::vector<AnsiString>& cells : groupCells_)
        out.GroupCells.insert(out.GroupCells.end(), cells.begin(), cells.end());
    for (size_t c = 0; c < def_.Columns.size(); ++c)
        out.Cells.push_back(FormatReportValue(row[static_cast<size_t>(dataColumn_[c])], def_.Columns[c]));
    for (size_t t = 0; t < sumColumns_.size(); ++t) {
        // Sums use the raw value, not the rounded text. Nulls and text that is no number add 0.
        const double value = numberOf(row[static_cast<size_t>(dataColumn_[sumColumns_[t]])]).value_or(0);
        // Each level adds up the detail rows itself, so closing an inner group passes nothing
        // outward.
        for (std::vector<double>& sums : groupSums_)
            sums[t] += value;
        totalSums_[t] += value;
    }
    previous_ = row;
    sink_(out);
}

// Meant to be called once: it sends the footers and the total again if repeated. Footers go out
// even when nothing is summed, the total row only when something is.
void TReportTable::Finish()
{
    if (dataRows_ == 0)
        return;
    for (size_t level = def_.Groups.size(); level-- > 0;)
        closeGroup(level);
    if (!sumColumns_.empty())
        sink_(sumRow(TReportRow::Total, def_.Totals.Caption, totalSums_));
}

void TReportTable::openGroup(size_t level, const std::vector<TValue>& row)
{
    const TNameResolver resolve = rowResolver(row);
    TReportRow heading{TReportRow::Group, {ExpandTemplate(def_, def_.Groups[level].Header, resolve)}, {}};
    heading.Level = static_cast<int>(level);
    sink_(heading);
    // These values are repeated on the detail rows until the level opens again, so the old ones
    // are dropped first.
    groupCells_[level].clear();
    for (int i : groupNames_[level])
        groupCells_[level].push_back(resolve(columns_[static_cast<size_t>(i)]).value_or(AnsiString()));
}

void TReportTable::closeGroup(size_t level)
{
    // The row that ended the group is not part of it, so the footer's names are resolved against
    // the last row stored.
    TReportRow footer = sumRow(TReportRow::Subtotal,
                               ExpandTemplate(def_, def_.Groups[level].Footer, rowResolver(previous_)),
                               groupSums_[level]);
    footer.Level = static_cast<int>(level);
    sink_(footer);
    // Zeroed only after the footer is built, ready for the next group of this level.
    std::fill(groupSums_[level].begin(), groupSums_[level].end(), 0);
}

// Cells that are neither a sum nor the caption stay blank: a text column and a summed one with
// 1234.5 at 2 decimals give "Total" and "1.234,50". If all columns are summed, the caption has no
// cell and is left out.
TReportRow TReportTable::sumRow(TReportRow::Kind kind, const AnsiString& caption, const std::vector<double>& sums) const
{
    TReportRow out{kind, std::vector<AnsiString>(def_.Columns.size()), {}};
    for (size_t t = 0; t < sumColumns_.size(); ++t) {
        const TReportColumn& c = def_.Columns[sumColumns_[t]];
        out.Cells[sumColumns_[t]] = formatNumber(sums[t], c.Decimals, c.Grouped);
    }
    for (size_t c = 0; c < out.Cells.size(); ++c)
        if (std::find(sumColumns_.begin(), sumColumns_.end(), c) == sumColumns_.end()) {
            out.Cells[c] = caption;
            break;
        }
    return out;
}

// Names match without regard to case, and the first match wins. Fail throws, so no index is
// returned for a missing column.
int TReportTable::find(const AnsiString& field, int line) const
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (SameText(columns_[i], field))
            return static_cast<int>(i);
    def_.Fail(line, "the query returns no column " + field);
}

AnsiString TReportTable::groupKey(size_t level, const std::vector<TValue>& row) const
{
    // Keys are compared as unformatted text, so a column's decimals or date format cannot merge
    // two groups.
    return ValueToString(row[static_cast<size_t>(groupColumn_[level])]);
}

// Group templates name the row's columns, or parameters.
TNameResolver TReportTable::rowResolver(const std::vector<TValue>& row) const
{
    // The resolver keeps a reference to the row and may be used only while that row lives. A query
    // column hides a parameter of the same name.
    return [this, &row](const AnsiString& name) -> std::optional<AnsiString> {
        for (size_t i = 0; i < columns_.size(); ++i)
            if (SameText(columns_[i], name)) {
                // A field the report also shows is formatted as its first column there, so
                // headings and details read alike.
                for (size_t c = 0; c < def_.Columns.size(); ++c)
                    if (dataColumn_[c] == static_cast<int>(i))
                        return FormatReportValue(row[i], def_.Columns[c]);
                return ValueToString(row[i]);
            }
        if (const TParam* p = params_.FindParam(name))
            return ParamText(*p);
        return std::nullopt;
    };
}
