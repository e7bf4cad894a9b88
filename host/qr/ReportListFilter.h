#pragma once
// A long code list of a report's [List] parameter, matched as the rows arrive: the query runs with
// the value for every row and the rows of codes not listed are left out (ReportDefinition.h).
#include "Params.h"
#include "ReportDefinition.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class TReportListMatcher {
public:
    // The matcher of list when it is long enough to be matched here; nullopt when the database
    // takes it: the value for every row, a list of fewer than LocalFrom codes, or one with a piece
    // longer than Longest. padded: trailing blanks do not count in comparisons (Firebird,
    // SQL Server), else codes compare exactly (SQLite).
    static std::optional<TReportListMatcher> For(const TReportListFilter& filter, const AnsiString& list, bool padded);

    // list with each code once, in the order they first come, when it names a code twice (the
    // database's join would give that code's rows twice); nullopt when no code comes twice.
    static std::optional<AnsiString> WithoutRepeats(const AnsiString& list, bool padded);

    // Sorts the codes, if not yet: about 1 ms for 100,000, which a run spends while the database
    // works on the query.
    void Prepare();
    // Whether a row whose list column holds code is kept. NULL is never listed.
    bool Keeps(const TValue& code);

private:
    TReportListMatcher(std::shared_ptr<const AnsiString> list, bool padded);

    bool listed(std::string_view code);

    std::shared_ptr<const AnsiString> list_; // the codes point into it
    // The codes in byte order. Rows that come in code order (as a report grouped by the column
    // reads them) are matched by a short walk forward from the last match: a hash set of 100,000
    // codes cost 10 to 40 ms to build and a cache miss or more a row.
    std::vector<std::string_view> codes_;
    size_t from_ = 0; // where the last search ended
    size_t pieces_ = 0;
    bool padded_;
    bool prepared_ = false;
};
