#pragma once
// The rows of a TRowSource as a Qt table model: read from the source as the view scrolls
// (canFetchMore/fetchMore), never waiting for rows on their way except where every row is needed. Cells are asked of
// the source when shown, not kept: the model holds one mark flag a row and, once a filter is used, each row's text
// folded for filtering (one byte string for all rows). A checkable model shows a check box per row in column 0; the
// incoming marks are keys, kept as keys until their rows are read.
#include "Backend.h"

#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QStringList>

#include <exception>
#include <functional>
#include <set>
#include <string>

class TRowSourceModel : public QAbstractTableModel {
public:
    static constexpr size_t kBatch = 200;

    // Reads what the source holds already and a first batch; a failure of the source is kept
    // (Failure) and ends the reading.
    TRowSourceModel(TRowSource& source, bool checkable, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Reads every row, waiting for those still on their way.
    void FetchAll();
    // Reads up to count further rows that are there, without waiting for rows on their way;
    // false when none are left.
    bool FetchSome(size_t count) { return fetch(count, false); }
    bool AllFetched() const { return exhausted_; }
    // Rows are on their way and none of them has arrived yet.
    bool WaitingForRows() const;
    std::exception_ptr Failure() const { return failure_; }
    std::function<void()> OnFailure;
    std::function<void()> OnMarksChanged;

    AnsiString Key(int row) const;
    // The source's column shown in a column of the model.
    int SourceColumn(int column) const { return checkable_ ? column - 1 : column; }
    // Keeps rows' cells folded from now on, for Matches; marking and confirming need none. Rows
    // are folded in order: those read before are left to FoldSome, so that no key waits for them.
    void StartFiltering();
    // Folds up to count further rows (OnFolded tells which); false when every row read is folded.
    bool FoldSome(size_t count);
    void FoldAll();
    bool AllFolded() const { return foldedEnd_.size() == rows_; }
    size_t FoldedRows() const { return foldedEnd_.size(); }
    std::function<void(int first, int last)> OnFolded;
    // Whether a row's shown cells hold text, case aside (see FoldForFilter); false for a row not
    // folded yet.
    bool Matches(int row, const std::string& foldedText) const;

    bool Marked(int row) const;
    void SetMarked(int row, bool marked);
    void SetMarkedKeys(std::set<AnsiString> keys);
    // Rows of the model, all at once.
    void MarkRows(const std::vector<int>& rows, bool marked);
    // Rows whose key is one of codes (blanks at the ends ignored); the codes no row has.
    std::vector<AnsiString> MarkCodes(const std::vector<AnsiString>& codes);
    // Marked rows and incoming keys not met yet; exact once every row is read.
    size_t MarkedCount() const { return markedRows_ + pendingKeys_.size(); }
    // The marked rows in order, reading the rest of the source first when an incoming key has not
    // been met yet.
    std::vector<size_t> MarkedRows();

private:
    bool fetch(size_t count, bool wait);
    void marksChanged();
    void dropUnknownMarks();
    void foldRows(size_t from, size_t to);

    TRowSource& source_;
    bool checkable_;
    QStringList titles_;
    size_t rows_ = 0;
    bool folding_ = false;
    std::string folded_;              // every row's cells folded, each cell ended by '\1'
    std::vector<uint32_t> foldedEnd_; // where each row's part of folded_ ends
    std::vector<char> marked_;        // a flag a row
    size_t markedRows_ = 0;
    std::set<AnsiString> pendingKeys_; // incoming marks whose rows are not read yet
    bool exhausted_ = false;
    std::exception_ptr failure_;
};

// Text folded for filtering: code page 1252, lower case, so that "ARAÚJO" finds "Araújo".
std::string FoldForFilter(const QString& text);

// Shows the rows whose cells hold the filter text (case aside), through TRowSourceModel::Matches.
// It keeps the shown rows as one list of row numbers: a key that adds to the text looks only at
// the rows the text before it showed. While a filter is on, rows join as the model folds them.
class TRowFilterProxy : public QAbstractProxyModel {
public:
    explicit TRowFilterProxy(QObject* parent = nullptr) : QAbstractProxyModel(parent) {}
    void setSourceModel(QAbstractItemModel* model) override;
    void SetFilterText(const QString& text);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

private:
    TRowSourceModel* rows() const { return static_cast<TRowSourceModel*>(sourceModel()); }
    void showMatching(int first, int last);

    std::string folded_;
    std::vector<int> shown_; // source rows, in order
};
