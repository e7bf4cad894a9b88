#pragma once
// The list dialogs: the search list that chooses one row and the picker that marks several.
#include "AnsiString.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Rows offered by a list, fetched as they are read.
class TRowSource {
public:
    virtual ~TRowSource() = default;
    virtual std::vector<AnsiString> ColumnTitles() const = 0;
    // Fetches up to count further rows; false when there were none left.
    virtual bool FetchMore(size_t count) = 0;
    virtual size_t FetchedRows() const = 0;
    virtual bool AllFetched() const = 0;
    virtual AnsiString Cell(size_t row, size_t column) = 0;
    virtual AnsiString Key(size_t row) = 0;
    // Rows are still on their way from a reader of their own; FetchMore waits for them.
    virtual bool Arriving() const { return false; }
    // The rows FetchMore gives without waiting, those fetched included (while Arriving).
    virtual size_t ReadyRows() const { return FetchedRows(); }
    void FetchAll()
    {
        while (!AllFetched() && FetchMore(4096)) {
        }
    }
};

struct TSearchRequest {
    AnsiString Title;
    TRowSource* Rows = nullptr;
};

struct TPickerRequest {
    AnsiString Title;
    TRowSource* Rows = nullptr;
    std::set<AnsiString> MarkedKeys; // rows marked when the picker opens
    AnsiString ListText;             // the incoming list, as the caller holds it
};

// Each call returns only when the user has closed the list.
class TListDialogs {
public:
    virtual ~TListDialogs() = default;
    // The row chosen, or nothing when the user cancelled.
    virtual std::optional<size_t> ChooseRow(const TSearchRequest& request) = 0;
    // The rows marked, or nothing when the user cancelled (the caller keeps its choice).
    virtual std::optional<std::vector<size_t>> PickRows(const TPickerRequest& request) = 0;
    // The picker shows at once and takes rows as they arrive (TRowSource::Arriving); otherwise
    // the caller has every row it needs before asking.
    virtual bool PicksWhileRowsArrive() const { return false; }
};

// A client code of digits without its leading zeros, the form in which "3" and "000003" name one
// row; "" for a code that is not all digits. Every list that takes typed or pasted codes matches
// by it after the code as written.
inline std::string NumericKey(std::string_view key)
{
    if (key.empty() || key.find_first_not_of("0123456789") != std::string_view::npos)
        return {};
    const size_t first = key.find_first_not_of('0');
    return first == std::string_view::npos ? std::string("0") : std::string(key.substr(first));
}
