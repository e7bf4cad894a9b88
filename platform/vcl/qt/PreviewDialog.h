#pragma once
// The report preview: the pages as paper, zoom in and out or to the whole page, page by page
// ("Página n de m", "Página 1 de ..." while the rest is laid out), a page field to type a number
// in, saving and printing. Keys: PgUp/PgDn, Ctrl+Home/Ctrl+End (the last page once it is known),
// + and - (bare, with Ctrl, on the keypad; Ctrl+= too), Ctrl+0 real size, Ctrl+wheel zooms,
// Ctrl+S, Ctrl+P, Esc. In "Página inteira" the wheel turns pages and the fit follows the window.
#include "ReportViewer.h"

#include <QDialog>

#include <exception>
#include <functional>

class QLabel;
class QLineEdit;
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
    // What "Salvar..." (Ctrl+S) does; without one the button is disabled.
    void SetSave(std::function<void()> save);

    size_t Page() const { return page_; }
    void SetPage(size_t page);
    void FirstPage() { SetPage(0); }
    void PreviousPage() { SetPage(page_ > 0 ? page_ - 1 : 0); }
    void NextPage() { SetPage(page_ + 1); }
    // The last page; while pages are still laid out, the last one once the count is known.
    void LastPage();
    // 1.0 shows the paper at its real size on the screen.
    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);
    void ZoomIn() { SetZoom(zoom_ * 1.25); }
    void ZoomOut() { SetZoom(zoom_ / 1.25); }
    // "Página inteira": the whole page in the window, kept as the window is resized, until the
    // zoom is changed.
    void FitPage();
    bool Fitting() const { return fitting_; }
    QString PageText() const;
    QLineEdit* PageField() const { return pageField_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    size_t pageCount() const { return document_.PageCount(); }
    void setZoom(double zoom);
    void fit();
    void goToTypedPage();
    bool wheel(QWheelEvent* event);
    void refresh();
    void refreshControls();
    void stepJob();

    const TReportDocument& document_;
    TReportJob* job_;
    std::exception_ptr failure_;
    std::function<void()> print_;
    std::function<void()> save_;
    size_t page_ = 0;
    double zoom_ = 1.0;
    bool fitting_ = false;
    bool lastWhenKnown_ = false;
    int wheelTurn_ = 0; // eighths of a degree not yet turned into a page
    QScrollArea* scroll_;
    QWidget* paper_;
    QLineEdit* pageField_;
    QLabel* pageLabel_;
    QLabel* zoomLabel_;
    QToolButton* first_;
    QToolButton* previous_;
    QToolButton* next_;
    QToolButton* last_;
    QToolButton* printButton_;
    QToolButton* saveButton_;
};

// Prints the document onto a printer that is set up already: its page range (every page when
// none is chosen), at the paper size of the document. std::runtime_error when the printer cannot
// be opened.
void PrintDocument(QPrinter& printer, const TReportDocument& document);
// Asks for a printer (QPrintDialog, run by execDialog) and prints; false when the user cancels
// or the report has no page. The dialog starts with the document's paper (A4 for an A4 report)
// and the printer named by printerName when there is one; printerName is then the printer used.
bool PrintWithDialog(const TReportDocument& document, QWidget* parent, const std::function<int(QDialog&)>& execDialog,
                     QString& printerName);
bool PrintWithDialog(const TReportDocument& document, QWidget* parent, const std::function<int(QDialog&)>& execDialog);
// Prints on the system printer of that name without asking; std::runtime_error naming it when
// there is no such printer or it cannot be opened.
void PrintToPrinter(const TReportDocument& document, const QString& printerName);
