/*
 * Shows a laid-out report one page at a time in a zoomable preview and prints it. The dialog owns
 * the current page and the zoom, and the paper widget reads both by reference, so a change to
 * either shows once refresh() has resized and repainted the paper. When a job is passed in,
 * stepJob runs it batch by batch from the event loop, and the page count can grow while the user
 * already reads. Printing does not depend on the dialog: the functions at the end fit a QPrinter
 * to the report's paper, and PrintDocument paints the chosen range onto it.
 */
#include "PreviewDialog.h"

#include "QtConvert_p.h"
#include "ReportPainter.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <stdexcept>

namespace {
constexpr double kMinZoom = 0.1, kMaxZoom = 8.0;
constexpr int kMargin = 12; // grey around the paper

// One page on its paper, at the preview's zoom.
class TPaperWidget : public QWidget {
public:
    // Keeps references to the page and the zoom, not copies, so both must outlive the widget. It
    // gets no notice when they change: the owner has to resize and update it.
    TPaperWidget(const TReportDocument& document, const size_t& page, const double& zoom)
        : document_(document), page_(page), zoom_(zoom)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        setPalette(p);
    }
    // Zoom 1.0 is true size at the screen's logical resolution: at 96 dpi that is 96 / 25.4 = 3.78
    // dots per mm, which makes a 210 mm sheet 794 pixels wide.
    double dotsPerMm() const { return zoom_ * logicalDpiX() / 25.4; }
    QSize paperSize() const
    {
        return {qRound(document_.PageWidth * dotsPerMm()), qRound(document_.PageHeight * dotsPerMm())};
    }
    QSize sizeHint() const override { return paperSize() + QSize(2 * kMargin, 2 * kMargin); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect paper(QPoint(kMargin, kMargin), paperSize());
        painter.fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50));
        painter.fillRect(paper, Qt::white);
        // A report without pages keeps page_ at 0, which is not below a count of 0, so the sheet
        // stays blank.
        if (page_ >= document_.PageCount())
            return;
        painter.translate(paper.topLeft());
        // Set after the translation, so the clip is in paper coordinates and nothing of the page
        // spills onto the grey margin.
        painter.setClipRect(QRect(QPoint(0, 0), paper.size()));
        PaintReportPage(painter, document_, page_, dotsPerMm());
    }

private:
    const TReportDocument& document_;
    const size_t& page_;
    const double& zoom_;
};

// SP_CustomBase stands for "no icon" here: such a button shows its text, the others only their
// icon.
QToolButton* toolButton(QStyle::StandardPixmap icon, const QString& text, const QString& tip)
{
    auto* b = new QToolButton;
    if (icon != QStyle::SP_CustomBase)
        b->setIcon(b->style()->standardIcon(icon));
    b->setText(text);
    b->setToolTip(tip);
    b->setToolButtonStyle(icon == QStyle::SP_CustomBase ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    return b;
}
} // namespace

TPreviewDialog::TPreviewDialog(const TReportDocument& document, std::function<void()> print, QWidget* parent,
                               TReportJob* job)
    : QDialog(parent), document_(document), job_(job), print_(std::move(print))
{
    setWindowTitle(QStringLiteral("Visualizar - ") +
                   (document.Title.empty() ? ToQString(document.ReportCode) : ToQString(document.Title)));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    first_ = toolButton(QStyle::SP_MediaSkipBackward, QStringLiteral("Primeira"),
                        QStringLiteral("Primeira página (Ctrl+Home)"));
    previous_ = toolButton(QStyle::SP_MediaSeekBackward, QStringLiteral("Anterior"),
                           QStringLiteral("Página anterior (PgUp)"));
    next_ = toolButton(QStyle::SP_MediaSeekForward, QStringLiteral("Próxima"), QStringLiteral("Próxima página (PgDn)"));
    last_ = toolButton(QStyle::SP_MediaSkipForward, QStringLiteral("Última"),
                       QStringLiteral("Última página (Ctrl+End)"));
    auto* zoomOut = toolButton(QStyle::SP_CustomBase, QStringLiteral("−"), QStringLiteral("Diminuir (- ou Ctrl+-)"));
    auto* zoomIn = toolButton(QStyle::SP_CustomBase, QStringLiteral("+"), QStringLiteral("Aumentar (+ ou Ctrl++)"));
    auto* fit = toolButton(QStyle::SP_CustomBase, QStringLiteral("Página inteira"), QStringLiteral("Ajustar à janela"));
    saveButton_ = toolButton(QStyle::SP_CustomBase, QStringLiteral("Salvar..."), QStringLiteral("Salvar (Ctrl+S)"));
    printButton_ = toolButton(QStyle::SP_CustomBase, QStringLiteral("Imprimir..."),
                              QStringLiteral("Imprimir (Ctrl+P)"));
    auto* close = toolButton(QStyle::SP_CustomBase, QStringLiteral("Fechar"), QStringLiteral("Fechar (Esc)"));
    auto* pageCaption = new QLabel(QStringLiteral("&Página"));
    pageField_ = new QLineEdit;
    // QLineEdit signals Enter only for text its validator accepts, so an empty field or a 0 does
    // not reach goToTypedPage.
    pageField_->setValidator(new QIntValidator(1, 9999999, pageField_));
    pageField_->setAlignment(Qt::AlignRight);
    pageField_->setFixedWidth(pageField_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    pageField_->setToolTip(QStringLiteral("Digite o número da página e tecle Enter"));
    pageCaption->setBuddy(pageField_);
    pageLabel_ = new QLabel;
    zoomLabel_ = new QLabel;
    pageLabel_->setMinimumWidth(pageLabel_->fontMetrics().horizontalAdvance(QStringLiteral("de 00.000")));
    zoomLabel_->setMinimumWidth(zoomLabel_->fontMetrics().horizontalAdvance(QStringLiteral("0000%")));

    auto* bar = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{first_, previous_, pageCaption, pageField_, pageLabel_, next_, last_})
        bar->addWidget(w);
    bar->addSpacing(16);
    for (QWidget* w : std::initializer_list<QWidget*>{zoomOut, zoomLabel_, zoomIn, fit})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(saveButton_);
    bar->addWidget(printButton_);
    bar->addWidget(close);

    paper_ = new TPaperWidget(document_, page_, zoom_);
    scroll_ = new QScrollArea;
    scroll_->setWidget(paper_);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);
    resize(860, 720);

    connect(first_, &QToolButton::clicked, this, [this] { FirstPage(); });
    connect(previous_, &QToolButton::clicked, this, [this] { PreviousPage(); });
    connect(next_, &QToolButton::clicked, this, [this] { NextPage(); });
    connect(last_, &QToolButton::clicked, this, [this] { LastPage(); });
    connect(zoomIn, &QToolButton::clicked, this, [this] { ZoomIn(); });
    connect(zoomOut, &QToolButton::clicked, this, [this] { ZoomOut(); });
    connect(fit, &QToolButton::clicked, this, [this] { FitPage(); });
    connect(printButton_, &QToolButton::clicked, this, [this] {
        if (print_)
            print_();
    });
    connect(saveButton_, &QToolButton::clicked, this, [this] {
        if (save_)
            save_();
    });
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(pageField_, &QLineEdit::returnPressed, this, [this] { goToTypedPage(); });
    // Leaving the field without Enter puts the current page back in place of the number typed.
    connect(pageField_, &QLineEdit::editingFinished, this, [this] { refreshControls(); });
    // Makes one QShortcut per key, owned by the dialog, each with its own copy of the action.
    auto shortcut = [this](std::initializer_list<QKeySequence> keys, auto action) {
        for (const QKeySequence& k : keys)
            connect(new QShortcut(k, this), &QShortcut::activated, this, action);
    };
    const auto keypad = Qt::KeypadModifier;
    // Keys of the number pad carry KeypadModifier too, so a Ctrl combination there is built from
    // both modifiers.
    auto ctrlKeypad = [](Qt::Key key) {
        return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, key));
    };
    shortcut({QKeySequence(Qt::Key_PageUp)}, [this] { PreviousPage(); });
    shortcut({QKeySequence(Qt::Key_PageDown)}, [this] { NextPage(); });
    shortcut({QKeySequence(Qt::CTRL | Qt::Key_Home)}, [this] { FirstPage(); });
    shortcut({QKeySequence(Qt::CTRL | Qt::Key_End)}, [this] { LastPage(); });
    // Equal is listed because on many keyboards it shares a key with plus, which would otherwise
    // need Shift.
    shortcut({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence(keypad | Qt::Key_Plus),
              QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal), ctrlKeypad(Qt::Key_Plus),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)},
             [this] { ZoomIn(); });
    shortcut({QKeySequence(Qt::Key_Minus), QKeySequence(keypad | Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::Key_Minus),
              ctrlKeypad(Qt::Key_Minus)},
             [this] { ZoomOut(); });
    shortcut({QKeySequence(Qt::CTRL | Qt::Key_0), ctrlKeypad(Qt::Key_0)}, [this] { SetZoom(1.0); });
    // Goes through the button because click() does nothing while it is disabled: the shortcut thus
    // obeys the same conditions as the mouse.
    shortcut({QKeySequence::Print}, [this] { printButton_->click(); });
    shortcut({QKeySequence(Qt::CTRL | Qt::Key_S)}, [this] { saveButton_->click(); });
    scroll_->viewport()->installEventFilter(this);
    scroll_->setFocus(); // the keys to the pages, not into the page field
    refresh();
    // The first batch waits for the event loop, so the constructor returns without reading more.
    // With the dialog as its context, a pending call is dropped if the dialog is destroyed.
    if (job_ && !job_->Done())
        QTimer::singleShot(0, this, [this] { stepJob(); });
}

// One batch, then the event loop again: the preview repaints and answers while the rest is read.
void TPreviewDialog::stepJob()
{
    if (!job_ || failure_)
        return;
    try {
        const size_t before = pageCount();
        const bool more = job_->Step();
        // The user asked for the last page before it was known: now that the job has ended, go
        // there. The flag is cleared first so that the jump happens once.
        if (!more && lastWhenKnown_) {
            lastWhenKnown_ = false;
            LastPage();
        } else if (!more || pageCount() != before) {
            refreshControls(); // pages laid out already never change: the paper stays as it is
        }
        if (more)
            QTimer::singleShot(0, this, [this] { stepJob(); });
    } catch (...) {
        // An exception must not escape into Qt's event loop. It is kept in failure_, which also
        // stops further batches, and the dialog closes as rejected.
        failure_ = std::current_exception();
        reject();
    }
}

// Takes a page counted from 0 and limits it to those laid out: of 12 pages, asking for 40 gives
// index 11. The empty report is handled apart because pageCount() - 1 would wrap around. The new
// page is shown from its top.
void TPreviewDialog::SetPage(size_t page)
{
    page_ = pageCount() == 0 ? 0 : std::min(page, pageCount() - 1);
    refresh();
    scroll_->verticalScrollBar()->setValue(0);
}

void TPreviewDialog::SetSave(std::function<void()> save)
{
    // The save button stays disabled until there is an action, so the controls are refreshed at
    // once.
    save_ = std::move(save);
    refreshControls();
}

void TPreviewDialog::LastPage()
{
    // While the job still runs, this goes to the last page laid out so far and leaves a note for
    // stepJob to go on to the real one at the end.
    lastWhenKnown_ = job_ && !document_.Complete();
    SetPage(pageCount() > 0 ? pageCount() - 1 : 0);
}

// A zoom asked for explicitly ends the fitting to the window. setZoom, with a small s, leaves that
// mode alone, so fit() can use it without switching itself off.
void TPreviewDialog::SetZoom(double zoom)
{
    fitting_ = false;
    setZoom(zoom);
}

void TPreviewDialog::setZoom(double zoom)
{
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    refresh();
}

void TPreviewDialog::FitPage()
{
    fitting_ = true;
    fit();
}

// Takes the tighter of the two ratios so the whole sheet fits. A viewport of 828 x 628 leaves 800
// x 600; for 210 x 297 mm at 96 dpi the ratios are 1.01 and 0.53, so the zoom is 0.53. The 4 extra
// pixels are slack, so that rounding does not bring up scroll bars.
void TPreviewDialog::fit()
{
    const QSize room = scroll_->viewport()->size() - QSize(2 * kMargin + 4, 2 * kMargin + 4);
    const double dpmm = paper_->logicalDpiX() / 25.4;
    // Without a paper size or any room the division would be by zero or the zoom not positive, so
    // the old zoom stays.
    if (document_.PageWidth <= 0 || document_.PageHeight <= 0 || room.width() <= 0 || room.height() <= 0)
        return;
    setZoom(std::min(room.width() / (document_.PageWidth * dpmm), room.height() / (document_.PageHeight * dpmm)));
}

void TPreviewDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (fitting_)
        fit();
}

void TPreviewDialog::goToTypedPage()
{
    bool ok = false;
    const qlonglong typed = pageField_->text().toLongLong(&ok);
    // Cleared before SetPage, since refreshControls leaves a modified field alone while it has the
    // focus. Typing 999 in a report of 12 pages then shows 12.
    pageField_->setModified(false);
    if (ok && typed >= 1)
        SetPage(static_cast<size_t>(typed - 1));
    else
        refreshControls();
    scroll_->setFocus(); // Enter moves on: the zoom and page keys work again
}

bool TPreviewDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel)
        return wheel(static_cast<QWheelEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

// Ctrl+wheel zooms; with the whole page shown, the wheel turns pages (a notch a page).
bool TPreviewDialog::wheel(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
        // The two factors undo each other: 1.0 goes to 1.25 and back to 1.0, except where the
        // limits cut in.
        if (delta != 0)
            SetZoom(delta > 0 ? zoom_ * 1.25 : zoom_ / 1.25);
        return true;
    }
    // Not handled here, so the scroll area scrolls as usual.
    if (!fitting_)
        return false;
    // A notch is 120 units, but touchpads and fine wheels send less at a time. The remainder is
    // kept between events: three of 40 turn one page, and 150 turns one and leaves 30.
    wheelTurn_ += delta;
    for (; wheelTurn_ >= 120; wheelTurn_ -= 120)
        PreviousPage();
    for (; wheelTurn_ <= -120; wheelTurn_ += 120)
        NextPage();
    return true;
}

QString TPreviewDialog::PageText() const
{
    const QString count = document_.Complete() ? QString::number(pageCount()) : QStringLiteral("...");
    return QStringLiteral("Página %1 de %2").arg(pageCount() == 0 ? 0 : page_ + 1).arg(count);
}

void TPreviewDialog::refresh()
{
    refreshControls();
    // The scroll area does not size the paper itself, so it is resized here. A page turn keeps the
    // size and would not repaint by that alone, hence the update.
    paper_->resize(paper_->sizeHint());
    paper_->update();
}

void TPreviewDialog::refreshControls()
{
    // A number being typed is not overwritten, as batches arriving meanwhile also call this.
    if (!pageField_->hasFocus() || !pageField_->isModified()) {
        pageField_->setText(QString::number(pageCount() == 0 ? 0 : page_ + 1));
        pageField_->setModified(false);
    }
    pageLabel_->setText(
        document_.Complete()
            ? QStringLiteral("de %1").arg(
                  QLocale(QLocale::Portuguese, QLocale::Brazil).toString(static_cast<qulonglong>(pageCount())))
            : QStringLiteral("de ..."));
    zoomLabel_->setText(QStringLiteral("%1%").arg(qRound(zoom_ * 100)));
    first_->setEnabled(page_ > 0);
    previous_->setEnabled(page_ > 0);
    // Written as a sum because pageCount() - 1 would wrap around for an empty report.
    next_->setEnabled(page_ + 1 < pageCount());
    last_->setEnabled(page_ + 1 < pageCount());
    printButton_->setEnabled(pageCount() > 0 && print_);
    saveButton_->setEnabled(pageCount() > 0 && save_);
}

// Prints the range set on the printer, or every page when none is set, and throws if the printer
// cannot be opened. An empty report prints nothing.
void PrintDocument(QPrinter& printer, const TReportDocument& document)
{
    if (document.PageCount() == 0)
        return;
    printer.setFullPage(true); // coordinates from the paper's corner, as the layout has them
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("the printer '" + printer.printerName().toStdString() + "' could not be opened");
    const int count = static_cast<int>(document.PageCount());
    int from = printer.fromPage(), to = printer.toPage();
    if (from <= 0 || to <= 0)
        from = 1, to = count;
    // The start is limited first, as it is the lower bound for the end: with 12 pages, 5 to 40
    // becomes 5 to 12, and 20 to 3 becomes page 12 alone.
    from = std::clamp(from, 1, count), to = std::clamp(to, from, count);
    TReportPagePainter pages(printer.resolution() / 25.4); // each text shaped once for the job
    // Starting the painter already opened the first sheet, so newPage comes only before the later
    // ones.
    for (int page = from; page <= to; ++page) {
        if (page > from)
            printer.newPage();
        pages.Paint(painter, document, static_cast<size_t>(page - 1));
    }
    painter.end();
}

namespace {
// The size is given with its short side first and the direction separately: 297 x 210 mm becomes
// A4 in landscape. A size that Qt matches to a standard one is rebuilt from its id to take the
// standard's exact measures; others go through as custom.
void setPaper(QPrinter& printer, const TReportDocument& document)
{
    const QPageSize paper(
        QSizeF(std::min(document.PageWidth, document.PageHeight), std::max(document.PageWidth, document.PageHeight)),
        QPageSize::Millimeter);
    printer.setPageSize(paper.id() == QPageSize::Custom ? paper : QPageSize(paper.id()));
    printer.setPageOrientation(document.PageWidth > document.PageHeight ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait);
}
} // namespace

// printerName works both ways: it preselects a printer if one of that name still exists, and
// receives the one used only after printing ends without an exception. Answers false for an empty
// report, without showing the dialog, and when the user cancels.
bool PrintWithDialog(const TReportDocument& document, QWidget* parent, const std::function<int(QDialog&)>& execDialog,
                     QString& printerName)
{
    if (document.PageCount() == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(ToQString(document.Title));
    if (!printerName.isEmpty() && !QPrinterInfo::printerInfo(printerName).isNull())
        printer.setPrinterName(printerName);
    // Set before the dialog opens, so it starts out with the report's paper and direction.
    setPaper(printer, document);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setMinMax(1, static_cast<int>(document.PageCount()));
    if (execDialog(dialog) != QDialog::Accepted)
        return false;
    PrintDocument(printer, document);
    printerName = printer.printerName();
    return true;
}

// For callers that remember no printer: nothing is preselected and the choice is dropped.
bool PrintWithDialog(const TReportDocument& document, QWidget* parent, const std::function<int(QDialog&)>& execDialog)
{
    QString printer;
    return PrintWithDialog(document, parent, execDialog, printer);
}

// Prints without asking. An unknown printer throws before any job starts, and as no range is set
// here, PrintDocument prints all the pages.
void PrintToPrinter(const TReportDocument& document, const QString& printerName)
{
    if (QPrinterInfo::printerInfo(printerName).isNull())
        throw std::runtime_error("a impressora '" + printerName.toStdString() + "' não existe");
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(ToQString(document.Title));
    printer.setPrinterName(printerName);
    setPaper(printer, document);
    PrintDocument(printer, document);
}
