#pragma once
// The help window: a page of a help file in a text browser, beside the forms. One window serves
// every request; the links between pages work in it.
#include <QWidget>

class QTextBrowser;

class THelpWindow : public QWidget {
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    // The page (a local HTML file) comes up in the window, which is shown and raised. A window not
    // yet on screen opens centred over `over` (the main window), inside the screen's free area.
    void ShowPage(const QString& path, const QWidget* over = nullptr);
    QTextBrowser* Browser() const { return browser_; }

private:
    void placeOver(const QWidget* over);

    QTextBrowser* browser_;
};
