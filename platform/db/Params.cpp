/*
 * Converts parameter values to text and other types, and keeps a list of named parameters in step
 * with a query text. ParseParamMarkers scans the text for names, ParseSQL rebuilds the list from
 * them, and ReadParams fills a list from a form description through the property table registered
 * at the end. Each parameter is its own heap object, so a pointer to it survives the list's growth
 * but not its own removal.
 */
#include "Params.h"

#include "ClassBuilder.h"

#include <climits>
#include <cmath>
#include <cstdio>

AnsiString ValueToString(const TValue& v)
{
    struct Visitor {
        AnsiString operator()(std::monostate) const { return {}; }
        AnsiString operator()(const AnsiString& s) const { return s; }
        AnsiString operator()(long long i) const { return IntToStr(i); }
        AnsiString operator()(double d) const
        {
            // Fifteen significant digits hide binary rounding: 0.1 + 0.2 comes out as 0.3, not
            // 0.30000000000000004.
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.15g", d);
            return buf;
        }
        AnsiString operator()(TDateTime d) const
        {
            AnsiString text = DateToStr(d);
            // The fraction of a day is the time, so 45000.5 gets " 12:00:00" added, while exact
            // midnight prints as a bare date. Milliseconds are dropped.
            if (d.Value != std::floor(d.Value)) {
                int h, m, s, ms;
                DecodeTime(d, h, m, s, ms);
                char buf[16];
                std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", h, m, s);
                text += buf;
            }
            return text;
        }
    };
    return std::visit(Visitor{}, v);
}

void TParam::SetAsString(const AnsiString& s)
{
    // The type follows the value, replacing what SetDataType chose. Clear leaves it alone, so a
    // null keeps the type it had.
    value_ = s;
    dataType_ = ftString;
}

TDateTime TParam::AsDateTime() const
{
    if (auto d = std::get_if<TDateTime>(&value_))
        return *d;
    if (auto s = std::get_if<AnsiString>(&value_))
        return StrToDate(*s);
    if (IsNull())
        return TDateTime(0);
    throw EConvertError("Parameter " + name_ + " holds no date");
}

void TParam::SetAsDateTime(TDateTime d)
{
    value_ = d;
    dataType_ = ftDateTime;
}

long long TParam::AsInteger() const
{
    if (auto i = std::get_if<long long>(&value_))
        return *i;
    // The cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (auto d = std::get_if<double>(&value_))
        return static_cast<long long>(*d);
    if (IsNull())
        return 0;
    // LLONG_MIN marks text that did not parse. A date-time also gets here, as its text.
    long long v = StrToIntDef(AsString(), LLONG_MIN);
    if (v == LLONG_MIN)
        throw EConvertError("Parameter " + name_ + " holds no integer");
    return v;
}

void TParam::SetAsInteger(long long v)
{
    value_ = v;
    dataType_ = ftInteger;
}

double TParam::AsFloat() const
{
    if (auto d = std::get_if<double>(&value_))
        return *d;
    if (auto i = std::get_if<long long>(&value_))
        return static_cast<double>(*i);
    if (IsNull())
        return 0;
    // Text ends up here too: unlike AsInteger, this does not parse strings.
    throw EConvertError("Parameter " + name_ + " holds no number");
}

void TParam::SetAsFloat(double v)
{
    value_ = v;
    dataType_ = ftFloat;
}

TParams::TParams(const TParams& other) { *this = other; }

TParams& TParams::operator=(const TParams& other)
{
    // In a self-assignment the clear would destroy the source. The copies are new objects, so
    // pointers taken from this list earlier are dead afterwards.
    if (this != &other) {
        items_.clear();
        for (const auto& p : other.items_)
            items_.push_back(std::make_unique<TParam>(*p));
    }
    return *this;
}

TParam* TParams::FindParam(std::string_view name) const
{
    // The first match wins; CreateParam accepts a duplicate name, which then stays hidden behind
    // the earlier one.
    for (const auto& p : items_)
        if (SameText(p->Name(), name))
            return p.get();
    return nullptr;
}

TParam* TParams::ParamByName(std::string_view name) const
{
    if (TParam* p = FindParam(name))
        return p;
    throw EDatabaseError("Parameter '" + AnsiString(name) + "' not found");
}

TParam* TParams::CreateParam(TFieldType type, const AnsiString& name, TParamType paramType)
{
    items_.push_back(std::make_unique<TParam>(name, type, paramType));
    return items_.back().get();
}

// With A and B in the list, a text naming :B, :C and :B again leaves B with its old value, then a
// new null C; A is destroyed.
void TParams::ParseSQL(std::string_view sql)
{
    std::vector<std::unique_ptr<TParam>> next;
    for (const AnsiString& name : ParseParamMarkers(sql).Names) {
        bool seen = false;
        for (const auto& p : next)
            seen = seen || SameText(p->Name(), name);
        if (seen)
            continue;
        std::unique_ptr<TParam> kept;
        // Moving a parameter out leaves a null pointer in items_, hence the test of p before its
        // name is read.
        for (auto& p : items_)
            if (p && SameText(p->Name(), name))
                kept = std::move(p);
        next.push_back(kept ? std::move(kept) : std::make_unique<TParam>(name, ftUnknown, ptInput));
    }
    items_ = std::move(next);
}

TParsedSql ParseParamMarkers(std::string_view sql)
{
    TParsedSql out;
    auto isNameChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    for (size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        if (c == '\'' || c == '"') { // a quoted literal or identifier, copied whole
            size_t end = i + 1;
            while (end < sql.size() && sql[end] != c)
                ++end;
            // A doubled quote, as in 'it''s', is read as two literals side by side, with the same
            // result. Without a closing quote, substr stops at the end of the text.
            out.Sql.append(sql.substr(i, end - i + 1));
            i = end;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            size_t end = sql.find('\n', i);
            end = end == std::string_view::npos ? sql.size() : end;
            out.Sql.append(sql.substr(i, end - i));
            // One short of end, because the loop's ++i follows: the line break itself is then
            // copied as an ordinary character.
            i = end - 1;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            size_t end = sql.find("*/", i + 2);
            end = end == std::string_view::npos ? sql.size() : end + 2;
            out.Sql.append(sql.substr(i, end - i));
            i = end - 1;
        } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
            // Both colons are consumed together, or the second one in x::int would start a marker
            // named int.
            out.Sql += "::";
            ++i;
        } else if (c == ':' && i + 1 < sql.size() && isNameChar(sql[i + 1])) {
            size_t end = i + 1;
            while (end < sql.size() && isNameChar(sql[end]))
                ++end;
            // In "a=:ID," the colon is at 2 and end at 5, so the name is the 2 characters from 3,
            // and scanning resumes at the comma.
            out.Names.emplace_back(sql.substr(i + 1, end - i - 1));
            out.Sql += '?';
            i = end - 1;
        } else {
            out.Sql += c;
        }
    }
    return out;
}

void ReadParams(const FormValue& v, TParams& params, TReaderContext& ctx)
{
    if (v.ValueKind != FormValue::Kind::Collection)
        ctx.Error("a collection of parameters expected");
    params.Clear();
    for (const FormCollectionItem& item : v.Items) {
        TParam* p = params.CreateParam(ftUnknown, "", ptUnknown);
        for (const FormProperty& prop : item.Properties)
            WriteProperty(p, prop, ctx);
    }
}

static const EnumTable kFieldTypes = {
    {"ftUnknown", ftUnknown},  {"ftString", ftString},       {"ftSmallint", ftSmallint},
    {"ftInteger", ftInteger},  {"ftWord", ftWord},           {"ftBoolean", ftBoolean},
    {"ftFloat", ftFloat},      {"ftCurrency", ftCurrency},   {"ftBCD", ftBCD},
    {"ftDate", ftDate},        {"ftTime", ftTime},           {"ftDateTime", ftDateTime},
    {"ftMemo", ftMemo},        {"ftFixedChar", ftFixedChar}, {"ftWideString", ftWideString},
    {"ftLargeint", ftLargeint}};
static const EnumTable kParamTypes = {{"ptUnknown", ptUnknown},
                                      {"ptInput", ptInput},
                                      {"ptOutput", ptOutput},
                                      {"ptInputOutput", ptInputOutput},
                                      {"ptResult", ptResult}};

const EnumTable& FieldTypeNames() { return kFieldTypes; }
const EnumTable& ParamTypeNames() { return kParamTypes; }

// Value goes through SetAsString, so a described value is held as text. Size is accepted and
// ignored, since a parameter stores none.
BEGIN_CLASS(TParam)
    .Property("Name", &TParam::SetName)
    .Enum("DataType", &TParam::SetDataType, kFieldTypes)
    .Enum("ParamType", &TParam::SetParamType, kParamTypes)
    .Property("Value", &TParam::SetAsString)
    .Custom("Size", [](TParam&, const FormValue&, TReaderContext&) {});
END_CLASS
