#include "DB.h"

#include "Eventually.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace {

// Rows from memory, counting the reads the data set asks for.
class TMemoryDataSet : public TDataSet {
public:
    explicit TMemoryDataSet(std::vector<std::vector<TValue>> rows) : TDataSet(nullptr), rows_(std::move(rows)) {}
    ~TMemoryDataSet() override { Close(); }
    size_t Reads = 0, Closes = 0;

protected:
    std::vector<AnsiString> InternalOpen() override
    {
        next_ = 0;
        return {"CODE", "NAME"};
    }
    bool FetchRow(std::vector<TValue>& row) override
    {
        ++Reads;
        if (next_ == rows_.size())
            return false;
        row = rows_[next_++];
        return true;
    }
    void InternalClose() override { ++Closes; }

private:
    std::vector<std::vector<TValue>> rows_;
    size_t next_ = 0;
};

std::vector<std::vector<TValue>> someRows(int count)
{
    std::vector<std::vector<TValue>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({AnsiString("00000") + IntToStr(i), AnsiString("Cliente ") + IntToStr(i)});
    return rows;
}

TEST(TDataSet, FetchesRowsOnlyAsTheyAreRead)
{
    TMemoryDataSet ds(someRows(5));
    ds.Open();
    EXPECT_LE(ds.Reads, 1u); // at most the first row
    ds.First();
    EXPECT_EQ(ds.FetchedRows(), 1u);
    EXPECT_EQ(ds.FieldByName("name")->AsString(), "Cliente 1");
    ASSERT_TRUE(ds.MoveTo(3));
    EXPECT_EQ(ds.FetchedRows(), 4u);
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.FieldByName("CODE")->AsString(), "000004");
    EXPECT_FALSE(ds.MoveTo(9));
    EXPECT_TRUE(ds.AllFetched());
    EXPECT_EQ(ds.RecNo(), 3); // a failed move stays where it was
    EXPECT_EQ(ds.FetchedRows(), 5u);
}

TEST(TDataSet, WalksEveryRowOnceAndEndsAtEof)
{
    TMemoryDataSet ds(someRows(3));
    ds.Open();
    std::vector<AnsiString> seen;
    for (ds.First(); !ds.Eof(); ds.Next())
        seen.push_back(ds.FieldByName("CODE")->AsString());
    EXPECT_EQ(seen, (std::vector<AnsiString>{"000001", "000002", "000003"}));
    ds.Next(); // past the end stays at the end
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.Reads, 4u); // three rows and the one read that found none
}

TEST(TDataSet, AnEmptyOrClosedDataSetSaysSo)
{
    TMemoryDataSet empty({});
    empty.Open();
    EXPECT_TRUE(empty.IsEmpty());
    empty.First();
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.RecNo(), -1);

    TMemoryDataSet ds(someRows(2));
    EXPECT_TRUE(ds.Eof());
    EXPECT_THROW(ds.First(), EDatabaseError);
    ds.Open();
    ds.FetchAll();
    EXPECT_EQ(ds.FieldCount(), 2);
    ds.Close();
    EXPECT_EQ(ds.Closes, 1u);
    EXPECT_EQ(ds.FetchedRows(), 0u);
    EXPECT_EQ(ds.FieldCount(), 0); // the fields made for the columns go with them
    EXPECT_EQ(ds.FindField("CODE"), nullptr);
    EXPECT_THROW(ds.FieldByName("CODE"), EDatabaseError);
}

// Rows are packed with a short or a long length for texts; every kind of value comes back as it went in.
TEST(TDataSet, KeepsEveryValueAsItWasRead)
{
    const std::vector<std::vector<TValue>> rows = {
        {AnsiString(), AnsiString(255, 'a')},
        {AnsiString(256, 'b'), AnsiString(70000, '\xE9')},
        {12345678901LL, 2.5},
        {TDateTime(46000.5), TValue{}},
    };
    TMemoryDataSet ds(rows);
    ds.Open();
    ds.FetchAll();
    ASSERT_EQ(ds.FetchedRows(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(ds.ValueAt(r, c), rows[r][static_cast<size_t>(c)]) << r << ", " << c;
}

// What a test lets a reader on another thread do: open, give some rows, end or fail.
struct TReaderGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false, end = false, cancelled = false;
    bool deaf = false;           // the reader does not hear a cancel, as one a stopped server holds
    bool finished = false;       // the reader has been freed
    size_t released = 0;         // rows the reader may give
    size_t failAfter = SIZE_MAX; // rows before the reader fails
    std::thread::id readerThread;

    template <typename F> bool Read(F condition)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return condition();
    }

    // Waits for what another thread makes true; false after half a minute.
    template <typename F> bool WaitFor(F condition)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), condition);
    }

    // Notified under the lock: a waiter that then frees the gate cannot meet a notify still
    // under way.
    template <typename F> void Change(F change)
    {
        std::lock_guard<std::mutex> lock(mutex);
        change();
        changed.notify_all();
    }
};

class TGatedReader : public TRowReader {
public:
    explicit TGatedReader(TReaderGate& gate) : gate_(gate) {}
    ~TGatedReader() override
    {
        gate_.Change([&] { gate_.finished = true; });
    }
    std::vector<AnsiString> Open() override
    {
        std::unique_lock<std::mutex> lock(gate_.mutex);
        gate_.readerThread = std::this_thread::get_id();
        gate_.changed.wait(lock, [&] { return gate_.open || heardCancel(); });
        if (heardCancel())
            throw EDatabaseError("cancelled");
        return {"CODE", "NAME"};
    }
    bool Fetch(std::vector<TValue>& row) override
    {
        std::unique_lock<std::mutex> lock(gate_.mutex);
        gate_.changed.wait(lock, [&] { return given_ < gate_.released || gate_.end || heardCancel(); });
        if (heardCancel())
            throw EDatabaseError("cancelled");
        if (given_ == gate_.failAfter)
            throw EDatabaseError("the connection broke");
        if (given_ >= gate_.released)
            return false;
        ++given_;
        row = {AnsiString("C") + IntToStr(static_cast<long long>(given_)), AnsiString("Cliente")};
        return true;
    }
    void Cancel() override
    {
        gate_.Change([&] { gate_.cancelled = true; });
    }

private:
    bool heardCancel() const { return gate_.cancelled && !gate_.deaf; }

    TReaderGate& gate_;
    size_t given_ = 0;
};

// A data set read in the background, with persistent fields as a form gives them.
class TBackgroundDataSet : public TDataSet {
public:
    explicit TBackgroundDataSet(TReaderGate& gate, std::vector<const char*> fields = {"CODE", "NAME"})
        : TDataSet(nullptr), gate_(gate)
    {
        for (const char* name : fields) {
            fields_.push_back(std::make_unique<TStringField>(nullptr));
            fields_.back()->SetFieldName(name);
            fields_.back()->SetDataSet(this);
        }
    }
    ~TBackgroundDataSet() override { Close(); }
    bool InPlace = false;
    using TDataSet::SetReaderTimeout;

protected:
    std::vector<AnsiString> InternalOpen() override
    {
        InPlace = true;
        return {"CODE", "NAME"};
    }
    bool FetchRow(std::vector<TValue>&) override { return false; }
    void InternalClose() override {}
    std::unique_ptr<TRowReader> CreateRowReader() override { return std::make_unique<TGatedReader>(gate_); }

private:
    TReaderGate& gate_;
    std::vector<std::unique_ptr<TStringField>> fields_;
};

// Runs a test's body on a thread of its own: a body that hangs ends the test program with a
// message in a minute, rather than at the test runner's timeout.
template <typename F> void withDeadline(const char* what, F body)
{
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    std::thread runner([&] {
        body();
        ended.set_value();
    });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "%s: still running after 60 s\n", what);
        std::_Exit(1);
    }
    runner.join();
}

TEST(TDataSetInBackground, OpensAtOnceAndTakesRowsAsTheyArrive)
{
    TReaderGate gate;
    TBackgroundDataSet ds(gate);
    ds.OpenInBackground(); // the reader is held before its first row: this must not wait for it
    EXPECT_TRUE(ds.Active());
    EXPECT_FALSE(ds.InPlace);
    EXPECT_TRUE(ds.Arriving());
    EXPECT_EQ(ds.ReadyRows(), 0u);
    EXPECT_EQ(ds.RecNo(), -1);

    gate.Change([&] { gate.open = true, gate.released = 3; });
    ASSERT_TRUE(Eventually([&] { return ds.ReadyRows() == 3; }));
    EXPECT_NE(gate.readerThread, std::this_thread::get_id());
    EXPECT_TRUE(ds.FetchMore(2));
    EXPECT_EQ(ds.FetchedRows(), 3u); // rows that arrived together come together
    ASSERT_TRUE(ds.MoveTo(2));
    EXPECT_EQ(ds.FieldByName("CODE")->AsString(), "C3");
    EXPECT_TRUE(ds.Arriving());

    // Whatever needs a row not there yet waits for it: here rows come while FetchAll waits.
    std::thread releaser([&] {
        for (size_t n = 4; n <= 10; ++n) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            gate.Change([&] { gate.released = n; });
        }
        gate.Change([&] { gate.end = true; });
    });
    ds.FetchAll();
    releaser.join();
    EXPECT_EQ(ds.FetchedRows(), 10u);
    EXPECT_TRUE(ds.AllFetched());
    EXPECT_FALSE(ds.Arriving());
    ASSERT_TRUE(ds.MoveTo(9));
    EXPECT_EQ(ds.FieldByName("CODE")->AsString(), "C10");
}

TEST(TDataSetInBackground, EndsEmptyFailsAfterItsRowsOrNamesAMissingField)
{
    {
        TReaderGate gate;
        gate.open = gate.end = true;
        TBackgroundDataSet ds(gate);
        ds.OpenInBackground();
        EXPECT_TRUE(ds.IsEmpty());
        EXPECT_TRUE(ds.Eof());
        EXPECT_FALSE(ds.Arriving());
    }
    {
        TReaderGate gate;
        gate.open = true, gate.released = 5, gate.failAfter = 2;
        TBackgroundDataSet ds(gate);
        ds.OpenInBackground();
        try {
            ds.FetchAll();
            ADD_FAILURE() << "the reader's failure was not raised";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), "the connection broke");
        }
        EXPECT_EQ(ds.FetchedRows(), 2u); // the rows before the failure are kept
        EXPECT_FALSE(ds.Arriving());
    }
    {
        TReaderGate gate;
        gate.open = gate.end = true;
        TBackgroundDataSet ds(gate, {"CODE", "CITY"});
        ds.SetName("qryCliente");
        ds.OpenInBackground();
        try {
            ds.FetchAll();
            ADD_FAILURE() << "a field the query lacks was not named";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), "qryCliente: field 'CITY' not found");
        }
        EXPECT_FALSE(ds.Active());
    }
}

TEST(TDataSetInBackground, ClosingOrDestroyingStopsAReaderUnderWay)
{
    withDeadline("ClosingOrDestroyingStopsAReaderUnderWay", [] {
        TReaderGate gate; // never opened: the reader waits until it is cancelled
        {
            TBackgroundDataSet ds(gate);
            ds.OpenInBackground();
            ds.Close();
            EXPECT_TRUE(gate.WaitFor([&] { return gate.cancelled && gate.finished; }));
            EXPECT_FALSE(ds.Arriving());
            // And it opens again, with a reader of its own that is let through before it starts.
            gate.Change([&] {
                gate.cancelled = false, gate.finished = false, gate.open = true, gate.released = 1, gate.end = true;
            });
            ds.OpenInBackground();
            ds.FetchAll();
            EXPECT_EQ(ds.FetchedRows(), 1u);
        }
        TReaderGate second;
        {
            TBackgroundDataSet ds(second);
            ds.OpenInBackground();
        }
        EXPECT_TRUE(second.WaitFor([&] { return second.cancelled && second.finished; }));
    });
}

// A reader that a stopped server holds up does not hold up closing: it is left to end on its
// own, and ends safely after its data set has gone.
TEST(TDataSetInBackground, ClosingLeavesAReaderThatDoesNotStopToEndOnItsOwn)
{
    withDeadline("ClosingLeavesAReaderThatDoesNotStopToEndOnItsOwn", [] {
        TReaderGate gate;
        gate.deaf = true;
        {
            TBackgroundDataSet ds(gate);
            ds.OpenInBackground();
            ds.Close(); // returns although the reader goes on waiting
            EXPECT_TRUE(gate.Read([&] { return gate.cancelled && !gate.finished; }));
            EXPECT_FALSE(ds.Active());
        }
        gate.Change([&] { gate.open = true, gate.end = true; });
        EXPECT_TRUE(gate.WaitFor([&] { return gate.finished; }));
    });
}

// Closing does not wait for a cancelled reader to end (the click that reopens the query would),
// and the data set says while one is ending.
TEST(TDataSetInBackground, ClosingLeavesTheCancelledReaderEndingAndSaysSo)
{
    withDeadline("ClosingLeavesTheCancelledReaderEndingAndSaysSo", [] {
        TReaderGate gate;
        gate.deaf = true; // every reader waits until the gate opens, cancelled or not
        TBackgroundDataSet ds(gate);
        EXPECT_FALSE(ds.ReadsEnding());
        for (int round = 0; round < 2; ++round) {
            ds.OpenInBackground();
            ds.Close();
        }
        EXPECT_TRUE(ds.ReadsEnding());
        gate.Change([&] { gate.open = true, gate.end = true; });
        EXPECT_TRUE(Eventually([&] { return !ds.ReadsEnding(); }));
        gate.Change([&] { gate.deaf = false, gate.cancelled = false, gate.released = 1; });
        ds.OpenInBackground();
        ds.FetchAll();
        EXPECT_EQ(ds.FetchedRows(), 1u);
    });
}

// A reader that gives nothing for longer than its limit (a server that stopped answering) is
// given up: no more rows are said to arrive, and the next row asked for fails with the reason.
TEST(TDataSetInBackground, AReaderSilentPastItsLimitIsGivenUp)
{
    withDeadline("AReaderSilentPastItsLimitIsGivenUp", [] {
        TReaderGate gate;
        gate.deaf = true, gate.open = true, gate.released = 2;
        {
            TBackgroundDataSet ds(gate);
            ds.SetReaderTimeout(1);
            ds.OpenInBackground();
            ASSERT_TRUE(Eventually([&] { return ds.ReadyRows() == 2; }));
            EXPECT_TRUE(ds.FetchMore(2)); // what came before the silence
            EXPECT_TRUE(Eventually([&] { return !ds.Arriving(); }));
            try {
                ds.FetchMore(1);
                ADD_FAILURE() << "a silent reader was waited for";
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.Message(), ServerTimeoutText(1));
            }
            EXPECT_EQ(ds.FetchedRows(), 2u);
            EXPECT_TRUE(ds.AllFetched());
        }
        gate.Change([&] { gate.end = true; });
        EXPECT_TRUE(gate.WaitFor([&] { return gate.finished; }));
    });
}

TEST(TDataSetInBackground, WithoutPersistentFieldsOpensInPlace)
{
    TReaderGate gate;
    TBackgroundDataSet ds(gate, {});
    ds.OpenInBackground();
    EXPECT_TRUE(ds.InPlace);
    EXPECT_FALSE(ds.Arriving());
    EXPECT_EQ(ds.FieldCount(), 2);
}

} // namespace
