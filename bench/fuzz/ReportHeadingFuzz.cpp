// libFuzzer target for the listing's heading reader against the full parser: a definition the
// parser reads has the heading the listing reads, and a heading the listing refuses is refused by
// the parser too. Both throw nothing but EReportError naming the file.
#include "ReportDefinition.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<TReportHeading> heading;
    try {
        heading = ParseReportHeading(text, "Fuzz.rpt");
    } catch (const EReportError& e) {
        if (e.Message().rfind("Fuzz.rpt", 0) != 0)
            std::abort();
    }
    try {
        const TReportDefinition definition = ParseReportDefinition(text, "Fuzz.rpt");
        if (!heading || heading->Code != definition.Code || heading->Title != definition.Title)
            std::abort();
    } catch (const EReportError& e) {
        if (e.Message().rfind("Fuzz.rpt", 0) != 0)
            std::abort();
    }
    return 0;
}
