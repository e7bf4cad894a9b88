#pragma once
// A script's lines read on Qt's event loop, one line a turn, so that a signal or a window event
// is seen between two lines even while standard input waits for more.
#include <QObject>

#include <functional>
#include <string>

class QSocketNotifier;

class ScriptInput : public QObject {
public:
    // onLine gets each line (without its newline) and its number; onEnd runs once at the end of
    // the input, or with the reason when it cannot be read.
    ScriptInput(int fd, std::function<void(const std::string&, int)> onLine,
                std::function<void(const QString& error)> onEnd);
    ~ScriptInput() override;
    // Stops reading; no further line is given.
    void Stop();

private:
    void readMore();
    void runNext();
    void finish(const QString& error);

    int fd_;
    QSocketNotifier* notifier_;
    std::string pending_;
    int number_ = 0;
    bool atEnd_ = false, stopped_ = false;
    std::function<void(const std::string&, int)> onLine_;
    std::function<void(const QString&)> onEnd_;
};
