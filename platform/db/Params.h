#pragma once
// Query parameters: a name, a data type and a value, set as text or as date-time.
#include "Classes.h"
#include "DateTime.h"

#include <memory>
#include <variant>

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftMemo,
    ftFixedChar,
    ftWideString,
    ftLargeint
};
enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// A value as data sets and parameters hold it.
using TValue = std::variant<std::monostate, AnsiString, long long, double, TDateTime>;
AnsiString ValueToString(const TValue& v); // dates as dd/mm/yyyy (with the time when it has one)

class TParam : public TPersistent {
    DECLARE_CLASS(TParam, TPersistent)
public:
    TParam() = default;
    TParam(AnsiString name, TFieldType type, TParamType paramType)
        : name_(std::move(name)), dataType_(type), paramType_(paramType)
    {
    }

    const AnsiString& Name() const { return name_; }
    void SetName(const AnsiString& n) { name_ = n; }
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType t) { dataType_ = t; }
    TParamType ParamType() const { return paramType_; }
    void SetParamType(TParamType t) { paramType_ = t; }

    const TValue& Value() const { return value_; }
    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
    void Clear() { value_ = std::monostate{}; }
    // Setting as a string or as a date-time also sets the data type.
    AnsiString AsString() const { return ValueToString(value_); }
    void SetAsString(const AnsiString& s);
    TDateTime AsDateTime() const; // EConvertError for a value that is no date
    void SetAsDateTime(TDateTime d);
    long long AsInteger() const;
    void SetAsInteger(long long v);
    double AsFloat() const;
    void SetAsFloat(double v);

private:
    AnsiString name_;
    TFieldType dataType_ = ftUnknown;
    TParamType paramType_ = ptUnknown;
    TValue value_;
};

class TParams {
public:
    TParams() = default;
    TParams(const TParams& other);
    TParams& operator=(const TParams& other);

    int Count() const { return static_cast<int>(items_.size()); }
    TParam* Items(int i) const { return items_.at(static_cast<size_t>(i)).get(); }
    // EDatabaseError naming the parameter when the list has none of that name.
    TParam* ParamByName(std::string_view name) const;
    TParam* FindParam(std::string_view name) const;
    TParam* CreateParam(TFieldType type, const AnsiString& name, TParamType paramType);
    void Clear() { items_.clear(); }
    // Makes the list follow the markers of a query text, keeping the values of names it had.
    void ParseSQL(std::string_view sql);

private:
    std::vector<std::unique_ptr<TParam>> items_;
};

struct FormValue;
class TReaderContext;
// A description's collection of parameters ("ParamData = <item ... end>") replaces the list.
void ReadParams(const FormValue& collection, TParams& params, TReaderContext& ctx);

// The ":NAME" markers of a query text, outside quotes and comments, in order of appearance
// (repeats included), and the text with each marker replaced by "?".
struct TParsedSql {
    AnsiString Sql;
    std::vector<AnsiString> Names;
};
TParsedSql ParseParamMarkers(std::string_view sql);
