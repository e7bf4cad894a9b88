#pragma once
// Text as the system keeps it: single-byte code page 1252 in a std::string.
// Conversion to UTF-8 happens only at the Qt and database boundaries.
#include <initializer_list>
#include <string>
#include <string_view>

using AnsiString = std::string;

// Real converters (iconv tables). A character 1252 cannot hold is kept as an escape of bytes 1252
// leaves undefined: 0x81, its code point in six upper-case hex digits, 0x8D. So any UTF-8 comes back
// exactly; invalid UTF-8 becomes '?', and an undefined byte that is no escape becomes U+FFFD.
std::string AnsiToUtf8(std::string_view ansi);
AnsiString Utf8ToAnsi(std::string_view utf8);

// The characters of a text, an escape counting as one.
size_t AnsiLength(std::string_view ansi);

// Characters with codes 0 to 32 removed at the ends.
AnsiString Trim(std::string_view s);
AnsiString TrimLeft(std::string_view s);
AnsiString TrimRight(std::string_view s);

// Calls f with each non-empty piece of a list cut at separator, in order; stops, and answers
// false, when f does.
template <typename F> bool ForEachPiece(std::string_view list, char separator, F f)
{
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(separator, start);
        if (end == std::string_view::npos)
            end = list.size();
        if (end > start && !f(list.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

// ASCII letters only; accented 1252 letters are left as they are.
AnsiString UpperCase(std::string_view s);
AnsiString LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);

AnsiString IntToStr(long long value);
// The number in s (blanks around it allowed), else the default.
long long StrToIntDef(std::string_view s, long long defaultValue);

// Lays the arguments into the "%s" (and "%d") placeholders in order; "%%" is a percent sign.
AnsiString Format(std::string_view format, std::initializer_list<std::string_view> args);
