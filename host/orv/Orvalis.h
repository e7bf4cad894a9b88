#pragma once
// The host's current branch, as its settings give it.
#include "AnsiString.h"

// Set by the host when it starts (and by tests).
void SetHostBranch(const AnsiString& code, const AnsiString& name, bool bound);

// True when the module runs bound to the current branch.
bool ModuFili();
// The current branch's code, in the stored form of branch codes, and its name.
AnsiString FiliProc();
AnsiString NomeFiliProc();
