#pragma once
// Running a parsed definition on the host's connections: the part of the designer that talks to
// the database.
#include "Qrdesign.h"
#include "ReportDefinition.h"

#include <optional>

struct TReportConnections {
    TADOConnection* ADOConnection = nullptr;
    TIBDatabase* DataBase = nullptr;
    TIBTransaction* Transaction = nullptr; // read-only
};

// The laid-out report, or nullopt when BeforeGetQueryParams cancelled it.
std::optional<TReportDocument> RunReportDefinition(const TReportDefinition& definition,
                                                   const TReportConnections& connections,
                                                   const TBeforeGetQueryParamsEvent& beforeGetQueryParams);
