#pragma once
// What the scale benchmarks share across their source files: the environment's report designer
// on the scale database, and the process's resident memory.
#include "Database.h"

class TReportDesignerDialog;

TReportDesignerDialog& ScaleReportDesigner();
const DatabaseSettings& ScaleSettings();
double ResidentMiB();
// After handing freed memory back to the system, so each measure starts from the same place.
double SettledResidentMiB();
