#pragma once
// A time limit on the calls made on one attachment. A server that stops answering (a stopped
// process, a cable pulled) leaves the client waiting on its socket for ever, and a cancel
// request has no one to answer it: when a call has not returned by its deadline, the client's
// side of the attachment is cut (fb_cancel_abort), the call fails at once, and the attachment is
// dead from then on.
#include "AnsiString.h"

#include <ibase.h>

#include <cstdint>

class TFirebirdDeadline {
public:
    // seconds <= 0: no limit.
    TFirebirdDeadline(isc_db_handle database, int seconds);
    ~TFirebirdDeadline();
    TFirebirdDeadline(const TFirebirdDeadline&) = delete;
    TFirebirdDeadline& operator=(const TFirebirdDeadline&) = delete;

    // The limit passed and the attachment was cut.
    bool Expired() const;

private:
    std::uint64_t ticket_ = 0;
};

// The text of a call that ran out of its time: TCustomConnection::ThrowQueryError tells the user
// the server did not answer.
AnsiString FirebirdTimeoutText(int seconds);
