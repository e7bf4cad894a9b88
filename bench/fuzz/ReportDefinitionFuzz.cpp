// libFuzzer target for report definitions: any text either parses or throws EReportError naming
// the file and a line; anything else (a crash, another exception, a hang) is a finding.
//
// Build (after the normal build, whose libraries it links) and run from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Iplatform/rtl -Iplatform/vcl \
//       -Iplatform/db -Ihost/qr bench/fuzz/ReportDefinitionFuzz.cpp host/qr/ReportDefinition.cpp \
//       -Lbuild/lib -l_db -l_vcl -l_rtl -Wl,-rpath,$PWD/build/lib -o /tmp/ReportDefinitionFuzz
//   mkdir -p /tmp/report-corpus && cp data/reports/*.rpt /tmp/report-corpus/
//   /tmp/ReportDefinitionFuzz -max_len=8192 -timeout=5 /tmp/report-corpus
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
