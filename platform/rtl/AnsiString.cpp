#include "AnsiString.h"

#include "Exceptions.h"

#include <cerrno>
#include <charconv>
#include <iconv.h>
#include <memory>

namespace {

std::string convert(std::string_view in, const char* to, const char* from, std::string_view replacement)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw EConvertError(Format("No converter from %s to %s", {from, to}));
    std::unique_ptr<void, int (*)(iconv_t)> closer(cd, iconv_close);
    std::string out;
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[512];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const int error = errno; // before append, which may allocate and so touch errno
        out.append(buffer, dst - buffer);
        if (rc == static_cast<size_t>(-1)) {
            if (error == E2BIG)
                continue;
            // An invalid or unmappable sequence: replace one byte (or one UTF-8 character) and go on.
            size_t skip = 1;
            if (std::string_view(from) == "UTF-8")
                while (skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80)
                    ++skip;
            out.append(replacement);
            src += skip;
            srcLeft -= skip;
        }
    }
    return out;
}

bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

} // namespace

std::string AnsiToUtf8(std::string_view ansi) { return convert(ansi, "UTF-8", "CP1252", "\xEF\xBF\xBD"); }

AnsiString Utf8ToAnsi(std::string_view utf8) { return convert(utf8, "CP1252", "UTF-8", "?"); }

AnsiString TrimLeft(std::string_view s)
{
    size_t b = 0;
    while (b < s.size() && isBlank(s[b]))
        ++b;
    return AnsiString(s.substr(b));
}

AnsiString TrimRight(std::string_view s)
{
    size_t e = s.size();
    while (e > 0 && isBlank(s[e - 1]))
        --e;
    return AnsiString(s.substr(0, e));
}

AnsiString Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

AnsiString UpperCase(std::string_view s)
{
    AnsiString r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

AnsiString LowerCase(std::string_view s)
{
    AnsiString r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool SameText(std::string_view a, std::string_view b) { return UpperCase(a) == UpperCase(b); }

AnsiString IntToStr(long long value) { return std::to_string(value); }

long long StrToIntDef(std::string_view s, long long defaultValue)
{
    AnsiString t = Trim(s);
    const char* first = t.data();
    // One sign at most: from_chars reads a '-', so a '+' must not be followed by another.
    if (t.size() > 1 && t[0] == '+' && t[1] != '-')
        ++first;
    long long v = 0;
    auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), v);
    if (ec != std::errc() || ptr != t.data() + t.size() || t.empty())
        return defaultValue;
    return v;
}

AnsiString Format(std::string_view format, std::initializer_list<std::string_view> args)
{
    AnsiString out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            char k = format[i + 1];
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (k == 's' || k == 'd') {
                if (next == args.end())
                    throw EConvertError(AnsiString("Format '") + AnsiString(format) + "': too few arguments");
                out.append(*next++);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
