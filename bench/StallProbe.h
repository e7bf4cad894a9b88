#pragma once
// A timer on the window's thread that keeps the longest gap between its ticks while an action
// runs: how long the window went without repainting or taking a click. Nested event loops (modal
// dialogs) tick it too, so only work that holds the thread counts.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class StallProbe : public QObject {
public:
    StallProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }
    void Start()
    {
        longestMs_ = 0;
        clock_.start();
        lastMs_ = 0;
        timer_.start();
    }
    // The longest gap, less the timer's own interval.
    double Stop()
    {
        tick();
        timer_.stop();
        return std::max(0.0, longestMs_ - kTickMs);
    }

private:
    static constexpr int kTickMs = 2;
    void tick()
    {
        const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        longestMs_ = std::max(longestMs_, now - lastMs_);
        lastMs_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    double lastMs_ = 0, longestMs_ = 0;
};
