#pragma once
// Data sets, fields and data sources. A data set fetches its rows as they are read and keeps each
// fetched row once, packed into blocks of bytes: a row costs its values' bytes and a few more, not
// a vector of variants with a heap block per text.
#include "Classes.h"
#include "PackedRows.h"
#include "Params.h"
#include "RowReader.h"

#include <exception>
#include <memory>

class TDataSet;

// What a read says that a server left without an answer past its time limit
// (TCustomConnection::ThrowQueryError words it for the user).
AnsiString ServerTimeoutText(int seconds);

using TFieldGetTextEvent = std::function<void(class TField* Sender, AnsiString& Text, bool DisplayText)>;

class TField : public TComponent {
    DECLARE_CLASS(TField, TComponent)
public:
    explicit TField(TComponent* owner);
    ~TField() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* ds);
    void SetParentComponent(TComponent* parent) override;

    const AnsiString& FieldName() const { return fieldName_; }
    void SetFieldName(const AnsiString& n) { fieldName_ = n; }
    AnsiString DisplayLabel() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(const AnsiString& l) { displayLabel_ = l; }
    const AnsiString& Origin() const { return origin_; }
    void SetOrigin(const AnsiString& o) { origin_ = o; }
    int Size() const { return size_; }
    void SetSize(int s) { size_ = s; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    int DisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : (size_ > 0 ? size_ : 10); }
    void SetDisplayWidth(int w) { displayWidth_ = w; }
    TFieldType DataType() const { return dataType_; }

    // The value in the data set's current row.
    TValue Value() const;
    bool IsNull() const;
    AnsiString AsString() const;
    TDateTime AsDateTime() const;
    double AsFloat() const;
    long long AsInteger() const;
    // The text lists show: through OnGetText where it is set.
    AnsiString DisplayText() const { return text(true); }
    AnsiString Text() const { return text(false); }

    TFieldGetTextEvent OnGetText;

    int ColumnIndex() const { return column_; }
    void BindColumn(int column) { column_ = column; }

protected:
    AnsiString text(bool display) const;
    TFieldType dataType_ = ftUnknown;
    int size_ = 0;

private:
    friend class TDataSet;
    TDataSet* dataSet_ = nullptr;
    AnsiString fieldName_, displayLabel_, origin_;
    bool visible_ = true;
    int displayWidth_ = 0;
    int column_ = -1;
};

class TStringField : public TField {
    DECLARE_CLASS(TStringField, TField)
public:
    explicit TStringField(TComponent* owner);
};

// A data set over a cursor that subclasses supply: InternalOpen gives the column names,
// FetchRow one row at a time. Rows are kept as they are fetched, never read twice.
class TDataSet : public TComponent {
    DECLARE_CLASS(TDataSet, TComponent)
public:
    explicit TDataSet(TComponent* owner);
    ~TDataSet() override;

    bool Active() const { return active_; }
    void SetActive(bool v) { v ? Open() : Close(); }
    void Open();
    // Opens with the rows read on a thread of their own (CreateRowReader): the data set is active
    // at once and its rows arrive meanwhile. Whatever needs a row that has not arrived yet waits
    // for it, so every other call answers as after Open; Arriving and ReadyRows never wait. A data
    // set without such a reader, or without persistent fields, opens as Open does.
    void OpenInBackground();
    // Rows are still on their way from the reader: false too once it has been silent past its
    // limit (SetReaderTimeout), and the next row asked for then fails with ServerTimeoutText.
    bool Arriving() const;
    // Reads of former openings, cancelled by Close, are still ending on their threads (closing
    // does not wait for them).
    bool ReadsEnding() const;
    // The rows had without waiting: those fetched and those arrived.
    size_t ReadyRows() const;
    // Closing cancels a reader under way and returns at once, the reader ending on its thread
    // (ReadsEnding). With more than two still ending, the oldest is waited for, half a second at
    // most: one still held up then ends on its own.
    void Close();
    bool IsEmpty();
    void First();
    void Next();
    bool Eof();
    // The current row, counted from 0; -1 when the data set is empty or closed.
    long RecNo() const { return active_ && !rows_.Empty() ? static_cast<long>(current_) : -1; }
    // Moves to a row, fetching up to it; false when there is no such row.
    bool MoveTo(size_t row);
    size_t FetchedRows() const { return rows_.Size(); }
    bool AllFetched() const { return allFetched_; }
    // Fetches count further rows, or fewer at the end, or more where they arrived together; false
    // when none were left.
    bool FetchMore(size_t count);
    void FetchAll();
    // The next row, not kept: for readers that pass over the rows once (reports), so a long
    // result holds no memory. Rows kept already (Open reads the first) are handed over first and
    // leave the data set. False at the end.
    bool ReadForward(std::vector<TValue>& row);

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField* Fields(int i) const { return fields_.at(static_cast<size_t>(i)); }
    TField* FindField(std::string_view name) const;
    TField* FieldByName(std::string_view name) const; // EDatabaseError naming the field
    const std::vector<AnsiString>& ColumnNames() const { return columns_; }
    // A null value for a row or column that does not exist.
    TValue ValueAt(size_t row, int column) const;
    // The bytes the kept rows take.
    size_t HeldBytes() const;

    void AddField(TField* f);
    void RemoveField(TField* f);

protected:
    virtual std::vector<AnsiString> InternalOpen() = 0;
    virtual bool FetchRow(std::vector<TValue>& row) = 0;
    virtual void InternalClose() = 0;
    // The reader for OpenInBackground, holding everything it needs (it must not reach into the
    // data set); null when this data set has none.
    virtual std::unique_ptr<TRowReader> CreateRowReader() { return nullptr; }
    // A failure of the reader, raised on the data set's thread where the next row was asked for.
    virtual void RaiseReaderFailure(const std::exception_ptr& failure) { std::rethrow_exception(failure); }
    // The seconds a reader started from now on may go without giving anything before the data
    // set gives it up; 0 (the default): no limit.
    void SetReaderTimeout(int seconds) { readerTimeout_ = seconds; }

private:
    struct TBackgroundRead;

    bool fetchOne();
    // Fetches count further rows, or fewer at the end, or more where they arrived together.
    bool fetchRows(size_t count);
    void bindFields();
    // Takes the rows the reader has given, after waiting for wanted of them or for its end.
    void takeArrived(size_t wanted);
    void stopReader();
    // Joins the cancelled readers that ended; with wait, every one, leaving those still held up
    // after a while to end on their own.
    void reapReaders(bool wait);

    bool active_ = false;
    bool allFetched_ = false;
    std::vector<AnsiString> columns_;
    bool fieldsBound_ = false;
    TPackedRows rows_;
    std::shared_ptr<TBackgroundRead> reader_;
    std::vector<std::shared_ptr<TBackgroundRead>> retired_; // cancelled, still ending on their threads
    int readerTimeout_ = 0;
    std::vector<TValue> scratch_; // the row being fetched, reused
    size_t current_ = 0;
    bool eof_ = true;
    std::vector<TField*> fields_;   // persistent ones (owned by their owner) and default ones
    std::vector<TField*> defaults_; // created on open when there are no persistent fields
};

class TDataSource : public TComponent {
    DECLARE_CLASS(TDataSource, TComponent)
public:
    using TComponent::TComponent;
    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* ds);
    void Notification(TComponent* c, bool removing) override;

private:
    TDataSet* dataSet_ = nullptr;
};
