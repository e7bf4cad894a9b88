#pragma once
// Message tables: the texts a dialog shows, by key.
#include "Classes.h"

// Messages holds lines "key|text"; a description replaces the list whole.
class TMessages : public TComponent {
    DECLARE_CLASS(TMessages, TComponent)
public:
    using TComponent::TComponent;

    TStrings* Messages() { return &messages_; }
    // The text of the first line whose key is exactly key (case counts): everything after the
    // first "|", blanks included. EInvalidOperation naming the key and the table when none is.
    AnsiString Msg(const AnsiString& key) const;

private:
    TStrings messages_;
};
