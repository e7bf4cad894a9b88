#pragma once
// Saving a laid-out report as PDF, CSV, HTML or XLSX. Each writer reads the document's pages or
// rows one at a time, so a report of any length is written in about the same memory.
#include "ReportDocument.h"
#include "ReportViewer.h"

#include <ostream>
#include <string>

// True for an extension (without the dot, any case) that SaveReport writes.
bool IsReportFormat(const std::string& extension);

// Tidy CSV for spreadsheets set to Brazilian Portuguese: UTF-8 with a byte-order mark (so they
// detect the encoding), fields separated by ';', CRLF line ends, fields quoted with '"' (doubled
// inside) when they hold ';', '"', a line break or blanks at an end. A header row, then one row per
// detail line with the group's values (the client's code and name) on every row; numbers and
// dates in the pt-BR forms; no totals and no parameters, which a spreadsheet would take for data.
// A text cell that a spreadsheet would run as a formula is neutralised with a leading "'".
void WriteReportCsv(const TReportDocument& document, std::ostream& out, const TReportProgress& progress = {});
std::string ReportToCsv(const TReportDocument& document);
// A stand-alone UTF-8 HTML page with every text escaped: title, issue date, the parameters, the
// table with its group, subtotal and total rows.
void WriteReportHtml(const TReportDocument& document, std::ostream& out, const TReportProgress& progress = {});
std::string ReportToHtml(const TReportDocument& document);

// Writes the document in the format its extension names (.pdf, .csv, .htm, .html or .xlsx, in
// any case) to path (UTF-8), through a temporary file renamed into place. EReportError naming
// the path and the system's reason on failure, with no file left behind. progress, when given,
// is told of the pages or rows written; when it answers false the write stops with EAbort and
// the file that was there stays. PDF needs a running QGuiApplication (fonts). XLSX keeps the CSV's
// table with number and date cells; its text cells hold the text exactly (a string cell is never
// run as a formula), and each column is as wide as its longest value, within a cap.
void SaveReport(const TReportDocument& document, const std::string& path, const TReportProgress& progress = {});

// A CSV text cell as spreadsheets must see it: cells starting with '=', '+', '-', '@', a tab or a
// carriage return get a leading "'" so they are never run as formulas.
std::string NeutraliseCell(const std::string& text);
