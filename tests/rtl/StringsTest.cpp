#include "AnsiString.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>

using namespace std::string_literals;

struct CodePageCase {
    const char* ansi;
    const char* utf8;
};
const CodePageCase kCodePage[] = {
    {"\xE7", "\xC3\xA7"},     // c cedilla
    {"\xE3", "\xC3\xA3"},     // a tilde
    {"\xE1", "\xC3\xA1"},     // a acute
    {"\xE9", "\xC3\xA9"},     // e acute
    {"\xED", "\xC3\xAD"},     // i acute
    {"\xF3", "\xC3\xB3"},     // o acute
    {"\x80", "\xE2\x82\xAC"}, // euro sign, where 1252 differs from Latin-1
    {"Emiss\xE3o n\xBA 12", "Emiss\xC3\xA3o n\xC2\xBA 12"},
    {"", ""},
};

TEST(AnsiToUtf8, ConvertsCodePage1252BothWays)
{
    for (const auto& c : kCodePage) {
        EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8) << c.utf8;
        EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
    }
}

struct WideCase {
    const char* utf8;
    const char* ansi;
};
const WideCase kWide[] = {
    // Polish letters 1252 lacks (U+0141, U+0105) beside one it holds (o acute).
    {"\xC5\x81\xC3\xB3"
     "d\xC5\xBA Com\xC3\xA9rcio",
     "\x81"
     "000141\x8D\xF3"
     "d"
     "\x81"
     "00017A\x8D Com\xE9rcio"},
    // CJK, 3 bytes each.
    {"\xE6\x9D\xB1\xE4\xBA\xAC", "\x81"
                                 "006771\x8D\x81"
                                 "004EAC\x8D"},
    // An emoji, 4 bytes, beside c cedilla.
    {"\xF0\x9F\x98\x80\xC3\xA7", "\x81"
                                 "01F600\x8D\xE7"},
    // U+0081, a control character whose 1252 byte is undefined, and the last code point.
    {"\xC2\x81\xF4\x8F\xBF\xBF", "\x81"
                                 "000081\x8D\x81"
                                 "10FFFF\x8D"},
};

TEST(AnsiToUtf8, KeepsWhat1252CannotHoldAsAnEscapeBothWays)
{
    for (const auto& c : kWide) {
        EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
        EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8) << c.utf8;
    }
    EXPECT_EQ(AnsiLength(kWide[0].ansi), 13u);
    // LowerCase turns the hex digits to lower case; the escape still reads.
    EXPECT_EQ(AnsiToUtf8(LowerCase(kWide[2].ansi)), kWide[2].utf8);
}

TEST(AnsiToUtf8, ReplacesWhatIsNoCharacterOrNoEscape)
{
    // Malformed UTF-8: a stray continuation byte, a sequence cut off, an overlong form, a surrogate.
    EXPECT_EQ(Utf8ToAnsi("x\x80y"), "x?y");
    EXPECT_EQ(Utf8ToAnsi("x\xC3"), "x?");
    EXPECT_EQ(Utf8ToAnsi("x\xC1\x81y"), "x?y");
    EXPECT_EQ(Utf8ToAnsi("x\xED\xA0\x80y"), "x?y");
    const char* const notEscapes[] = {
        "a\x81z", // a lone undefined byte
        "a\x81"
        "00004E2Dz", // no terminator
        "a\x81"
        "004E2G\x8Dz", // no hex digit
        "a\x81"
        "00D800\x8Dz", // a surrogate
        "a\x81"
        "110000\x8Dz", // past the last code point
        "a\x81"
        "0000E7\x8Dz", // 1252 holds it as a byte
        "a\x81"
        "004E", // cut off
    };
    for (const char* text : notEscapes) {
        std::string expected = AnsiToUtf8(std::string(text).replace(1, 1, "?"));
        expected.replace(1, 1, "\xEF\xBF\xBD");
        EXPECT_EQ(AnsiToUtf8(text), expected) << text + 1;
        EXPECT_EQ(AnsiLength(text), std::string_view(text).size()) << text + 1;
    }
}

// iconv's own answer for one text: what the conversions must agree with.
std::optional<std::string> iconvAnswer(const std::string& in, const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(16, '\0');
    char* src = const_cast<char*>(in.data());
    char* dst = out.data();
    size_t srcLeft = in.size(), dstLeft = out.size();
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) && srcLeft == 0;
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
}

std::string utf8Of(char32_t code)
{
    std::string s;
    if (code < 0x80) {
        s += static_cast<char>(code);
    } else if (code < 0x800) {
        s += static_cast<char>(0xC0 | (code >> 6));
        s += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (code >> 12));
        s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (code & 0x3F));
    }
    return s;
}

TEST(AnsiToUtf8, AgreesWithIconvForEveryByte)
{
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::optional<std::string> expected = iconvAnswer(byte, "UTF-8", "CP1252");
        EXPECT_EQ(AnsiToUtf8(byte), expected.value_or("\xEF\xBF\xBD")) << "byte " << b;
        if (expected) {
            EXPECT_EQ(Utf8ToAnsi(*expected), byte) << "byte " << b;
        }
    }
}

TEST(AnsiToUtf8, EscapesWhatIconvRefusesForEveryCharacterOfThePlane)
{
    for (char32_t code = 1; code < 0x10000; ++code) {
        if (code >= 0xD800 && code < 0xE000)
            continue; // surrogates are no characters
        const std::string utf8 = utf8Of(code);
        const std::optional<std::string> expected = iconvAnswer(utf8, "CP1252", "UTF-8");
        const AnsiString ansi = Utf8ToAnsi(utf8);
        if (expected)
            ASSERT_EQ(ansi, *expected) << "U+" << std::hex << static_cast<unsigned>(code);
        else
            ASSERT_EQ(ansi.size(), 8u) << "U+" << std::hex << static_cast<unsigned>(code);
        ASSERT_EQ(AnsiToUtf8(ansi), utf8) << "U+" << std::hex << static_cast<unsigned>(code);
    }
}

TEST(AnsiToUtf8, KeepsLongTextWhole)
{
    // Longer than the converter's buffer, so the output is written in several rounds.
    AnsiString ansi;
    for (int i = 0; i < 2000; ++i)
        ansi += "\xE7\x80";
    const std::string utf8 = AnsiToUtf8(ansi);
    EXPECT_EQ(utf8.size(), 2000u * (2 + 3));
    EXPECT_EQ(Utf8ToAnsi(utf8), ansi);
}

TEST(Trim, RemovesCodesUpTo32AtBothEndsOnly)
{
    const AnsiString blanks = "\0\t\r\n \x1F\x20"s;
    EXPECT_EQ(Trim(blanks + "a b" + blanks), "a b");
    EXPECT_EQ(TrimLeft(blanks + "a\tb" + blanks), "a\tb" + blanks);
    EXPECT_EQ(TrimRight(blanks + "a\0b"s + blanks), blanks + "a\0b"s);
    EXPECT_EQ(Trim(blanks), "");
    EXPECT_EQ(Trim(""), "");
    // 0x21 and the 1252 no-break space 0xA0 are no blanks.
    EXPECT_EQ(Trim("\xA0!\xA0"), "\xA0!\xA0");
}

struct IntCase {
    const char* text;
    long long value;
};
const IntCase kInts[] = {
    {"42", 42}, {"  -7\t", -7}, {"+15", 15}, {"0", 0},    {"9223372036854775807", 9223372036854775807LL},
    {"", -1},   {"   ", -1},    {"12a", -1}, {"1 2", -1}, {"+", -1},
    {"-", -1},  {"+-5", -1},    {"--5", -1}, {"3.5", -1}, {"9223372036854775808", -1}, // one past the largest
};

TEST(StrToIntDef, ReadsAWholeNumberElseTheDefault)
{
    for (const auto& c : kInts)
        EXPECT_EQ(StrToIntDef(c.text, -1), c.value) << '"' << c.text << '"';
}

TEST(Format, LaysArgumentsIntoPlaceholdersInOrder)
{
    EXPECT_EQ(Format("Filial %s de %s", {"01", "SP"}), "Filial 01 de SP");
    EXPECT_EQ(Format("%d%% of %s", {"50", "x"}), "50% of x");
    EXPECT_EQ(Format("no placeholders", {}), "no placeholders");
    // An argument is laid in as it is, never read as a format itself.
    EXPECT_EQ(Format("[%s]", {"%s%d"}), "[%s%d]");
    EXPECT_EQ(Format("end %", {}), "end %");
}

TEST(Format, TooFewArgumentsIsAConvertError)
{
    try {
        Format("%s and %s", {"one"});
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_NE(e.Message().find("%s and %s"), std::string::npos) << e.Message();
    }
}

TEST(SameText, IgnoresTheCaseOfAsciiLettersOnly)
{
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"medCdFilial", "MEDCDFILIAL", true},
        {"", "", true},
        {"abc", "abcd", false},
        {"\xE7", "\xC7", false}, // accented letters are left as they are, as UpperCase does
        {"a\0b"s, "A\0B"s, true},
        {"a\0b"s, "a\0c"s, false},
        {"[", "{", false}, // 0x5B and 0x7B differ by the case bit but are no letters
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
}
