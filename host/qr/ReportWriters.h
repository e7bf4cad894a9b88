#pragma once
// Saving a laid-out report as PDF, CSV or HTML.
#include "ReportDocument.h"

#include <string>

// CSV for spreadsheets set to Brazilian Portuguese: UTF-8 with a byte-order mark (so they detect
// the encoding), fields separated by ';', CRLF line ends, fields quoted with '"' (doubled inside)
// when they hold ';', '"', a line break or blanks at an end. The title and the header lines come
// first, then a blank line, the column titles and the table rows as the report shows them.
std::string ReportToCsv(const TReportDocument& document);
// A stand-alone UTF-8 HTML page with every text escaped.
std::string ReportToHtml(const TReportDocument& document);

// Writes the document in the format its extension names (.pdf, .csv, .htm or .html, in any case),
// through a temporary file renamed into place. EReportError naming the path on failure, with no
// file left behind. PDF needs a running QGuiApplication (fonts).
void SaveReport(const TReportDocument& document, const AnsiString& path);
