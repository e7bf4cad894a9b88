#pragma once
// A long code list of a report's [List] parameter, matched as the rows arrive: the query runs with
// the value for every row and the rows of codes not listed are left out (ReportDefinition.h).
#include "Params.h"
#include "ReportDefinition.h"

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>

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

    // Builds the set of codes, if not yet: a few milliseconds for 100,000 codes, which a run
    // spends while the database works on the query.
    void Prepare();
    // Whether a row whose list column holds code is kept. NULL is never listed.
    bool Keeps(const TValue& code);

private:
    TReportListMatcher(std::shared_ptr<const AnsiString> list, bool padded);

    std::shared_ptr<const AnsiString> list_; // the codes point into it
    std::unordered_set<std::string_view> codes_;
    size_t pieces_ = 0;
    bool padded_;
    bool prepared_ = false;
};
