#pragma once
// Running a parsed definition on the host's connections: the part of the designer that talks to
// the database. A run reads the query forward, a batch of rows a step, into the layout.
#include "Qrdesign.h"
#include "ReportDefinition.h"
#include "ReportViewer.h"

#include <functional>
#include <memory>
#include <optional>

struct TReportConnections {
    TADOConnection* ADOConnection = nullptr;
    TIBDatabase* DataBase = nullptr;
    TIBTransaction* Transaction = nullptr; // read-only
};

// Words a database failure of a report's query for the user: given "<file>, line N: <driver's
// text>", the message to show, or nullopt to show that text as it is. The layer that owns the
// routines a query relies on (the client lists) knows their failures; the kit does not.
using TReportFailureWording = std::function<std::optional<AnsiString>(const AnsiString& databaseText)>;

class TReportRun : public TReportJob {
public:
    // Builds the parameter list and raises BeforeGetQueryParams; null when the event cancelled
    // the run. The first step opens the query. Database errors name the definition's line.
    // ownTransaction, when given, is the read-only transaction of connections, kept for the run.
    // wordFailure, when given, words the query's failures (see TReportFailureWording).
    static std::unique_ptr<TReportRun> Start(TReportDefinition definition, const TReportConnections& connections,
                                             std::unique_ptr<TIBTransaction> ownTransaction,
                                             const TBeforeGetQueryParamsEvent& beforeGetQueryParams,
                                             TReportFailureWording wordFailure = {});
    ~TReportRun() override;

    bool Step() override;
    const TReportDocument& Document() const override { return document_; }
    size_t RowsRead() const override { return document_.DataRows; }
    TReportDocument TakeDocument() { return std::move(document_); }

    // Rows laid out per step: small enough that the window repaints between steps.
    static constexpr size_t kBatchRows = 200;

private:
    struct State;
    explicit TReportRun(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
    TReportDocument document_;
};
