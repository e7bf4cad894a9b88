/*
 * Finds a text by scanning the lines from the top on each call, so changes to the list count at
 * once.
 */
#include "Orv_msg.h"

#include "ClassBuilder.h"

AnsiString TMessages::Msg(const AnsiString& key) const
{
    for (const AnsiString& line : messages_.Lines) {
        const size_t bar = line.find('|');
        // A line without a bar is passed over.
        if (bar != AnsiString::npos && line.compare(0, bar, key) == 0)
            return line.substr(bar + 1);
    }
    throw EInvalidOperation((Name().empty() ? ClassName() : Name()) + ": no message with the key '" + key + "'");
}

BEGIN_CLASS(TMessages).Strings("Messages", &TMessages::Messages);
END_CLASS
