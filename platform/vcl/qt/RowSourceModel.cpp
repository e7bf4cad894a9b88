/*
 * Feeds a row source to Qt views through two layers. TRowSourceModel reads the source in batches,
 * keeps a mark for each row read, and holds marked keys whose rows have not come yet in
 * pendingKeys_. TRowFilterProxy sits on top: it filters in small portions of work, sorts through a
 * list of row numbers and can let the view see its rows in steps. New rows travel from fetch by
 * way of rowsInserted to rowsArrived, or wait for ScanSome when a filter is set. Exceptions from
 * the source on paths that Qt calls are stored in failure_, since they must not unwind through Qt.
 */
#include "RowSourceModel.h"

#include "QtConvert_p.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_map>

namespace {

// Every code page 1252 byte folded: lower case, accents aside, taken from Qt once.
const std::array<char, 256>& foldTable()
{
    // Built on the first call and shared afterwards. A byte is folded by lowering it, splitting
    // letter from accent and keeping the first character: 'É' becomes 'é', then 'e' plus an
    // accent, then 'e'.
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            t[static_cast<size_t>(b)] = static_cast<char>(b);
            const QString decomposed =
                ToQString(AnsiString(1, static_cast<char>(b))).toLower().normalized(QString::NormalizationForm_D);
            const AnsiString base = FromQString(decomposed.left(1));
            // A first character that code page 1252 lacks comes back as '?'. The byte then keeps
            // its own value, or it would match a typed question mark.
            if (base.size() == 1 && base[0] != '?')
                t[static_cast<size_t>(b)] = base[0];
        }
        return t;
    }();
    return table;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Punctuation people leave out of a number: "91.285.454/0001-10".
bool isNumberPunctuation(char c) { return c == '.' || c == '/' || c == '-' || c == ' ' || c == ','; }

// folded must have gone through FoldForFilter already; only the cell is folded here, byte by byte,
// without a copy. An empty text is found in any cell, even an empty one.
bool foldedContains(std::string_view cell, std::string_view folded)
{
    const std::array<char, 256>& fold = foldTable();
    if (folded.size() > cell.size())
        return false;
    for (size_t at = 0; at + folded.size() <= cell.size(); ++at) {
        size_t i = 0;
        // The cast matters: where char is signed, accented letters are negative and would index
        // before the table.
        while (i < folded.size() && fold[static_cast<unsigned char>(cell[at + i])] == folded[i])
            ++i;
        if (i == folded.size())
            return true;
    }
    return false;
}

// Searches the cell's digits with number punctuation skipped: "91.285.454/0001-10" is searched as
// "91285454000110", so "454000" is found. Other characters become a marker that no digit equals,
// so "12A34" does not contain "1234". The buffer holds at most 256 digits and markers. Empty
// digits would match everything; CellMatches rules them out.
bool digitsContain(std::string_view cell, std::string_view digits)
{
    char buffer[256];
    size_t length = 0;
    for (char c : cell) {
        if (length == sizeof buffer)
            break;
        if (isDigit(c))
            buffer[length++] = c;
        else if (!isNumberPunctuation(c))
            buffer[length++] = '\1'; // a letter ends a number
    }
    return std::string_view(buffer, length).find(digits) != std::string_view::npos;
}

// A text with punctuation and case aside, for comparing pasted entries with cells.
std::string letterDigits(std::string_view text)
{
    const std::array<char, 256>& fold = foldTable();
    std::string out;
    // Letters stay, folded, so "AB-12/C" gives "ab12c" and "(11) 4002-8922" gives "1140028922".
    for (char c : text)
        if (!isNumberPunctuation(c) && c != '\t' && c != '(' && c != ')')
            out += fold[static_cast<unsigned char>(c)];
    return out;
}

// A numeric key without its leading zeros ("000003" -> "3"); "" for any other key.
} // namespace

// One byte in gives one byte out, so the length stays the same. SortBy uses the same folding for
// its sort keys.
std::string FoldForFilter(std::string_view text)
{
    const std::array<char, 256>& fold = foldTable();
    std::string folded;
    folded.reserve(text.size());
    for (char c : text)
        folded += fold[static_cast<unsigned char>(c)];
    return folded;
}

TFilterText MakeFilterText(const QString& text)
{
    TFilterText filter;
    const AnsiString bytes = FromQString(text);
    filter.Folded = FoldForFilter(bytes);
    // Digits is filled only when the whole text reads as a number: "91.285" gives "91285", while
    // "rua 10" leaves it empty and is compared as text alone.
    const bool number = std::any_of(bytes.begin(), bytes.end(), isDigit) &&
                        std::all_of(bytes.begin(), bytes.end(),
                                    [](char c) { return isDigit(c) || isNumberPunctuation(c); });
    if (number)
        std::copy_if(bytes.begin(), bytes.end(), std::back_inserter(filter.Digits), isDigit);
    return filter;
}

// The text is tried as typed first, then by its digits. That second try lets "91285" find
// "91.285.454/0001-10", which does not contain it literally.
bool CellMatches(std::string_view cell, const TFilterText& filter)
{
    if (foldedContains(cell, filter.Folded))
        return true;
    return !filter.Digits.empty() && digitsContain(cell, filter.Digits);
}

TRowSourceModel::TRowSourceModel(TRowSource* source, bool checkable, QObject* parent, bool matchKeys)
    : QAbstractTableModel(parent), checkable_(checkable), matchKeys_(matchKeys)
{
    Attach(source);
}

// Starts over with another source, or with none. Rows, marks, titles and the stored failure go
// inside one model reset, so a view never sees old rows under new titles.
void TRowSourceModel::Attach(TRowSource* source)
{
    beginResetModel();
    source_ = source;
    titles_.clear();
    keyHint_.clear();
    rows_ = 0;
    // Given back, not only emptied: a kept window holds nothing of the rows it showed.
    std::vector<bool>().swap(marked_);
    markedRows_ = 0;
    pendingKeys_.clear();
    failure_ = nullptr;
    // With no source the model counts as fully read, and this flag keeps fetch and WaitingForRows
    // from touching a null source_.
    exhausted_ = !source;
    if (source) {
        try {
            for (const AnsiString& title : source->ColumnTitles())
                titles_ << ToQString(title);
        } catch (...) {
            failure_ = std::current_exception();
            exhausted_ = true;
        }
    }
    endResetModel();
    // Only after the reset has ended, because fetch announces its rows as an insertion and the two
    // may not be nested.
    if (!exhausted_)
        fetch(kBatch, false);
}

int TRowSourceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_);
}

int TRowSourceModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(titles_.size()) + (checkable_ ? 1 : 0);
}

// Call it from a catch block only; elsewhere there is no current exception to keep. The first
// failure stays, as later ones often follow from it.
void TRowSourceModel::keepFailure() const
{
    if (!failure_)
        failure_ = std::current_exception();
}

AnsiString TRowSourceModel::Cell(int row, int sourceColumn) const
{
    if (row < 0 || row >= rowCount() || sourceColumn < 0 || sourceColumn >= titles_.size())
        return {};
    try {
        return source_->Cell(static_cast<size_t>(row), static_cast<size_t>(sourceColumn));
    } catch (...) {
        keepFailure(); // nothing may throw into Qt; the caller rethrows it once the dialog ends
        return {};
    }
}

QVariant TRowSourceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // With a key hint set, the tooltip shows the row's key in whatever column the mouse is, the
    // check box column included; without one it shows the cell's own text.
    if (role == Qt::ToolTipRole && !keyHint_.isEmpty()) {
        try {
            return keyHint_ + QLatin1Char(' ') + ToQString(source_->Key(static_cast<size_t>(index.row())));
        } catch (...) {
            keepFailure();
            return {};
        }
    }
    if (checkable_ && index.column() == 0)
        return role == Qt::CheckStateRole ? QVariant(Marked(index.row()) ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    return ToQString(Cell(index.row(), SourceColumn(index.column())));
}

QVariant TRowSourceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const int column = SourceColumn(section);
    return column >= 0 && column < titles_.size() ? titles_[column] : QString();
}

Qt::ItemFlags TRowSourceModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (checkable_ && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool TRowSourceModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkable_ || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= rowCount())
        return false;
    // SetMarked ends in marksChanged, which emits the dataChanged that Qt expects from a
    // successful setData.
    SetMarked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

bool TRowSourceModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !exhausted_; }

void TRowSourceModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        fetch(kBatch, false);
}

// True when the view has caught up with a source that is still delivering. The exhausted_ test
// comes first because source_ may be null otherwise.
bool TRowSourceModel::WaitingForRows() const
{
    return !exhausted_ && source_->Arriving() && source_->ReadyRows() <= rows_;
}

// Appends up to about count rows and resolves the pending marks among them. With wait false, a
// source still delivering is asked only for rows it has ready, so the call does not block on it.
// Returns true when another call may bring more, false at the end or after a failure.
bool TRowSourceModel::fetch(size_t count, bool wait)
{
    if (exhausted_)
        return false;
    const size_t before = rows_;
    if (!wait && source_->Arriving()) {
        const size_t ready = source_->ReadyRows();
        if (ready <= before)
            return true; // more are coming
        // With 200 rows here, 230 ready and a count of 256, only 30 are asked for.
        count = std::min(count, ready - before);
    }
    size_t after = before;
    std::vector<size_t> metKeys; // rows whose key was an incoming mark
    try {
        // Rows the source read before the model asked come first.
        if (source_->FetchedRows() <= before)
            source_->FetchMore(count);
        after = source_->FetchedRows();
        for (size_t r = before; r < after && !pendingKeys_.empty(); ++r)
            if (pendingKeys_.count(source_->Key(r)))
                metKeys.push_back(r);
        // A source that gives nothing more is done, whatever it says: a view would ask for ever.
        exhausted_ = source_->AllFetched() || after == before;
    } catch (...) {
        failure_ = std::current_exception();
        // No further rows are asked for after a failure; those already read stay in view.
        exhausted_ = true;
        if (OnFailure)
            OnFailure();
        return false;
    }
    if (after > before) {
        beginInsertRows({}, static_cast<int>(before), static_cast<int>(after - 1));
        rows_ = after;
        // Marks and row count grow together before endInsertRows, because views may ask for the
        // new rows during that call.
        marked_.resize(after, false);
        for (size_t r : metKeys) {
            pendingKeys_.erase(source_->Key(r));
            marked_[r] = true;
            ++markedRows_;
        }
        endInsertRows();
    }
    if (exhausted_)
        dropUnknownMarks();
    return after > before && !exhausted_;
}

// Reads to the end, waiting as needed. With wait false the loop would spin, since fetch answers
// true while rows are merely on their way.
void TRowSourceModel::FetchAll()
{
    while (fetch(4096, true)) {
    }
}

// Unlike Cell, this throws for a bad row and lets the source's exceptions pass, so Qt must not be
// the direct caller.
AnsiString TRowSourceModel::Key(int row) const
{
    if (row < 0 || row >= rowCount())
        throw std::out_of_range("TRowSourceModel: no row " + std::to_string(row));
    return source_->Key(static_cast<size_t>(row));
}

// One matching cell is enough; the key counts only with matchKeys_. After a failure it answers
// false without asking the source again.
bool TRowSourceModel::Matches(int row, const TFilterText& filter) const
{
    if (row < 0 || row >= rowCount() || failure_)
        return false;
    try {
        for (int c = 0; c < titles_.size(); ++c)
            if (CellMatches(source_->Cell(static_cast<size_t>(row), static_cast<size_t>(c)), filter))
                return true;
        return matchKeys_ && CellMatches(source_->Key(static_cast<size_t>(row)), filter);
    } catch (...) {
        keepFailure();
        if (OnFailure)
            OnFailure();
        return false;
    }
}

bool TRowSourceModel::Marked(int row) const
{
    return row >= 0 && row < rowCount() && marked_[static_cast<size_t>(row)];
}

void TRowSourceModel::SetMarked(int row, bool marked) { MarkRows({row}, marked); }

// Rows out of range are skipped, and the count moves only when a mark changes: marking {2, 2, 9}
// among five unmarked rows adds one. Listeners hear once for the whole batch, not once per row.
void TRowSourceModel::MarkRows(const std::vector<int>& rows, bool marked)
{
    for (int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        const size_t r = static_cast<size_t>(row);
        if (marked_[r] != marked) {
            marked_[r] = marked;
            marked ? ++markedRows_ : --markedRows_;
        }
    }
    marksChanged();
}

// Replaces the present marks. Keys of rows already read are resolved now and leave pendingKeys_;
// the rest wait for fetch. With three keys and two of them among the rows read, one stays pending.
void TRowSourceModel::SetMarkedKeys(std::set<AnsiString> keys)
{
    std::fill(marked_.begin(), marked_.end(), false);
    markedRows_ = 0;
    pendingKeys_ = std::move(keys);
    try {
        for (size_t r = 0; r < rows_ && !pendingKeys_.empty(); ++r)
            if (pendingKeys_.erase(source_->Key(r)))
                marked_[r] = true, ++markedRows_;
    } catch (...) {
        failure_ = std::current_exception();
        exhausted_ = true;
    }
    // When all rows are read, a key still pending belongs to no row. After a failure
    // dropUnknownMarks keeps it, as its row may merely be unread.
    if (exhausted_)
        dropUnknownMarks();
    marksChanged();
}

// Marks the rows that pasted entries name, in addition to those marked before, and reports the
// entries that named none. All rows must be read first, or an entry could be called unknown just
// because its row had not arrived.
TRowSourceModel::TPasted TRowSourceModel::MarkCodes(const std::vector<AnsiString>& entries)
{
    FetchAll();
    // Each entry under the forms it may match: the key as typed, a numeric key without its
    // leading zeros, a cell with punctuation aside.
    std::unordered_map<std::string, std::vector<size_t>> byKey, byNumber, byCell;
    for (size_t e = 0; e < entries.size(); ++e) {
        const AnsiString entry = Trim(entries[e]);
        byKey[entry].push_back(e);
        if (const std::string number = NumericKey(entry); !number.empty())
            byNumber[number].push_back(e);
        // Entries without a digit are compared with keys only, so a pasted word does not mark the
        // rows that happen to hold it in a cell.
        if (std::any_of(entry.begin(), entry.end(), isDigit))
            byCell[letterDigits(entry)].push_back(e);
    }
    std::vector<char> found(entries.size(), 0);
    std::vector<int> rows;
    // Crosses off the entries filed under this form. Each form keeps a list of positions, so an
    // entry pasted twice is found twice.
    auto take = [&](const auto& map, const std::string& form) {
        const auto it = map.find(form);
        if (it == map.end())
            return false;
        for (size_t e : it->second)
            found[e] = 1;
        return true;
    };
    try {
        for (size_t r = 0; r < rows_; ++r) {
            const AnsiString key = Trim(source_->Key(r));
            bool hit = take(byKey, key);
            // take stands before the || on purpose: with hit first, a row already matched would
            // skip the call and leave other entries for it uncrossed.
            if (const std::string number = NumericKey(key); !number.empty())
                hit = take(byNumber, number) || hit;
            for (int c = 0; c < titles_.size() && !byCell.empty(); ++c)
                hit = take(byCell, letterDigits(source_->Cell(r, static_cast<size_t>(c)))) || hit;
            if (hit)
                rows.push_back(static_cast<int>(r));
        }
    } catch (...) {
        failure_ = std::current_exception();
    }
    TPasted pasted;
    pasted.Rows = rows.size();
    for (size_t e = 0; e < entries.size(); ++e)
        if (!found[e])
            pasted.Unknown.push_back(entries[e]);
    // Also reached after a failure, with the rows matched up to that point.
    MarkRows(rows, true);
    return pasted;
}

std::vector<size_t> TRowSourceModel::MarkedRows()
{
    // A pending key may belong to a row not read yet, which only reading on can tell. Without
    // pending keys nothing more is read.
    if (!pendingKeys_.empty())
        FetchAll();
    std::vector<size_t> rows;
    rows.reserve(markedRows_);
    for (size_t r = 0; r < rows_; ++r)
        if (marked_[r])
            rows.push_back(r);
    return rows;
}

void TRowSourceModel::dropUnknownMarks()
{
    if (failure_ || pendingKeys_.empty())
        return; // rows not read are unknown, not absent
    pendingKeys_.clear();
    marksChanged();
}

void TRowSourceModel::marksChanged()
{
    // One signal covers the check box column from first row to last, and only its check state, so
    // views need not refresh the texts.
    if (checkable_ && rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
    if (OnMarksChanged)
        OnMarksChanged();
}

// Starts with all rows shown in the source's order. The model must not be null, and must be the
// kind rows() expects.
void TRowFilterProxy::setSourceModel(QAbstractItemModel* model)
{
    beginResetModel();
    QAbstractProxyModel::setSourceModel(model);
    shown_.clear();
    allShown_ = true;
    allCount_ = static_cast<size_t>(model->rowCount());
    nextRow_ = allCount_;
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { rowsArrived(first, last); });
    rows()->OnFilterWork = [this](size_t count) { return ScanSome(count); };
    // Other rows: no filter, no sort, every row shown.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        filter_ = {};
        // Swapped with empty containers to give the memory back, where clear() could keep it.
        std::deque<int>().swap(shown_);
        std::deque<int>().swap(candidates_);
        std::vector<int>().swap(order_);
        nextCandidate_ = 0;
        sortColumn_ = -1;
        sortOrder_ = Qt::AscendingOrder;
        allShown_ = true;
        allCount_ = static_cast<size_t>(rows()->rowCount());
        nextRow_ = allCount_;
        exposed_ = exposeStep_;
        endResetModel();
    });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                // A filter or sort can scatter the changed source rows, so the whole height of the
                // view is reported for those columns.
                if (rowCount() > 0)
                    emit dataChanged(index(0, topLeft.column()), index(rowCount() - 1, bottomRight.column()), roles);
            });
    endResetModel();
}

// Without a filter a row is shown on arrival; with one it waits for ScanSome.
void TRowFilterProxy::rowsArrived(int first, int last)
{
    // Under a filter the new rows are left for ScanSome to find behind nextRow_. An order exists
    // only after SortBy has read all rows.
    if (!allShown_ || !order_.empty())
        return;
    const size_t before = viewRows(allCount_, exposed_);
    const size_t after = viewRows(static_cast<size_t>(last) + 1, exposed_);
    // Qt needs a non-empty range here; new rows beyond the exposed part change nothing for the
    // view.
    if (after > before)
        beginInsertRows({}, static_cast<int>(before), static_cast<int>(after) - 1);
    allCount_ = static_cast<size_t>(last) + 1;
    nextRow_ = allCount_;
    if (after > before)
        endInsertRows();
    (void)first;
}

// Limits how many rows the view sees at first and how many each fetchMore adds. A step of 0 leaves
// fetchMore to the source alone.
void TRowFilterProxy::ExposeInSteps(size_t step)
{
    beginResetModel();
    exposeStep_ = step;
    exposed_ = step;
    endResetModel();
}

void TRowFilterProxy::expose(size_t exposed)
{
    const size_t before = viewRows(ShownRows(), exposed_);
    const size_t after = viewRows(ShownRows(), exposed);
    if (after > before)
        beginInsertRows({}, static_cast<int>(before), static_cast<int>(after) - 1);
    exposed_ = exposed;
    if (after > before)
        endInsertRows();
}

bool TRowFilterProxy::canFetchMore(const QModelIndex& parent) const
{
    if (parent.isValid() || !sourceModel())
        return false;
    // Two things can bring rows: those known here but not exposed yet, and those the source still
    // has.
    return (exposeStep_ && ShownRows() > exposed_) || sourceModel()->canFetchMore({});
}

void TRowFilterProxy::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !sourceModel())
        return;
    // Known rows come before new ones. With a step of 100 and 250 rows shown, exposed_ goes 100,
    // 200, 300; the next call asks the source and sets it to 350.
    if (exposeStep_ && ShownRows() > exposed_) {
        expose(exposed_ + exposeStep_);
        return;
    }
    if (exposeStep_)
        exposed_ = ShownRows() + exposeStep_; // the rows read now join the view as they come
    sourceModel()->fetchMore({});
}

void TRowFilterProxy::SetFilterText(const QString& text)
{
    TFilterText filter = MakeFilterText(text);
    // Text that holds the text before it can only narrow what that showed.
    const bool narrowing = !filter_.Empty() && AllScanned() && filter.Folded.find(filter_.Folded) != std::string::npos;
    filter_ = std::move(filter);
    restart(narrowing);
}

// Empties the view and sets up the scan for filter_. When narrowing, only the rows shown so far
// are tried again and nextRow_ stays where it is; otherwise the scan begins at the first row.
void TRowFilterProxy::restart(bool narrowing)
{
    beginResetModel();
    if (narrowing) {
        candidates_ = std::move(shown_);
    } else {
        candidates_.clear();
        nextRow_ = 0;
    }
    nextCandidate_ = 0;
    shown_.clear();
    exposed_ = exposeStep_;
    allShown_ = filter_.Empty();
    if (allShown_) {
        candidates_.clear();
        allCount_ = orderedRows();
        nextRow_ = allCount_;
    }
    endResetModel();
    // After the reset, because matches are announced as insertions. This first portion gives the
    // view something to show at once; the remainder comes through OnFilterWork.
    ScanSome(kFirstLook);
}

bool TRowFilterProxy::AllScanned() const
{
    return filter_.Empty() || (nextCandidate_ >= candidates_.size() && nextRow_ >= orderedRows());
}

// Looks at up to count rows, the candidates first and then those from nextRow_ on, and returns
// true while some remain. With 120 candidates left and a count of 500, it tries these and then 380
// further rows.
bool TRowFilterProxy::ScanSome(size_t count)
{
    if (filter_.Empty() || !sourceModel())
        return false;
    std::vector<int> matching;
    for (; count > 0 && nextCandidate_ < candidates_.size(); --count, ++nextCandidate_)
        if (rows()->Matches(candidates_[nextCandidate_], filter_))
            matching.push_back(candidates_[nextCandidate_]);
    // Emptying the list is what lets the second loop start.
    if (nextCandidate_ >= candidates_.size() && !candidates_.empty()) {
        candidates_.clear();
        nextCandidate_ = 0;
    }
    const size_t end = orderedRows();
    for (; count > 0 && candidates_.empty() && nextRow_ < end; --count, ++nextRow_)
        if (rows()->Matches(orderedRow(nextRow_), filter_))
            matching.push_back(orderedRow(nextRow_));
    // All matches of this portion go in as one insertion, appended in scanning order.
    // mapFromSource relies on that order for its binary search.
    show(matching);
    return !AllScanned();
}

void TRowFilterProxy::show(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    const size_t before = viewRows(shown_.size(), exposed_);
    const size_t after = viewRows(shown_.size() + rows.size(), exposed_);
    if (after > before)
        beginInsertRows({}, static_cast<int>(before), static_cast<int>(after) - 1);
    shown_.insert(shown_.end(), rows.begin(), rows.end());
    if (after > before)
        endInsertRows();
}

// A negative column, or one with no source column behind it, brings back the source's order by
// leaving order_ empty.
void TRowFilterProxy::SortBy(int column, Qt::SortOrder order)
{
    const int sourceColumn = column < 0 ? -1 : rows()->SourceColumn(column);
    sortColumn_ = sourceColumn < 0 ? -1 : column;
    sortOrder_ = order;
    std::vector<int> sorted;
    if (sortColumn_ >= 0) {
        // An order covers all rows: rowsArrived ignores arrivals while one is set.
        rows()->FetchAll();
        // The cells folded once for the sort, and dropped after it.
        const int count = rows()->rowCount();
        std::vector<std::string> keys(static_cast<size_t>(count));
        for (int r = 0; r < count; ++r)
            keys[static_cast<size_t>(r)] = FoldForFilter(rows()->Cell(r, sourceColumn));
        sorted.resize(static_cast<size_t>(count));
        for (int r = 0; r < count; ++r)
            sorted[static_cast<size_t>(r)] = r;
        // Stable, and with the comparison turned round for descending, so equal cells keep the
        // source's order both ways: "b", "a", "b" gives rows 1, 0, 2 ascending and 0, 2, 1
        // descending. Cells compare as text, so "10" comes before "9".
        std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
            const std::string& x = keys[static_cast<size_t>(a)];
            const std::string& y = keys[static_cast<size_t>(b)];
            return order == Qt::AscendingOrder ? x < y : y < x;
        });
    }
    order_ = std::move(sorted);
    // The filter has to run again from the start, since its matches were listed in the former
    // order.
    restart(false);
}

QVariant TRowFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!sourceModel())
        return {};
    const int column = rows()->SourceColumn(section);
    // Only the first nine source columns have a shortcut: column 0 is Ctrl+1, column 8 is Ctrl+9.
    if (role == Qt::ToolTipRole && orientation == Qt::Horizontal && column >= 0 && column < 9)
        return QStringLiteral("Clique para ordenar por esta coluna (Ctrl+%1); de novo, na ordem inversa; "
                              "Ctrl+0 volta \u00e0 ordem inicial")
            .arg(column + 1);
    // Columns are not moved here, so the section passes through unchanged, and titles stay even
    // when the filter leaves no row. Vertical numbers count the rows of the view, not those of the
    // source.
    return sourceModel()->headerData(section, orientation, role);
}

QModelIndex TRowFilterProxy::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex TRowFilterProxy::parent(const QModelIndex&) const { return {}; }

int TRowFilterProxy::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(viewRows(ShownRows(), exposed_));
}

int TRowFilterProxy::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

QModelIndex TRowFilterProxy::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.row() >= rowCount())
        return {};
    return sourceModel()->index(shownRow(static_cast<size_t>(proxyIndex.row())), proxyIndex.column());
}

// The inverse of mapToSource. A row that is filtered out or not exposed yet gives an invalid
// index, the latter through the range check in index().
QModelIndex TRowFilterProxy::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    const int row = sourceIndex.row();
    if (allShown_ && order_.empty())
        return static_cast<size_t>(row) < allCount_ ? index(row, sourceIndex.column()) : QModelIndex();
    auto position = [&](const auto& listed) -> QModelIndex {
        auto it = listed.end();
        // With shown_ holding 2, 5 and 9, source row 5 is view row 1, while row 6 stops at 9 and
        // is not found. A sorted list does not ascend and must be searched from its start.
        if (order_.empty()) // the source's order: the shown rows ascend
            it = std::lower_bound(listed.begin(), listed.end(), row);
        else
            it = std::find(listed.begin(), listed.end(), row);
        if (it == listed.end() || *it != row)
            return {};
        return index(static_cast<int>(it - listed.begin()), sourceIndex.column());
    };
    return allShown_ ? position(order_) : position(shown_);
}
