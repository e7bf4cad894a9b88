#pragma once
// A time limit on the calls made on one attachment. A server that stops answering (a stopped
// process, a cable pulled) leaves the client waiting on its socket for ever, and a cancel
// request has no one to answer it: when a call has not returned by its deadline, the client's
// side of the attachment is cut (fb_cancel_abort), the call fails at once, and the attachment is
// dead from then on.
#include "AnsiString.h"

#include <ibase.h>

#include <cstdint>
#include <functional>
#include <type_traits>

// Runs call and rethrows what it threw. On the window's thread of a program with windows (and no
// such wait already under way) the call goes to a worker while this thread waits; a wait past a
// short grace delivers the windows' pending repaints meanwhile, and nothing else: no input, no
// timer, no queued call, so that nothing of the program reaches the database in mid-call.
void WaitRepainting(const std::function<void()>& call);

class TFirebirdDeadline {
public:
    // seconds <= 0: no limit.
    TFirebirdDeadline(isc_db_handle database, int seconds);
    ~TFirebirdDeadline();
    TFirebirdDeadline(const TFirebirdDeadline&) = delete;
    TFirebirdDeadline& operator=(const TFirebirdDeadline&) = delete;

    // The limit passed and the attachment was cut.
    bool Expired() const;

    // Runs a call that may wait on the server, the window repainting meanwhile (WaitRepainting).
    template <typename F> auto Run(F call)
    {
        using Result = decltype(call());
        if constexpr (std::is_void_v<Result>) {
            WaitRepainting(call);
        } else {
            Result result{};
            WaitRepainting([&] { result = call(); });
            return result;
        }
    }

private:
    std::uint64_t ticket_ = 0;
};

// The text of a call that ran out of its time: TCustomConnection::ThrowQueryError tells the user
// the server did not answer.
AnsiString FirebirdTimeoutText(int seconds);
