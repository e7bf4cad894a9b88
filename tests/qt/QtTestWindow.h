#pragma once
// A main window with an MDI area, shown and active on Qt's platform, and the Qt backend on it:
// what every test of real widgets stands on. Needs a running QApplication.
#include "QtBackend.h"

#include <memory>

class QMainWindow;
class QMdiArea;

class QtTestWindow {
public:
    QtTestWindow();
    // The backend goes before its window, each once Qt has delivered what is pending.
    ~QtTestWindow();
    // Lets Qt deliver what is pending (activation, deferred deletions).
    static void Settle();

    QMainWindow* MainWindow;
    QMdiArea* Area;
    std::unique_ptr<TQtBackend> Backend;
};
