/*
 * Implements a query component that reads through either an InterBase or an ADO connection, with
 * an optional SQL text per dialect. The component holds the settings, texts and parameters; an
 * inner data set, which it owns, does the reading and asks the component for its connection, text
 * and parameters at each run. Opening checks these in prepareRun, gets a prepared statement from
 * statementFor, executes it and then fetches row by row. On InterBase the rows can come from a
 * background reader instead. Database errors are passed to the connection together with the
 * query's name.
 */
#include "Adoibquery.h"

#include "ClassBuilder.h"

#include "PreparedRead.h"

#include <cctype>

namespace {

// Error messages start with this, so a query without a name still shows its class.
AnsiString nameOf(const TComponent& c) { return c.Name().empty() ? c.ClassName() : c.Name(); }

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
    // WITH is accepted because it opens a common table expression; case does not matter.
    return SameText(word, "SELECT") || SameText(word, "WITH");
}

// The line break between lines is needed: without it a "--" comment would swallow the line after
// it.
AnsiString joined(const TStrings& lines)
{
    AnsiString text;
    for (size_t i = 0; i < lines.Lines.size(); ++i)
        text += (i ? "\n" : "") + lines.Lines[i];
    return text;
}

} // namespace

// The working data set: its rows come from the query component's chosen text and parameters.
// The statement stays prepared across Close and Open while the text and the connection stay.
class TADOIBDataSet : public TDataSet {
public:
    explicit TADOIBDataSet(TADOIBQuery& query) : TDataSet(nullptr), query_(query) {}
    // Closing has to happen here, because a virtual call made from the base destructor would no
    // longer reach this class's InternalClose.
    ~TADOIBDataSet() override { Close(); }

protected:
    std::vector<AnsiString> InternalOpen() override;
    bool FetchRow(std::vector<TValue>& row) override;
    std::unique_ptr<TRowReader> CreateRowReader() override;
    void RaiseReaderFailure(const std::exception_ptr& failure) override;
    void InternalClose() override
    {
        // Only the result is closed; statement_ itself is kept for the next opening. It is null if
        // nothing was prepared yet.
        if (statement_)
            statement_->Close();
        reading_ = false;
    }

private:
    [[noreturn]] void fail(const AnsiString& what) const { throw EDatabaseError(nameOf(query_) + ": " + what); }
    // The connection, the text with '?' markers and the parameters in marker order, checked.
    TCustomConnection& prepareRun(std::vector<const TParam*>& values);
    std::vector<AnsiString> transactionParams(const TCustomConnection& connection) const;
    TPreparedRead& statementFor(TCustomConnection& connection, const AnsiString& sql);

    TADOIBQuery& query_;
    // The text parsed_ was made from; prepareRun parses again only when the chosen text differs
    // from it.
    AnsiString parsedFrom_;
    TParsedSql parsed_;
    std::unique_ptr<TPreparedRead> statement_;
    // Together with statementTransaction_ this records what statement_ was prepared for, so that
    // statementFor can tell whether it still fits.
    AnsiString statementSql_;
    std::vector<AnsiString> statementTransaction_;
    bool reading_ = false;
    // A rowLimit_ of 0 means no limit; fetched_ counts the rows delivered since the last opening.
    int rowLimit_ = 0, fetched_ = 0;
};

std::vector<AnsiString> TADOIBDataSet::transactionParams(const TCustomConnection& connection) const
{
    // Transaction parameters apply only to the InterBase side; an ADO connection, or a query
    // without a transaction, gets an empty list.
    if (&connection != query_.ADOConnection() && query_.Transaction())
        return query_.Transaction()->Params()->Lines;
    return {};
}

TPreparedRead& TADOIBDataSet::statementFor(TCustomConnection& connection, const AnsiString& sql)
{
    std::vector<AnsiString> transaction = transactionParams(connection);
    if (!statement_ || !statement_->Usable() || statement_->Connection() != &connection || statementSql_ != sql ||
        statementTransaction_ != transaction) {
        // The old statement is released before the new one is prepared. If preparing throws,
        // statement_ stays null, so the next call prepares again instead of reusing a statement
        // that does not fit.
        statement_.reset();
        statement_ = PrepareRead(connection, sql, transaction, query_.ReadOnly());
        statementSql_ = sql;
        statementTransaction_ = std::move(transaction);
    }
    return *statement_;
}

TCustomConnection& TADOIBDataSet::prepareRun(std::vector<const TParam*>& values)
{
    SetName(query_.Name()); // the data set's own messages name the query
    TCustomConnection* connection = query_.Connection();
    // Connection() returns only connected ones, so null covers two cases: a reference is set but
    // not connected, or none is set at all. The message tells them apart.
    if (!connection)
        fail(query_.ADOConnection() || query_.DataBase() || query_.Transaction() ? "its database is not connected"
                                                                                 : "no database connection is set");
    const AnsiString text = query_.ChosenSQL();
    if (Trim(text).empty())
        fail("the query has no text");
    if (query_.ReadOnly() && !isSelect(text))
        fail("the query is read-only and its text is no SELECT");
    if (text != parsedFrom_) { // the same text, checked again and again, is parsed once
        parsed_ = ParseParamMarkers(text);
        parsedFrom_ = text;
    }
    // Params() may parse the text and change the list, so it is called once, before pointers into
    // the list are collected. The list must not change while the caller still uses those pointers.
    TParams& params = query_.Params();
    for (const AnsiString& name : parsed_.Names) {
        const TParam* p = params.FindParam(name);
        if (!p)
            fail("parameter '" + name + "' is not declared");
        values.push_back(p);
    }
    connection->AddClient(this);
    // Comes before the caller asks for a statement, so that statementFor tests Usable() after any
    // reopening.
    connection->ReopenIfLost();
    return *connection;
}

std::vector<AnsiString> TADOIBDataSet::InternalOpen()
{
    std::vector<const TParam*> values;
    TCustomConnection& connection = prepareRun(values);
    std::vector<AnsiString> columns;
    // Only preparing and executing are inside the try: the errors of prepareRun already name the
    // query and pass through as they are.
    try {
        columns = statementFor(connection, parsed_.Sql).Execute(values);
    } catch (const EDatabaseError& e) {
        connection.ThrowQueryError(e.Message(), nameOf(query_));
    }
    reading_ = true;
    // ADOMaxRecords limits rows on the ADO connection only; InterBase reads without a limit.
    rowLimit_ = &connection == query_.ADOConnection() ? query_.ADOMaxRecords() : 0;
    fetched_ = 0;
    return columns;
}

std::unique_ptr<TRowReader> TADOIBDataSet::CreateRowReader()
{
    TCustomConnection* connection = query_.Connection();
    // Background reading exists only for the InterBase connection; with ADO or no connection there
    // is no reader.
    if (!connection || connection == query_.ADOConnection())
        return nullptr;
    std::vector<const TParam*> params;
    prepareRun(params);
    // The reader gets its own list of values rather than pointers into the parameter list, so it
    // does not depend on that list while it reads.
    std::vector<TValue> values;
    for (const TParam* p : params)
        values.push_back(p->Value());
    SetReaderTimeout(connection->ReadTimeout());
    return PrepareBackgroundRead(*connection, parsed_.Sql, transactionParams(*connection), std::move(values));
}

void TADOIBDataSet::RaiseReaderFailure(const std::exception_ptr& failure)
{
    // Rethrowing is the way to learn the type of the stored exception. A database error goes to
    // the connection for wording, or on unchanged if there is none now; other exceptions are not
    // caught here.
    try {
        std::rethrow_exception(failure);
    } catch (const EDatabaseError& e) {
        if (TCustomConnection* connection = query_.Connection())
            connection->ThrowQueryError(e.Message(), nameOf(query_));
        throw;
    }
}

bool TADOIBDataSet::FetchRow(std::vector<TValue>& row)
{
    // With a limit of 2, two rows are delivered and the third call returns false without asking
    // the statement.
    if (!reading_ || !statement_ || (rowLimit_ > 0 && fetched_ >= rowLimit_))
        return false;
    try {
        if (!statement_->Fetch(row))
            return false;
    } catch (const EDatabaseError& e) {
        if (TCustomConnection* connection = statement_->Connection())
            connection->ThrowQueryError(e.Message(), nameOf(query_));
        fail(e.Message());
    }
    ++fetched_;
    return true;
}

TADOIBQuery::TADOIBQuery(TComponent* owner)
    : TComponent(owner), TConnectionReferences(static_cast<TComponent&>(*this)),
      query_(std::make_unique<TADOIBDataSet>(*this))
{
}

TADOIBQuery::~TADOIBQuery() = default;

// A connected InterBase database wins over a connected ADO connection. The choice is made anew at
// each call, so it can change when a connection opens or closes, and with it the dialect and the
// chosen text.
TCustomConnection* TADOIBQuery::Connection() const
{
    if (TIBDatabase* ib = IBDatabase(); ib && ib->Connected())
        return ib;
    if (ADOConnection() && ADOConnection()->Connected())
        return ADOConnection();
    return nullptr;
}

TSqlDialect TADOIBQuery::Dialect() const
{
    // Without a live connection the dialect comes from the references, InterBase first, so a text
    // can be chosen and its parameters parsed before connecting.
    if (TCustomConnection* c = Connection())
        return c->Dialect();
    if (IBDatabase())
        return sdInterBase;
    return ADOConnection() ? ADOConnection()->Dialect() : sdGeneric;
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
    // A dialect text counts only if it holds more than blanks. On Oracle with a blank sqlOracle_
    // the general sql_ is used; sdGeneric goes there directly.
    if (dialectText) {
        AnsiString text = joined(*dialectText);
        if (!Trim(text).empty())
            return text;
    }
    return joined(sql_);
}

bool TADOIBQuery::ReadOnly() const
{
    // On ADO the lock type decides; otherwise the transaction does, and without a transaction the
    // query is not read-only.
    TCustomConnection* c = Connection();
    if (c && c == ADOConnection())
        return lockType_ == ltReadOnly;
    return Transaction() && Transaction()->ReadOnly();
}

TParams& TADOIBQuery::Params()
{
    if (paramCheck_) {
        // An empty text would drop every declared parameter: the list waits for a text.
        AnsiString text = ChosenSQL();
        // Comparing with parsedText_ keeps repeated calls from parsing again. A change of
        // connection can change the chosen text, and then the list is parsed anew.
        if (!Trim(text).empty() && text != parsedText_) {
            params_.ParseSQL(text);
            parsedText_ = std::move(text);
        }
    }
    return params_;
}

TParam* TADOIBQuery::ParamByName(const AnsiString& name)
{
    // Going through Params() lets a caller set a text and address its parameters at once, as
    // BranchName does.
    if (TParam* p = Params().FindParam(name))
        return p;
    throw EDatabaseError(nameOf(*this) + ": parameter '" + name + "' not found");
}

void TADOIBQuery::ReadParamData(const FormValue& collection, TReaderContext& ctx)
{
    ReadParams(collection, params_, ctx);
    // Forgetting the parsed text makes the next Params() call parse the SQL again, now against the
    // list just read.
    parsedText_.clear();
}

void TADOIBQuery::Open() { query_->Open(); }

void TADOIBQuery::Close() { query_->Close(); }

bool TADOIBQuery::Active() const { return query_->Active(); }

bool TADOIBQuery::IsEmpty() { return query_->IsEmpty(); }

TDataSet* TADOIBQuery::Query() { return query_.get(); }

void TADOIBQuery::SetDataSource(TDataSource* s) { ReferTo(dataSource_, s); }

void TADOIBQuery::Notification(TComponent* component, bool removing)
{
    if (!removing)
        return;
    // The comparison needs the references still in place, so closing comes before
    // ForgetConnection.
    if (component == ADOConnection() || component == IBDatabase())
        Close(); // nothing reads through a connection that is going
    ForgetConnection(component);
    Forget(dataSource_, component);
}

void TADOIBStringField::SetParentComponent(TComponent* parent)
{
    // The query component is not itself a data set, so a field placed under it is attached to the
    // inner one.
    if (auto* query = dynamic_cast<TADOIBQuery*>(parent))
        SetDataSet(query->Query());
    else
        TStringField::SetParentComponent(parent);
}

static const EnumTable kCursorLocations = {{"clUseServer", clUseServer}, {"clUseClient", clUseClient}};
static const EnumTable kCursorTypes = {{"ctUnspecified", ctUnspecified},
                                       {"ctOpenForwardOnly", ctOpenForwardOnly},
                                       {"ctKeyset", ctKeyset},
                                       {"ctDynamic", ctDynamic},
                                       {"ctStatic", ctStatic}};
static const EnumTable kLockTypes = {{"ltUnspecified", ltUnspecified},
                                     {"ltReadOnly", ltReadOnly},
                                     {"ltPessimistic", ltPessimistic},
                                     {"ltOptimistic", ltOptimistic},
                                     {"ltBatchOptimistic", ltBatchOptimistic}};
static const EnumTable kMarshalOptions = {{"moMarshalAll", moMarshalAll},
                                          {"moMarshalModifiedOnly", moMarshalModifiedOnly}};
static const EnumTable kExecuteOptions = {{"eoAsyncExecute", eoAsyncExecute},
                                          {"eoAsyncFetch", eoAsyncFetch},
                                          {"eoAsyncFetchNonBlocking", eoAsyncFetchNonBlocking},
                                          {"eoExecuteNoRecords", eoExecuteNoRecords}};

AnsiString BranchName(const AnsiString& code, TADOConnection* adoConnection, TIBDatabase* dataBase,
                      TIBTransaction* transaction)
{
    // The query lives only for this call. The text is set before ParamByName, which finds the
    // parameter by parsing it. An unknown code gives "", and trailing blanks are cut from the
    // name.
    TADOIBQuery query(nullptr);
    query.SetName("BranchName");
    query.SetADOConnection(adoConnection);
    query.SetDataBase(dataBase);
    query.SetTransaction(transaction);
    query.SetADOLockType(ltReadOnly);
    query.SQL()->SetText("SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL");
    query.ParamByName("P_CDFILIAL")->SetAsString(code);
    query.Open();
    return query.IsEmpty() ? AnsiString() : TrimRight(query.Query()->FieldByName("NMFILIAL")->AsString());
}

// Maps the names in form descriptions to setters, references and text lists; the enum tables above
// supply the accepted value names.
BEGIN_CLASS(TADOIBQuery)
    .Property("Active", &TADOIBQuery::SetActive)
    .Property("AutoCalcFields", &TADOIBQuery::SetAutoCalcFields)
    .Reference("ADOConnection", &TConnectionReferences::SetADOConnection)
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
    .Reference("DataBase", &TConnectionReferences::SetDataBase)
    .Reference("Transaction", &TConnectionReferences::SetTransaction)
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
    .Custom("ParamData", [](TADOIBQuery& q, const FormValue& v, TReaderContext& ctx) { q.ReadParamData(v, ctx); })
    .Object("Query", &TADOIBQuery::Query);
END_CLASS

BEGIN_CLASS(TADOIBStringField);
END_CLASS
