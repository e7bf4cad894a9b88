/*
 * Text checks and conversions for dialog fields, with one routine that shows an error through the
 * application's prompts.
 */
#include "Consiste.h"

#include "Exceptions.h"
#include "Forms.h"
#include "Prompts.h"

bool EmptyString(const AnsiString& text)
{
    // unsigned char matters: as a negative char an accented letter would compare below ' ' and
    // count as blank.
    for (unsigned char c : text)
        if (c > ' ' && c != '_' && c != '/' && c != '.' && c != '-' && c != ':')
            return false;
    return true;
}

void MensErro(const AnsiString& text, bool abort)
{
    if (!Application)
        throw EInvalidOperation("No application object to show the message: " + text);
    Application->Prompts().ShowMessage(TMessageKind::Error, text);
    if (abort)
        Abort();
}

AnsiString Ajusta(const AnsiString& text, int width)
{
    // With width 4, "12" becomes "0012" and an empty text "0000".
    AnsiString code = Trim(text);
    if (static_cast<int>(code.size()) < width)
        code.insert(0, static_cast<size_t>(width) - code.size(), '0');
    return code;
}

AnsiString PictPess(const AnsiString& type)
{
    const AnsiString t = Trim(type);
    if (t == "F")
        return "999.999.999-99;0;_";
    if (t == "J")
        return "99.999.999/9999-99;0;_";
    return "";
}
