#include "Adoibquery.h"

#include "ClassBuilder.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cctype>
#include <cmath>

namespace {

AnsiString nameOf(const TComponent& c) { return c.Name().empty() ? c.ClassName() : c.Name(); }

QDate toQDate(TDateTime d)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(d, year, month, day);
    return QDate(year, month, day);
}

// A date without a time goes as a date, so that it compares equal to a DATE column everywhere
// (SQLite keeps dates as "yyyy-mm-dd" text).
QVariant toVariant(const TParam& p)
{
    struct Visitor {
        TFieldType type;
        QVariant operator()(std::monostate) const
        {
            switch (type) {
            case ftDate: return QVariant(QMetaType(QMetaType::QDate));
            case ftDateTime: return QVariant(QMetaType(QMetaType::QDateTime));
            case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftBoolean:
                return QVariant(QMetaType(QMetaType::LongLong));
            case ftFloat: case ftCurrency: case ftBCD: return QVariant(QMetaType(QMetaType::Double));
            default: return QVariant(QMetaType(QMetaType::QString));
            }
        }
        QVariant operator()(const AnsiString& s) const { return ToQString(s); }
        QVariant operator()(long long i) const { return QVariant(static_cast<qlonglong>(i)); }
        QVariant operator()(double d) const { return d; }
        QVariant operator()(TDateTime d) const
        {
            if (d.Value == std::floor(d.Value))
                return toQDate(d);
            int h = 0, m = 0, s = 0, ms = 0;
            DecodeTime(d, h, m, s, ms);
            return QDateTime(toQDate(d), QTime(h, m, s, ms));
        }
    };
    return std::visit(Visitor{p.DataType()}, p.Value());
}

TDateTime fromQTime(const QTime& t) { return EncodeTime(t.hour(), t.minute(), t.second(), t.msec()); }

TValue fromVariant(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QString: return FromQString(v.toString());
    case QMetaType::QByteArray: return v.toByteArray().toStdString();
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return EncodeDate(d.year(), d.month(), d.day());
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        const QDate d = dt.date();
        return TDateTime(EncodeDate(d.year(), d.month(), d.day()).Value + fromQTime(dt.time()).Value);
    }
    case QMetaType::QTime: return fromQTime(v.toTime());
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long:
    case QMetaType::ULong: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return static_cast<long long>(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float: return v.toDouble();
    default: return FromQString(v.toString());
    }
}

// The first word of a text, after blanks, comments and opening parentheses.
bool isSelect(const AnsiString& text)
{
    size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) <= ' ' || text[i] == '(')
            ++i;
        else if (text.compare(i, 2, "--") == 0)
            i = text.find('\n', i) == AnsiString::npos ? text.size() : text.find('\n', i);
        else if (text.compare(i, 2, "/*") == 0)
            i = text.find("*/", i) == AnsiString::npos ? text.size() : text.find("*/", i) + 2;
        else
            break;
    }
    size_t end = i;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])))
        ++end;
    const AnsiString word = text.substr(i, end - i);
    return SameText(word, "SELECT") || SameText(word, "WITH");
}

AnsiString joined(const TStrings& lines)
{
    AnsiString text;
    for (size_t i = 0; i < lines.Lines.size(); ++i)
        text += (i ? "\n" : "") + lines.Lines[i];
    return text;
}

} // namespace

// The working data set: its rows come from the query component's chosen text and parameters.
class TADOIBDataSet : public TDataSet {
public:
    explicit TADOIBDataSet(TADOIBQuery& query) : TDataSet(nullptr), query_(query) {}
    ~TADOIBDataSet() override { Close(); }

protected:
    std::vector<AnsiString> InternalOpen() override;
    bool FetchRow(std::vector<TValue>& row) override;
    void InternalClose() override { cursor_.reset(); }

private:
    [[noreturn]] void fail(const AnsiString& what) const { throw EDatabaseError(nameOf(query_) + ": " + what); }

    TADOIBQuery& query_;
    std::unique_ptr<QSqlQuery> cursor_;
    int rowLimit_ = 0, fetched_ = 0;
    int columnCount_ = 0; // taken once: the driver may ask the database for a record's field types
};

std::vector<AnsiString> TADOIBDataSet::InternalOpen()
{
    SetName(query_.Name()); // the data set's own messages name the query
    TCustomConnection* connection = query_.Connection();
    if (!connection)
        fail(query_.ADOConnection() || query_.DataBase() || query_.Transaction()
                 ? "its database is not connected"
                 : "no database connection is set");
    const AnsiString text = query_.ChosenSQL();
    if (Trim(text).empty())
        fail("the query has no text");
    if (query_.ReadOnly() && !isSelect(text))
        fail("the query is read-only and its text is no SELECT");
    connection->AddClient(this);

    const TParsedSql parsed = ParseParamMarkers(text);
    TParams& params = query_.Params();
    auto cursor = std::make_unique<QSqlQuery>(query_.ReadOnly() ? connection->ReadOnlyDatabase()
                                                                : connection->Database());
    cursor->setForwardOnly(true);
    cursor->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!cursor->prepare(ToQString(parsed.Sql)))
        connection->ThrowQueryError(cursor->lastError(), nameOf(query_));
    for (size_t i = 0; i < parsed.Names.size(); ++i) {
        const TParam* p = params.FindParam(parsed.Names[i]);
        if (!p)
            fail("parameter '" + parsed.Names[i] + "' is not declared");
        cursor->bindValue(static_cast<int>(i), toVariant(*p));
    }
    if (!cursor->exec())
        connection->ThrowQueryError(cursor->lastError(), nameOf(query_));

    std::vector<AnsiString> columns;
    const QSqlRecord record = cursor->record();
    for (int i = 0; i < record.count(); ++i)
        columns.push_back(FromQString(record.fieldName(i)));
    columnCount_ = record.count();
    rowLimit_ = connection == query_.ADOConnection() ? query_.ADOMaxRecords() : 0;
    fetched_ = 0;
    cursor_ = std::move(cursor);
    return columns;
}

bool TADOIBDataSet::FetchRow(std::vector<TValue>& row)
{
    if (!cursor_ || (rowLimit_ > 0 && fetched_ >= rowLimit_))
        return false;
    if (!cursor_->next()) {
        if (cursor_->lastError().isValid()) {
            if (TCustomConnection* connection = query_.Connection())
                connection->ThrowQueryError(cursor_->lastError(), nameOf(query_));
            fail(FromQString(cursor_->lastError().text()));
        }
        return false;
    }
    row.resize(static_cast<size_t>(columnCount_));
    for (int i = 0; i < columnCount_; ++i)
        row[static_cast<size_t>(i)] = fromVariant(cursor_->value(i));
    ++fetched_;
    return true;
}

TADOIBQuery::TADOIBQuery(TComponent* owner) : TComponent(owner), query_(std::make_unique<TADOIBDataSet>(*this)) {}

TADOIBQuery::~TADOIBQuery() = default;

TIBDatabase* TADOIBQuery::ibDatabase() const
{
    if (dataBase_)
        return dataBase_;
    return transaction_ ? transaction_->DefaultDatabase() : nullptr;
}

TCustomConnection* TADOIBQuery::Connection() const
{
    if (TIBDatabase* ib = ibDatabase(); ib && ib->Connected())
        return ib;
    if (adoConnection_ && adoConnection_->Connected())
        return adoConnection_;
    return nullptr;
}

TSqlDialect TADOIBQuery::Dialect() const
{
    if (TCustomConnection* c = Connection())
        return c->Dialect();
    if (ibDatabase())
        return sdInterBase;
    return adoConnection_ ? adoConnection_->Dialect() : sdGeneric;
}

AnsiString TADOIBQuery::ChosenSQL() const
{
    const TStrings* dialectText = nullptr;
    switch (Dialect()) {
    case sdOracle: dialectText = &sqlOracle_; break;
    case sdMSSQL: dialectText = &sqlMssql_; break;
    case sdInterBase: dialectText = &sqlIb_; break;
    case sdGeneric: break;
    }
    if (dialectText) {
        AnsiString text = joined(*dialectText);
        if (!Trim(text).empty())
            return text;
    }
    return joined(sql_);
}

bool TADOIBQuery::ReadOnly() const
{
    TCustomConnection* c = Connection();
    if (c && c == adoConnection_)
        return lockType_ == ltReadOnly;
    return transaction_ && transaction_->ReadOnly();
}

TParams& TADOIBQuery::Params()
{
    if (paramCheck_) {
        // An empty text would drop every declared parameter: the list waits for a text.
        AnsiString text = ChosenSQL();
        if (!Trim(text).empty() && text != parsedText_) {
            params_.ParseSQL(text);
            parsedText_ = std::move(text);
        }
    }
    return params_;
}

TParam* TADOIBQuery::ParamByName(const AnsiString& name)
{
    if (TParam* p = Params().FindParam(name))
        return p;
    throw EDatabaseError(nameOf(*this) + ": parameter '" + name + "' not found");
}

void TADOIBQuery::ReadParamData(const FormValue& collection, TReaderContext& ctx)
{
    ReadParams(collection, params_, ctx);
    parsedText_.clear();
}

void TADOIBQuery::Open() { query_->Open(); }

void TADOIBQuery::Close() { query_->Close(); }

bool TADOIBQuery::Active() const { return query_->Active(); }

bool TADOIBQuery::IsEmpty() { return query_->IsEmpty(); }

TDataSet* TADOIBQuery::Query() { return query_.get(); }

void TADOIBQuery::SetADOConnection(TADOConnection* c)
{
    ReferTo(adoConnection_, c);
}

void TADOIBQuery::SetDataBase(TIBDatabase* d)
{
    ReferTo(dataBase_, d);
}

void TADOIBQuery::SetTransaction(TIBTransaction* t)
{
    ReferTo(transaction_, t);
}

void TADOIBQuery::SetDataSource(TDataSource* s)
{
    ReferTo(dataSource_, s);
}

void TADOIBQuery::Notification(TComponent* component, bool removing)
{
    if (!removing)
        return;
    if (component == adoConnection_ || component == ibDatabase())
        Close(); // its Qt query must not outlive the connection
    Forget(adoConnection_, component);
    Forget(dataBase_, component);
    Forget(transaction_, component);
    Forget(dataSource_, component);
}

void TADOIBStringField::SetParentComponent(TComponent* parent)
{
    if (auto* query = dynamic_cast<TADOIBQuery*>(parent))
        SetDataSet(query->Query());
    else
        TStringField::SetParentComponent(parent);
}

static const EnumTable kCursorLocations = {{"clUseServer", clUseServer}, {"clUseClient", clUseClient}};
static const EnumTable kCursorTypes = {{"ctUnspecified", ctUnspecified}, {"ctOpenForwardOnly", ctOpenForwardOnly},
                                       {"ctKeyset", ctKeyset},           {"ctDynamic", ctDynamic},
                                       {"ctStatic", ctStatic}};
static const EnumTable kLockTypes = {{"ltUnspecified", ltUnspecified}, {"ltReadOnly", ltReadOnly},
                                     {"ltPessimistic", ltPessimistic}, {"ltOptimistic", ltOptimistic},
                                     {"ltBatchOptimistic", ltBatchOptimistic}};
static const EnumTable kMarshalOptions = {{"moMarshalAll", moMarshalAll},
                                          {"moMarshalModifiedOnly", moMarshalModifiedOnly}};
static const EnumTable kExecuteOptions = {{"eoAsyncExecute", eoAsyncExecute},
                                          {"eoAsyncFetch", eoAsyncFetch},
                                          {"eoAsyncFetchNonBlocking", eoAsyncFetchNonBlocking},
                                          {"eoExecuteNoRecords", eoExecuteNoRecords}};

BEGIN_CLASS(TADOIBQuery)
    .Property("Active", &TADOIBQuery::SetActive)
    .Property("AutoCalcFields", &TADOIBQuery::SetAutoCalcFields)
    .Reference("ADOConnection", &TADOIBQuery::SetADOConnection)
    .Property("ADOCacheSize", &TADOIBQuery::SetADOCacheSize)
    .Enum("ADOCursorLocation", &TADOIBQuery::SetADOCursorLocation, kCursorLocations)
    .Enum("ADOCursorType", &TADOIBQuery::SetADOCursorType, kCursorTypes)
    .Enum("ADOLockType", &TADOIBQuery::SetADOLockType, kLockTypes)
    .Enum("ADOMarshalOptions", &TADOIBQuery::SetADOMarshalOptions, kMarshalOptions)
    .Property("ADOMaxRecords", &TADOIBQuery::SetADOMaxRecords)
    .Property("ADOEnableBCD", &TADOIBQuery::SetADOEnableBCD)
    .Set("ADOExecuteOptions", &TADOIBQuery::SetADOExecuteOptions, kExecuteOptions)
    .Property("ADOFiltered", &TADOIBQuery::SetADOFiltered)
    .Property("ADOPrepared", &TADOIBQuery::SetADOPrepared)
    .Reference("DataBase", &TADOIBQuery::SetDataBase)
    .Reference("Transaction", &TADOIBQuery::SetTransaction)
    .Property("CachedUpdates", &TADOIBQuery::SetCachedUpdates)
    .Custom("Constraints",
            [](TADOIBQuery&, const FormValue& v, TReaderContext& ctx) {
                // Record constraints check edits; this query never edits.
                if (v.ValueKind != FormValue::Kind::Collection)
                    ctx.Error("a collection of constraints expected");
            })
    .Property("ObjectView", &TADOIBQuery::SetObjectView)
    .Property("ParamCheck", &TADOIBQuery::SetParamCheck)
    .Reference("DataSource", &TADOIBQuery::SetDataSource)
    .Strings("SQL", &TADOIBQuery::SQL)
    .Strings("SQL_ORACLE", &TADOIBQuery::SQL_ORACLE)
    .Strings("SQL_MSSQL", &TADOIBQuery::SQL_MSSQL)
    .Strings("SQL_IB", &TADOIBQuery::SQL_IB)
    .Custom("ParamData",
            [](TADOIBQuery& q, const FormValue& v, TReaderContext& ctx) { q.ReadParamData(v, ctx); })
    .Object("Query", &TADOIBQuery::Query)
END_CLASS

BEGIN_CLASS(TADOIBStringField)
END_CLASS
