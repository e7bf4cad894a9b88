#pragma once
// Report viewing on the Qt backend: the preview over the main window, printing through Qt's print
// dialog to a system printer, the report editor and the progress of long work. What it has done
// goes to the backend's status line.
#include "ReportViewer.h"

#include <QString>

class QDialog;
class QWidget;
class TQtBackend;

class TQtReportViewer : public TReportViewer {
public:
    explicit TQtReportViewer(TQtBackend& backend) : backend_(backend) {}

    // A queue to print to without asking (automation and tests); empty: Qt's print dialog asks,
    // starting with A4 and the printer used last.
    QString PrintTo;
    // The printer the last print went to, offered first the next time.
    const QString& LastPrinter() const { return lastPrinter_; }

    bool PreviewReport(TReportJob& job, const TReportSaver& save) override;
    bool PrintReport(TReportJob& job) override;
    bool RunReport(TReportJob& job) override;
    bool EditReport(TReportEditRequest& request) override;
    TReportProgress SaveProgress(const std::string& path) override;
    void ReportSaved(const TReportDocument& document, const std::string& path) override;
    void SaveCancelled() override;
    void SaveFailed(const std::string& path) override;

private:
    // Steps the job until enough is true or the job is done, with the progress window after the
    // backend's ProgressDelayMs; false when the user cancelled.
    bool stepWithProgress(TReportJob& job, bool (*enough)(const TReportJob&));
    // Asks for a printer (or takes PrintTo) and prints the complete document; false when cancelled.
    bool print(const TReportDocument& document, QWidget* parent);
    // Runs what a button of an open dialog does: nothing may get out into Qt's event loop.
    void guarded(const std::function<void()>& action);
    void status(const QString& text);

    TQtBackend& backend_;
    QString lastPrinter_;
};
