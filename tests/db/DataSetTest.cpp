#include "DB.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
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
    size_t released = 0;         // rows the reader may give
    size_t failAfter = SIZE_MAX; // rows before the reader fails
    std::thread::id readerThread;

    template <typename F> void Change(F change)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            change();
        }
        changed.notify_all();
    }
};

class TGatedReader : public TRowReader {
public:
    explicit TGatedReader(TReaderGate& gate) : gate_(gate) {}
    std::vector<AnsiString> Open() override
    {
        std::unique_lock<std::mutex> lock(gate_.mutex);
        gate_.readerThread = std::this_thread::get_id();
        gate_.changed.wait(lock, [&] { return gate_.open || gate_.cancelled; });
        if (gate_.cancelled)
            throw EDatabaseError("cancelled");
        return {"CODE", "NAME"};
    }
    bool Fetch(std::vector<TValue>& row) override
    {
        std::unique_lock<std::mutex> lock(gate_.mutex);
        gate_.changed.wait(lock, [&] { return given_ < gate_.released || gate_.end || gate_.cancelled; });
        if (gate_.cancelled)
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

// Polls a condition that another thread makes true; a fault shows as a failure, not a hang.
template <typename F> bool eventually(F condition)
{
    for (int i = 0; i < 2000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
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
    ASSERT_TRUE(eventually([&] { return ds.ReadyRows() == 3; }));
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
    TReaderGate gate; // never opened: the reader waits until it is cancelled
    {
        TBackgroundDataSet ds(gate);
        ds.OpenInBackground();
        ds.Close();
        EXPECT_TRUE(gate.cancelled);
        EXPECT_FALSE(ds.Arriving());
        ds.OpenInBackground(); // and it opens again, with a reader of its own
        gate.Change([&] { gate.cancelled = false, gate.open = true, gate.released = 1, gate.end = true; });
        ds.FetchAll();
        EXPECT_EQ(ds.FetchedRows(), 1u);
    }
    TReaderGate second;
    {
        TBackgroundDataSet ds(second);
        ds.OpenInBackground();
    }
    EXPECT_TRUE(second.cancelled);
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
