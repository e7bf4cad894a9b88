#pragma once
// Laying out a report's rows into pages (A4 portrait, millimetres) and into the table form.
#include "Params.h"
#include "ReportDefinition.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The rows a query returned, with its column names.
struct TReportData {
    std::vector<AnsiString> Columns;
    std::vector<std::vector<TValue>> Rows;
};

// The text for a placeholder name, or nullopt when the name means nothing here.
using TNameResolver = std::function<std::optional<AnsiString>(const AnsiString& name)>;
// EReportError naming the definition's file and the template's line for a name nothing resolves.
AnsiString ExpandTemplate(const TReportDefinition& definition, const TReportTemplate& text,
                          const TNameResolver& resolve);

// A value as its column shows it: dates dd/mm/yyyy, numbers with a decimal comma and thousands dots.
AnsiString FormatReportValue(const TValue& value, const TReportColumn& column);
// A parameter's value as the header and the table form show it (dates dd/mm/yyyy).
AnsiString ParamText(const TParam& param);

struct TReportLayoutInput {
    const TReportDefinition& Definition;
    const TReportData& Data;
    std::vector<std::pair<AnsiString, AnsiString>> Header; // label, value: already expanded
    const TParams& Params;
    TDateTime Printed;
};

// Lays rows out as they arrive: pages with title, report code, date printed, the header on the
// first page, column titles on every page, group headers, details, group totals, the overall
// total and "Página n de m"; and the table form with DataRows and Params. Each page goes to the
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
