#pragma once
// The report preview: the pages as paper, zoom in and out or to the whole page, page by page
// ("Página n de m", "Página 1 de ..." while the rest is laid out), printing. Keys: PgUp/PgDn,
// Ctrl+Home/Ctrl+End, + and -, Ctrl+P, Esc.
#include "ReportViewer.h"

#include <QDialog>

#include <exception>
#include <functional>

class QLabel;
class QPrinter;
class QScrollArea;
class QToolButton;

class TPreviewDialog : public QDialog {
public:
    // print is what the print button does (ask for a printer and print). A job still laying the
    // document out is stepped between the user's events while the preview is open; closing the
    // preview leaves the rest unread.
    TPreviewDialog(const TReportDocument& document, std::function<void()> print, QWidget* parent = nullptr,
                   TReportJob* job = nullptr);
    // What the job raised while the preview stepped it; the preview closes then.
    std::exception_ptr Failure() const { return failure_; }

    size_t Page() const { return page_; }
    void SetPage(size_t page);
    void FirstPage() { SetPage(0); }
    void PreviousPage() { SetPage(page_ > 0 ? page_ - 1 : 0); }
    void NextPage() { SetPage(page_ + 1); }
    void LastPage() { SetPage(pageCount() > 0 ? pageCount() - 1 : 0); }
    // 1.0 shows the paper at its real size on the screen.
    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);
    void ZoomIn() { SetZoom(zoom_ * 1.25); }
    void ZoomOut() { SetZoom(zoom_ / 1.25); }
    void FitPage();
    QString PageText() const;

private:
    size_t pageCount() const { return document_.PageCount(); }
    void refresh();
    void refreshControls();
    void stepJob();

    const TReportDocument& document_;
    TReportJob* job_;
    std::exception_ptr failure_;
    std::function<void()> print_;
    size_t page_ = 0;
    double zoom_ = 1.0;
    QScrollArea* scroll_;
    QWidget* paper_;
    QLabel* pageLabel_;
    QLabel* zoomLabel_;
    QToolButton* first_;
    QToolButton* previous_;
    QToolButton* next_;
    QToolButton* last_;
    QToolButton* printButton_;
};

// Prints the document onto a printer that is set up already: its page range (every page when
// none is chosen), at the paper size of the document. std::runtime_error when the printer cannot
// be opened.
void PrintDocument(QPrinter& printer, const TReportDocument& document);
// Asks for a printer (QPrintDialog, run by execDialog) and prints; false when the user cancels
// or the report has no page.
bool PrintWithDialog(const TReportDocument& document, QWidget* parent, const std::function<int(QDialog&)>& execDialog);
