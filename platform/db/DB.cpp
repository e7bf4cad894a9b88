#include "DB.h"

#include "ClassBuilder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// What the reader's thread and the data set share: a reader left to end on its own keeps it.
struct TDataSet::TBackgroundRead {
    explicit TBackgroundRead(std::unique_ptr<TRowReader> r) : reader(std::move(r)) {}

    std::mutex mutex;
    std::condition_variable changed;
    std::unique_ptr<TRowReader> reader; // freed on its thread, where its connection was opened
    std::vector<AnsiString> columns;
    bool columnsKnown = false;
    TPackedRows rows; // arrived, not taken yet
    bool done = false;
    std::exception_ptr failure;
    size_t wanted = 0; // rows the data set waits for; the reader wakes it only then or at its end
    std::atomic<bool> stop{false};
    std::thread thread;
    // When the reader last gave something (its columns, a row), and how long it may then be
    // silent before the data set gives it up (zero: no limit).
    std::chrono::steady_clock::time_point progressAt = std::chrono::steady_clock::now();
    std::chrono::seconds silenceLimit{0};

    // With the mutex held.
    bool Silent() const
    {
        return !done && silenceLimit.count() > 0 && std::chrono::steady_clock::now() >= progressAt + silenceLimit;
    }
    void Run();
    // Joins the thread once the reader ended (false while it runs); with wait, waits for that a
    // while and otherwise leaves the thread to end on its own (true).
    bool End(bool wait);
};

namespace {
constexpr size_t kWaitBatch = 4096;
// How long closing waits for a cancelled reader before leaving it to end on its own.
constexpr auto kReaderStopWait = std::chrono::milliseconds(500);
// Cancelled readers left to end on their own at once.
constexpr size_t kMostRetiredReaders = 2;
} // namespace

// On the reader's thread.
void TDataSet::TBackgroundRead::Run()
{
    try {
        const std::vector<AnsiString> opened = reader->Open();
        {
            std::lock_guard<std::mutex> lock(mutex);
            columns = opened;
            columnsKnown = true;
            progressAt = std::chrono::steady_clock::now();
        }
        changed.notify_all();
        std::vector<TValue> row;
        while (!stop) {
            row.clear();
            if (!reader->Fetch(row))
                break;
            bool wake = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                rows.Add(row, opened.size());
                progressAt = std::chrono::steady_clock::now();
                wake = wanted && rows.Size() >= wanted;
            }
            if (wake)
                changed.notify_all();
        }
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!stop)
            failure = std::current_exception();
    }
    std::unique_ptr<TRowReader> finished;
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = std::move(reader);
    }
    finished.reset();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    changed.notify_all();
}

TField::TField(TComponent* owner) : TComponent(owner) {}

TField::~TField()
{
    if (dataSet_)
        dataSet_->RemoveField(this);
}

void TField::SetDataSet(TDataSet* ds)
{
    if (ds == dataSet_)
        return;
    if (dataSet_)
        dataSet_->RemoveField(this);
    if (ds)
        ds->AddField(this);
}

void TField::SetParentComponent(TComponent* parent)
{
    auto* ds = dynamic_cast<TDataSet*>(parent);
    if (!ds)
        throw EInvalidOperation(ClassName() + " " + Name() + " must be placed inside a data set");
    SetDataSet(ds);
}

TValue TField::Value() const
{
    if (!dataSet_ || !dataSet_->Active() || column_ < 0 || dataSet_->RecNo() < 0)
        return {};
    return dataSet_->ValueAt(static_cast<size_t>(dataSet_->RecNo()), column_);
}

bool TField::IsNull() const { return std::holds_alternative<std::monostate>(Value()); }

AnsiString TField::AsString() const { return ValueToString(Value()); }

TDateTime TField::AsDateTime() const
{
    TValue v = Value();
    if (auto d = std::get_if<TDateTime>(&v))
        return *d;
    if (auto s = std::get_if<AnsiString>(&v))
        return StrToDate(*s);
    return TDateTime(0);
}

double TField::AsFloat() const
{
    TValue v = Value();
    if (auto d = std::get_if<double>(&v))
        return *d;
    if (auto i = std::get_if<long long>(&v))
        return static_cast<double>(*i);
    if (auto s = std::get_if<AnsiString>(&v))
        return std::strtod(s->c_str(), nullptr);
    return 0;
}

long long TField::AsInteger() const
{
    TValue v = Value();
    if (auto i = std::get_if<long long>(&v))
        return *i;
    if (auto d = std::get_if<double>(&v))
        return static_cast<long long>(*d);
    if (auto s = std::get_if<AnsiString>(&v))
        return StrToIntDef(*s, 0);
    return 0;
}

AnsiString TField::text(bool display) const
{
    AnsiString t = AsString();
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), t, display);
    return t;
}

TStringField::TStringField(TComponent* owner) : TField(owner)
{
    dataType_ = ftString;
    size_ = 20;
}

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet()
{
    stopReader();
    reapReaders(true);
    for (TField* f : defaults_) {
        RemoveField(f);
        delete f;
    }
    // persistent fields belong to their owner and may outlive the data set: detach them
    for (TField* f : std::vector<TField*>(fields_))
        RemoveField(f);
}

void TDataSet::Open()
{
    if (active_)
        return;
    columns_ = InternalOpen();
    rows_.Clear();
    allFetched_ = false;
    current_ = 0;
    active_ = true;
    try {
        bindFields();
        eof_ = !fetchOne();
    } catch (...) {
        Close();
        throw;
    }
}

void TDataSet::OpenInBackground()
{
    if (active_)
        return;
    std::unique_ptr<TRowReader> reader = fields_.empty() ? nullptr : CreateRowReader();
    if (!reader) {
        Open();
        return;
    }
    columns_.clear();
    fieldsBound_ = false;
    rows_.Clear();
    allFetched_ = false;
    current_ = 0;
    eof_ = false;
    reader_ = std::make_shared<TBackgroundRead>(std::move(reader));
    reader_->silenceLimit = std::chrono::seconds(readerTimeout_);
    reader_->thread = std::thread([read = reader_] { read->Run(); });
    active_ = true;
}

void TDataSet::bindFields()
{
    fieldsBound_ = true;
    if (fields_.empty()) {
        for (const AnsiString& c : columns_) {
            auto* f = new TStringField(nullptr);
            f->SetFieldName(c);
            defaults_.push_back(f);
            AddField(f);
        }
    }
    for (TField* f : fields_) {
        auto it = std::find_if(columns_.begin(), columns_.end(),
                               [&](const AnsiString& c) { return SameText(c, f->FieldName()); });
        if (it == columns_.end())
            throw EDatabaseError(Name() + ": field '" + f->FieldName() + "' not found");
        f->BindColumn(static_cast<int>(it - columns_.begin()));
    }
}

bool TDataSet::Arriving() const
{
    if (!reader_)
        return false;
    std::lock_guard<std::mutex> lock(reader_->mutex);
    // A reader silent past its limit brings nothing more: the next row asked for gives it up.
    return !reader_->rows.Empty() || (!reader_->done && !reader_->Silent());
}

bool TDataSet::ReadsEnding() const
{
    return std::any_of(retired_.begin(), retired_.end(), [](const std::shared_ptr<TBackgroundRead>& read) {
        std::lock_guard<std::mutex> lock(read->mutex);
        return !read->done;
    });
}

size_t TDataSet::ReadyRows() const
{
    if (!reader_)
        return rows_.Size();
    std::lock_guard<std::mutex> lock(reader_->mutex);
    return rows_.Size() + reader_->rows.Size();
}

void TDataSet::takeArrived(size_t wanted)
{
    TBackgroundRead& read = *reader_;
    bool bind = false, ended = false, silent = false;
    std::exception_ptr failure;
    {
        std::unique_lock<std::mutex> lock(read.mutex);
        if (wanted) {
            read.wanted = wanted;
            auto arrived = [&] { return read.rows.Size() >= wanted || read.done; };
            if (read.silenceLimit.count() == 0)
                read.changed.wait(lock, arrived);
            while (!arrived() && !read.Silent())
                read.changed.wait_until(lock, read.progressAt + read.silenceLimit);
            silent = !arrived();
            read.wanted = 0;
        }
        if (read.columnsKnown && !fieldsBound_) {
            columns_ = read.columns;
            bind = true;
        }
        // Its full blocks change hands, not copied: nothing of them is freed, or kept, twice.
        rows_.Take(read.rows, read.columns.size());
        ended = read.done;
        failure = read.failure;
    }
    if (bind) {
        try {
            bindFields();
        } catch (...) {
            Close();
            throw;
        }
    }
    if (silent) {
        // Given up: left to end on its own, and the rows had so far are all there is.
        stopReader();
        allFetched_ = true;
        if (rows_.Empty())
            eof_ = true;
        RaiseReaderFailure(std::make_exception_ptr(EDatabaseError(ServerTimeoutText(readerTimeout_))));
    }
    if (ended) {
        read.thread.join();
        reader_.reset();
        allFetched_ = true;
        if (rows_.Empty())
            eof_ = true;
        if (failure)
            RaiseReaderFailure(failure);
    }
}

AnsiString ServerTimeoutText(int seconds) { return "no answer from the server within " + IntToStr(seconds) + " s"; }

void TDataSet::stopReader()
{
    if (reader_) {
        const std::shared_ptr<TBackgroundRead> read = std::move(reader_);
        read->stop = true;
        {
            std::lock_guard<std::mutex> lock(read->mutex);
            if (read->reader)
                read->reader->Cancel();
        }
        // Ending a cancelled statement and its attachment takes milliseconds: closing, and the
        // click that reopens the query, do not wait for it.
        retired_.push_back(read);
    }
    reapReaders(false);
    // Reopened faster than they end (a script, a key held down): a few end on their own, older
    // ones are waited for, so that threads and attachments stay few.
    while (retired_.size() > kMostRetiredReaders) {
        retired_.front()->End(true);
        retired_.erase(retired_.begin());
    }
}

void TDataSet::reapReaders(bool wait)
{
    std::erase_if(retired_, [wait](const std::shared_ptr<TBackgroundRead>& read) { return read->End(wait); });
}

bool TDataSet::TBackgroundRead::End(bool wait)
{
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        ended = wait ? changed.wait_for(lock, kReaderStopWait, [&] { return done; }) : done;
    }
    if (ended)
        thread.join();
    else if (wait)
        thread.detach(); // held up by the database (a server that stopped answering): it ends on its own
    return ended || wait;
}

void TDataSet::Close()
{
    if (!active_)
        return;
    active_ = false;
    stopReader();
    InternalClose();
    rows_.Clear();
    for (TField* f : defaults_) {
        RemoveField(f);
        delete f;
    }
    defaults_.clear();
    current_ = 0;
    eof_ = true;
}

bool TDataSet::fetchOne() { return fetchRows(1); }

bool TDataSet::fetchRows(size_t count)
{
    const size_t before = rows_.Size();
    while (!allFetched_ && rows_.Size() < before + count) {
        if (reader_) {
            takeArrived(before + count - rows_.Size());
            continue;
        }
        scratch_.clear();
        if (!FetchRow(scratch_))
            allFetched_ = true;
        else
            rows_.Add(scratch_, columns_.size());
    }
    return rows_.Size() > before;
}

size_t TDataSet::HeldBytes() const { return rows_.HeldBytes(); }

bool TDataSet::IsEmpty() { return !active_ || (rows_.Empty() && !fetchOne()); }

void TDataSet::First()
{
    if (!active_)
        throw EDatabaseError(Name() + ": cannot perform this operation on a closed dataset");
    current_ = 0;
    eof_ = rows_.Empty() && !fetchOne();
}

void TDataSet::Next()
{
    if (!active_)
        throw EDatabaseError(Name() + ": cannot perform this operation on a closed dataset");
    if (eof_)
        return;
    if (current_ + 1 < rows_.Size() || fetchOne())
        ++current_;
    else
        eof_ = true;
}

bool TDataSet::Eof()
{
    if (active_ && !eof_ && rows_.Empty() && reader_)
        eof_ = !fetchOne(); // opened in the background: the first row may not have arrived
    return !active_ || eof_;
}

bool TDataSet::MoveTo(size_t row)
{
    if (!active_)
        return false;
    while (rows_.Size() <= row)
        if (!fetchOne())
            return false;
    current_ = row;
    eof_ = false;
    return true;
}

bool TDataSet::FetchMore(size_t count) { return active_ && fetchRows(count); }

void TDataSet::FetchAll()
{
    // Rows on their way are waited for in batches, not woken for one by one.
    while (active_ && fetchRows(kWaitBatch)) {
    }
}

bool TDataSet::ReadForward(std::vector<TValue>& row)
{
    if (!active_)
        return false;
    if (rows_.Empty() && reader_)
        fetchOne();
    if (!rows_.Empty()) {
        row.resize(columns_.size());
        for (size_t c = 0; c < columns_.size(); ++c)
            row[c] = rows_.Value(0, c, columns_.size());
        rows_.DropFirst();
        current_ = 0;
        return true;
    }
    if (allFetched_)
        return false;
    if (!FetchRow(row)) {
        allFetched_ = true;
        return false;
    }
    row.resize(columns_.size());
    return true;
}

TValue TDataSet::ValueAt(size_t row, int column) const
{
    if (column < 0)
        return {};
    return rows_.Value(row, static_cast<size_t>(column), columns_.size());
}

TField* TDataSet::FindField(std::string_view name) const
{
    for (TField* f : fields_)
        if (SameText(f->FieldName(), name))
            return f;
    return nullptr;
}

TField* TDataSet::FieldByName(std::string_view name) const
{
    if (TField* f = FindField(name))
        return f;
    throw EDatabaseError(Name() + ": field '" + AnsiString(name) + "' not found");
}

void TDataSet::AddField(TField* f)
{
    if (std::find(fields_.begin(), fields_.end(), f) == fields_.end())
        fields_.push_back(f);
    f->dataSet_ = this;
}

void TDataSet::RemoveField(TField* f)
{
    fields_.erase(std::remove(fields_.begin(), fields_.end(), f), fields_.end());
    if (f->dataSet_ == this)
        f->dataSet_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet* ds) { ReferTo(dataSet_, ds); }

void TDataSource::Notification(TComponent* c, bool removing)
{
    if (removing && c == dataSet_)
        dataSet_ = nullptr;
}

BEGIN_CLASS(TField)
    .Property("FieldName", &TField::SetFieldName)
    .Property("DisplayLabel", &TField::SetDisplayLabel)
    .Property("Origin", &TField::SetOrigin)
    .Property("Size", &TField::SetSize)
    .Property("Visible", &TField::SetVisible)
    .Property("DisplayWidth", &TField::SetDisplayWidth)
    .Event("OnGetText", &TField::OnGetText);
END_CLASS

BEGIN_CLASS(TStringField);
END_CLASS

BEGIN_CLASS(TDataSet);
END_CLASS

BEGIN_CLASS(TDataSource)
    .Reference("DataSet", &TDataSource::SetDataSet)
    .Custom("AutoEdit", [](TDataSource&, const FormValue&, TReaderContext&) {});
END_CLASS
