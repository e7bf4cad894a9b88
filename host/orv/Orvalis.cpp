#include "Orvalis.h"

namespace {
struct HostBranch {
    AnsiString Code, Name;
    bool Bound = false;
};
HostBranch& hostBranch()
{
    static HostBranch branch;
    return branch;
}
} // namespace

void SetHostBranch(const AnsiString& code, const AnsiString& name, bool bound) { hostBranch() = {code, name, bound}; }

bool ModuFili() { return hostBranch().Bound; }

AnsiString FiliProc() { return hostBranch().Code; }

AnsiString NomeFiliProc() { return hostBranch().Name; }
