#include "MainWindow.h"

#include "HostSession.h"
#include "MessageDialogs.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>

MainWindow::MainWindow() : area_(new QMdiArea(this))
{
    setWindowTitle(QString::fromUtf8("Pedidos"));
    // Every window of the host, the dialogs' child windows included, carries the program's icon.
    QApplication::setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    area_->setBackground(QColor(0x80, 0x80, 0x80));
    // A window made smaller than a child shows scroll bars rather than clip it.
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(area_, &QMdiArea::subWindowActivated, this, &MainWindow::holdSubWindow);
    area_->viewport()->installEventFilter(this);
    setCentralWidget(area_);
    QMenu* orders = menuBar()->addMenu(QString::fromUtf8("&Pedidos"));
    QMenu* reports = orders->addMenu(QString::fromUtf8("&Relatórios"));
    QAction* partial = reports->addAction(QString::fromUtf8("Pedido Parcialmente Atendido"));
    partial->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(partial, &QAction::triggered, this, &MainWindow::openPartialOrders);
    orders->addSeparator();
    QAction* quit = orders->addAction(QString::fromUtf8("&Sair"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    QMenu* windows = menuBar()->addMenu(QString::fromUtf8("&Janelas"));
    windows->addAction(QString::fromUtf8("Em &cascata"), area_, &QMdiArea::cascadeSubWindows);
    windows->addAction(QString::fromUtf8("Lado a &lado"), area_, &QMdiArea::tileSubWindows);
    statusBar()->showMessage(QString::fromUtf8("Pronto"));
    resize(900, 600);
}

// The area tells of its children going while it is destroyed, after this window's own part is gone.
MainWindow::~MainWindow() { disconnect(area_, nullptr, this, nullptr); }

void MainWindow::holdSubWindow(QMdiSubWindow* child)
{
    if (!child)
        return;
    // The window holds the whole child, with the menu and status bars round the area, within the screen.
    const int frame = 2 * area_->frameWidth();
    QSize needed = child->size() +
                   QSize(frame, frame + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    if (const QScreen* screen = this->screen())
        needed = needed.boundedTo(screen->availableSize());
    setMinimumSize(minimumSize().expandedTo(needed));
}

// A child the shrinking area would cut is moved back into it, as far as it fits.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == area_->viewport() && event->type() == QEvent::Resize) {
        const QSize room = area_->viewport()->size();
        for (QMdiSubWindow* child : area_->subWindowList()) {
            const QRect r = child->geometry();
            const QPoint inside(std::max(0, std::min(r.x(), room.width() - r.width())),
                                std::max(0, std::min(r.y(), room.height() - r.height())));
            if (inside != r.topLeft())
                child->move(inside);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::openPartialOrders()
{
    if (!session_)
        return;
    try {
        session_->OpenDialog();
    } catch (const std::exception& e) {
        const Failure f = DescribeFailure(e,
                                          QString::fromUtf8("O diálogo não pôde ser aberto. Veja os detalhes e "
                                                            "tente de novo; se a falha voltar, reinicie o programa."));
        LogToStandardError(f.Text, f.Detail);
        std::unique_ptr<QMessageBox> box = MakeMessageBox(TMessageKind::Error, Utf8ToAnsi(f.Text.toStdString()), this,
                                                          Utf8ToAnsi(f.Detail.toStdString()));
        box->setWindowTitle(windowTitle());
        box->exec();
    }
}
