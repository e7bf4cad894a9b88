#pragma once
#include "AnsiString.h"

#include <exception>

// The platform's exception family. Message() is code page 1252. A failure meant for the user
// carries a Detail() too: Message() then says in Portuguese what went wrong and what to do, and
// Detail() holds the technical text (driver, system) for the message's details and the log.
class Exception : public std::exception {
public:
    explicit Exception(AnsiString message) : message_(std::move(message)) {}
    Exception(AnsiString message, AnsiString detail) : message_(std::move(message)), detail_(std::move(detail)) {}
    const AnsiString& Message() const { return message_; }
    const AnsiString& Detail() const { return detail_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    AnsiString message_;
    AnsiString detail_;
};

// The silent abort: unwinds to the event dispatch, which shows nothing for it.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

class EDatabaseError : public Exception {
    using Exception::Exception;
};
class EReadError : public Exception {
    using Exception::Exception;
};
class EInvalidOperation : public Exception {
    using Exception::Exception;
};
class EConvertError : public Exception {
    using Exception::Exception;
};
class EPackageError : public Exception {
    using Exception::Exception;
};

[[noreturn]] void Abort();
