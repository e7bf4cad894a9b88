#pragma once
// Rows kept packed into blocks of bytes: each value one after another (a short text's length
// and its bytes; or a kind byte, then a long text's length and bytes, or 8 bytes of number), a row never spanning two
// blocks. A row costs its values' bytes and a few more, not a vector of variants with a heap block per text.
#include "Params.h"

#include <deque>
#include <memory>
#include <vector>

class TPackedRows {
public:
    // Keeps a row of exactly columns values (missing ones null, extra ones dropped).
    void Add(std::vector<TValue>& row, size_t columns);
    size_t Size() const { return rowStart_.size(); }
    bool Empty() const { return rowStart_.empty(); }
    // A null value for a row or column that does not exist.
    TValue Value(size_t row, size_t column, size_t columns) const;
    // Copies every row of other (of columns values each) to the end.
    void Append(const TPackedRows& other, size_t columns);
    // Moves every row of other to the end, leaving it empty: its full blocks change hands, the
    // rows of the block it is filling are copied, and it goes on filling that block from its start.
    void Take(TPackedRows& other, size_t columns);
    void DropFirst();
    void Clear();
    // Empties it but keeps its first block for the rows to come.
    void Reset();
    // The bytes the rows take.
    size_t HeldBytes() const;

private:
    char* reserve(size_t size);
    // Appends a copy of another block's row.
    void copyRow(const char* row, size_t columns);

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<size_t> blockSizes_;
    size_t blockUsed_ = 0;
    // In chunks, never moved as it grows: no copy of the index, nor the holes its growing left.
    std::deque<const char*> rowStart_;
};
