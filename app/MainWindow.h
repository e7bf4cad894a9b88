#pragma once
// The host's main window: an MDI area and the order module's menu.
#include <QMainWindow>

class QMdiArea;
class QMdiSubWindow;
class HostSession;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;
    QMdiArea* Area() const { return area_; }
    void SetSession(HostSession* session) { session_ = session; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openPartialOrders();
    void holdSubWindow(QMdiSubWindow* child);

    QMdiArea* area_;
    HostSession* session_ = nullptr;
};
