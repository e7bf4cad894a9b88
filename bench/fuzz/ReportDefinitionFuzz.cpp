// libFuzzer target for report definitions: any text either parses or throws EReportError naming
// the file and a line; anything else (a crash, another exception, a hang) is a finding.
#include "ReportDefinition.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        ParseReportDefinition(std::string_view(reinterpret_cast<const char*>(data), size), "Fuzz.rpt");
    } catch (const EReportError& e) {
        if (e.Message().rfind("Fuzz.rpt", 0) != 0)
            std::abort();
    }
    return 0;
}
