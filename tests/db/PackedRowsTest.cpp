/*
 * Holds the packed row store to plain vectors of values: whatever is added, appended, taken over
 * or dropped must read back equal, cell by cell. The block tests share one list of values and
 * overwrite its column 7 with a running number, so that a lost, repeated or misplaced row shows up
 * as a wrong number. The store is handed the column count on each call that packs or reads, and
 * each test keeps to one count for its rows.
 */
#include "PackedRows.h"

#include <gtest/gtest.h>

namespace {

// Every kind of value, and texts on both sides of the lengths where their layout changes.
std::vector<TValue> everyKind()
{
    return {TValue{},
            AnsiString(),
            AnsiString("Ara\xFAjo"),
            AnsiString(250, 'a'),
            AnsiString(251, 'b'),
            AnsiString(256, 'c'),
            AnsiString(70000, 'd'),
            TValue(0LL),
            TValue(-1234567890123LL),
            TValue(3.25),
            TValue(TDateTime(46000.5)),
            AnsiString(1, '\xFB')}; // a text whose first byte looks like a kind
}

TEST(PackedRows, EveryValueComesBackAsItWasKeptInManyRowsAcrossBlocks)
{
    const std::vector<TValue> values = everyKind();
    const size_t columns = values.size();
    TPackedRows rows;
    for (int r = 0; r < 40; ++r) { // many blocks, and rows larger than one
        std::vector<TValue> row = values;
        // Index 7 is the 0LL entry of everyKind(), so the row number replaces a value of the same
        // kind.
        row[7] = static_cast<long long>(r);
        rows.Add(row, columns);
    }
    ASSERT_EQ(rows.Size(), 40u);
    for (size_t r : {0u, 1u, 20u, 39u})
        for (size_t c = 0; c < columns; ++c)
            EXPECT_EQ(rows.Value(r, c, columns), c == 7 ? TValue(static_cast<long long>(r)) : values[c])
                << "row " << r << ", column " << c;
    // One past the last row, then one past the last column: both read as null instead of failing.
    EXPECT_EQ(rows.Value(40, 0, columns), TValue{});
    EXPECT_EQ(rows.Value(0, columns, columns), TValue{});
}

TEST(PackedRows, ARowIsKeptWithExactlyItsColumnsAndAppendedOrDroppedWhole)
{
    TPackedRows rows;
    std::vector<TValue> shortRow{AnsiString("x")};
    rows.Add(shortRow, 3); // missing values are null
    std::vector<TValue> longRow{AnsiString("a"), 2LL, 3.0, AnsiString("dropped")};
    rows.Add(longRow, 3);
    EXPECT_EQ(rows.Value(0, 1, 3), TValue{});
    EXPECT_EQ(rows.Value(1, 2, 3), TValue(3.0));

    TPackedRows more;
    more.Append(rows, 3);
    // Appending copies and leaves the source whole, so it can go in twice: rows 0 and 2 are the
    // short row, rows 1 and 3 the long one.
    more.Append(rows, 3);
    ASSERT_EQ(more.Size(), 4u);
    EXPECT_EQ(more.Value(3, 1, 3), TValue(2LL));
    more.DropFirst();
    // Dropping the short row moves the others down by one: the long row, which was row 1, is now
    // row 0.
    EXPECT_EQ(more.Value(0, 0, 3), TValue(AnsiString("a")));
    more.Reset();
    EXPECT_TRUE(more.Empty());
    more.Add(longRow, 3);
    EXPECT_EQ(more.Value(0, 0, 3), TValue(AnsiString("a")));
}

TEST(PackedRows, TakingRowsMovesTheFullBlocksAndLeavesTheOtherFillingItsOwn)
{
    const std::vector<TValue> values = everyKind();
    const size_t columns = values.size();
    TPackedRows kept, arriving;
    long long next = 0;
    // The number runs on across calls, so the rows gathered in kept must read 0, 1, 2 and so on
    // without a gap.
    auto arrive = [&](int count) {
        for (int r = 0; r < count; ++r) {
            std::vector<TValue> row = values;
            row[7] = next++;
            arriving.Add(row, columns);
        }
    };
    arrive(1);
    kept.Take(arriving, columns); // only the block being filled: copied
    arrive(25);                   // several blocks
    kept.Take(arriving, columns);
    EXPECT_TRUE(arriving.Empty());
    arrive(3); // written again from the start of the block it kept
    kept.Take(arriving, columns);
    kept.Take(arriving, columns); // nothing to take
    // 1 + 25 + 3 rows; the take from an empty store adds none.
    ASSERT_EQ(kept.Size(), 29u);
    for (size_t r = 0; r < kept.Size(); ++r) {
        EXPECT_EQ(kept.Value(r, 7, columns), TValue(static_cast<long long>(r)));
        EXPECT_EQ(kept.Value(r, 6, columns), values[6]) << "row " << r;
        EXPECT_EQ(kept.Value(r, 11, columns), values[11]) << "row " << r;
    }
}

} // namespace
