/*
 * Shows a local HTML page in a top-level text browser whose window title follows the page. A
 * request loads the page, places the window if it is hidden, then shows, raises and activates it.
 * Placing needs no window on screen: it works from the screen's free area and the main window's
 * frame.
 */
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
    // Fires for links followed inside the browser too, so the title never lags behind the page.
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
    // A window already on screen keeps the place and size the user gave it.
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
    // The window manager's frame is not known before the first show: room for a title bar and
    // thin borders around the client area placed here.
    constexpr int kSide = 8, kTitle = 32;
    // A free area of 600 by 400 gives 584 by 360: both side borders off the width, title bar and
    // one border off the height.
    const QSize size(std::max(200, std::min(640, free.width() - 2 * kSide)),
                     std::max(150, std::min(560, free.height() - kTitle - kSide)));
    QRect placed(QPoint(), size);
    placed.moveCenter(anchor ? anchor->frameGeometry().center() : free.center());
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow; on a tiny screen the left and top edges win.
    placed.moveLeft(std::clamp(placed.left(), free.left() + kSide,
                               std::max(free.left() + kSide, free.right() + 1 - kSide - size.width())));
    placed.moveTop(std::clamp(placed.top(), free.top() + kTitle,
                              std::max(free.top() + kTitle, free.bottom() + 1 - kSide - size.height())));
    setGeometry(placed);
}
