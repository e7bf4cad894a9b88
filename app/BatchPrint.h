#pragma once
// Printing a report without a window: the report laid out to its end, written as the kit's PDF
// and handed to a print queue of the system's print service (CUPS).
#include "HeadlessBackend.h"

#include <string>

// True when the print service knows a queue of that name.
bool PrintQueueExists(const std::string& queue);

// The headless viewer whose print goes to a queue: PrintReport sends the PDF and keeps the job id
// the print service gave; a refusal raises Exception naming the queue and the service's reason.
class TBatchPrintViewer : public THeadlessReportViewer {
public:
    TBatchPrintViewer(THeadlessBackend& backend, std::string queue)
        : THeadlessReportViewer(backend), queue_(std::move(queue))
    {
    }
    bool PrintReport(TReportJob& job) override;
    // The job accepted by the print service, 0 while none was.
    int JobId() const { return jobId_; }
    const std::string& Queue() const { return queue_; }

private:
    std::string queue_;
    int jobId_ = 0;
};
