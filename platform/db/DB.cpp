#include "DB.h"

#include "ClassBuilder.h"

#include <algorithm>
#include <cstring>

namespace {

// Most texts are short: their length takes one byte (kShortText) instead of four.
enum : char { kNull, kText, kInteger, kFloat, kDate, kShortText };
constexpr size_t kBlockSize = 256 * 1024;
constexpr size_t kLongestShortText = 255;

size_t packedSize(const TValue& v)
{
    if (const auto* text = std::get_if<AnsiString>(&v))
        return 1 + (text->size() <= kLongestShortText ? 1 : 4) + text->size();
    return std::holds_alternative<std::monostate>(v) ? 1 : 1 + 8;
}

template <typename T> char* put(char* at, T value)
{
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
    switch (*at++) {
    case kText: return at + 4 + get<uint32_t>(at);
    case kShortText: return at + 1 + static_cast<unsigned char>(*at);
    case kNull: return at;
    default: return at + 8;
    }
}

} // namespace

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
    clearRows();
    allFetched_ = false;
    current_ = 0;
    active_ = true;
    try {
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
        eof_ = !fetchOne();
    } catch (...) {
        Close();
        throw;
    }
}

void TDataSet::Close()
{
    if (!active_)
        return;
    active_ = false;
    InternalClose();
    clearRows();
    for (TField* f : defaults_) {
        RemoveField(f);
        delete f;
    }
    defaults_.clear();
    current_ = 0;
    eof_ = true;
}

bool TDataSet::fetchOne()
{
    if (allFetched_)
        return false;
    scratch_.clear();
    if (!FetchRow(scratch_)) {
        allFetched_ = true;
        return false;
    }
    keep(scratch_);
    return true;
}

void TDataSet::keep(std::vector<TValue>& row)
{
    row.resize(columns_.size()); // every row holds a value for each column, null when not given
    size_t size = 0;
    for (const TValue& v : row)
        size += packedSize(v);
    if (blocks_.empty() || blockUsed_ + size > blockSizes_.back()) {
        const size_t blockSize = std::max(kBlockSize, size);
        blocks_.push_back(std::make_unique<char[]>(blockSize));
        blockSizes_.push_back(blockSize);
        blockUsed_ = 0;
    }
    char* const start = blocks_.back().get() + blockUsed_;
    char* at = start;
    for (const TValue& v : row) {
        if (const auto* text = std::get_if<AnsiString>(&v)) {
            if (text->size() <= kLongestShortText) {
                *at++ = kShortText;
                *at++ = static_cast<char>(static_cast<unsigned char>(text->size()));
            } else {
                *at++ = kText;
                at = put(at, static_cast<uint32_t>(text->size()));
            }
            std::memcpy(at, text->data(), text->size());
            at += text->size();
        } else if (const auto* i = std::get_if<long long>(&v)) {
            *at++ = kInteger;
            at = put(at, *i);
        } else if (const auto* d = std::get_if<double>(&v)) {
            *at++ = kFloat;
            at = put(at, *d);
        } else if (const auto* t = std::get_if<TDateTime>(&v)) {
            *at++ = kDate;
            at = put(at, t->Value);
        } else {
            *at++ = kNull;
        }
    }
    blockUsed_ += size;
    rowStart_.push_back(start);
}

void TDataSet::clearRows()
{
    blocks_.clear();
    blocks_.shrink_to_fit();
    blockSizes_.clear();
    blockUsed_ = 0;
    rowStart_.clear();
    rowStart_.shrink_to_fit();
}

size_t TDataSet::HeldBytes() const
{
    size_t bytes = rowStart_.capacity() * sizeof(const char*);
    for (size_t size : blockSizes_)
        bytes += size;
    return bytes;
}

bool TDataSet::IsEmpty() { return !active_ || (rowStart_.empty() && !fetchOne()); }

void TDataSet::First()
{
    if (!active_)
        throw EDatabaseError(Name() + ": cannot perform this operation on a closed dataset");
    current_ = 0;
    eof_ = rowStart_.empty() && !fetchOne();
}

void TDataSet::Next()
{
    if (!active_)
        throw EDatabaseError(Name() + ": cannot perform this operation on a closed dataset");
    if (eof_)
        return;
    if (current_ + 1 < rowStart_.size() || fetchOne())
        ++current_;
    else
        eof_ = true;
}

bool TDataSet::Eof() { return !active_ || eof_; }

bool TDataSet::MoveTo(size_t row)
{
    if (!active_)
        return false;
    while (rowStart_.size() <= row)
        if (!fetchOne())
            return false;
    current_ = row;
    eof_ = false;
    return true;
}

bool TDataSet::FetchMore(size_t count)
{
    if (!active_)
        return false;
    size_t fetched = 0;
    while (fetched < count && fetchOne())
        ++fetched;
    return fetched > 0;
}

void TDataSet::FetchAll()
{
    while (active_ && fetchOne()) {
    }
}

bool TDataSet::ReadForward(std::vector<TValue>& row)
{
    if (!active_)
        return false;
    if (!rowStart_.empty()) {
        row.resize(columns_.size());
        for (size_t c = 0; c < columns_.size(); ++c)
            row[c] = ValueAt(0, static_cast<int>(c));
        if (rowStart_.size() == 1)
            clearRows();
        else
            rowStart_.erase(rowStart_.begin());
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
    if (row >= rowStart_.size() || column < 0 || static_cast<size_t>(column) >= columns_.size())
        return {};
    const char* at = rowStart_[row];
    for (int c = 0; c < column; ++c)
        at = skip(at);
    switch (*at++) {
    case kText: {
        const uint32_t size = get<uint32_t>(at);
        return AnsiString(at, size);
    }
    case kShortText: {
        const auto size = static_cast<unsigned char>(*at++);
        return AnsiString(at, size);
    }
    case kInteger: return get<long long>(at);
    case kFloat: return get<double>(at);
    case kDate: return TDateTime(get<double>(at));
    default: return {};
    }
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
