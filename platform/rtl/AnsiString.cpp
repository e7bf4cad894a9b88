#include "AnsiString.h"

#include "Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <iconv.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// iconv's answer for one text, replacing what it cannot convert; used only to fill the tables.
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
            out.append(replacement);
            ++src;
            --srcLeft;
        }
    }
    return out;
}

constexpr std::string_view kUnknownCharacter = "\xEF\xBF\xBD"; // U+FFFD
constexpr char kUnknownByte = '?';

// The bytes of a UTF-8 sequence of up to 4 bytes packed into one number, for lookup.
uint32_t packed(std::string_view sequence)
{
    uint32_t key = 0;
    for (char c : sequence)
        key = key << 8 | static_cast<unsigned char>(c);
    return key;
}

// Code page 1252 is single-byte: the converter's answer for each of the 256 bytes, asked once,
// gives every conversion. Opening a converter per call cost ten times the conversion itself.
struct CodePageTables {
    std::string toUtf8[256];
    // The packed UTF-8 sequence of every byte the code page defines, sorted, and its byte.
    std::vector<std::pair<uint32_t, char>> fromUtf8;

    CodePageTables()
    {
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            toUtf8[b] = convert(std::string_view(&byte, 1), "UTF-8", "CP1252", kUnknownCharacter);
            // The converter's way back decides, so a byte counts only where it round-trips.
            if (toUtf8[b] != kUnknownCharacter && convert(toUtf8[b], "CP1252", "UTF-8", "") == std::string(1, byte))
                fromUtf8.emplace_back(packed(toUtf8[b]), byte);
        }
        std::sort(fromUtf8.begin(), fromUtf8.end());
    }

    // The byte for the UTF-8 sequence (1 to 4 bytes), or nothing when the code page has none.
    std::optional<char> byteOf(std::string_view sequence) const
    {
        const uint32_t key = packed(sequence);
        auto it = std::lower_bound(fromUtf8.begin(), fromUtf8.end(), key,
                                   [](const auto& entry, uint32_t k) { return entry.first < k; });
        if (it != fromUtf8.end() && it->first == key)
            return it->second;
        return std::nullopt;
    }
};

const CodePageTables& tables()
{
    static const CodePageTables instance;
    return instance;
}

// The number of ASCII bytes from position i on, which both encodings write alike.
size_t asciiRun(std::string_view text, size_t i)
{
    size_t end = i;
    while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80)
        ++end;
    return end - i;
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length a UTF-8 lead byte announces; 1 for a byte that cannot lead.
size_t announcedLength(unsigned char lead)
{
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// The escape of a character 1252 cannot hold: lead, code point in hex, terminator.
constexpr char kEscapeLead = '\x81';
constexpr char kEscapeEnd = '\x8D';
constexpr size_t kEscapeDigits = 6;
constexpr size_t kEscapeLength = kEscapeDigits + 2;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') // a text passed through LowerCase
        return c - 'a' + 10;
    return -1;
}

bool isScalar(uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

std::string utf8Of(uint32_t cp)
{
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The code point of a well-formed UTF-8 sequence (shortest form, no surrogate), else nothing.
std::optional<uint32_t> codePointOf(std::string_view sequence)
{
    const auto lead = static_cast<unsigned char>(sequence[0]);
    const size_t length = announcedLength(lead);
    if (length == 1 || sequence.size() != length)
        return std::nullopt;
    uint32_t cp = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(sequence[k]);
        if (!isContinuation(c))
            return std::nullopt;
        cp = cp << 6 | (c & 0x3F);
    }
    static constexpr uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < shortest[length] || !isScalar(cp))
        return std::nullopt;
    return cp;
}

// The UTF-8 of the escape at the start of text, or nothing when it is no escape Utf8ToAnsi writes.
std::optional<std::string> unescaped(std::string_view text, const CodePageTables& t)
{
    if (text.size() < kEscapeLength || text[0] != kEscapeLead || text[kEscapeLength - 1] != kEscapeEnd)
        return std::nullopt;
    uint32_t cp = 0;
    for (size_t k = 1; k <= kEscapeDigits; ++k) {
        const int digit = hexValue(text[k]);
        if (digit < 0)
            return std::nullopt;
        cp = cp << 4 | static_cast<uint32_t>(digit);
    }
    if (cp < 0x80 || !isScalar(cp))
        return std::nullopt;
    std::string utf8 = utf8Of(cp);
    if (t.byteOf(utf8)) // 1252 holds it as a byte, so no escape stands for it
        return std::nullopt;
    return utf8;
}

void appendEscape(AnsiString& out, uint32_t cp)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    out += kEscapeLead;
    for (int shift = 4 * (kEscapeDigits - 1); shift >= 0; shift -= 4)
        out += digits[cp >> shift & 0xF];
    out += kEscapeEnd;
}

bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

} // namespace

std::string AnsiToUtf8(std::string_view ansi)
{
    const CodePageTables& t = tables();
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 4);
    size_t i = 0;
    while (i < ansi.size()) {
        const size_t run = asciiRun(ansi, i);
        out.append(ansi.data() + i, run);
        i += run;
        if (i == ansi.size())
            break;
        if (ansi[i] == kEscapeLead)
            if (std::optional<std::string> character = unescaped(ansi.substr(i), t)) {
                out += *character;
                i += kEscapeLength;
                continue;
            }
        out += t.toUtf8[static_cast<unsigned char>(ansi[i++])];
    }
    return out;
}

size_t AnsiLength(std::string_view ansi)
{
    const CodePageTables& t = tables();
    size_t characters = 0;
    for (size_t i = 0; i < ansi.size(); ++characters)
        i += ansi[i] == kEscapeLead && unescaped(ansi.substr(i), t) ? kEscapeLength : 1;
    return characters;
}

AnsiString Utf8ToAnsi(std::string_view utf8)
{
    const CodePageTables& t = tables();
    AnsiString out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const size_t run = asciiRun(utf8, i);
        out.append(utf8.data() + i, run);
        i += run;
        if (i == utf8.size())
            break;
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = std::min(announcedLength(lead), utf8.size() - i);
        if (std::optional<char> byte = t.byteOf(utf8.substr(i, length))) {
            out += *byte;
            i += length;
            continue;
        }
        if (std::optional<uint32_t> cp = codePointOf(utf8.substr(i, length))) {
            appendEscape(out, *cp);
            i += length;
            continue;
        }
        // Invalid or cut off: one '?' for the lead and its continuation bytes.
        out += kUnknownByte;
        ++i;
        while (i < utf8.size() && isContinuation(static_cast<unsigned char>(utf8[i])))
            ++i;
    }
    return out;
}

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

namespace {
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
} // namespace

// Compared in place: names are compared on every lookup, and copies cost more than the comparison.
bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    return true;
}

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
