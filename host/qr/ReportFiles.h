#pragma once
// Report definition files in the report directory. The files are UTF-8 (a leading byte-order mark
// is allowed); in memory their text is code page 1252 like every text of the system.
#include "ReportDefinition.h"

#include <vector>

// The folder the report base form lists definitions from; the host sets it from its settings.
void SetReportDirectory(const AnsiString& directory);
AnsiString ReportDirectory();

// Definition files end in this extension.
constexpr const char* kReportExtension = ".rpt";

struct TReportDefinitionInfo {
    AnsiString FileName; // "Ped03400.rpt"
    AnsiString Path;     // directory and file name
    AnsiString Title;
};
// The definitions in the directory whose [Report] Code equals code (ignoring case), sorted by title
// and then by file name, and the faults ("<path>, line N: <what>") of the definitions that cannot be
// read, whatever their code, each also written to the log once a session. A missing directory has
// none.
struct TReportListing {
    std::vector<TReportDefinitionInfo> Definitions;
    std::vector<AnsiString> Faults;
};
TReportListing ListReportDefinitions(const AnsiString& directory, const AnsiString& code);

// Definitions larger than this are refused unread.
constexpr long long kMaxReportFileSize = 1024 * 1024;

// The file's text, read once; EReportError naming the file (and the line of bytes that are no UTF-8
// or no character of code page 1252) when it cannot be read, is no regular file or is too large.
AnsiString ReadReportFile(const AnsiString& path);
TReportDefinition LoadReportDefinition(const AnsiString& path);
// Writes the text as UTF-8 through a temporary file renamed into place: a failure leaves the old
// file (or no file) as it was, and raises EReportError naming the path.
void WriteReportFile(const AnsiString& path, const AnsiString& text);
// Writes bytes the same way.
void WriteFileAtomically(const AnsiString& path, const std::string& bytes);
// A file name for a new definition of the code that no file in the directory has yet.
AnsiString NewReportDefinitionPath(const AnsiString& directory, const AnsiString& code);
// Writes a new definition of the code with that title into the directory (based on the text given,
// else a skeleton) and returns its path.
AnsiString CreateReportDefinition(const AnsiString& directory, const AnsiString& code, const AnsiString& title,
                                  const AnsiString* basedOn = nullptr);
