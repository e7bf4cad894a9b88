/*
 * Asks CUPS about queues and prints a report to one: the base viewer runs first, the document is
 * saved as a PDF in a temporary folder, and that file is submitted. The job id is stored last, so
 * a throw on the way leaves the earlier value.
 */
#include "BatchPrint.h"

#include "Exceptions.h"
#include "ReportWriters.h"

#include <QDir>
#include <QTemporaryDir>

#include <cups/cups.h>

bool PrintQueueExists(const std::string& queue)
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
    if (!dest)
        return false;
    cupsFreeDests(1, dest);
    return true;
}

bool TBatchPrintViewer::PrintReport(TReportJob& job)
{
    THeadlessReportViewer::PrintReport(job);
    const TReportDocument& document = job.Document();
    if (document.PageCount() == 0)
        throw Exception(Utf8ToAnsi("O relatório não tem páginas: nada foi enviado para a fila '" + queue_ + "'."));
    QTemporaryDir folder(QDir::tempPath() + "/pedhost-print-XXXXXX");
    if (!folder.isValid())
        throw Exception(Utf8ToAnsi("Não foi possível criar uma pasta temporária para imprimir: " +
                                   folder.errorString().toStdString()));
    const std::string pdf = folder.filePath("relatorio.pdf").toStdString();
    SaveReport(document, pdf);
    const std::string title = AnsiToUtf8(document.Title.empty() ? document.ReportCode : document.Title);
    // The print service copies the file into its spool before it answers: the folder may go then.
    const int id = cupsPrintFile(queue_.c_str(), pdf.c_str(), title.c_str(), 0, nullptr);
    // Job ids start at 1 and 0 means failure. cupsLastErrorString tells of the latest CUPS
    // operation, so it is read here before another one is made.
    if (id <= 0)
        throw Exception(
            Utf8ToAnsi("A fila de impressão '" + queue_ + "' não aceitou o relatório: " + cupsLastErrorString()));
    jobId_ = id;
    return true;
}
