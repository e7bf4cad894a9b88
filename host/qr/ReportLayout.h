#pragma once
// A report's rows into a document: the report table (ReportTable.h) gives the rows every output
// reads, and the paginator (ReportPaginator.h) lays them into pages as they arrive.
#include "Params.h"
#include "ReportDefinition.h"
#include "ReportTable.h"

#include <memory>
#include <utility>
#include <vector>

// The rows a query returned, with its column names.
struct TReportData {
    std::vector<AnsiString> Columns;
    std::vector<std::vector<TValue>> Rows;
};

struct TReportLayoutInput {
    const TReportDefinition& Definition;
    const TReportData& Data;
    std::vector<std::pair<AnsiString, AnsiString>> Header; // label, value: already expanded
    const TParams& Params;
    TDateTime Printed;
};

// Lays rows out as they arrive into the document's table rows and pages. Each page goes to the
// document once the next one starts, so only the page being filled is held.
class TReportLayout {
public:
    // columns: the names the query returns. EReportError (file and line) for a column of the
    // definition, or the group's field, that the query does not return.
    TReportLayout(const TReportDefinition& definition, const std::vector<AnsiString>& columns, const TParams& params,
                  TDateTime printed, TReportDocument& document);
    ~TReportLayout();
    // The applied parameters as shown on page 1: set before the first row or Finish.
    void SetHeader(std::vector<std::pair<AnsiString, AnsiString>> header);
    void AddRow(const std::vector<TValue>& row);
    // The last group's total, the overall total and the last page; the page count is then final.
    void Finish();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// The whole document at once, for rows already at hand.
TReportDocument LayOutReport(const TReportLayoutInput& input);
