/*
 * Tests reports from the painted page to the windows around it: drawing, printing to PDF, the
 * preview, the progress window and the text editor. Documents come ready made from threePages or
 * grow page by page through small TReportJob classes, which let a test act while layout is under
 * way. Calls that block on a dialog are answered through hooks set beforehand, such as the
 * backend's OnDialogShown, or through callbacks handed in. Hooks capture local variables by
 * reference, so what they record is checked once the call has returned.
 */
#include "PreviewDialog.h"
#include "QtFixture.h"
#include "ReportEditDialog.h"
#include "ReportPainter.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWheelEvent>

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

namespace {

// extra: a text more on page 1.
TReportDocument threePages(const TReportText* extra = nullptr)
{
    // Positions are in millimetres: the line runs from x 10 to x 100 at y 10, and the text box
    // starts at 10, 20 and is 40 wide and 6 high. The painter test depends on these numbers.
    TReportDocument d;
    d.Title = "Pedido Parcialmente Atendido";
    for (int i = 0; i < 3; ++i) {
        TReportPage page;
        page.Lines.push_back({10, 10, 100, 10, 0.5});
        page.Texts.push_back({10, 20, 40, 6, "P\xE1gina " + IntToStr(i + 1), 10, true, TReportText::Left});
        if (i == 0 && extra)
            page.Texts.push_back(*extra);
        d.AddPage(page);
    }
    // Marks the document complete, after the last page has been added.
    d.Finish();
    return d;
}

// True if some dot is darker than mid grey, so the faint edges of smoothed text don't count.
// QRect's right and bottom belong to the area, and the area must lie inside the image.
bool darkIn(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

TEST_F(QtBackendTest, ThePainterDrawsLinesAndTextsAtTheirMillimetresAndKeepsTextsInTheirBoxes)
{
    const TReportText longText{10, 40, 20, 6, "Um texto longo demais para a sua caixa", 10, false, TReportText::Left};
    const TReportDocument d = threePages(&longText);
    constexpr double dotsPerMm = 4;
    // An A4 page at 4 dots per millimetre, 840 by 1188 dots. Every rectangle below is millimetres
    // times 4: the title box at 10, 20 of 40 by 6 becomes {40, 80, 160, 24}.
    QImage image(210 * 4, 297 * 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintReportPage(painter, d, 0, dotsPerMm);
    painter.end();
    EXPECT_TRUE(darkIn(image, {200, 39, 1, 3}));      // the line at 10 mm, 50 mm along
    // The line ends at 100 mm, dot 400, so the area from dot 420 on must stay white.
    EXPECT_FALSE(darkIn(image, {420, 30, 40, 20}));   // nothing past its end
    EXPECT_TRUE(darkIn(image, {40, 80, 160, 24}));    // the title text in its box
    EXPECT_TRUE(darkIn(image, {40, 160, 80, 24}));    // the long text, elided...
    // The long text's box ends at 30 mm, dot 120; one dot further nothing may show.
    EXPECT_FALSE(darkIn(image, {121, 160, 200, 24})); // ...to its 20 mm
    EXPECT_FALSE(darkIn(image, {0, 400, 840, 700}));

    QImage other(10, 10, QImage::Format_RGB32);
    QPainter p2(&other);
    try {
        // Pages are counted from 0 in the call and from 1 in the message, so index 3 is reported
        // as page 4.
        PaintReportPage(p2, d, 3, dotsPerMm);
        ADD_FAILURE() << "no error for a page the report lacks";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "PaintReportPage: page 4 of a report of 3 page(s)");
    }
}

// Counts the page objects in the raw PDF. The [^s] leaves out "/Type /Pages", the node that groups
// them, and -1 tells a file that can't be opened from one without pages.
int pdfPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return static_cast<int>(QString::fromLatin1(file.readAll()).count(QRegularExpression("/Type\\s*/Page[^s]")));
}

TEST_F(QtBackendTest, PrintingPutsEveryPageOrTheChosenRangeOnThePrinter)
{
    QTemporaryDir dir;
    const TReportDocument d = threePages();
    struct Case {
        // A `from` of 0 leaves the printer's range unset, which prints everything. Otherwise both
        // ends are counted from 1 and included, so 2 to 3 gives two pages.
        int from, to, pages;
    } cases[] = {{0, 0, 3}, {2, 3, 2}, {3, 3, 1}};
    for (const Case& c : cases) {
        // A file of its own for each case, r00.pdf, r23.pdf and r33.pdf, so no count can come from
        // an earlier print.
        const QString path = dir.filePath(QStringLiteral("r%1%2.pdf").arg(c.from).arg(c.to));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        if (c.from > 0)
            printer.setFromTo(c.from, c.to);
        PrintDocument(printer, d);
        EXPECT_EQ(pdfPages(path), c.pages) << c.from << "-" << c.to;
    }
}

// The order of the members matters: the preview is built from `document` and is destroyed before
// it. The base class comes earlier still, which gives the dialog the QApplication it needs.
class QtPreview : public QtBackendTest {
protected:
    TReportDocument document = threePages();
    int prints = 0;
    TPreviewDialog preview{document, [this] { ++prints; }};
    void SetUp() override
    {
        preview.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    }
    // The scroll area's widget is the sheet of paper, so its size shows the zoom as the user sees
    // it.
    QSize paper() const { return preview.findChild<QScrollArea*>()->widget()->size(); }
};

TEST_F(QtPreview, PagesTurnWithTheButtonsKeysAndStayInTheDocument)
{
    EXPECT_EQ(preview.PageText(), QStringLiteral("Página 1 de 3"));
    QTest::keyClick(&preview, Qt::Key_PageDown);
    EXPECT_EQ(preview.PageText(), QStringLiteral("Página 2 de 3"));
    QTest::keyClick(&preview, Qt::Key_End, Qt::ControlModifier);
    // Page() counts from 0 while PageText counts from 1, so 2 here is the "Página 3 de 3" expected
    // below.
    EXPECT_EQ(preview.Page(), 2u);
    // Already on the last page: the key must neither run past it nor wrap round to the first.
    QTest::keyClick(&preview, Qt::Key_PageDown);
    EXPECT_EQ(preview.PageText(), QStringLiteral("Página 3 de 3"));
    QTest::keyClick(&preview, Qt::Key_PageUp);
    QTest::keyClick(&preview, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(preview.Page(), 0u);
    // The same limit at the front. Page() is unsigned here, so a step below 0 would show as a huge
    // number.
    preview.PreviousPage();
    EXPECT_EQ(preview.Page(), 0u);
    QTest::keyClick(&preview, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(prints, 1);
    // Comes last, as it closes the preview.
    QTest::keyClick(&preview, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
}

TEST_F(QtPreview, ZoomGrowsAndShrinksThePaperAndFitShowsTheWholePage)
{
    const QSize start = paper();
    QTest::keyClick(&preview, Qt::Key_Plus);
    EXPECT_GT(paper().width(), start.width());
    // Two steps down after one up end below the starting size; a single one might just return to
    // it.
    QTest::keyClick(&preview, Qt::Key_Minus);
    QTest::keyClick(&preview, Qt::Key_Minus);
    EXPECT_LT(paper().width(), start.width());
    preview.FitPage();
    const QSize room = preview.findChild<QScrollArea*>()->viewport()->size();
    EXPECT_LE(paper().height(), room.height());
    EXPECT_LE(paper().width(), room.width());
    // Guards against a fit that meets both limits above merely by being tiny.
    EXPECT_GT(paper().height(), room.height() / 2);
}

// Zoom keys as people type them: bare, with Ctrl, on the keypad; Ctrl+0 is the real size.
TEST_F(QtPreview, EveryZoomKeyAndCtrlWheelZoomAndTheFitFollowsTheWindow)
{
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int direction; // +1 grows, -1 shrinks
    };
    // Equal stands beside Plus because on many keyboards the plus sign is the shifted equals key,
    // and people press it without Shift.
    const Key keys[] = {
        {Qt::Key_Plus, Qt::NoModifier, 1},       {Qt::Key_Equal, Qt::NoModifier, 1},
        {Qt::Key_Plus, Qt::ControlModifier, 1},  {Qt::Key_Equal, Qt::ControlModifier, 1},
        {Qt::Key_Plus, Qt::KeypadModifier, 1},   {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 1},
        {Qt::Key_Minus, Qt::NoModifier, -1},     {Qt::Key_Minus, Qt::ControlModifier, -1},
        {Qt::Key_Minus, Qt::KeypadModifier, -1}, {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, -1},
    };
    for (const Key& k : keys) {
        // Puts each key on the same footing; otherwise the zoom left by earlier keys would decide
        // the comparison with 1.0.
        preview.SetZoom(1.0);
        QTest::keyClick(&preview, k.key, k.modifiers);
        // Reduces the new zoom to its direction, +1, -1 or 0 for no change, so the test does not
        // depend on the size of a step.
        EXPECT_EQ(preview.Zoom() > 1.0   ? 1
                  : preview.Zoom() < 1.0 ? -1
                                         : 0,
                  k.direction)
            << QKeySequence(QKeyCombination(k.modifiers, k.key)).toString().toStdString();
    }
    // The last key of the table shrank the page, so Ctrl+0 has something to undo.
    QTest::keyClick(&preview, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(preview.Zoom(), 1.0);

    QWidget* viewport = preview.findChild<QScrollArea*>()->viewport();
    // Sends the event straight to the viewport, aimed at its middle. A delta of 120 is one notch
    // of a common wheel; positive turns away from the user.
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    wheel(120, Qt::ControlModifier);
    EXPECT_GT(preview.Zoom(), 1.0);
    wheel(-120, Qt::NoModifier); // scrolls the paper: the page stays
    EXPECT_EQ(preview.Page(), 0u);

    // The whole page: the wheel turns pages, and the fit follows the window.
    preview.FitPage();
    // Fitted, the whole sheet is in view and there is nothing to scroll, so the same notch that
    // left the page alone above now moves to the next one.
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(preview.Page(), 1u);
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(preview.Page(), 0u);
    const double fitted = preview.Zoom();
    preview.resize(preview.width() + 200, preview.height() + 300);
    // The new size reaches the preview through events, so the test waits up to 2 seconds for the
    // zoom to differ before asking whether it grew.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.Zoom() != fitted; }, 2000));
    EXPECT_GT(preview.Zoom(), fitted);
    EXPECT_TRUE(preview.Fitting());
    QTest::keyClick(&preview, Qt::Key_Plus);
    EXPECT_FALSE(preview.Fitting()) << "a zoom of the user's own ends the fit";
}

TEST_F(QtPreview, APageNumberTypedInThePageFieldGoesThereAndCtrlSSaves)
{
    QLineEdit* field = preview.PageField();
    EXPECT_EQ(field->text(), "1");
    // Focus and selection come first, so that the typed number replaces the "1" instead of joining
    // it.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "3");
    // Return in a dialog can also press its default button; here it must do no more than go to the
    // page.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(preview.Page(), 2u);
    EXPECT_TRUE(preview.isVisible()) << "Enter in the field closed the preview";
    field->selectAll();
    // A number past the end leaves the preview on the last page, and the field goes back to the
    // number really shown.
    QTest::keyClicks(field, "99");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(preview.PageText(), QStringLiteral("Página 3 de 3"));
    EXPECT_EQ(field->text(), "3");

    int saves = 0;
    // Pressed before SetSave, so the preview has to cope with having no saver.
    QTest::keyClick(&preview, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 0) << "no save without a saver";
    preview.SetSave([&] { ++saves; });
    QTest::keyClick(&preview, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
}

// Pages that arrive one per step, for as long as the test lets them.
class SteppedJob : public TReportJob {
public:
    size_t Limit = 50;
    // True means more is to come. With the limit at 50, 49 calls return true and the fiftieth adds
    // the last page, finishes the document and returns false. Later calls add nothing, thanks to
    // the check at the top.
    bool Step() override
    {
        if (document_.Complete())
            return false;
        document_.AddPage({});
        if (document_.PageCount() >= Limit) {
            document_.Finish();
            return false;
        }
        return true;
    }
    // Gives out the growing document itself, so a reader sees new pages without asking for another
    // one.
    const TReportDocument& Document() const override { return document_; }
    // An invented figure, ten rows for each page.
    size_t RowsRead() const override { return document_.PageCount() * 10; }
    TReportDocument document_;
};

TEST_F(QtBackendTest, CtrlEndWhilePagesAreLaidOutGoesToTheLastPageOnceItIsKnown)
{
    SteppedJob job;
    // Lays out one page beforehand, so the preview has something to show when it opens.
    job.Step();
    TPreviewDialog preview(job.Document(), nullptr, nullptr, &job);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    // Makes sure the key below arrives while the last page is still unknown; with a finished job
    // the test would prove nothing about waiting.
    ASSERT_FALSE(job.Done());
    QTest::keyClick(&preview, Qt::Key_End, Qt::ControlModifier);
    // The test itself takes no further step: the preview has to run the job from the event loop
    // while this waits, and must remember the Ctrl+End until then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return job.Done(); }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(preview.PageText(), QStringLiteral("Página 50 de 50"));
}

TEST_F(QtBackendTest, ThePreviewOpensOverTheMainWindowAndSavesTheDocumentItLaidOut)
{
    SteppedJob job;
    QRect previewAt;
    size_t savedPages = 0;
    int steps = 0;
    // Runs while PreviewReport is waiting on its dialog. It notes the position and the pages laid
    // out so far, presses the save button, then rejects the preview so that the call can return.
    // Any other dialog is rejected at once, lest it hold up the test.
    backend->OnDialogShown = [&](QDialog& dialog) {
        auto* preview = dynamic_cast<TPreviewDialog*>(&dialog);
        if (!preview)
            return dialog.reject();
        previewAt = preview->frameGeometry();
        steps = static_cast<int>(job.Document().PageCount());
        for (QToolButton* b : preview->findChildren<QToolButton*>())
            if (b->text() == QStringLiteral("Salvar..."))
                b->click();
        preview->reject();
    };
    // The saver receives the document after the rest of the job has run: 50 pages, the default
    // limit, although the preview may have opened with far fewer.
    EXPECT_TRUE(backend->Viewer().PreviewReport(job, [&](const TReportDocument& d) {
        savedPages = d.PageCount();
        return d.Complete();
    }));
    EXPECT_EQ(savedPages, 50u) << "the save runs the rest of the report, then writes it";
    EXPECT_GE(steps, 1);
    // In screen coordinates, as frameGeometry is for a top-level window. Just the centre is
    // compared, so a preview larger than the area still passes.
    const QRect room(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    EXPECT_TRUE(room.contains(previewAt.center())) << "the preview opens over the main window";
}

TEST_F(QtBackendTest, APrinterThatIsNotThereIsNamedAndTheStatusSaysNothingWasPrinted)
{
    // Starts with the message of an earlier save. As the last entry is checked, the failed print
    // has to announce itself and can't leave the old success standing.
    QStringList status{QStringLiteral("Relatório salvo em /tmp/antes.pdf")};
    backend->OnStatus = [&](const QString& text) { status << text; };
    backend->Viewer().PrintTo = QStringLiteral("NaoExiste");
    SteppedJob job;
    // Two pages are enough, since the error is about the printer and not the report.
    job.Limit = 2;
    try {
        backend->Viewer().PrintReport(job);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "a impressora 'NaoExiste' não existe");
    }
    EXPECT_EQ(status.last(), QStringLiteral("O relatório não foi impresso."));
}

TEST_F(QtBackendTest, TheProgressWindowIgnoresEnterKeepsTypedKeysAndShowsTheFractionOfAWrite)
{
    // No waiting time, so the progress window appears at once and the hook below has a dialog to
    // work on.
    backend->ProgressDelayMs = 0;
    QString label;
    int maximum = 0, value = 0, width = 0, labelWidth = 0;
    bool enterCancelled = false;
    // The cast to a reference throws if some other dialog appears. Return is tried first because a
    // focused or default Cancel button would take it as a press.
    backend->OnDialogShown = [&](QDialog& dialog) {
        auto& progress = dynamic_cast<QProgressDialog&>(dialog);
        QTest::keyClick(&progress, Qt::Key_Return);
        enterCancelled = progress.wasCanceled();
        // Typed at the progress window but meant for the field behind it, where they are expected
        // once the window is gone.
        QTest::keyClicks(&progress, "12");
    };
    QLineEdit typedInto;
    typedInto.show();
    typedInto.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&typedInto));
    typedInto.setFocus();
    {
        // The block destroys the progress function before the checks, which ends the run as far as
        // the viewer can tell.
        const TReportProgress progress = backend->Viewer().SaveProgress("/tmp/grande.pdf");
        // Steps of 7 from 1 end at 4530, one short of the total. The expected label and value rest
        // on that, and it also stays clear of the maximum, at which a QProgressDialog resets
        // itself by default.
        for (size_t page = 1; page <= 4531; page += 7) {
            ASSERT_TRUE(progress(page, 4531)) << "cancelled at page " << page;
            // Read anew on each round, so the values that remain are those of the last call for
            // which the window was up.
            if (auto* dialog = QApplication::activeModalWidget()) {
                auto& shown = dynamic_cast<QProgressDialog&>(*dialog);
                label = shown.labelText();
                maximum = shown.maximum(), value = shown.value(), width = shown.width();
                labelWidth = shown.findChild<QLabel*>()->fontMetrics().horizontalAdvance(label);
            }
        }
    }
    EXPECT_FALSE(enterCancelled) << "Enter pressed the progress window's Cancelar";
    EXPECT_EQ(label, QStringLiteral("Gravando grande.pdf: 4.530 de 4.531 páginas"));
    EXPECT_EQ(maximum, 4531);
    EXPECT_EQ(value, 4530);
    EXPECT_GT(width, labelWidth) << "the text fits";
    EXPECT_TRUE(QTest::qWaitFor([&] { return typedInto.text() == "12"; }, 2000))
        << "keys typed at the progress window were lost: '" << typedInto.text().toStdString() << "'";

    // Esc cancels.
    backend->OnDialogShown = [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); };
    const TReportProgress progress = backend->Viewer().SaveProgress("/tmp/grande.csv");
    bool cancelled = false;
    // Leaves at the first false, which is how the progress function tells a writer to stop. If
    // Escape had no effect, all the rows would pass and `cancelled` would stay false.
    for (size_t row = 1; row <= 100000 && !cancelled; ++row)
        cancelled = !progress(row, 100000);
    EXPECT_TRUE(cancelled);
}

TEST_F(QtBackendTest, TheEditorAsksBeforeDiscardingChangesAndOpensReadOnlyWhereNothingCanBeSaved)
{
    const TReportEditRequest request{"Ped03400", "TITLE=A\n", nullptr};
    int asked = 0;
    auto answer = [&](const char* button) {
        return [&asked, button](QMessageBox& box) {
            ++asked;
            for (QAbstractButton* b : box.buttons())
                if (b->text().remove('&') == QString::fromUtf8(button))
                    b->click();
            return 0;
        };
    };
    struct Case {
        const char* how;
        bool changed;
        const char* answer;
        bool closes;
        int asks;
    };
    // An unchanged text closes without a question, whatever the answer would be. A changed one
    // asks once on each way out, and "Continuar editando" keeps the window open even against its
    // own close().
    const Case cases[] = {
        {"esc", false, "Descartar", true, 0},
        {"esc", true, "Continuar editando", false, 1},
        {"esc", true, "Descartar", true, 1},
        {"cancel", true, "Descartar", true, 1},
        {"close", true, "Continuar editando", false, 1},
    };
    for (const Case& c : cases) {
        // A new editor for each case, so no earlier typing counts as a change.
        TReportEditDialog editor(request, nullptr);
        editor.SetAsk(answer(c.answer));
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        if (c.changed)
            QTest::keyClicks(editor.Editor(), "x");
        // The counter is shared by all cases; from here it covers just the attempt to close.
        asked = 0;
        if (std::string(c.how) == "esc")
            QTest::keyClick(&editor, Qt::Key_Escape);
        else if (std::string(c.how) == "close")
            editor.close();
        else
            for (QPushButton* b : editor.findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Cancelar"))
                    b->click();
        EXPECT_EQ(!editor.isVisible(), c.closes) << c.how << " " << c.answer;
        EXPECT_EQ(asked, c.asks) << c.how << " " << c.answer;
    }

    // A copy of the request with the flag and a reason in Latin-1 bytes, which must appear as
    // Unicode in one of the labels.
    TReportEditRequest readOnly = request;
    readOnly.ReadOnly = true;
    readOnly.ReadOnlyReason = "A pasta n\xE3o permite grava\xE7\xE3o.";
    TReportEditDialog editor(readOnly, nullptr);
    EXPECT_TRUE(editor.Editor()->isReadOnly());
    EXPECT_TRUE(editor.windowTitle().endsWith(QStringLiteral("(somente leitura)")));
    bool saysWhy = false;
    for (QLabel* l : editor.findChildren<QLabel*>())
        saysWhy = saysWhy || l->text() == QStringLiteral("A pasta não permite gravação.");
    EXPECT_TRUE(saysWhy);
    for (QPushButton* b : editor.findChildren<QPushButton*>())
        EXPECT_FALSE(b->text() == QStringLiteral("&Salvar") && b->isVisible());
}

TEST_F(QtBackendTest, AReportWithoutPagesPreviewsEmptyAndPrintsNothing)
{
    TReportDocument empty;
    // Finished with no pages, so this is a complete but empty report and not one still being laid
    // out.
    empty.Finish();
    int prints = 0;
    TPreviewDialog preview(empty, [&] { ++prints; });
    EXPECT_EQ(preview.PageText(), QStringLiteral("Página 0 de 0"));
    preview.NextPage();
    // With no page to go to, the index stays at 0 and does not move to 1 or below zero.
    EXPECT_EQ(preview.Page(), 0u);
    // Must return false before reaching the callback that would run the printer dialog; the
    // callback fails the test if it is called.
    EXPECT_FALSE(PrintWithDialog(empty, nullptr, [](QDialog&) -> int {
        ADD_FAILURE() << "no printer dialog for an empty report";
        return QDialog::Rejected;
    }));
}

// A report that never ends by itself: a page every few batches, each batch a little slow.
class EndlessJob : public TReportJob {
public:
    // Every fifth step adds a page, so the first comes after at least 50 ms. Step 3000 returns
    // false, which bounds a run that nobody cancels at 30 seconds or more. Finish is never called,
    // so the document stays incomplete.
    bool Step() override
    {
        QThread::msleep(10);
        if (++steps_ % 5 == 0)
            document_.AddPage({});
        return steps_ < 3000;
    }
    const TReportDocument& Document() const override { return document_; }
    size_t RowsRead() const override { return static_cast<size_t>(steps_) * 200; }
    int steps_ = 0;
    TReportDocument document_;
};

TEST_F(QtBackendTest, ALongRunShowsItsProgressKeepsTheWindowLiveAndCanBeCancelled)
{
    QStringList status;
    backend->OnStatus = [&](const QString& text) { status << text; };
    QString label;
    // Cancels as soon as the progress window shows, after keeping its text for the check below.
    backend->OnDialogShown = [&](QDialog& dialog) {
        auto& progress = dynamic_cast<QProgressDialog&>(dialog);
        label = progress.labelText();
        progress.cancel();
    };
    bool repainted = false;
    // Fires during RunReport only if that call lets events through between steps; a loop that
    // blocked them would leave the flag false.
    QTimer::singleShot(100, [&] { repainted = true; });
    QElapsedTimer clock;
    clock.start();
    EndlessJob job;
    EXPECT_FALSE(backend->Viewer().RunReport(job));
    EXPECT_TRUE(repainted) << "events ran while the report was laid out";
    // The window may not appear before its delay is over, and the cancel comes from that window.
    // The upper limit lies well below the 30 seconds of a full run, so it shows that the cancel
    // really ended it.
    EXPECT_GE(clock.elapsed(), backend->ProgressDelayMs);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(job.Document().Complete());
    EXPECT_TRUE(label.startsWith(QStringLiteral("Gerando o relatório: "))) << label.toStdString();
    EXPECT_EQ(status, QStringList{QStringLiteral("Relatório cancelado.")});

    // A preview whose first page takes long is cancelled the same way, before anything shows.
    class NoPageYet : public EndlessJob {
    public:
        // Counts steps without ever adding a page, so the preview has nothing to open with.
        bool Step() override
        {
            QThread::msleep(10);
            return ++steps_ < 3000;
        }
    } slow;
    // The hook set above still cancels the progress window. Its cast would throw if a preview
    // dialog appeared instead.
    EXPECT_FALSE(backend->Viewer().PreviewReport(slow, {}));
}
} // namespace
