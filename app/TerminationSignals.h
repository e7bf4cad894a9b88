#pragma once
// SIGTERM and SIGINT, taken by the host so that it ends cleanly: close the dialog, leave nothing
// half done, release the database. The embedded Firebird engine installs its own handlers at its
// first connection (and would shut itself down, leaving the host on a dead connection), so the
// host takes the signals back after connecting (Reclaim).
#include <QObject>

#include <functional>

class QSocketNotifier;

class TerminationSignals : public QObject {
public:
    // The signals brought into Qt's event loop through a self-pipe: onSignal runs there with the
    // signal's number.
    explicit TerminationSignals(std::function<void(int)> onSignal);
    ~TerminationSignals() override;

    // Without an event loop (a batch report): the process ends at once with the signal's status.
    // Its files are written under a temporary name and renamed when whole, and the database is
    // only read, so nothing half done remains.
    static void EndAtOnce();
    // Installs the host's handlers again if it has taken the signals; a no-op otherwise.
    static void Reclaim();

private:
    void drain();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

// The conventional status of a process ended by a signal: 128 + its number.
inline int SignalExitStatus(int signal) { return 128 + signal; }
