// libFuzzer target for the code page 1252 conversion: any text of the code page's defined bytes
// round-trips through UTF-8, any valid UTF-8 round-trips through code page 1252 (escapes and all),
// and any UTF-8 (valid or not) converts without failing into a text that converts back and forth
// unchanged; what AnsiToUtf8 writes is always valid UTF-8.
#include "AnsiString.h"

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool undefinedIn1252(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

// iconv decides what valid UTF-8 is, independently of the code under test.
bool validUtf8(std::string_view text)
{
    static const iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        std::abort();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(text.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(text.data());
    char* dst = out.data();
    size_t srcLeft = text.size(), dstLeft = out.size();
    return iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) && srcLeft == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string utf8 = AnsiToUtf8(input);
    if (!validUtf8(utf8))
        std::abort();
    if (std::none_of(input.begin(), input.end(), undefinedIn1252) && Utf8ToAnsi(utf8) != input)
        std::abort();

    // An escape takes 8 bytes for a character of 2 or more.
    const AnsiString ansi = Utf8ToAnsi(input);
    if (ansi.size() > 4 * input.size() || Utf8ToAnsi(AnsiToUtf8(ansi)) != ansi)
        std::abort();
    if (validUtf8(input) && AnsiToUtf8(ansi) != input)
        std::abort();
    return 0;
}
