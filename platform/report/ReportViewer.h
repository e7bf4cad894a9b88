#pragma once
// Showing reports: the preview, printing, the report editor and the progress of a long run. The
// report kit runs a report as a job that lays out a batch of rows at a time; a viewer drives it
// between the user's events, so the window keeps repainting and the user can cancel. Each
// backend offers one (the headless one runs jobs to their end and records what was shown).
#include "ReportDocument.h"

#include <functional>
#include <string>

// A report being laid out.
class TReportJob {
public:
    virtual ~TReportJob() = default;
    // Lays out the next batch of rows; false once the report is complete. Database errors and
    // the like pass on as exceptions.
    virtual bool Step() = 0;
    virtual const TReportDocument& Document() const = 0;
    // Rows read from the query so far, for the progress shown.
    virtual size_t RowsRead() const = 0;

    bool Done() const { return Document().Complete(); }
    void RunToEnd()
    {
        while (Step()) {
        }
    }
};

// The progress of work that is no job, such as writing a file: called now and then with the
// part done; false when the user cancelled.
using TReportProgress = std::function<bool(size_t done, size_t total)>;

// What the preview's "Salvar..." does with the complete document: asks for a file and writes it.
// False when the user cancelled.
using TReportSaver = std::function<bool(const TReportDocument&)>;

struct TReportEditRequest {
    AnsiString Title;
    AnsiString DefinitionText;                // in and out
    const TReportDocument* Preview = nullptr; // the report as it stands, for the designer's view
    // The definition cannot be written back (its folder is not writable): shown, never saved;
    // ReadOnlyReason says why, in the user's words.
    bool ReadOnly = false;
    AnsiString ReadOnlyReason = {};
};

class TReportViewer {
public:
    virtual ~TReportViewer() = default;
    // Shows the report while the job lays it out, from page 1 on; a preview closed early ends the
    // job there. The preview's save runs the job to its end and hands the document to save.
    // False when the user cancelled before anything was shown.
    virtual bool PreviewReport(TReportJob& job, const TReportSaver& save) = 0;
    // Runs the job to its end, then asks for a printer and prints. False when cancelled.
    virtual bool PrintReport(TReportJob& job) = 0;
    // Runs the job to its end; a run that takes long shows its progress with a cancel button.
    // False when the user cancelled.
    virtual bool RunReport(TReportJob& job) = 0;
    // True when the user saved a changed definition into request.DefinitionText (never for a
    // read-only request).
    virtual bool EditReport(TReportEditRequest& request) = 0;
    // The progress of writing the report to path; none by default.
    virtual TReportProgress SaveProgress(const std::string& path)
    {
        (void)path;
        return {};
    }
    // Told of a report that was saved to a file (path in UTF-8; the save itself is the kit's).
    virtual void ReportSaved(const TReportDocument& document, const std::string& path) { (void)document, (void)path; }
    // Told that the user cancelled the choice of a file, or the writing: nothing was saved.
    virtual void SaveCancelled() {}
    // Told that writing the report to path failed (the failure itself is shown by whoever catches it).
    virtual void SaveFailed(const std::string& path) { (void)path; }
};
