#pragma once
// Help pages shown beside the forms.
#include "AnsiString.h"

#include <string>

// A help page for a help file's context (Help.h finds it).
struct THelpRequest {
    AnsiString HelpFile;
    int Context = 0;
    std::string Page; // the HTML file, a UTF-8 path
};

class THelpViewer {
public:
    virtual ~THelpViewer() = default;
    // Shows the page; it waits for nothing.
    virtual void ShowHelp(const THelpRequest& request) = 0;
};
