// libFuzzer target for the code page 1252 conversion: any text of the code page's defined bytes
// round-trips through UTF-8, and any UTF-8 (valid or not) converts without failing into a text
// that converts back and forth unchanged.
#include "AnsiString.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool undefinedIn1252(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string utf8 = AnsiToUtf8(input);
    if (std::none_of(input.begin(), input.end(), undefinedIn1252) && Utf8ToAnsi(utf8) != input)
        std::abort();

    const AnsiString ansi = Utf8ToAnsi(input);
    if (ansi.size() > input.size() || Utf8ToAnsi(AnsiToUtf8(ansi)) != ansi)
        std::abort();
    return 0;
}
