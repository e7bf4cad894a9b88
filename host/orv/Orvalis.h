#pragma once
// The host's current branch, as its settings give it.
#include "AnsiString.h"

#include <functional>

// Set by the host when it starts (and by tests).
void SetHostBranch(const AnsiString& code, const AnsiString& name, bool bound);
// The same, with the binding asked of the host each time the module wants to know.
void SetHostBranch(const AnsiString& code, const AnsiString& name, std::function<bool()> bound);

// True when the module runs bound to the current branch.
bool ModuFili();
// The current branch's code, in the stored form of branch codes, and its name.
AnsiString FiliProc();
AnsiString NomeFiliProc();
