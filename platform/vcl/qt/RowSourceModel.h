#pragma once
// The rows of a TRowSource as a Qt table model: read from the source as the view scrolls
// (canFetchMore/fetchMore), never waiting for rows on their way except where every row is needed. Cells are asked of
// the source when shown or filtered, never copied: the model holds one mark flag a row, and the filter one list of
// row numbers. A checkable model shows a check box per row in column 0; the incoming marks are keys, kept as keys
// until their rows are read.
#include "ListDialogs.h"

#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <string_view>

// A filter text, folded once: code page 1252, lower case, accents aside ("ARAÚJO" finds "Araujo"). A text of
// digits and punctuation also matches the digits of a cell with its punctuation aside, so "91285454" finds
// "91.285.454/0001-10" and "91.285" finds "91285...".
struct TFilterText {
    std::string Folded;
    std::string Digits; // the digits alone, for a text of digits and punctuation; "" otherwise
    bool Empty() const { return Folded.empty(); }
};
TFilterText MakeFilterText(const QString& text);
// Whether cell holds the filter text (see TFilterText).
bool CellMatches(std::string_view cell, const TFilterText& filter);
// Text folded as the filter folds it.
std::string FoldForFilter(std::string_view text);

class TRowSourceModel : public QAbstractTableModel {
public:
    static constexpr size_t kBatch = 200;

    // Attaches source (see Attach). With matchKeys the filter also looks at each row's key (a
    // picker's hidden code); a search list keys its rows by number, which nobody types.
    TRowSourceModel(TRowSource* source, bool checkable, QObject* parent = nullptr, bool matchKeys = false);
    TRowSourceModel(TRowSource& source, bool checkable, QObject* parent = nullptr, bool matchKeys = false)
        : TRowSourceModel(&source, checkable, parent, matchKeys)
    {
    }

    // Shows the rows of source instead, none marked: reads what the source holds already and a
    // first batch; a failure of the source is kept (Failure) and ends the reading. Null leaves
    // the model empty, holding nothing of the rows it showed.
    void Attach(TRowSource* source);
    bool Attached() const { return source_ != nullptr; }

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
    // The source's column shown in a column of the model; -1 for the check box column.
    int SourceColumn(int column) const { return checkable_ ? column - 1 : column; }
    int SourceColumns() const { return static_cast<int>(titles_.size()); }
    // A shown cell as the source gives it; "" where the source fails (the failure is kept).
    AnsiString Cell(int row, int sourceColumn) const;
    // Each row's hint names its key after this word ("Cliente 000003"); "" for no such hint.
    void SetKeyHint(const QString& word) { keyHint_ = word; }

    // Whether a row's shown cells (and its key, with matchKeys) hold the filter text.
    bool Matches(int row, const TFilterText& filter) const;
    // The filter's work between keys (TRowFilterProxy::ScanSome): looks at up to count further
    // rows for the filter; false when it has looked at every row read.
    bool FoldSome(size_t count) { return OnFilterWork ? OnFilterWork(count) : false; }
    void FoldAll()
    {
        while (FoldSome(4096)) {
        }
    }
    std::function<bool(size_t count)> OnFilterWork;

    bool Marked(int row) const;
    void SetMarked(int row, bool marked);
    void SetMarkedKeys(std::set<AnsiString> keys);
    // Rows of the model, all at once.
    void MarkRows(const std::vector<int>& rows, bool marked);
    // Rows named by entries: a key (blanks at the ends aside; numeric keys with or without their
    // leading zeros, so "3" finds "000003"), else a shown cell with punctuation and case aside
    // (a registration number formatted or bare). Reads every row first.
    struct TPasted {
        size_t Rows = 0;                 // the rows the entries named
        std::vector<AnsiString> Unknown; // the entries no row has, in order
    };
    TPasted MarkCodes(const std::vector<AnsiString>& entries);
    // Marked rows and incoming keys not met yet; exact once every row is read.
    size_t MarkedCount() const { return markedRows_ + pendingKeys_.size(); }
    // The marked rows in order, reading the rest of the source first when an incoming key has not
    // been met yet.
    std::vector<size_t> MarkedRows();

private:
    bool fetch(size_t count, bool wait);
    void marksChanged();
    void dropUnknownMarks();
    void keepFailure() const;

    TRowSource* source_ = nullptr;
    bool checkable_;
    bool matchKeys_;
    QStringList titles_;
    QString keyHint_;
    size_t rows_ = 0;
    std::vector<bool> marked_; // a bit a row
    size_t markedRows_ = 0;
    std::set<AnsiString> pendingKeys_; // incoming marks whose rows are not read yet
    bool exhausted_ = false;
    mutable std::exception_ptr failure_;
};

// Shows the rows whose cells hold the filter text, in the source's order or sorted by a column.
// It keeps the shown rows as one list of row numbers. A new filter looks at the rows in slices
// (ScanSome, between the user's keys), the first of them at once; a key that adds to the text
// looks only at the rows the text before it showed. Rows that arrive later join as they are looked at.
class TRowFilterProxy : public QAbstractProxyModel {
public:
    // Rows a filter key looks at before it answers; the rest follows in ScanSome.
    static constexpr size_t kFirstLook = 2000;

    explicit TRowFilterProxy(QObject* parent = nullptr) : QAbstractProxyModel(parent) {}
    void setSourceModel(QAbstractItemModel* model) override;
    void SetFilterText(const QString& text);
    // Looks at up to count further rows; false when every row read has been looked at.
    bool ScanSome(size_t count);
    bool AllScanned() const;
    // Sorts by a model column (ascending or not), reading every row first; -1: the source's order.
    void SortBy(int column, Qt::SortOrder order);
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }
    // The view gets the shown rows step rows at a time, as it scrolls to the end of those it has
    // (canFetchMore, fetchMore): its per-row records grow with what the user scrolled through,
    // not with every row read. 0 (the default): every shown row at once.
    void ExposeInSteps(size_t step);
    // The rows the filter shows; rowCount is those of them the view has.
    size_t ShownRows() const { return allShown_ ? allCount_ : shown_.size(); }
    // The source row of a shown row, counted from 0 in the shown order.
    int ShownSourceRow(size_t i) const { return shownRow(i); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    TRowSourceModel* rows() const { return static_cast<TRowSourceModel*>(sourceModel()); }
    // The view's rows once shown grows to shown (and the cap to exposed).
    size_t viewRows(size_t shown, size_t exposed) const { return exposeStep_ ? std::min(shown, exposed) : shown; }
    void expose(size_t exposed);
    void rowsArrived(int first, int last);
    void restart(bool narrowing);
    void show(const std::vector<int>& rows);
    int shownRow(size_t i) const { return allShown_ ? orderedRow(i) : shown_[i]; }
    // Rows in the shown order: the sorted order, or the source's.
    size_t orderedRows() const { return order_.empty() ? static_cast<size_t>(rows()->rowCount()) : order_.size(); }
    int orderedRow(size_t i) const { return order_.empty() ? static_cast<int>(i) : order_[i]; }

    TFilterText filter_;
    // Without a filter every row is shown, the first allCount_ of the shown order, and none is listed.
    bool allShown_ = true;
    size_t allCount_ = 0;
    // In chunks, never moved as they grow a slice at a time: no copies, nor the holes they leave.
    std::deque<int> shown_;      // with a filter: the source rows it shows, in the shown order
    std::deque<int> candidates_; // a narrowed filter: the rows left to look at, in order
    size_t nextCandidate_ = 0;
    size_t nextRow_ = 0;     // rows in the shown order from here on are still to be looked at
    std::vector<int> order_; // the sorted order; empty for the source's
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    size_t exposeStep_ = 0;
    size_t exposed_ = 0; // with a step: the view has the first exposed_ shown rows at most
};
