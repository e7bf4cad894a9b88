// libFuzzer target for the edit masks: the first line of the input is a mask, the rest keys typed
// into a masked edit with it. A mask is either read or refused with EConvertError; typing keeps the
// edit text at the mask's length and Text round-trips through SetText.
#include "EditMask.h"

#include "Exceptions.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string_view mask = input.substr(0, newline);
    const std::string_view keys = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    try {
        TEditMask parsed(mask);
        TMaskEditState state(mask, 8);
        for (char key : keys) {
            switch (key) {
            case '\x01': state.Backspace(); break;
            case '\x02': state.Delete(); break;
            case '\x03': state.Clear(); break;
            case '\x04': state.SetCursor(0); break;
            default: state.TypeChar(key); break;
            }
            if (!parsed.Empty() && state.EditText().size() != parsed.Length())
                std::abort();
            if (state.Cursor() > state.EditText().size())
                std::abort();
        }
        // What code reads back and sets again reads back the same (a typed blank and an unfilled
        // position are one in the text). Without saved literals a typed character equal to a
        // literal is ambiguous in the text, so the check holds for masks that save them.
        TMaskEditState again(mask, 8);
        again.SetText(state.Text());
        if (!parsed.Empty() && parsed.SaveLiterals() && again.Text() != state.Text())
            std::abort();
        (void)FormatMaskText(mask, keys);
    } catch (const EConvertError&) {
    }
    return 0;
}
