#pragma once
// The rows of a TRowSource as a Qt table model: read from the source as the view scrolls
// (canFetchMore/fetchMore) and kept as text. A checkable model shows a check box per row in
// column 0, marked by the row's key, so a mark holds for rows not read yet.
#include "Backend.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <exception>
#include <functional>
#include <set>
#include <unordered_set>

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

    void FetchAll();
    bool AllFetched() const { return exhausted_; }
    std::exception_ptr Failure() const { return failure_; }
    std::function<void()> OnFailure;
    std::function<void()> OnMarksChanged;

    const AnsiString& Key(int row) const { return keys_.at(static_cast<size_t>(row)); }
    // The source's column shown in a column of the model.
    int SourceColumn(int column) const { return checkable_ ? column - 1 : column; }

    bool Marked(int row) const;
    void SetMarked(int row, bool marked);
    void SetMarkedKeys(std::set<AnsiString> keys);
    // Rows of the model, all at once.
    void MarkRows(const std::vector<int>& rows, bool marked);
    // Rows whose key is one of codes (blanks at the ends ignored); the codes no row has.
    std::vector<AnsiString> MarkCodes(const std::vector<AnsiString>& codes);
    // Marked keys; exact once every row is read (keys no row has are dropped then).
    size_t MarkedCount() const { return marked_.size(); }
    // The marked rows in order, reading the rest of the source first when a marked key has not
    // been seen yet.
    std::vector<size_t> MarkedRows();

private:
    bool fetch(size_t count);
    void marksChanged();
    void dropUnknownMarks();

    TRowSource& source_;
    bool checkable_;
    QStringList titles_;
    std::vector<QStringList> cells_;
    std::vector<AnsiString> keys_;
    std::unordered_set<AnsiString> seenKeys_;
    std::set<AnsiString> marked_;
    bool exhausted_ = false;
    std::exception_ptr failure_;
};
