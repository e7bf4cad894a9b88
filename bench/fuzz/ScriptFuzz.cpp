// libFuzzer target for the script reader: every script either runs or stops with EScriptError
// naming the script and the line; anything else is a finding. No dialog is open, so the commands
// that act on one are refused, and the answers queue up on the headless backend.
#include "ScriptRunner.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    THeadlessBackend backend;
    ScriptHost host;
    host.Open = [] {};
    host.Dialog = [] { return nullptr; };
    host.DialogCreated = [] { return false; };
    host.ClientList = [] { return AnsiString(); };
    std::ostringstream out;
    ScriptRunner runner(backend, host, out);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        runner.Run(in, "Fuzz.script");
    } catch (const EScriptError& e) {
        if (std::string(e.what()).rfind("Fuzz.script:", 0) != 0)
            std::abort();
    }
    return 0;
}
