#pragma once
// The application-level services the forms reach through the application object: dialogs,
// prompts, help and report viewing. Whoever makes the application scope hands them over; a
// backend offers its own set by default.
#include <optional>
#include <stdexcept>
#include <string>

class TListDialogs;
class TFileDialogs;
class TPrompts;
class THelpViewer;
class TReportViewer;

// A failure of a service itself (a scripted answer missing): not a user-level error, so the
// event dispatch passes it on instead of showing it, even when a handler caught it on its way.
class EBackendFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the services' own failures are kept for the dispatch.
class TServiceFailures {
public:
    virtual ~TServiceFailures() = default;
    // The failure raised during the current event, taken once: the event dispatch raises it again
    // when a handler that catches everything has swallowed it.
    virtual std::optional<std::string> TakeFailure() = 0;
};

// Any of them may be missing; asking the application for a missing one is an EInvalidOperation.
struct TUserServices {
    TListDialogs* ListDialogs = nullptr;
    TFileDialogs* FileDialogs = nullptr;
    TPrompts* Prompts = nullptr;
    THelpViewer* HelpViewer = nullptr;
    TReportViewer* ReportViewer = nullptr;
    TServiceFailures* Failures = nullptr; // none where the services never fail on their own
};
