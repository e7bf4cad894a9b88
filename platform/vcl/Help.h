#pragma once
// Help pages: HTML files, one per help context, in a folder named after the help file under the
// application's help directory ("PEDHelp.hlp" context 12203400 is PEDHelp/12203400.html), with the
// file's index.html for a context that has no page of its own.
#include "Exceptions.h"

class EHelpError : public Exception {
    using Exception::Exception;
};

// The page to show (a UTF-8 path). EHelpError, a sentence for the user, when the help file's
// folder has neither the page nor an index.
std::string FindHelpPage(const std::string& helpDirectory, const AnsiString& helpFile, int context);
