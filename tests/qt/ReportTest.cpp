#include "PreviewDialog.h"
#include "QtFixture.h"
#include "ReportPainter.h"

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
    d.Finish();
    return d;
}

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
    QImage image(210 * 4, 297 * 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintReportPage(painter, d, 0, dotsPerMm);
    painter.end();
    EXPECT_TRUE(darkIn(image, {200, 39, 1, 3}));      // the line at 10 mm, 50 mm along
    EXPECT_FALSE(darkIn(image, {420, 30, 40, 20}));   // nothing past its end
    EXPECT_TRUE(darkIn(image, {40, 80, 160, 24}));    // the title text in its box
    EXPECT_TRUE(darkIn(image, {40, 160, 80, 24}));    // the long text, elided...
    EXPECT_FALSE(darkIn(image, {121, 160, 200, 24})); // ...to its 20 mm
    EXPECT_FALSE(darkIn(image, {0, 400, 840, 700}));

    QImage other(10, 10, QImage::Format_RGB32);
    QPainter p2(&other);
    try {
        PaintReportPage(p2, d, 3, dotsPerMm);
        ADD_FAILURE() << "no error for a page the report lacks";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "PaintReportPage: page 4 of a report of 3 page(s)");
    }
}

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
        int from, to, pages;
    } cases[] = {{0, 0, 3}, {2, 3, 2}, {3, 3, 1}};
    for (const Case& c : cases) {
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
    QSize paper() const { return preview.findChild<QScrollArea*>()->widget()->size(); }
};

TEST_F(QtPreview, PagesTurnWithTheButtonsKeysAndStayInTheDocument)
{
    EXPECT_EQ(preview.PageText(), QStringLiteral("Página 1 de 3"));
    QTest::keyClick(&preview, Qt::Key_PageDown);
    EXPECT_EQ(preview.PageText(), QStringLiteral("Página 2 de 3"));
    QTest::keyClick(&preview, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(preview.Page(), 2u);
    QTest::keyClick(&preview, Qt::Key_PageDown);
    EXPECT_EQ(preview.PageText(), QStringLiteral("Página 3 de 3"));
    QTest::keyClick(&preview, Qt::Key_PageUp);
    QTest::keyClick(&preview, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(preview.Page(), 0u);
    preview.PreviousPage();
    EXPECT_EQ(preview.Page(), 0u);
    QTest::keyClick(&preview, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(prints, 1);
    QTest::keyClick(&preview, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
}

TEST_F(QtPreview, ZoomGrowsAndShrinksThePaperAndFitShowsTheWholePage)
{
    const QSize start = paper();
    QTest::keyClick(&preview, Qt::Key_Plus);
    EXPECT_GT(paper().width(), start.width());
    QTest::keyClick(&preview, Qt::Key_Minus);
    QTest::keyClick(&preview, Qt::Key_Minus);
    EXPECT_LT(paper().width(), start.width());
    preview.FitPage();
    const QSize room = preview.findChild<QScrollArea*>()->viewport()->size();
    EXPECT_LE(paper().height(), room.height());
    EXPECT_LE(paper().width(), room.width());
    EXPECT_GT(paper().height(), room.height() / 2);
}

TEST_F(QtBackendTest, AReportWithoutPagesPreviewsEmptyAndPrintsNothing)
{
    TReportDocument empty;
    empty.Finish();
    int prints = 0;
    TPreviewDialog preview(empty, [&] { ++prints; });
    EXPECT_EQ(preview.PageText(), QStringLiteral("Página 0 de 0"));
    preview.NextPage();
    EXPECT_EQ(preview.Page(), 0u);
    EXPECT_FALSE(PrintWithDialog(empty, nullptr, [](QDialog&) -> int {
        ADD_FAILURE() << "no printer dialog for an empty report";
        return QDialog::Rejected;
    }));
}

// A report that never ends by itself: a page every few batches, each batch a little slow.
class EndlessJob : public TReportJob {
public:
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
    backend->OnDialogShown = [&](QDialog& dialog) {
        auto& progress = dynamic_cast<QProgressDialog&>(dialog);
        label = progress.labelText();
        progress.cancel();
    };
    bool repainted = false;
    QTimer::singleShot(100, [&] { repainted = true; });
    QElapsedTimer clock;
    clock.start();
    EndlessJob job;
    EXPECT_FALSE(backend->Viewer().RunReport(job));
    EXPECT_TRUE(repainted) << "events ran while the report was laid out";
    EXPECT_GE(clock.elapsed(), backend->ProgressDelayMs);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(job.Document().Complete());
    EXPECT_TRUE(label.startsWith(QStringLiteral("Gerando o relatório: "))) << label.toStdString();
    EXPECT_EQ(status, QStringList{QStringLiteral("Relatório cancelado.")});

    // A preview whose first page takes long is cancelled the same way, before anything shows.
    class NoPageYet : public EndlessJob {
    public:
        bool Step() override
        {
            QThread::msleep(10);
            return ++steps_ < 3000;
        }
    } slow;
    EXPECT_FALSE(backend->Viewer().PreviewReport(slow, {}));
}
} // namespace
