#pragma once
// Text as the system keeps it: single-byte code page 1252 in a std::string.
// Conversion to UTF-8 happens only at the Qt and database boundaries.
#include <initializer_list>
#include <string>
#include <string_view>

using AnsiString = std::string;

// Real converters (iconv); bytes 1252 leaves undefined become U+FFFD / '?'.
std::string AnsiToUtf8(std::string_view ansi);
AnsiString Utf8ToAnsi(std::string_view utf8);

// Characters with codes 0 to 32 removed at the ends.
AnsiString Trim(std::string_view s);
AnsiString TrimLeft(std::string_view s);
AnsiString TrimRight(std::string_view s);

// ASCII letters only; accented 1252 letters are left as they are.
AnsiString UpperCase(std::string_view s);
AnsiString LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);

AnsiString IntToStr(long long value);
// The number in s (blanks around it allowed), else the default.
long long StrToIntDef(std::string_view s, long long defaultValue);

// Lays the arguments into the "%s" (and "%d") placeholders in order; "%%" is a percent sign.
AnsiString Format(std::string_view format, std::initializer_list<std::string_view> args);
