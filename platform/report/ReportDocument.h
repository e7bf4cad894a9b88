#pragma once
// A laid-out report: pages of positioned texts and lines (millimetres from the page's top left),
// and the same content as a table, for the text formats. Pages and table rows are kept in a
// temporary file as the layout adds them, with a few pages cached, so a report of any length
// holds about the same memory.
#include "AnsiString.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

struct TReportText {
    enum Align { Left, Right, Center };
    double X = 0, Y = 0, Width = 0, Height = 0;
    AnsiString Text;
    double FontSize = 9; // points
    bool Bold = false;
    Align Alignment = Left;
    // The page footer's "Página n de m": Text is filled in when the page is read, with "..." for
    // a count not known yet.
    bool PageNumber = false;
};

struct TReportLine {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    double Width = 0.2;
};

struct TReportPage {
    std::vector<TReportText> Texts;
    std::vector<TReportLine> Lines;
};

struct TReportRow {
    enum Kind { Group, Detail, Subtotal, Total };
    Kind RowKind = Detail;
    std::vector<AnsiString> Cells;
    std::vector<AnsiString> GroupCells; // Detail: the values of GroupColumns for its groups
    int Level = 0;                      // Group, Subtotal: the grouping level, 0 the outermost
};

// How a column's cells are typed, for formats that keep types (XLSX).
enum class TReportCellType { Text, Number, Date };

struct TReportDocument {
    TReportDocument();
    ~TReportDocument();
    TReportDocument(TReportDocument&&) noexcept;
    TReportDocument& operator=(TReportDocument&&) noexcept;

    AnsiString Title;
    AnsiString ReportCode;     // "Ped03400"
    AnsiString DefinitionName; // the definition file the report came from
    AnsiString Printed;        // the issue date as the pages show it (dd/mm/yyyy)
    double PageWidth = 210, PageHeight = 297;

    std::vector<std::pair<AnsiString, AnsiString>> Header; // the applied parameters as shown
    std::vector<AnsiString> Columns;
    std::vector<bool> NumericColumns;
    std::vector<TReportCellType> ColumnTypes;
    std::vector<int> ColumnDecimals;                       // numeric columns: decimals shown
    std::vector<bool> ColumnGrouped;                       // numeric columns: with thousands dots
    std::vector<AnsiString> GroupColumns;                  // what names a group (client code, name), for tidy tables
    size_t DataRows = 0;                                   // rows the query returned
    std::vector<std::pair<AnsiString, AnsiString>> Params; // name, value as text (dates dd/mm/yyyy)

    // Pages laid out so far; final once Complete().
    size_t PageCount() const;
    bool Complete() const { return complete_; }
    // Page i (from 0) with its page number filled in. std::out_of_range for a page not laid out.
    TReportPage Page(size_t i) const;
    void AddPage(const TReportPage& page);

    size_t RowCount() const { return rowCount_; }
    void AddRow(const TReportRow& row);
    // Every table row in order, read back from the temporary file one at a time.
    void ForEachRow(const std::function<void(const TReportRow&)>& visit) const;
    // The table rows at once: for small reports and tests.
    std::vector<TReportRow> Rows() const;

    // No page or row follows: the page count is final.
    void Finish() { complete_ = true; }

private:
    struct Spool;
    std::unique_ptr<Spool> pages_, rows_; // rows are only read in order: no index is kept
    std::vector<uint64_t> pageOffsets_;
    size_t rowCount_ = 0;
    bool complete_ = false;
    mutable std::list<std::pair<size_t, TReportPage>> cache_; // most recent first
};
