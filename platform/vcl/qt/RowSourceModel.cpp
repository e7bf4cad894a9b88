#include "RowSourceModel.h"

#include "QtConvert_p.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

namespace {

// Lower case of every code page 1252 byte, taken from Qt once.
const std::array<char, 256>& lowerTable()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            t[static_cast<size_t>(b)] = static_cast<char>(b);
            const AnsiString lower = FromQString(ToQString(AnsiString(1, static_cast<char>(b))).toLower());
            if (lower.size() == 1)
                t[static_cast<size_t>(b)] = lower[0];
        }
        return t;
    }();
    return table;
}

void foldInto(std::string& out, std::string_view text)
{
    const std::array<char, 256>& lower = lowerTable();
    for (char c : text)
        out += lower[static_cast<unsigned char>(c)];
}

} // namespace

std::string FoldForFilter(const QString& text)
{
    std::string folded;
    foldInto(folded, FromQString(text));
    return folded;
}

TRowSourceModel::TRowSourceModel(TRowSource& source, bool checkable, QObject* parent)
    : QAbstractTableModel(parent), source_(source), checkable_(checkable)
{
    try {
        for (const AnsiString& title : source.ColumnTitles())
            titles_ << ToQString(title);
    } catch (...) {
        failure_ = std::current_exception();
        exhausted_ = true;
        return;
    }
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

QVariant TRowSourceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (checkable_ && index.column() == 0)
        return role == Qt::CheckStateRole ? QVariant(Marked(index.row()) ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const int column = SourceColumn(index.column());
    if (column < 0 || column >= titles_.size())
        return QString();
    try {
        return ToQString(source_.Cell(static_cast<size_t>(index.row()), static_cast<size_t>(column)));
    } catch (...) {
        return QString(); // nothing may throw into Qt; a failing source shows up on the next read
    }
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
    SetMarked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

bool TRowSourceModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !exhausted_; }

void TRowSourceModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        fetch(kBatch, false);
}

bool TRowSourceModel::WaitingForRows() const
{
    return !exhausted_ && source_.Arriving() && source_.ReadyRows() <= rows_;
}

bool TRowSourceModel::fetch(size_t count, bool wait)
{
    if (exhausted_)
        return false;
    const size_t before = rows_;
    if (!wait && source_.Arriving()) {
        const size_t ready = source_.ReadyRows();
        if (ready <= before)
            return true; // more are coming
        count = std::min(count, ready - before);
    }
    size_t after = before;
    const size_t foldedBefore = folded_.size();
    std::vector<size_t> metKeys; // rows whose key was an incoming mark
    try {
        // Rows the source read before the model asked come first.
        if (source_.FetchedRows() <= before)
            source_.FetchMore(count);
        after = source_.FetchedRows();
        for (size_t r = before; r < after; ++r)
            if (!pendingKeys_.empty() && pendingKeys_.count(source_.Key(r)))
                metKeys.push_back(r);
        if (folding_ && foldedEnd_.size() == before)
            foldRows(before, after); // in order: behind a backlog, FoldSome takes them
        // A source that gives nothing more is done, whatever it says: a view would ask for ever.
        exhausted_ = source_.AllFetched() || after == before;
    } catch (...) {
        folded_.resize(foldedBefore);
        foldedEnd_.resize(std::min(foldedEnd_.size(), before));
        failure_ = std::current_exception();
        exhausted_ = true;
        if (OnFailure)
            OnFailure();
        return false;
    }
    if (after > before) {
        beginInsertRows({}, static_cast<int>(before), static_cast<int>(after - 1));
        rows_ = after;
        marked_.resize(after, 0);
        for (size_t r : metKeys) {
            pendingKeys_.erase(source_.Key(r));
            marked_[r] = 1;
            ++markedRows_;
        }
        endInsertRows();
    }
    if (exhausted_)
        dropUnknownMarks();
    return after > before && !exhausted_;
}

void TRowSourceModel::FetchAll()
{
    while (fetch(4096, true)) {
    }
}

AnsiString TRowSourceModel::Key(int row) const
{
    if (row < 0 || row >= rowCount())
        throw std::out_of_range("TRowSourceModel: no row " + std::to_string(row));
    return source_.Key(static_cast<size_t>(row));
}

void TRowSourceModel::foldRows(size_t from, size_t to)
{
    for (size_t r = from; r < to; ++r) {
        for (int c = 0; c < titles_.size(); ++c) {
            foldInto(folded_, source_.Cell(r, static_cast<size_t>(c)));
            folded_ += '\1';
        }
        foldedEnd_.push_back(static_cast<uint32_t>(folded_.size()));
    }
}

void TRowSourceModel::StartFiltering() { folding_ = true; }

bool TRowSourceModel::FoldSome(size_t count)
{
    const size_t from = foldedEnd_.size();
    const size_t to = std::min(rows_, from + count);
    if (from == to)
        return false;
    try {
        foldRows(from, to);
    } catch (...) {
        failure_ = std::current_exception();
        exhausted_ = true;
        if (OnFailure)
            OnFailure();
        return false;
    }
    if (OnFolded)
        OnFolded(static_cast<int>(from), static_cast<int>(to) - 1);
    return to < rows_;
}

void TRowSourceModel::FoldAll()
{
    while (FoldSome(4096)) {
    }
}

bool TRowSourceModel::Matches(int row, const std::string& foldedText) const
{
    if (row < 0 || static_cast<size_t>(row) >= foldedEnd_.size())
        return false;
    const size_t begin = row == 0 ? 0 : foldedEnd_[static_cast<size_t>(row) - 1];
    const std::string_view cells(folded_.data() + begin, foldedEnd_[static_cast<size_t>(row)] - begin);
    return cells.find(foldedText) != std::string_view::npos;
}

bool TRowSourceModel::Marked(int row) const
{
    return row >= 0 && row < rowCount() && marked_[static_cast<size_t>(row)];
}

void TRowSourceModel::SetMarked(int row, bool marked) { MarkRows({row}, marked); }

void TRowSourceModel::MarkRows(const std::vector<int>& rows, bool marked)
{
    for (int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        char& flag = marked_[static_cast<size_t>(row)];
        if (flag != static_cast<char>(marked)) {
            flag = static_cast<char>(marked);
            marked ? ++markedRows_ : --markedRows_;
        }
    }
    marksChanged();
}

void TRowSourceModel::SetMarkedKeys(std::set<AnsiString> keys)
{
    std::fill(marked_.begin(), marked_.end(), 0);
    markedRows_ = 0;
    pendingKeys_ = std::move(keys);
    try {
        for (size_t r = 0; r < rows_ && !pendingKeys_.empty(); ++r)
            if (pendingKeys_.erase(source_.Key(r)))
                marked_[r] = 1, ++markedRows_;
    } catch (...) {
        failure_ = std::current_exception();
        exhausted_ = true;
    }
    if (exhausted_)
        dropUnknownMarks();
    marksChanged();
}

std::vector<AnsiString> TRowSourceModel::MarkCodes(const std::vector<AnsiString>& codes)
{
    FetchAll();
    std::unordered_map<AnsiString, std::vector<int>> rowsByKey;
    for (const AnsiString& code : codes)
        rowsByKey.emplace(Trim(code), std::vector<int>{});
    try {
        for (size_t r = 0; r < rows_; ++r)
            if (auto it = rowsByKey.find(Trim(source_.Key(r))); it != rowsByKey.end())
                it->second.push_back(static_cast<int>(r));
    } catch (...) {
        failure_ = std::current_exception();
    }
    std::vector<int> rows;
    std::vector<AnsiString> unknown;
    for (const AnsiString& code : codes) {
        const std::vector<int>& found = rowsByKey.at(Trim(code));
        if (found.empty())
            unknown.push_back(code);
        else
            rows.insert(rows.end(), found.begin(), found.end());
    }
    MarkRows(rows, true);
    return unknown;
}

std::vector<size_t> TRowSourceModel::MarkedRows()
{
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
    if (checkable_ && rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
    if (OnMarksChanged)
        OnMarksChanged();
}

void TRowFilterProxy::setSourceModel(QAbstractItemModel* model)
{
    beginResetModel();
    QAbstractProxyModel::setSourceModel(model);
    shown_.clear();
    for (int r = 0; r < model->rowCount(); ++r)
        shown_.push_back(r);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { showMatching(first, last); });
    rows()->OnFolded = [this](int first, int last) {
        if (!folded_.empty()) // without a filter every row is shown on arrival
            showMatching(first, last);
    };
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                if (!shown_.empty())
                    emit dataChanged(index(0, topLeft.column()), index(rowCount() - 1, bottomRight.column()), roles);
            });
    endResetModel();
}

void TRowFilterProxy::SetFilterText(const QString& text)
{
    std::string folded = FoldForFilter(text);
    if (!folded.empty())
        rows()->StartFiltering();
    // Text added to the end can only narrow what the text before it showed.
    const bool narrows = !folded_.empty() && folded.compare(0, folded_.size(), folded_) == 0;
    folded_ = std::move(folded);
    beginResetModel();
    std::vector<int> shown;
    if (narrows) {
        for (int r : shown_)
            if (rows()->Matches(r, folded_))
                shown.push_back(r);
    } else {
        const int count = rows()->rowCount();
        shown.reserve(static_cast<size_t>(count));
        for (int r = 0; r < count; ++r)
            if (folded_.empty() || rows()->Matches(r, folded_))
                shown.push_back(r);
    }
    shown_ = std::move(shown);
    endResetModel();
}

// Rows beyond every row shown: those the filter shows join the list. A row arriving behind rows
// not folded yet matches nothing, and joins when it is folded.
void TRowFilterProxy::showMatching(int first, int last)
{
    std::vector<int> matching;
    for (int r = first; r <= last; ++r)
        if (folded_.empty() || rows()->Matches(r, folded_))
            matching.push_back(r);
    if (matching.empty())
        return;
    const int at = static_cast<int>(shown_.size());
    beginInsertRows({}, at, at + static_cast<int>(matching.size()) - 1);
    shown_.insert(shown_.end(), matching.begin(), matching.end());
    endInsertRows();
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
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int TRowFilterProxy::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

QModelIndex TRowFilterProxy::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.row() >= rowCount())
        return {};
    return sourceModel()->index(shown_[static_cast<size_t>(proxyIndex.row())], proxyIndex.column());
}

QModelIndex TRowFilterProxy::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    const auto it = std::lower_bound(shown_.begin(), shown_.end(), sourceIndex.row());
    if (it == shown_.end() || *it != sourceIndex.row())
        return {};
    return index(static_cast<int>(it - shown_.begin()), sourceIndex.column());
}
