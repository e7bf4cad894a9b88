#pragma once
// A laid-out report: pages of positioned texts and lines (millimetres from the page's top left),
// and the same content as a table, for the text formats.
#include "AnsiString.h"

#include <utility>
#include <vector>

struct TReportText {
    enum Align { Left, Right, Center };
    double X = 0, Y = 0, Width = 0, Height = 0;
    AnsiString Text;
    double FontSize = 9; // points
    bool Bold = false;
    Align Alignment = Left;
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
};

struct TReportDocument {
    AnsiString Title;
    AnsiString ReportCode;     // "Ped03400"
    AnsiString DefinitionName; // the definition file the report came from
    double PageWidth = 210, PageHeight = 297;
    std::vector<TReportPage> Pages;

    std::vector<std::pair<AnsiString, AnsiString>> Header; // the applied parameters as shown
    std::vector<AnsiString> Columns;
    std::vector<bool> NumericColumns;
    std::vector<TReportRow> Rows;
    size_t DataRows = 0;                                   // rows the query returned
    std::vector<std::pair<AnsiString, AnsiString>> Params; // name, value as text (dates dd/mm/yyyy)
};
