#pragma once
// What the application tells and asks the user in small modal steps: messages, failures, a line
// of text, a popup menu.
#include "AnsiString.h"

#include <optional>
#include <vector>

class TControl;

enum class TMessageKind { Error, Warning, Information };

// Each call returns only when the user has closed what it showed.
class TPrompts {
public:
    virtual ~TPrompts() = default;
    virtual void ShowMessage(TMessageKind kind, const AnsiString& text) = 0;
    // A failure the host's general handling reports: the user's text, with the technical text as
    // its details where they can be shown.
    virtual void ShowFailure(const AnsiString& text, const AnsiString& detail)
    {
        (void)detail;
        ShowMessage(TMessageKind::Error, text);
    }
    // The text typed, or nothing when the user cancelled.
    virtual std::optional<AnsiString> PromptText(const AnsiString& caption, const AnsiString& prompt,
                                                 const AnsiString& value) = 0;
    // A popup menu under a control: the index of the item chosen, or -1 when the user closed it.
    virtual int PopupMenu(const std::vector<AnsiString>& items, const TControl* at) = 0;
};
