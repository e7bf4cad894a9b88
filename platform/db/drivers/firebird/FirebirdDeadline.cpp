#include "FirebirdDeadline_p.h"

#include "Connections.h"
#include "DB.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// One thread watches every armed deadline; it is made on first use and lives as long as the
// process, so that no deadline outlives its watcher.
class TWatchdog {
public:
    static TWatchdog& Instance()
    {
        static TWatchdog* watchdog = new TWatchdog; // never freed: the thread may still wait at exit
        return *watchdog;
    }

    std::uint64_t Arm(isc_db_handle database, Clock::time_point at)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::uint64_t ticket = ++lastTicket_;
        armed_.emplace(ticket, Entry{database, at});
        // Deadlines come later and later: the watcher is woken only when it sleeps past this one.
        if (at < wakeAt_) {
            wakeAt_ = at;
            changed_.notify_one();
        }
        return ticket;
    }

    // True when the deadline had passed and the attachment was cut.
    bool Disarm(std::uint64_t ticket)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool expired = expired_.erase(ticket) > 0;
        armed_.erase(ticket);
        return expired;
    }

    bool Expired(std::uint64_t ticket)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return expired_.count(ticket) > 0;
    }

private:
    struct Entry {
        isc_db_handle database;
        Clock::time_point at;
    };

    TWatchdog()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            auto first = armed_.end();
            for (auto it = armed_.begin(); it != armed_.end(); ++it)
                if (first == armed_.end() || it->second.at < first->second.at)
                    first = it;
            if (first == armed_.end()) {
                wakeAt_ = Clock::time_point::max();
                changed_.wait(lock);
                continue;
            }
            if (Clock::now() < first->second.at) {
                wakeAt_ = first->second.at;
                changed_.wait_until(lock, wakeAt_);
                continue;
            }
            isc_db_handle database = first->second.database;
            expired_.insert(first->first);
            armed_.erase(first);
            // Cut on this thread, outside the lock: the call under way fails with a network error.
            lock.unlock();
            ISC_STATUS_ARRAY status;
            fb_cancel_operation(status, &database, fb_cancel_abort);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, Entry> armed_;
    std::set<std::uint64_t> expired_;
    std::uint64_t lastTicket_ = 0;
    Clock::time_point wakeAt_ = Clock::time_point::max();
};

// Ordinary reads end within this: they never see the worker's wait turn into repainting.
constexpr auto kRepaintGrace = std::chrono::milliseconds(100);
constexpr auto kRepaintEvery = std::chrono::milliseconds(30);

// The one thread that runs the window's thread's calls on the server, one at a time.
class TServerCallWorker {
public:
    static TServerCallWorker& Instance()
    {
        static TServerCallWorker* worker = new TServerCallWorker; // never freed, as the watchdog
        return *worker;
    }

    // Runs call here and waits for it; repaint is called now and then once the grace is over.
    void Run(const std::function<void()>& call, const std::function<void()>& repaint)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        call_ = &call;
        error_ = nullptr;
        done_ = false;
        changed_.notify_all();
        if (!changed_.wait_for(lock, kRepaintGrace, [this] { return done_; })) {
            while (!changed_.wait_for(lock, kRepaintEvery, [this] { return done_; })) {
                lock.unlock();
                repaint();
                lock.lock();
            }
        }
        call_ = nullptr;
        if (error_)
            std::rethrow_exception(std::exchange(error_, nullptr));
    }

private:
    TServerCallWorker()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return call_ && !done_; });
            const std::function<void()>* call = call_;
            lock.unlock();
            std::exception_ptr error;
            try {
                (*call)();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            error_ = error;
            done_ = true;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* call_ = nullptr;
    std::exception_ptr error_;
    bool done_ = false;
};

// Only the windows' pending repaints: every other posted event, timer and input waits.
void deliverRepaints() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }

} // namespace

void WaitRepainting(const std::function<void()>& call)
{
    // A repaint that reads the database in mid-wait runs its call here, not on the busy worker.
    static bool waiting = false;
    const QCoreApplication* app = QCoreApplication::instance();
    if (waiting || !app || QThread::currentThread() != app->thread() || !app->inherits("QGuiApplication")) {
        call();
        return;
    }
    waiting = true;
    struct Done {
        ~Done() { waiting = false; }
    } done;
    TServerCallWorker::Instance().Run(call, deliverRepaints);
}

TFirebirdDeadline::TFirebirdDeadline(isc_db_handle database, int seconds)
{
    if (seconds > 0 && database)
        ticket_ = TWatchdog::Instance().Arm(database, Clock::now() + std::chrono::seconds(seconds));
}

TFirebirdDeadline::~TFirebirdDeadline()
{
    if (ticket_)
        TWatchdog::Instance().Disarm(ticket_);
}

bool TFirebirdDeadline::Expired() const { return ticket_ && TWatchdog::Instance().Expired(ticket_); }

AnsiString FirebirdTimeoutText(int seconds) { return "no answer from the server within " + IntToStr(seconds) + " s"; }
