/*
 * Sets up and takes down the window under the backend, whose area must exist before it.
 */
#include "QtTestWindow.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QtTest/QTest>

#include <gtest/gtest.h>

QtTestWindow::QtTestWindow() : MainWindow(new QMainWindow), Area(new QMdiArea)
{
    MainWindow->setCentralWidget(Area);
    MainWindow->resize(900, 700);
    MainWindow->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(MainWindow));
    Backend = std::make_unique<TQtBackend>(Area);
}

QtTestWindow::~QtTestWindow()
{
    Settle();
    Backend.reset();
    delete MainWindow;
    Settle();
}

void QtTestWindow::Settle()
{
    // Delivering one event may post others, hence several passes. Deferred deletions are sent
    // explicitly, as processEvents may leave them waiting.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
