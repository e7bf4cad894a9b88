#pragma once
// The file dialogs: where to save a file.
#include "AnsiString.h"

#include <optional>
#include <utility>
#include <vector>

struct TSaveRequest {
    AnsiString Title;
    AnsiString DefaultName;
    std::vector<std::pair<AnsiString, AnsiString>> Filters; // description, extension ("pdf")
};

class TFileDialogs {
public:
    virtual ~TFileDialogs() = default;
    // The path chosen (UTF-8, as the file system names it), or nothing when the user cancelled.
    virtual std::optional<AnsiString> SaveFileName(const TSaveRequest& request) = 0;
};
