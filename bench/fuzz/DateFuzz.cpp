// libFuzzer target for dates: TryStrToDate and StrToDate agree on every text, and a date read or
// made from a day number is written by DateToStr as dd/mm/yyyy and read back as the same day.
#include "DateTime.h"

#include "Exceptions.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void roundTrip(TDateTime date)
{
    const AnsiString shown = DateToStr(date);
    TDateTime again;
    if (shown.size() != 10 || !TryStrToDate(shown, again) || again != date || DateToStr(again) != shown)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TDateTime read;
    const bool ok = TryStrToDate(text, read);
    try {
        const TDateTime strict = StrToDate(text);
        if (!ok || strict != read)
            std::abort();
    } catch (const EConvertError&) {
        if (ok)
            std::abort();
    }
    if (ok)
        roundTrip(read);

    // The same input as a day number within 01/01/0001 .. 31/12/9999.
    int32_t day = 0;
    std::memcpy(&day, data, size < sizeof day ? size : sizeof day);
    const int32_t first = -693593, last = 2958465;
    roundTrip(TDateTime(first + static_cast<int32_t>(static_cast<uint32_t>(day) % (last - first + 1))));
    return 0;
}
