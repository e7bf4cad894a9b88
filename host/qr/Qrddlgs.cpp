/*
 * Tests the list pointer first, so no lookup runs on null.
 */
#include "Qrddlgs.h"

bool ExistParam(TParams* params, const AnsiString& name) { return params && params->FindParam(name); }
