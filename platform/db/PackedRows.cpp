/*
 * Stores rows as packed bytes in a chain of heap blocks and keeps one pointer per row to its first
 * byte. Add encodes a row, and Value finds a column by walking the row from its start. No row
 * records its column count, so every call on one store must pass the same count. Only the last
 * block is written to, at blockUsed_, and blocks stay where they were allocated, which keeps the
 * row pointers good while the store grows.
 */
#include "PackedRows.h"

#include <algorithm>
#include <cstring>

namespace {

// Each value starts with one byte: most texts are short, and that byte is their length (up to
// kLongestShortText); above it, the kind of any other value.
constexpr unsigned char kLongestShortText = 250;
// Numbered on from kLongestShortText, so a length and a kind can never share a byte value; an
// empty text is the byte 0, distinct from kNull.
enum : unsigned char { kNull = 251, kText, kInteger, kFloat, kDate };
constexpr size_t kBlockSize = 256 * 1024;
constexpr size_t kFirstBlockSize = 4 * 1024;

// Must agree byte for byte with what Add writes. A text of 250 bytes takes 251, one of 251 takes
// 256 with its four length bytes, a number or date 9, a null 1.
size_t packedSize(const TValue& v)
{
    if (const auto* text = std::get_if<AnsiString>(&v))
        return 1 + (text->size() <= kLongestShortText ? 0 : 4) + text->size();
    return std::holds_alternative<std::monostate>(v) ? 1 : 1 + 8;
}

template <typename T> char* put(char* at, T value)
{
    // Values follow each other without padding, so they may lie at unaligned addresses; memcpy is
    // valid there where a cast pointer would not be.
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

template <typename T> T get(const char*& at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

// Past the packed value at "at".
const char* skip(const char* at)
{
    const auto kind = static_cast<unsigned char>(*at++);
    if (kind <= kLongestShortText)
        return at + kind;
    switch (kind) {
    case kText: return at + 4 + get<uint32_t>(at);
    case kNull: return at;
    default: return at + 8;
    }
}

} // namespace

void TPackedRows::Add(std::vector<TValue>& row, size_t columns)
{
    // Changes the caller's row: a short one is padded with default values, a long one loses its
    // surplus.
    row.resize(columns);
    size_t size = 0;
    for (const TValue& v : row)
        size += packedSize(v);
    // The whole row is reserved at once, because a row must lie in one block to be walked from a
    // single pointer.
    char* const start = reserve(size);
    char* at = start;
    for (const TValue& v : row) {
        if (const auto* text = std::get_if<AnsiString>(&v)) {
            if (text->size() <= kLongestShortText) {
                *at++ = static_cast<char>(static_cast<unsigned char>(text->size()));
            } else {
                *at++ = static_cast<char>(kText);
                at = put(at, static_cast<uint32_t>(text->size()));
            }
            std::memcpy(at, text->data(), text->size());
            at += text->size();
        } else if (const auto* i = std::get_if<long long>(&v)) {
            *at++ = static_cast<char>(kInteger);
            at = put(at, *i);
        } else if (const auto* d = std::get_if<double>(&v)) {
            *at++ = static_cast<char>(kFloat);
            at = put(at, *d);
        } else if (const auto* t = std::get_if<TDateTime>(&v)) {
            *at++ = static_cast<char>(kDate);
            at = put(at, t->Value);
        } else {
            *at++ = static_cast<char>(kNull);
        }
    }
    blockUsed_ += size;
    rowStart_.push_back(start);
}

// Returns room for size bytes without claiming it: the caller advances blockUsed_ once it has
// written them.
char* TPackedRows::reserve(size_t size)
{
    if (blocks_.empty() || blockUsed_ + size > blockSizes_.back()) {
        // Blocks grow from a small first one: a lookup of one row (the branch check, again and
        // again) neither clears nor maps a large block, while a long result soon gets large ones.
        const size_t grown = blockSizes_.empty() ? kFirstBlockSize : std::min(kBlockSize, blockSizes_.back() * 2);
        // Sizes double from 4 KB to 256 KB; a row larger than that gets a block of exactly its
        // size, and the next block is 256 KB again.
        const size_t blockSize = std::max(grown, size);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
        blockSizes_.push_back(blockSize);
        blockUsed_ = 0;
    }
    return blocks_.back().get() + blockUsed_;
}

TValue TPackedRows::Value(size_t row, size_t column, size_t columns) const
{
    if (row >= rowStart_.size() || column >= columns)
        return {};
    const char* at = rowStart_[row];
    for (size_t c = 0; c < column; ++c)
        at = skip(at);
    // Unsigned matters here: as a signed char, 251 would be -5 and pass for a short length.
    const auto kind = static_cast<unsigned char>(*at++);
    if (kind <= kLongestShortText)
        return AnsiString(at, kind);
    switch (kind) {
    case kText: {
        const uint32_t size = get<uint32_t>(at);
        return AnsiString(at, size);
    }
    case kInteger: return get<long long>(at);
    case kFloat: return get<double>(at);
    case kDate: return TDateTime(get<double>(at));
    default: return {};
    }
}

// The other store keeps its rows. It must not be this one, since copyRow adds to rowStart_ during
// the loop.
void TPackedRows::Append(const TPackedRows& other, size_t columns)
{
    for (const char* row : other.rowStart_)
        copyRow(row, columns);
}

// Copies the packed bytes as they are, without decoding; the walk over the columns only finds
// where the row ends.
void TPackedRows::copyRow(const char* row, size_t columns)
{
    const char* end = row;
    for (size_t c = 0; c < columns; ++c)
        end = skip(end);
    const auto size = static_cast<size_t>(end - row);
    char* const start = reserve(size);
    std::memcpy(start, row, size);
    blockUsed_ += size;
    rowStart_.push_back(start);
}

// Moves the other store's rows to the end of this one, handing over full blocks whole and copying
// only the rows of the block still being filled.
void TPackedRows::Take(TPackedRows& other, size_t columns)
{
    if (other.blocks_.empty())
        return;
    // Counted back from the newest row: of 10 rows with the last 3 in the filling block, moved
    // ends at 7.
    const char* const filling = other.blocks_.back().get();
    const char* const fillingEnd = filling + other.blockSizes_.back();
    size_t moved = other.rowStart_.size(); // the rows in the full blocks, which come first
    while (moved > 0 && other.rowStart_[moved - 1] >= filling && other.rowStart_[moved - 1] < fillingEnd)
        --moved;
    if (moved > 0) {
        if (blocks_.empty())
            reserve(0); // a block of its own to write in, kept last
        const size_t full = other.blocks_.size() - 1;
        // Inserted before the last block, so that blocks_.back() is still the one blockUsed_
        // refers to.
        blocks_.insert(blocks_.end() - 1, std::make_move_iterator(other.blocks_.begin()),
                       std::make_move_iterator(other.blocks_.begin() + static_cast<std::ptrdiff_t>(full)));
        blockSizes_.insert(blockSizes_.end() - 1, other.blockSizes_.begin(),
                           other.blockSizes_.begin() + static_cast<std::ptrdiff_t>(full));
        other.blocks_.erase(other.blocks_.begin(), other.blocks_.begin() + static_cast<std::ptrdiff_t>(full));
        other.blockSizes_.erase(other.blockSizes_.begin(),
                                other.blockSizes_.begin() + static_cast<std::ptrdiff_t>(full));
        // The pointers stay valid as they are, since only ownership of the blocks changed hands.
        rowStart_.insert(rowStart_.end(), other.rowStart_.begin(),
                         other.rowStart_.begin() + static_cast<std::ptrdiff_t>(moved));
    }
    for (size_t r = moved; r < other.rowStart_.size(); ++r)
        copyRow(other.rowStart_[r], columns);
    // The last block stays with the other store, to be filled again from its start.
    other.rowStart_.clear();
    other.blockUsed_ = 0;
}

// Dropping a row frees only its pointer; the blocks are released together when the last row goes.
void TPackedRows::DropFirst()
{
    if (rowStart_.size() <= 1)
        Clear();
    else
        rowStart_.pop_front();
}

// Gives the memory back, which clear() alone need not do for a vector or deque; hence the shrink
// and the swap.
void TPackedRows::Clear()
{
    blocks_.clear();
    blocks_.shrink_to_fit();
    blockSizes_.clear();
    blockUsed_ = 0;
    std::deque<const char*>().swap(rowStart_);
}

// Unlike Clear, keeps the first block for the next rows, so a store filled again and again need
// not allocate it each time.
void TPackedRows::Reset()
{
    if (blocks_.size() > 1) {
        blocks_.resize(1);
        blockSizes_.resize(1);
    }
    blockUsed_ = 0;
    rowStart_.clear();
}

// Counts blocks at full size, unused tail included, so one small row already reports over 4 KB.
size_t TPackedRows::HeldBytes() const
{
    size_t bytes = rowStart_.size() * sizeof(const char*);
    for (size_t size : blockSizes_)
        bytes += size;
    return bytes;
}
