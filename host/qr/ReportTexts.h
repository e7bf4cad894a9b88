#pragma once
// The words the report kit shows to users, in one place. Texts are code page 1252 like every text
// of the system; the sheet names are UTF-8 because the spreadsheet library takes them so.
#include "AnsiString.h"

namespace ReportTexts {

// Pages
AnsiString NoRows();                                   // a report with no rows
AnsiString IssuedOn(const AnsiString& date);           // the page header's issue date
AnsiString Continued(const AnsiString& groupHeading);  // a group heading repeated on a new page
AnsiString CodeColumn(const AnsiString& groupCaption); // the table column of a group's code
AnsiString IssuedLabel();                              // "Emitido em", for the table forms
AnsiString GroupTotal();                               // a group footer a definition leaves out
AnsiString GrandTotal();                               // the total caption a definition leaves out

// Saving
AnsiString CannotSave(const AnsiString& path, const AnsiString& reason);
AnsiString UnknownSaveFormat(const AnsiString& path, const AnsiString& extension); // extension "" for none
const char* ReportSheetUtf8();
const char* ParameterSheetUtf8();
const char* ReportLabelUtf8();

// Running
AnsiString DatabaseUnreadable(const AnsiString& database);

// Listing
AnsiString BrokenDefinition(const AnsiString& fault); // a definition the chooser cannot offer

// 1234567 as "1.234.567", as counts are shown to users.
AnsiString Count(long long n);

} // namespace ReportTexts
