#include "RowSourceModel.h"

#include "QtConvert_p.h"

#include <unordered_map>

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
    fetch(kBatch);
}

int TRowSourceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(cells_.size());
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
    const QStringList& row = cells_[static_cast<size_t>(index.row())];
    const int column = SourceColumn(index.column());
    return column >= 0 && column < row.size() ? row[column] : QString();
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
        fetch(kBatch);
}

bool TRowSourceModel::fetch(size_t count)
{
    if (exhausted_)
        return false;
    const size_t before = cells_.size();
    std::vector<QStringList> rows;
    std::vector<AnsiString> keys;
    try {
        // Rows the source read before the model asked come first.
        if (source_.FetchedRows() <= before)
            source_.FetchMore(count);
        const size_t after = source_.FetchedRows();
        for (size_t r = before; r < after; ++r) {
            QStringList row;
            for (int c = 0; c < titles_.size(); ++c)
                row << ToQString(source_.Cell(r, static_cast<size_t>(c)));
            rows.push_back(std::move(row));
            keys.push_back(source_.Key(r));
        }
        // A source that gives nothing more is done, whatever it says: a view would ask for ever.
        exhausted_ = source_.AllFetched() || rows.empty();
    } catch (...) {
        failure_ = std::current_exception();
        exhausted_ = true;
        if (OnFailure)
            OnFailure();
        return false;
    }
    if (!rows.empty()) {
        beginInsertRows({}, static_cast<int>(before), static_cast<int>(before + rows.size() - 1));
        for (size_t i = 0; i < rows.size(); ++i) {
            cells_.push_back(std::move(rows[i]));
            seenKeys_.insert(keys[i]);
            keys_.push_back(std::move(keys[i]));
        }
        endInsertRows();
    }
    if (exhausted_)
        dropUnknownMarks();
    return !rows.empty() && !exhausted_;
}

void TRowSourceModel::FetchAll()
{
    while (fetch(4096)) {
    }
}

bool TRowSourceModel::Marked(int row) const
{
    return row >= 0 && row < rowCount() && marked_.count(keys_[static_cast<size_t>(row)]);
}

void TRowSourceModel::SetMarked(int row, bool marked) { MarkRows({row}, marked); }

void TRowSourceModel::MarkRows(const std::vector<int>& rows, bool marked)
{
    for (int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        const AnsiString& key = keys_[static_cast<size_t>(row)];
        if (marked)
            marked_.insert(key);
        else
            marked_.erase(key);
    }
    marksChanged();
}

void TRowSourceModel::SetMarkedKeys(std::set<AnsiString> keys)
{
    marked_ = std::move(keys);
    if (exhausted_)
        dropUnknownMarks();
    marksChanged();
}

std::vector<AnsiString> TRowSourceModel::MarkCodes(const std::vector<AnsiString>& codes)
{
    FetchAll();
    std::unordered_map<AnsiString, std::vector<int>> rowsByKey;
    for (size_t i = 0; i < keys_.size(); ++i)
        rowsByKey[Trim(keys_[i])].push_back(static_cast<int>(i));
    std::vector<int> rows;
    std::vector<AnsiString> unknown;
    for (const AnsiString& code : codes) {
        auto it = rowsByKey.find(Trim(code));
        if (it == rowsByKey.end())
            unknown.push_back(code);
        else
            rows.insert(rows.end(), it->second.begin(), it->second.end());
    }
    MarkRows(rows, true);
    return unknown;
}

std::vector<size_t> TRowSourceModel::MarkedRows()
{
    for (const AnsiString& key : marked_)
        if (!seenKeys_.count(key)) {
            FetchAll();
            break;
        }
    std::vector<size_t> rows;
    for (size_t i = 0; i < keys_.size(); ++i)
        if (marked_.count(keys_[i]))
            rows.push_back(i);
    return rows;
}

void TRowSourceModel::dropUnknownMarks()
{
    if (failure_)
        return; // rows not read are unknown, not absent
    const size_t before = marked_.size();
    std::erase_if(marked_, [this](const AnsiString& key) { return !seenKeys_.count(key); });
    if (marked_.size() != before)
        marksChanged();
}

void TRowSourceModel::marksChanged()
{
    if (checkable_ && rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
    if (OnMarksChanged)
        OnMarksChanged();
}
