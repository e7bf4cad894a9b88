#pragma once
// A report as a table: the query's rows turned into the rows every output reads (group headings,
// details, group totals, the overall total), with the values formatted as the columns show them.
// CSV and XLSX read these rows as they are; the paginator lays the same rows out into pages.
#include "Params.h"
#include "ReportDefinition.h"

#include <functional>
#include <optional>
#include <vector>

// The text for a placeholder name, or nullopt when the name means nothing here.
using TNameResolver = std::function<std::optional<AnsiString>(const AnsiString& name)>;
// EReportError naming the definition's file and the template's line for a name nothing resolves.
AnsiString ExpandTemplate(const TReportDefinition& definition, const TReportTemplate& text,
                          const TNameResolver& resolve);

// A value as its column shows it: dates dd/mm/yyyy, numbers with a decimal comma and thousands
// dots (none for "integer" columns).
AnsiString FormatReportValue(const TValue& value, const TReportColumn& column);
// A parameter's value as the header and the table form show it (dates dd/mm/yyyy).
AnsiString ParamText(const TParam& param);

// The caption of a Subtotal or Total row: its first cell that holds no sum.
AnsiString SumRowCaption(const TReportRow& row, const std::vector<size_t>& sumColumns);

class TReportTable {
public:
    using TRowSink = std::function<void(const TReportRow&)>;

    // columns: the names the query returns. EReportError (file and line) for a column of the
    // definition, or the group's field, that the query does not return.
    TReportTable(const TReportDefinition& definition, const std::vector<AnsiString>& columns, const TParams& params,
                 TRowSink sink);

    // The table's columns, types and parameters, as the document describes them.
    void Describe(TReportDocument& document) const;
    // The definition's columns that are summed, in order.
    const std::vector<size_t>& SumColumns() const { return sumColumns_; }

    void AddRow(const std::vector<TValue>& row);
    // The last group's total and the overall total (none for a table without rows).
    void Finish();
    size_t DataRows() const { return dataRows_; }

private:
    int find(const AnsiString& field, int line) const;
    void nameGroupColumns(size_t level);
    AnsiString groupKey(size_t level, const std::vector<TValue>& row) const;
    TNameResolver rowResolver(const std::vector<TValue>& row) const;
    void openGroup(size_t level, const std::vector<TValue>& row);
    void closeGroup(size_t level);
    TReportRow sumRow(TReportRow::Kind kind, const AnsiString& caption, const std::vector<double>& sums) const;

    const TReportDefinition& def_;
    const std::vector<AnsiString> columns_;
    const TParams& params_;
    TRowSink sink_;
    std::vector<int> dataColumn_; // per definition column: its index in the query's row
    std::vector<size_t> sumColumns_;
    std::vector<double> totalSums_;                   // per sum column
    std::vector<std::vector<double>> groupSums_;      // per level, per sum column
    std::vector<int> groupColumn_;                    // per level: the query column of its field
    std::vector<AnsiString> groupTitles_;             // the columns that name the groups, for tidy tables
    std::vector<std::vector<int>> groupNames_;        // per level: their query columns
    std::vector<std::vector<AnsiString>> groupCells_; // per level: their values in the open group
    std::vector<TValue> previous_;                    // the last row: its group's footer names it
    size_t dataRows_ = 0;
};
