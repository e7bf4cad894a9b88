#include "ReportWriters.h"

#include "ReportDefinition.h"
#include "ReportFiles.h"
#include "ReportPainter.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

std::string csvField(const AnsiString& text)
{
    const std::string s = AnsiToUtf8(text);
    const bool quote = s.find_first_of(";\"\r\n") != std::string::npos ||
                       (!s.empty() && (s.front() == ' ' || s.back() == ' '));
    if (!quote)
        return s;
    std::string out = "\"";
    for (char c : s)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string csvLine(const std::vector<AnsiString>& fields)
{
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i)
        out += (i ? ";" : "") + csvField(fields[i]);
    return out + "\r\n";
}

std::string html(const AnsiString& text)
{
    std::string out;
    for (char c : AnsiToUtf8(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

const char* rowClass(TReportRow::Kind k)
{
    switch (k) {
    case TReportRow::Group: return "group";
    case TReportRow::Subtotal: return "subtotal";
    case TReportRow::Total: return "total";
    case TReportRow::Detail: break;
    }
    return "detail";
}

void writePdf(const TReportDocument& document, const AnsiString& path)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw EReportError(path + ": saving as PDF needs the graphical session (no QGuiApplication is running)");
    QSaveFile file(QString::fromStdString(AnsiToUtf8(path)));
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(path + ": cannot be written: " + Utf8ToAnsi(file.errorString().toStdString()));
    {
        QPdfWriter writer(&file);
        const int dpi = 600;
        writer.setResolution(dpi);
        writer.setPageSize(QPageSize(QSizeF(document.PageWidth, document.PageHeight), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(QString::fromStdString(AnsiToUtf8(document.Title)));
        writer.setCreator(QStringLiteral("Ped03400"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw EReportError(path + ": the PDF cannot be started");
        for (size_t i = 0; i < document.Pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            PaintReportPage(painter, document, i, dpi / 25.4);
        }
        painter.end();
    }
    if (!file.commit())
        throw EReportError(path + ": cannot be written: " + Utf8ToAnsi(file.errorString().toStdString()));
}

AnsiString extensionOf(const AnsiString& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    if (dot == AnsiString::npos || (slash != AnsiString::npos && dot < slash))
        return {};
    return LowerCase(path.substr(dot + 1));
}

} // namespace

std::string ReportToCsv(const TReportDocument& d)
{
    std::string out = "\xEF\xBB\xBF" + csvLine({d.Title});
    for (const auto& [label, value] : d.Header)
        out += csvLine({label, value});
    out += "\r\n" + csvLine(d.Columns);
    for (const TReportRow& row : d.Rows)
        out += csvLine(row.Cells);
    return out;
}

std::string ReportToHtml(const TReportDocument& d)
{
    std::string out = "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                      html(d.Title) + "</title>\n<style>\n"
                      "body { font-family: sans-serif; font-size: 10pt; }\n"
                      "table { border-collapse: collapse; }\n"
                      "th, td { padding: 2px 6px; }\n"
                      "thead th { border-bottom: 1px solid #000; text-align: left; }\n"
                      ".num { text-align: right; }\n"
                      "tr.group td { font-weight: bold; padding-top: 8px; }\n"
                      "tr.subtotal td, tr.total td { font-weight: bold; border-top: 1px solid #000; }\n"
                      "</style>\n</head>\n<body>\n<h1>" +
                      html(d.Title) + "</h1>\n<p>" + html(d.ReportCode) + "</p>\n<dl>\n";
    for (const auto& [label, value] : d.Header)
        out += "<dt>" + html(label) + "</dt><dd>" + html(value) + "</dd>\n";
    out += "</dl>\n<table>\n<thead><tr>";
    for (size_t c = 0; c < d.Columns.size(); ++c)
        out += std::string(c < d.NumericColumns.size() && d.NumericColumns[c] ? "<th class=\"num\">" : "<th>") +
               html(d.Columns[c]) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    for (const TReportRow& row : d.Rows) {
        out += std::string("<tr class=\"") + rowClass(row.RowKind) + "\">";
        if (row.RowKind == TReportRow::Group) {
            out += "<td colspan=\"" + std::to_string(d.Columns.size()) + "\">" +
                   html(row.Cells.empty() ? AnsiString() : row.Cells[0]) + "</td>";
        } else {
            for (size_t c = 0; c < row.Cells.size(); ++c)
                out += std::string(c < d.NumericColumns.size() && d.NumericColumns[c] ? "<td class=\"num\">" : "<td>") +
                       html(row.Cells[c]) + "</td>";
        }
        out += "</tr>\n";
    }
    return out + "</tbody>\n</table>\n</body>\n</html>\n";
}

void SaveReport(const TReportDocument& document, const AnsiString& path)
{
    const AnsiString ext = extensionOf(path);
    if (ext == "pdf")
        writePdf(document, path);
    else if (ext == "csv")
        WriteFileAtomically(path, ReportToCsv(document));
    else if (ext == "htm" || ext == "html")
        WriteFileAtomically(path, ReportToHtml(document));
    else
        throw EReportError(path + ": a report is saved as PDF, CSV or HTML (.pdf, .csv, .html), not as '" +
                           (ext.empty() ? AnsiString("(no extension)") : "." + ext) + "'");
}
