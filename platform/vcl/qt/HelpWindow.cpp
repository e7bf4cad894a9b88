#include "HelpWindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Ajuda"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    browser_->setOpenExternalLinks(true);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Ajuda") : QStringLiteral("Ajuda — ") + title);
    });
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    resize(640, 560);
}

void THelpWindow::ShowPage(const QString& path, const QWidget* over)
{
    browser_->setSource(QUrl::fromLocalFile(path));
    if (!isVisible())
        placeOver(over);
    show();
    raise();
    activateWindow();
}

void THelpWindow::placeOver(const QWidget* over)
{
    const QWidget* anchor = over ? over->window() : nullptr;
    QScreen* screen = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    // The frame's decorations are not known before the first show: leave room for a title bar.
    constexpr int kFrameRoom = 40;
    const QSize size(std::min(640, free.width() - 16), std::min(560, free.height() - kFrameRoom - 16));
    resize(size.expandedTo(QSize(200, 150)));
    const QPoint centre = anchor ? anchor->frameGeometry().center() : free.center();
    QRect wanted(QPoint(), this->size());
    wanted.moveCenter(centre);
    const int left = std::clamp(wanted.left(), free.left(), std::max(free.left(), free.right() - width()));
    const int top = std::clamp(wanted.top(), free.top() + kFrameRoom / 2,
                               std::max(free.top(), free.bottom() - height() - kFrameRoom / 2));
    move(left, top);
}
