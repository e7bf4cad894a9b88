#pragma once
// The report designer and runner that report forms carry: it runs report definitions (see
// ReportDefinition.h) on the host's connections into laid-out documents and hands them to the
// backend to preview, print, save or edit.
#include "Classes.h"
#include "Connections.h"
#include "Params.h"
#include "ReportDocument.h"
#include "ReportFiles.h" // the report directory setting and the definition files
#include "ReportViewer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class TSaveDialog;

// Raised with the parameter list of the report's query just before the query runs. The flag
// comes in true; a handler that sets it false cancels the run: no query runs and the action
// (preview, print, save) ends silently, as an abort does. Parameters the handler leaves unset
// are bound as NULL.
using TBeforeGetQueryParamsEvent = std::function<void(TParams* Params, bool& flag)>;

// The connections the report queries run on are taken as TADOIBQuery takes them; a transaction
// that is not read-only is replaced, for report queries, by a read-only one of the kit's own on
// the same database.
class TReportDesignerDialog : public TComponent, public TConnectionReferences {
    DECLARE_CLASS(TReportDesignerDialog, TComponent)
public:
    explicit TReportDesignerDialog(TComponent* owner);
    ~TReportDesignerDialog() override;

    // The dialog SaveAs asks the file name with; one of the component's own when not set.
    TSaveDialog* SaveDialog() const { return saveDialog_; }
    void SetSaveDialog(TSaveDialog* d);

    TBeforeGetQueryParamsEvent BeforeGetQueryParams;
    // Words a failure of the report's query in the user's terms (the client-list routines', say);
    // nullopt, or unset, leaves the kit's own wording.
    std::function<std::optional<AnsiString>(const AnsiString& databaseText)> FailureWording;

    // Loads the definition, builds the parameter list from the markers of the query text chosen
    // for the connected database (each name once, in order of first appearance), raises
    // BeforeGetQueryParams; the job then opens the query read-only with the values bound, reads
    // the rows forward, runs the header's lookups and lays the rows out as they arrive.
    // EReportError names the file and line of a faulty definition; database errors pass as
    // EDatabaseError; a cancelled run raises EAbort.
    std::unique_ptr<TReportJob> Start(const AnsiString& definitionPath);
    // Start, then the job run to its end.
    TReportDocument Run(const AnsiString& definitionPath);
    // The report to the backend's viewer as it is laid out; EAbort when the user cancelled the
    // run before a page was shown.
    void Preview(const AnsiString& definitionPath);
    void Print(const AnsiString& definitionPath);
    // Asks for a file (PDF, CSV, HTML or XLSX), then runs the report (EAbort when the user cancels
    // it), writes it in the format ReportSaveName gives and tells the viewer. Returns the file
    // written (UTF-8), "" when the user cancelled the file choice. The preview saves the same way
    // from the document it has laid out, with no new run.
    AnsiString SaveAs(const AnsiString& definitionPath);
    // Offers the definition's text to the backend's editor with the report as it stands (a
    // definition that does not run is offered with a warning and no preview; a cancelled run with
    // no preview; a definition whose folder may not be written, read-only). A changed text the
    // user saved is written back atomically; true then.
    bool Edit(const AnsiString& definitionPath);

    void Notification(TComponent* component, bool removing) override;

private:
    TSaveDialog* saveDialogInUse();
    // Asks for the file (the type saved last offered first, a name that says what the report
    // is); nullopt when the user cancelled.
    std::optional<std::string> askSavePath(const std::string& stem);
    // Writes the complete document with the viewer's progress and tells the viewer.
    void write(const TReportDocument& document, const std::string& path);

    TSaveDialog* saveDialog_ = nullptr;
    TSaveDialog* ownSaveDialog_ = nullptr;
    std::string savedStem_; // the name proposed for the report last started, without extension
};

// What the report is, for the name a save proposes: the code, then the parameters' short texts
// and dates as the query got them, in order, a date after a date joined by " a " ("Ped03400 0001
// 2026-01-01 a 2026-12-31"). Lists, all-markers and empty values are left out.
std::string ReportFileStem(const AnsiString& code, const TParams& params);

// The file a report is saved to: the name as given when its extension names a format the kit
// writes (.pdf, .csv, .htm, .html, .xlsx, in any case), else the name with "." + chosenType.
std::string ReportSaveName(const std::string& name, const AnsiString& chosenType);

// The network connection component of the report forms: it has no behaviour here.
class TNetConnection : public TComponent {
    DECLARE_CLASS(TNetConnection, TComponent)
public:
    using TComponent::TComponent;
};
