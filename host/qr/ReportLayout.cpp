#include "ReportLayout.h"

#include <charconv>
#include <cmath>

namespace {

constexpr double kLeft = 10, kRight = 200, kTop = 10;
constexpr double kBodyBottom = 280; // the footer line lies below
constexpr double kRowHeight = 4.2, kFontSize = 8;
constexpr double kLabelWidth = 26;

// Blank-separated words broken into lines of about width millimetres at the font size; the layout
// knows no font metrics, so an average character width stands in (the painter elides the rest).
std::vector<AnsiString> wrap(const AnsiString& text, double width, double fontSize)
{
    const size_t perLine = std::max<size_t>(10, static_cast<size_t>(width / (fontSize * 0.3528 * 0.5)));
    std::vector<AnsiString> lines;
    AnsiString rest = text;
    while (rest.size() > perLine) {
        size_t cut = rest.rfind(' ', perLine);
        if (cut == AnsiString::npos || cut == 0)
            cut = perLine;
        lines.push_back(TrimRight(rest.substr(0, cut)));
        rest = TrimLeft(rest.substr(cut));
    }
    lines.push_back(rest);
    return lines;
}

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
        if (ec == std::errc() && end == t.data() + t.size() && !t.empty())
            return d;
    }
    return std::nullopt;
}

AnsiString formatNumber(double value, int decimals)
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
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += '.';
        out += whole[i];
    }
    if (point != AnsiString::npos)
        out += "," + digits.substr(point + 1);
    const bool zero = digits.find_first_not_of("0.") == AnsiString::npos;
    return (negative && !zero ? "-" : "") + out;
}

struct TotalColumn {
    size_t Column; // index into the definition's columns
    double Sum = 0;
};

} // namespace

class TReportLayout::Impl {
public:
    Impl(const TReportDefinition& def, const std::vector<AnsiString>& columns, const TParams& params, TDateTime printed,
         TReportDocument& doc)
        : def_(def), columns_(columns), params_(params), printed_(printed), doc_(doc)
    {
        doc_.Title = def_.Title;
        doc_.ReportCode = def_.Code;
        doc_.DefinitionName = def_.FileName;
        doc_.Printed = DateToStr(DateOf(printed_));
        for (int i = 0; i < params_.Count(); ++i)
            doc_.Params.emplace_back(params_.Items(i)->Name(), ParamText(*params_.Items(i)));
        double total = 0;
        for (const TReportColumn& c : def_.Columns) {
            dataColumn_.push_back(find(c.Field, c.Line));
            doc_.Columns.push_back(c.Title);
            doc_.NumericColumns.push_back(c.Format == TReportColumn::Number);
            doc_.ColumnTypes.push_back(c.Format == TReportColumn::Number ? TReportCellType::Number
                                       : c.Format == TReportColumn::Date ? TReportCellType::Date
                                                                         : TReportCellType::Text);
            doc_.ColumnDecimals.push_back(c.Decimals);
            total += c.Width;
        }
        const double scale = total > kRight - kLeft ? (kRight - kLeft) / total : 1.0;
        double x = kLeft;
        for (const TReportColumn& c : def_.Columns) {
            x_.push_back(x);
            width_.push_back(c.Width * scale);
            x += c.Width * scale;
        }
        for (const AnsiString& f : def_.Totals.Fields)
            for (size_t i = 0; i < def_.Columns.size(); ++i)
                if (SameText(def_.Columns[i].Field, f))
                    totals_.push_back({i});
        group_ = totals_;
        if (def_.Group) {
            groupColumn_ = find(def_.Group->Field, def_.Group->Line);
            nameGroupColumns();
        }
    }

    void SetHeader(std::vector<std::pair<AnsiString, AnsiString>> header) { doc_.Header = std::move(header); }

private:
    // The query columns the group's caption names: a tidy table repeats them on every detail row.
    void nameGroupColumns()
    {
        AnsiString caption;
        for (const TReportTemplate::Piece& piece : def_.Group->Header.Pieces) {
            if (!piece.IsName) {
                if (caption.empty())
                    caption = Trim(piece.Text);
                continue;
            }
            const auto column = std::find_if(columns_.begin(), columns_.end(),
                                             [&](const AnsiString& c) { return SameText(c, piece.Text); });
            if (column == columns_.end())
                continue;
            AnsiString title = piece.Text;
            for (const TReportColumn& c : def_.Columns)
                if (SameText(c.Field, piece.Text))
                    title = c.Title;
            if (title == piece.Text && !caption.empty())
                title = SameText(piece.Text, def_.Group->Field) ? "C\xF3"
                                                                  "d. " +
                                                                      caption
                                                                : caption;
            doc_.GroupColumns.push_back(title);
            groupNames_.push_back(static_cast<int>(column - columns_.begin()));
        }
    }

public:
    void AddRow(const std::vector<TValue>& row)
    {
        if (!started_)
            start();
        const bool first = doc_.DataRows == 0;
        ++doc_.DataRows;
        if (def_.Group && (first || groupKey(row) != groupKey(previous_))) {
            if (!first)
                closeGroup();
            const AnsiString caption = ExpandTemplate(def_, def_.Group->Header, rowResolver(row));
            ensure(2 * kRowHeight); // a group's caption never ends a page
            groupHeader_ = caption;
            groupRow(caption);
            groupCells_.clear();
            const TNameResolver resolve = rowResolver(row);
            for (int i : groupNames_)
                groupCells_.push_back(resolve(columns_[static_cast<size_t>(i)]).value_or(AnsiString()));
        }
        ensure(kRowHeight);
        detail(row);
        for (auto* set : {&group_, &totals_})
            for (TotalColumn& t : *set)
                t.Sum += numberOf(row[static_cast<size_t>(dataColumn_[t.Column])]).value_or(0);
        previous_ = row;
    }

    void Finish()
    {
        if (!started_)
            start();
        if (def_.Group && doc_.DataRows > 0)
            closeGroup();
        if (doc_.DataRows == 0)
            text(kLeft, y_, kRight - kLeft, kRowHeight, "Nenhum registro encontrado.", kFontSize, false);
        else if (!totals_.empty())
            sumRow(TReportRow::Total, def_.Totals.Caption, totals_);
        closePage();
        doc_.Finish();
    }

private:
    void start()
    {
        started_ = true;
        newPage();
    }

    void closeGroup()
    {
        sumRow(TReportRow::Subtotal, ExpandTemplate(def_, def_.Group->Footer, rowResolver(previous_)), group_);
        groupHeader_.clear();
        for (TotalColumn& t : group_)
            t.Sum = 0;
    }

    int find(const AnsiString& field, int line) const
    {
        for (size_t i = 0; i < columns_.size(); ++i)
            if (SameText(columns_[i], field))
                return static_cast<int>(i);
        def_.Fail(line, "the query returns no column " + field);
    }

    AnsiString groupKey(const std::vector<TValue>& row) const
    {
        return ValueToString(row[static_cast<size_t>(groupColumn_)]);
    }

    // Group templates name the row's columns, or parameters.
    TNameResolver rowResolver(const std::vector<TValue>& row) const
    {
        return [this, &row](const AnsiString& name) -> std::optional<AnsiString> {
            for (size_t i = 0; i < columns_.size(); ++i)
                if (SameText(columns_[i], name)) {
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

    void text(double x, double y, double w, double h, const AnsiString& s, double size, bool bold,
              TReportText::Align a = TReportText::Left)
    {
        page_.Texts.push_back({x, y, w, h, s, size, bold, a});
    }
    void line(double x1, double y1, double x2, double y2, double w = 0.2)
    {
        page_.Lines.push_back({x1, y1, x2, y2, w});
    }

    // The footer, and the page to the document.
    void closePage()
    {
        line(kLeft, kBodyBottom + 2, kRight, kBodyBottom + 2, 0.2);
        text(kLeft, kBodyBottom + 3, 120, 4, def_.Code + " - " + def_.Title, 7, false);
        TReportText number{kRight - 50, kBodyBottom + 3, 50, 4, {}, 7, false, TReportText::Right};
        number.PageNumber = true;
        page_.Texts.push_back(number);
        doc_.AddPage(page_);
        page_ = {};
    }

    void newPage()
    {
        const bool first = pages_ == 0;
        if (!first)
            closePage();
        ++pages_;
        text(kLeft, kTop, 40, 5, def_.Code, kFontSize, false);
        text(kLeft + 40, kTop - 1, kRight - kLeft - 80, 7, def_.Title, 13, true, TReportText::Center);
        text(kRight - 40, kTop, 40, 5, "Emitido em " + doc_.Printed, kFontSize, false, TReportText::Right);
        line(kLeft, kTop + 7, kRight, kTop + 7, 0.4);
        y_ = kTop + 9;
        if (first) {
            for (const auto& [label, value] : doc_.Header) {
                text(kLeft, y_, kLabelWidth, kRowHeight, label + ":", kFontSize, true);
                for (const AnsiString& part : wrap(value, kRight - kLeft - kLabelWidth, kFontSize)) {
                    text(kLeft + kLabelWidth, y_, kRight - kLeft - kLabelWidth, kRowHeight, part, kFontSize, false);
                    y_ += kRowHeight;
                }
            }
            y_ += 2;
        }
        for (size_t c = 0; c < def_.Columns.size(); ++c)
            text(x_[c] + 0.5, y_, width_[c] - 1, kRowHeight + 1, def_.Columns[c].Title, kFontSize, true,
                 def_.Columns[c].Alignment);
        y_ += kRowHeight + 1;
        line(kLeft, y_, kRight, y_);
        y_ += 1;
        if (!groupHeader_.empty() && !first)
            groupRow(groupHeader_ + " (continua"
                                    "\xE7\xE3"
                                    "o)",
                     false);
    }

    void ensure(double height)
    {
        if (y_ + height > kBodyBottom)
            newPage();
    }

    void groupRow(const AnsiString& caption, bool record = true)
    {
        text(kLeft, y_, kRight - kLeft, kRowHeight, caption, kFontSize, true);
        y_ += kRowHeight;
        if (record)
            doc_.AddRow({TReportRow::Group, {caption}, {}});
    }

    void detail(const std::vector<TValue>& row)
    {
        TReportRow out{TReportRow::Detail, {}, {}};
        for (size_t c = 0; c < def_.Columns.size(); ++c) {
            out.Cells.push_back(FormatReportValue(row[static_cast<size_t>(dataColumn_[c])], def_.Columns[c]));
            text(x_[c] + 0.5, y_, width_[c] - 1, kRowHeight, out.Cells.back(), kFontSize, false,
                 def_.Columns[c].Alignment);
        }
        y_ += kRowHeight;
        out.GroupCells = groupCells_;
        doc_.AddRow(out);
    }

    void sumRow(TReportRow::Kind kind, const AnsiString& caption, const std::vector<TotalColumn>& sums)
    {
        ensure(kRowHeight + 1);
        TReportRow out{kind, std::vector<AnsiString>(def_.Columns.size()), {}};
        size_t firstSum = def_.Columns.size();
        for (const TotalColumn& t : sums) {
            const TReportColumn& c = def_.Columns[t.Column];
            out.Cells[t.Column] = formatNumber(t.Sum, c.Decimals);
            firstSum = std::min(firstSum, t.Column);
            line(x_[t.Column] + 0.5, y_ + 0.3, x_[t.Column] + width_[t.Column] - 0.5, y_ + 0.3,
                 kind == TReportRow::Total ? 0.4 : 0.2);
            text(x_[t.Column] + 0.5, y_ + 0.5, width_[t.Column] - 1, kRowHeight, out.Cells[t.Column], kFontSize, true,
                 c.Alignment);
        }
        for (size_t c = 0; c < out.Cells.size(); ++c)
            if (out.Cells[c].empty()) {
                out.Cells[c] = caption;
                break;
            }
        const double labelEnd = firstSum < x_.size() ? x_[firstSum] : kRight;
        text(kLeft, y_ + 0.5, labelEnd - kLeft, kRowHeight, caption, kFontSize, true);
        y_ += kRowHeight + (kind == TReportRow::Subtotal ? 2 : 1);
        doc_.AddRow(out);
    }

    const TReportDefinition& def_;
    const std::vector<AnsiString> columns_;
    const TParams& params_;
    const TDateTime printed_;
    TReportDocument& doc_;
    TReportPage page_; // the page being filled
    size_t pages_ = 0;
    bool started_ = false;
    std::vector<TValue> previous_; // the last row laid out: its group's footer names it
    std::vector<int> dataColumn_;  // per definition column: its index in the query's row
    std::vector<double> x_, width_;
    std::vector<TotalColumn> totals_, group_;
    int groupColumn_ = -1;
    std::vector<int> groupNames_;        // the group caption's query columns
    std::vector<AnsiString> groupCells_; // their values in the open group
    AnsiString groupHeader_;             // the open group's caption, repeated on a new page
    double y_ = 0;
};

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
    if (column.Format == TReportColumn::Number)
        if (auto n = numberOf(value))
            return formatNumber(*n, column.Decimals);
    if (column.Format == TReportColumn::Date) {
        if (auto d = std::get_if<TDateTime>(&value))
            return DateToStr(DateOf(*d));
        // An ISO date as text (how SQLite keeps dates): yyyy-mm-dd...
        const AnsiString s = ValueToString(value);
        if (s.size() >= 10 && s[4] == '-' && s[7] == '-')
            return s.substr(8, 2) + "/" + s.substr(5, 2) + "/" + s.substr(0, 4);
        return s;
    }
    return ValueToString(value);
}

AnsiString ParamText(const TParam& param) { return ValueToString(param.Value()); }

TReportLayout::TReportLayout(const TReportDefinition& definition, const std::vector<AnsiString>& columns,
                             const TParams& params, TDateTime printed, TReportDocument& document)
    : impl_(std::make_unique<Impl>(definition, columns, params, printed, document))
{
}

TReportLayout::~TReportLayout() = default;

void TReportLayout::SetHeader(std::vector<std::pair<AnsiString, AnsiString>> header)
{
    impl_->SetHeader(std::move(header));
}

void TReportLayout::AddRow(const std::vector<TValue>& row) { impl_->AddRow(row); }

void TReportLayout::Finish() { impl_->Finish(); }

TReportDocument LayOutReport(const TReportLayoutInput& input)
{
    TReportDocument document;
    TReportLayout layout(input.Definition, input.Data.Columns, input.Params, input.Printed, document);
    layout.SetHeader(input.Header);
    for (const auto& row : input.Data.Rows)
        layout.AddRow(row);
    layout.Finish();
    return document;
}
