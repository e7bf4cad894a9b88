/*
 * Holds the branch's code, name and binding test in one process-wide record, which the setters
 * replace whole and the getters read.
 */
#include "Orvalis.h"

namespace {
struct HostBranch {
    AnsiString Code, Name;
    std::function<bool()> Bound;
};
HostBranch& hostBranch()
{
    static HostBranch branch;
    return branch;
}
} // namespace

void SetHostBranch(const AnsiString& code, const AnsiString& name, bool bound)
{
    SetHostBranch(code, name, [bound] { return bound; });
}

void SetHostBranch(const AnsiString& code, const AnsiString& name, std::function<bool()> bound)
{
    hostBranch() = {code, name, std::move(bound)};
}

// Calling an empty std::function throws, so it is tested first; before any SetHostBranch the
// answer is false.
bool ModuFili() { return hostBranch().Bound && hostBranch().Bound(); }

AnsiString FiliProc() { return hostBranch().Code; }

AnsiString NomeFiliProc() { return hostBranch().Name; }
