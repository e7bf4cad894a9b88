/*
 * Holds the wording shown to users and builds the messages that take a path, a date or a fault.
 * PED_TEXT keeps one converted static string per use and returns a copy, so callers may change
 * what they get. Arguments are joined to converted text and must therefore already be in code page
 * 1252.
 */
#include "ReportTexts.h"

// The texts are written as they read, in UTF-8 like this file, and converted once each.
#define PED_TEXT(utf8)                                                                                                 \
    [] {                                                                                                               \
        static const AnsiString converted = Utf8ToAnsi(utf8);                                                          \
        return converted;                                                                                              \
    }()

namespace ReportTexts {

AnsiString NoRows() { return PED_TEXT("Nenhum registro encontrado."); }

// Built on IssuedLabel, so pages and table forms share one wording.
AnsiString IssuedOn(const AnsiString& date) { return IssuedLabel() + " " + date; }

AnsiString Continued(const AnsiString& groupHeading) { return groupHeading + PED_TEXT(" (continuação)"); }

AnsiString CodeColumn(const AnsiString& groupCaption) { return PED_TEXT("Cód. ") + groupCaption; }

AnsiString IssuedLabel() { return PED_TEXT("Emitido em"); }

AnsiString GroupTotal() { return PED_TEXT("Total"); }

AnsiString GrandTotal() { return PED_TEXT("Total geral"); }

AnsiString CannotSave(const AnsiString& path, const AnsiString& reason)
{
    return PED_TEXT("O relatório não pôde ser gravado em ") + path + " (" + reason +
           PED_TEXT("). Escolha outra pasta ou libere espaço e tente de novo.");
}

AnsiString UnknownSaveFormat(const AnsiString& path, const AnsiString& extension)
{
    // The extension comes without its dot: "doc" is shown as '.doc', and an empty one as a phrase
    // saying there is none.
    return path +
           PED_TEXT(": um relatório é salvo como PDF, CSV, HTML ou XLSX (.pdf, .csv, .html, .xlsx), não como '") +
           (extension.empty() ? PED_TEXT("(sem extensão)") : "." + extension) + "'";
}

// These skip the conversion and return string literals, which callers must not free.
const char* ReportSheetUtf8() { return "Relatório"; }
const char* ParameterSheetUtf8() { return "Parâmetros"; }
const char* ReportLabelUtf8() { return "Relatório"; }

AnsiString DatabaseUnreadable(const AnsiString& database)
{
    return PED_TEXT("O banco de dados ") + database +
           PED_TEXT(" não pôde ser lido: o arquivo está danificado, vazio ou foi trocado durante a sessão. "
                    "Restaure-o de uma cópia ou indique outro banco de dados nas configurações.");
}

AnsiString BrokenDefinition(const AnsiString& fault)
{
    return PED_TEXT("Definição de relatório com defeito, não listada: ") + fault;
}

AnsiString Count(long long n)
{
    const bool negative = n < 0;
    // Negating as unsigned keeps the smallest long long from overflowing, since its magnitude does
    // not fit a signed one.
    const std::string digits = std::to_string(negative ? -static_cast<unsigned long long>(n) : n);
    AnsiString out = negative ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // For -12345 the digits are "12345"; three remain at position 2, giving "-12.345".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += '.';
        out += digits[i];
    }
    return out;
}

} // namespace ReportTexts
