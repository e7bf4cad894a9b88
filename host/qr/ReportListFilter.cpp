/*
 * Decides whether a code list is long enough to be matched against arriving rows, and does that
 * matching. A matcher keeps its own copy of the list, sorts views into it once, and answers each
 * row by searching forward from the previous hit. Lists left to the database can instead be
 * stripped of repeated codes.
 */
#include "ReportListFilter.h"

#include <algorithm>
#include <unordered_set>

namespace {

constexpr char kSeparator = ';';

std::string_view withoutTrailingBlanks(std::string_view code)
{
    while (!code.empty() && code.back() == ' ')
        code.remove_suffix(1);
    return code;
}

} // namespace

TReportListMatcher::TReportListMatcher(std::shared_ptr<const AnsiString> list, bool padded)
    : list_(std::move(list)), padded_(padded)
{
}

std::optional<TReportListMatcher> TReportListMatcher::For(const TReportListFilter& filter, const AnsiString& list,
                                                          bool padded)
{
    if (filter.Parameter.empty() || list == filter.All)
        return std::nullopt;
    // Counting first: the separators bound the codes, and a short list costs no copy.
    if (static_cast<size_t>(std::count(list.begin(), list.end(), kSeparator)) + 1 < filter.LocalFrom)
        return std::nullopt;
    // Separators plus one is only an upper limit, so the pieces actually visited are counted
    // before deciding.
    size_t pieces = 0;
    const bool lengthsFit = ForEachPiece(list, kSeparator, [&](std::string_view piece) {
        ++pieces;
        return filter.Longest == 0 || piece.size() <= filter.Longest;
    });
    if (!lengthsFit || pieces < filter.LocalFrom)
        return std::nullopt;
    // The list is held through a pointer so the views in codes_ stay valid when the matcher is
    // moved.
    TReportListMatcher matcher(std::make_shared<const AnsiString>(list), padded);
    matcher.pieces_ = pieces;
    return matcher;
}

std::optional<AnsiString> TReportListMatcher::WithoutRepeats(const AnsiString& list, bool padded)
{
    std::unordered_set<std::string_view> seen;
    AnsiString once = ";";
    bool repeated = false;
    ForEachPiece(list, kSeparator, [&](std::string_view piece) {
        // The first spelling wins: padded, "A;A ;B" becomes ";A;B;".
        if (seen.insert(padded ? withoutTrailingBlanks(piece) : piece).second)
            once.append(piece).push_back(kSeparator);
        else
            repeated = true;
        return true;
    });
    if (!repeated)
        return std::nullopt;
    return once;
}

void TReportListMatcher::Prepare()
{
    if (prepared_)
        return;
    prepared_ = true;
    codes_.reserve(pieces_);
    ForEachPiece(*list_, kSeparator, [&](std::string_view piece) {
        codes_.push_back(padded_ ? withoutTrailingBlanks(piece) : piece);
        return true;
    });
    if (!std::is_sorted(codes_.begin(), codes_.end())) // the picker's lists come sorted
        std::sort(codes_.begin(), codes_.end());
}

bool TReportListMatcher::listed(std::string_view code)
{
    // A code below the last position restarts from the beginning, so unordered rows still match.
    const auto end = codes_.end();
    auto low = from_ < codes_.size() && codes_[from_] <= code ? codes_.begin() + static_cast<std::ptrdiff_t>(from_)
                                                              : codes_.begin();
    // Galloping from there: steps of 1, 2, 4 ... until past the code, then a search of the last step.
    auto high = low;
    for (std::ptrdiff_t step = 1; high != end && *high < code; step *= 2) {
        low = high;
        high = end - high > step ? high + step : end;
    }
    // With codes A to H, from_ 0 and code F, high goes 0, 1, 3, 7 and low ends at 3, so only D to
    // G are searched. The code at high is not below the one sought, so a result equal to high is
    // right too.
    const auto found = std::lower_bound(low, high, code);
    // Kept on a miss as well; it may equal the size, which the check above handles.
    from_ = static_cast<size_t>(found - codes_.begin());
    return found != end && *found == code;
}

bool TReportListMatcher::Keeps(const TValue& code)
{
    Prepare();
    if (std::holds_alternative<std::monostate>(code))
        return false;
    if (const AnsiString* text = std::get_if<AnsiString>(&code))
        return listed(padded_ ? withoutTrailingBlanks(*text) : std::string_view(*text));
    // Other types are compared as text; the string must outlive the view passed on.
    const AnsiString text = ValueToString(code);
    return listed(padded_ ? withoutTrailingBlanks(text) : std::string_view(text));
}
