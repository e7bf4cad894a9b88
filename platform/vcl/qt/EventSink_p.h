#pragma once
#include <functional>

// Where a widget sends what the user did: the sink runs it as an event from outside (each step
// through the application's dispatch), catches whatever gets past the dispatch, and then puts
// Qt's focus where the controls say it is.
class TUserEventSink {
public:
    virtual ~TUserEventSink() = default;
    virtual void RunUserEvent(const std::function<void()>& event) = 0;
};
