#include "DB.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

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

} // namespace
