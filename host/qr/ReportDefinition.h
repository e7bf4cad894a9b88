#pragma once
// Report definitions: a small INI-like text that a report author writes by hand.
//
//   ; a comment (outside query sections)
//   [Report]
//   Code = Ped03400
//   Title = Pedido Parcialmente Atendido
//   Page = A4                    optional: A3, A4, A5, Letter, Legal, or "width x height" in mm
//   Orientation = Landscape      optional: Portrait or Landscape turns the size; none keeps it
//
//   [Query]                      the report's query, verbatim up to the next section; a read-only
//   SELECT ... :P_CDFILIAL ...   SELECT (or WITH); its ":NAME" markers are the report's parameters
//   [Query IB]                   optional texts per database dialect: IB, Oracle, MSSQL
//
//   [Lookup NMFILIAL]            a small query for the header, run with the report's parameters;
//   SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL      its rows are joined with ", "
//   [Lookup NMFILIAL IB]         optional texts of a lookup per dialect, as for the query
//
//   [Header]                     label | value | optional condition NAME=value
//   Filial   | {P_CDFILIAL} - {NMFILIAL}        {NAME}: a parameter (dates dd/mm/yyyy), a lookup,
//   Clientes | Todos | L_CLIENTE=T              or a column of the first row; "{{" is a "{"
//   Clientes | {CLIENTES}                       the first line of a label whose condition holds wins
//
//   [Columns]                    field | title | width in mm | left, right or center | format
//   QTPEDIDA | Qt. pedida | 24 | right | 0.000       formats: text, date, integer (a number
//   NRPEDIDO | Pedido     | 16 | right | integer     without thousands dots), 0, 0.0, 0.00, ...
//
//   [Group]                      a grouping level: a change of Field starts a new group
//   Field = CDCLIENTE
//   Header = Cliente {CDCLIENTE} - {NMRAZSOCCLIE}    templates over the group's first row
//   Footer = Total do cliente {CDCLIENTE}
//   [Group 2]                    optional levels within it, in order: [Group 2], [Group 3] ...
//   Field = NRPEDIDO             (the query orders its rows by the levels' fields)
//
//   [Totals]                     sums per group and over the report, of number columns
//   Fields = QTPEDIDA, QTATENDIDA
//   Caption = Total geral
//
//   [List]                       optional: a parameter that holds a list of codes of a column
//   Parameter = L_CLIENTE        ';000001;000017;' (the outer semicolons optional, empty pieces
//   Column = CDCLIENTE           naming nothing), or the value All for every row. The query must
//   All = T                      give the same rows for a list as for All with only the listed
//   Longest = 21                 codes kept. A list of LocalFrom codes or more runs the query
//   LocalFrom = 40000            with All, and the rows whose Column is not listed are left out
//                                as they arrive: cheaper than the database's join once most
//                                codes are listed. A shorter list goes to the query with each
//                                code once. Codes compare as the database compares them (on
//                                Firebird and SQL Server trailing blanks do not count). A piece
//                                longer than Longest (optional) keeps the list in the database,
//                                whose query rejects it. LocalFrom is 40000 if not given. The
//                                header and its lookups see the list as given.
//
// Texts here are code page 1252; the files are UTF-8 (see ReportFiles.h).
#include "AnsiString.h"
#include "Exceptions.h"
#include "ReportDocument.h"
#include "ReportTexts.h"

#include <optional>
#include <string_view>
#include <vector>

// A fault in a report definition or in running it: the message names the file and the line.
class EReportError : public Exception {
public:
    using Exception::Exception;
};

// "{NAME}" placeholders between literal pieces.
struct TReportTemplate {
    struct Piece {
        bool IsName = false;
        AnsiString Text; // the literal, or the name
    };
    std::vector<Piece> Pieces;
    int Line = 0;
};

struct TReportColumn {
    enum Kind { Text, Date, Number };
    AnsiString Field, Title;
    double Width = 20; // mm
    TReportText::Align Alignment = TReportText::Left;
    Kind Format = Text;
    int Decimals = 0;    // Number
    bool Grouped = true; // Number: thousands dots ("integer" has none: order numbers, items)
    int Line = 0;
};

struct TReportLookup {
    AnsiString Name, Sql, SqlIB, SqlOracle, SqlMSSQL;
    int Line = 0;
};

struct TReportHeaderLine {
    AnsiString Label;
    TReportTemplate Value;
    AnsiString WhenName, WhenValue; // no condition when WhenName is empty
    int Line = 0;
};

struct TReportGroup {
    AnsiString Field;
    TReportTemplate Header, Footer;
    int Line = 0;
};

struct TReportTotals {
    std::vector<AnsiString> Fields;
    AnsiString Caption = ReportTexts::GrandTotal();
    int Line = 0;
};

// [List]; none when Parameter is empty.
struct TReportListFilter {
    static constexpr size_t kLocalFrom = 40000; // measured on Ped03400: bench/ListBench.cpp
    AnsiString Parameter, Column, All;
    size_t Longest = 0; // 0: any length
    size_t LocalFrom = kLocalFrom;
    int Line = 0, ColumnLine = 0;
};

struct TReportDefinition {
    AnsiString FileName;
    AnsiString Code, Title;
    double PageWidth = 210, PageHeight = 297; // mm, orientation applied; A4 portrait by default
    AnsiString Sql, SqlIB, SqlOracle, SqlMSSQL;
    int SqlLine = 0;
    std::vector<TReportLookup> Lookups;
    std::vector<TReportHeaderLine> Header;
    std::vector<TReportColumn> Columns;
    std::vector<TReportGroup> Groups; // outer first
    TReportTotals Totals;             // no totals when Fields is empty
    TReportListFilter List;

    // The markers of the query texts, each name once, in order of first appearance.
    std::vector<AnsiString> ParamNames() const;
    const TReportLookup* FindLookup(std::string_view name) const;
    // "<file>, line N: <what>"
    [[noreturn]] void Fail(int line, std::string_view what) const;
};

// A pure function of the text; EReportError naming fileName and the line of the first fault.
TReportDefinition ParseReportDefinition(std::string_view text, std::string_view fileName);

// Only the [Report] section's Code and Title, for listing, read as ParseReportDefinition reads them:
// EReportError naming fileName and the line of a fault in a section heading or in [Report].
struct TReportHeading {
    AnsiString Code, Title;
};
TReportHeading ParseReportHeading(std::string_view text, std::string_view fileName);
// The same, nullopt when the heading cannot be read.
std::optional<TReportHeading> ReadReportHeading(std::string_view text);

// The definition a new report starts from: the given one with a new title, else a skeleton.
AnsiString NewReportDefinitionText(const AnsiString& code, const AnsiString& title,
                                   const AnsiString* basedOn = nullptr);
