#include "ReportPaginator.h"

#include "ReportTable.h"
#include "ReportTexts.h"

#include <algorithm>

namespace {

constexpr double kMargin = 10;     // left, right and top
constexpr double kFooterRoom = 17; // below the body: the footer line and text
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

double heightOf(TReportRow::Kind kind)
{
    switch (kind) {
    case TReportRow::Subtotal: return kRowHeight + 2;
    case TReportRow::Total: return kRowHeight + 1;
    case TReportRow::Group:
    case TReportRow::Detail: break;
    }
    return kRowHeight;
}

} // namespace

TReportPaginator::TReportPaginator(const TReportDefinition& definition, std::vector<size_t> sumColumns,
                                   TReportDocument& document)
    : def_(definition), sumColumns_(std::move(sumColumns)), doc_(document), left_(kMargin),
      right_(definition.PageWidth - kMargin), top_(kMargin), bodyBottom_(definition.PageHeight - kFooterRoom)
{
    double total = 0;
    for (const TReportColumn& c : def_.Columns)
        total += c.Width;
    const double scale = total > right_ - left_ ? (right_ - left_) / total : 1.0;
    double x = left_;
    for (const TReportColumn& c : def_.Columns) {
        x_.push_back(x);
        width_.push_back(c.Width * scale);
        x += c.Width * scale;
    }
}

void TReportPaginator::Lay(const TReportRow& row)
{
    if (pages_ == 0)
        newPage(0);
    // A footer or total stays with what came before it; anything stays after a group heading.
    const bool staysWithHeld = row.RowKind == TReportRow::Subtotal || row.RowKind == TReportRow::Total ||
                               (!held_.empty() && held_.back().Row.RowKind == TReportRow::Group);
    if (!staysWithHeld)
        flush();
    held_.push_back({row, heightOf(row.RowKind)});
}

void TReportPaginator::Finish()
{
    if (pages_ == 0)
        newPage(0);
    flush();
    if (doc_.DataRows == 0)
        text(left_, y_, right_ - left_, kRowHeight, ReportTexts::NoRows(), kFontSize, false);
    closePage();
    doc_.Finish();
}

// The held bands on one page: a new page first when they do not fit on this one.
void TReportPaginator::flush()
{
    if (held_.empty())
        return;
    double height = 0;
    for (const Band& b : held_)
        height += b.Height;
    ensure(height, repeatedFor(held_.front().Row));
    for (const Band& b : held_)
        lay(b);
    held_.clear();
}

// The open groups whose headings a new page repeats above this row: all of them, but for a
// heading, only those around its own group.
size_t TReportPaginator::repeatedFor(const TReportRow& first) const
{
    if (first.RowKind == TReportRow::Group)
        return std::min(openGroups_.size(), static_cast<size_t>(std::max(first.Level, 0)));
    return openGroups_.size();
}

void TReportPaginator::lay(const Band& band)
{
    ensure(band.Height, repeatedFor(band.Row)); // a block taller than a page breaks
    const size_t level = static_cast<size_t>(std::max(band.Row.Level, 0));
    switch (band.Row.RowKind) {
    case TReportRow::Group:
        openGroups_.resize(std::min(level, openGroups_.size()));
        openGroups_.push_back(band.Row.Cells.empty() ? AnsiString() : band.Row.Cells[0]);
        groupHeading(openGroups_.back());
        break;
    case TReportRow::Detail: detail(band.Row); break;
    case TReportRow::Subtotal:
        openGroups_.resize(std::min(level, openGroups_.size()));
        sumRow(band.Row);
        break;
    case TReportRow::Total: sumRow(band.Row); break;
    }
}

// A page with rows on it that has no room for height starts a new one; a page with no rows yet
// takes what comes, so a band taller than the body cannot break pages without end.
void TReportPaginator::ensure(double height, size_t repeated)
{
    if (y_ + height > bodyBottom_ && y_ > bodyTop_)
        newPage(repeated);
}

void TReportPaginator::closePage()
{
    line(left_, bodyBottom_ + 2, right_, bodyBottom_ + 2, 0.2);
    text(left_, bodyBottom_ + 3, std::min(120.0, right_ - left_ - 50), 4, def_.Code + " - " + def_.Title, 7, false);
    TReportText number{right_ - 50, bodyBottom_ + 3, 50, 4, {}, 7, false, TReportText::Right};
    number.PageNumber = true;
    page_.Texts.push_back(number);
    doc_.AddPage(page_);
    page_ = {};
}

// repeated: how many of the open groups, outer first, have their headings repeated for the rows
// of theirs that follow.
void TReportPaginator::newPage(size_t repeated)
{
    const bool first = pages_ == 0;
    if (!first)
        closePage();
    ++pages_;
    text(left_, top_, 40, 5, def_.Code, kFontSize, false);
    text(left_ + 40, top_ - 1, right_ - left_ - 80, 7, def_.Title, 13, true, TReportText::Center);
    text(right_ - 40, top_, 40, 5, ReportTexts::IssuedOn(doc_.Printed), kFontSize, false, TReportText::Right);
    line(left_, top_ + 7, right_, top_ + 7, 0.4);
    y_ = top_ + 9;
    if (first) {
        for (const auto& [label, value] : doc_.Header) {
            text(left_, y_, kLabelWidth, kRowHeight, label + ":", kFontSize, true);
            for (const AnsiString& part : wrap(value, right_ - left_ - kLabelWidth, kFontSize)) {
                text(left_ + kLabelWidth, y_, right_ - left_ - kLabelWidth, kRowHeight, part, kFontSize, false);
                y_ += kRowHeight;
            }
        }
        y_ += 2;
    }
    for (size_t c = 0; c < def_.Columns.size(); ++c)
        text(x_[c] + 0.5, y_, width_[c] - 1, kRowHeight + 1, def_.Columns[c].Title, kFontSize, true,
             def_.Columns[c].Alignment);
    y_ += kRowHeight + 1;
    line(left_, y_, right_, y_);
    y_ += 1;
    for (size_t level = 0; level < repeated && level < openGroups_.size(); ++level)
        groupHeading(ReportTexts::Continued(openGroups_[level]));
    bodyTop_ = y_;
}

void TReportPaginator::groupHeading(const AnsiString& caption)
{
    text(left_, y_, right_ - left_, kRowHeight, caption, kFontSize, true);
    y_ += kRowHeight;
}

void TReportPaginator::detail(const TReportRow& row)
{
    for (size_t c = 0; c < def_.Columns.size() && c < row.Cells.size(); ++c)
        text(x_[c] + 0.5, y_, width_[c] - 1, kRowHeight, row.Cells[c], kFontSize, false, def_.Columns[c].Alignment);
    y_ += kRowHeight;
}

void TReportPaginator::sumRow(const TReportRow& row)
{
    const bool total = row.RowKind == TReportRow::Total;
    size_t firstSum = def_.Columns.size();
    for (size_t c : sumColumns_) {
        if (c >= row.Cells.size())
            continue;
        firstSum = std::min(firstSum, c);
        line(x_[c] + 0.5, y_ + 0.3, x_[c] + width_[c] - 0.5, y_ + 0.3, total ? 0.4 : 0.2);
        text(x_[c] + 0.5, y_ + 0.5, width_[c] - 1, kRowHeight, row.Cells[c], kFontSize, true,
             def_.Columns[c].Alignment);
    }
    const double labelEnd = firstSum < x_.size() ? x_[firstSum] : right_;
    text(left_, y_ + 0.5, labelEnd - left_, kRowHeight, SumRowCaption(row, sumColumns_), kFontSize, true);
    y_ += heightOf(row.RowKind);
}

void TReportPaginator::text(double x, double y, double w, double h, const AnsiString& s, double size, bool bold,
                            TReportText::Align a)
{
    page_.Texts.push_back({x, y, w, h, s, size, bold, a});
}

void TReportPaginator::line(double x1, double y1, double x2, double y2, double w)
{
    page_.Lines.push_back({x1, y1, x2, y2, w});
}
