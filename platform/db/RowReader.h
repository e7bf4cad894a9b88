#pragma once
// A reader of a query's rows that runs on a thread of its own, on a connection of its own, so
// that a slow query (a sort of the whole table before the first row) holds up no window.
#include "Params.h"

#include <vector>

class TRowReader {
public:
    virtual ~TRowReader() = default;
    // Runs the query; the column names. EDatabaseError with the database's message.
    virtual std::vector<AnsiString> Open() = 0;
    // The next row; false after the last.
    virtual bool Fetch(std::vector<TValue>& row) = 0;
    // From another thread: ends an Open or Fetch under way as soon as the database lets it (it
    // then fails).
    virtual void Cancel() = 0;
};
