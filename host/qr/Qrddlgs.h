#pragma once
// The report kit's routines for report dialogs.
#include "AnsiString.h"
#include "Params.h"

// True exactly when the report's parameter list holds a parameter of that name (its own lookup by
// name, case-insensitive); false for a null list. Names are compared whole.
bool ExistParam(TParams* params, const AnsiString& name);
