#pragma once
// What the scale benchmarks of every source file share: the database, the dialog's client query
// read from its description, and a report designer on the host's data module.
#include "Adoibquery.h"
#include "Database.h"
#include "Qrdesign.h"

const DatabaseSettings& ScaleSettings();
TADOIBQuery& ScaleClientQuery();
TReportDesignerDialog& ScaleDesigner();
