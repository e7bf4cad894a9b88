#include "ReportRunner_p.h"

#include "Adoibquery.h"
#include "Connections.h"
#include "Log.h"
#include "ReportLayout.h"
#include "ReportListFilter.h"
#include "ReportTexts.h"

#include <chrono>
#include <exception>
#include <map>
#include <thread>

namespace {

void copyValue(const TParam& from, TParam& to)
{
    struct Visitor {
        TParam& to;
        void operator()(std::monostate) const { to.Clear(); }
        void operator()(const AnsiString& s) const { to.SetAsString(s); }
        void operator()(long long i) const { to.SetAsInteger(i); }
        void operator()(double d) const { to.SetAsFloat(d); }
        void operator()(TDateTime d) const { to.SetAsDateTime(d); }
    };
    std::visit(Visitor{to}, from.Value());
}

std::optional<AnsiString> unreadableDatabase(const TReportConnections& c);

// A query over the given connections that may only read.
class ReadOnlyQuery {
public:
    ReadOnlyQuery(const TReportConnections& c, const AnsiString& name, TReportFailureWording wording)
        : connections_(c), wording_(std::move(wording)), query_(nullptr)
    {
        query_.SetName(name);
        query_.SetADOConnection(c.ADOConnection);
        query_.SetDataBase(c.DataBase);
        query_.SetTransaction(c.Transaction);
        query_.SetADOLockType(ltReadOnly);
    }

    TADOIBQuery& operator*() { return query_; }
    TADOIBQuery* operator->() { return &query_; }

    // Opens the query for reading forward; database errors name the definition's line.
    void Open(const TReportDefinition& def, int line)
    {
        naming(def, line, [&] {
            requireReadOnly(def, line);
            query_.Open();
        });
    }
    // Opens with the rows read on a thread and a connection of their own, where the connection
    // offers that (the data set needs a field for it: the one named, which the query must return),
    // so neither running the query nor sending its parameters holds up the window; else as Open.
    void OpenInBackground(const TReportDefinition& def, int line, const AnsiString& column)
    {
        if (!column.empty() && !field_) {
            field_ = std::make_unique<TStringField>(nullptr);
            field_->SetFieldName(column);
            field_->SetDataSet(query_.Query());
        }
        naming(def, line, [&] {
            requireReadOnly(def, line);
            query_.Query()->OpenInBackground();
        });
    }
    // The rows are on their way and none has come yet: a read now would wait for the database.
    bool Waiting() { return query_.Query()->Arriving() && query_.Query()->ReadyRows() == 0; }

    bool Read(const TReportDefinition& def, int line, std::vector<TValue>& row)
    {
        bool read = false;
        naming(def, line, [&] { read = query_.Query()->ReadForward(row); });
        return read;
    }
    // Runs the query and keeps every row.
    TReportData Fetch(const TReportDefinition& def, int line)
    {
        Open(def, line);
        TReportData data;
        data.Columns = query_.Query()->ColumnNames();
        std::vector<TValue> row;
        while (Read(def, line, row))
            data.Rows.push_back(row);
        query_.Close();
        return data;
    }

    // A failure of the query names the definition's line, unless the database itself is what
    // fails: then the database is named as the cause, and the driver's text goes to the log.
    // The caller's wording, when it has one for the failure, takes the place of the driver's text.
    template <typename F> void naming(const TReportDefinition& def, int line, F&& run)
    {
        try {
            run();
        } catch (const EDatabaseError& e) {
            const AnsiString where = def.FileName + ", line " + IntToStr(line) + ": " + e.Message();
            if (const std::optional<AnsiString> database = unreadableDatabase(connections_)) {
                LogError(AnsiToUtf8(where));
                throw EDatabaseError(ReportTexts::DatabaseUnreadable(*database), where);
            }
            if (wording_)
                if (std::optional<AnsiString> message = wording_(where)) {
                    LogError(AnsiToUtf8(where));
                    throw EDatabaseError(*message, where);
                }
            throw EDatabaseError(where);
        }
    }

private:
    void requireReadOnly(const TReportDefinition& def, int line)
    {
        if (query_.Connection() && !query_.ReadOnly())
            def.Fail(line, "the connection in use does not run the query read-only");
    }

    TReportConnections connections_;
    TReportFailureWording wording_;
    TADOIBQuery query_;
    std::unique_ptr<TStringField> field_; // before query_ in destruction: it leaves the data set first
};

// The database's name when a probe of its own shows it cannot be read (broken, emptied or
// replaced under the open connection); nullopt when it reads, or no probe is known for it.
std::optional<AnsiString> unreadableDatabase(const TReportConnections& c)
{
    TADOIBQuery probe(nullptr);
    probe.SetADOConnection(c.ADOConnection);
    probe.SetDataBase(c.DataBase);
    probe.SetTransaction(c.Transaction);
    TCustomConnection* inUse = probe.Connection();
    if (!inUse)
        return std::nullopt;
    const AnsiString name = inUse == c.DataBase ? c.DataBase->DatabaseName() : c.ADOConnection->DatabaseName();
    try {
        if (inUse->CanBeRead())
            return std::nullopt;
    } catch (const Exception&) {
        // the probe failing is the answer
    }
    return name;
}

// The header's lookups of one run: the values of those run, and the failures of those run ahead
// of the header, raised when the header asks for them.
struct LookupResults {
    std::map<AnsiString, AnsiString> Values;
    std::map<AnsiString, std::exception_ptr> Failures;
};

class HeaderBuilder {
public:
    // lookups: kept across the builders of one run.
    HeaderBuilder(const TReportDefinition& def, const TReportConnections& c, const TReportFailureWording& wording,
                  const TParams& params, const std::vector<AnsiString>& columns, const std::vector<TValue>* firstRow,
                  LookupResults& lookups)
        : def_(def), connections_(c), wording_(wording), params_(params), columns_(columns), firstRow_(firstRow),
          lookups_(lookups)
    {
    }

    // The lookups that Build will show, each once: run ahead while the query is still on its way
    // (a long client list makes them cost tens of milliseconds).
    std::vector<const TReportLookup*> Shown() const
    {
        std::vector<const TReportLookup*> shown;
        std::vector<AnsiString> done;
        for (const TReportHeaderLine& h : def_.Header) {
            if (std::find(done.begin(), done.end(), h.Label) != done.end() || !holds(h))
                continue;
            done.push_back(h.Label);
            for (const TReportTemplate::Piece& piece : h.Value.Pieces)
                if (piece.IsName && !params_.FindParam(piece.Text))
                    if (const TReportLookup* l = def_.FindLookup(piece.Text))
                        if (std::find(shown.begin(), shown.end(), l) == shown.end())
                            shown.push_back(l);
        }
        return shown;
    }
    // Runs l ahead. A failure is kept and raised when Build comes to it: after the query's own
    // failures, as without running ahead.
    void RunAhead(const TReportLookup& l)
    {
        try {
            lookup(l);
        } catch (...) {
            lookups_.Failures[l.Name] = std::current_exception();
        }
    }

    // Per label, the first line whose condition holds.
    std::vector<std::pair<AnsiString, AnsiString>> Build()
    {
        std::vector<std::pair<AnsiString, AnsiString>> header;
        std::vector<AnsiString> done;
        for (const TReportHeaderLine& h : def_.Header) {
            if (std::find(done.begin(), done.end(), h.Label) != done.end() || !holds(h))
                continue;
            done.push_back(h.Label);
            header.emplace_back(h.Label,
                                ExpandTemplate(def_, h.Value, [this](const AnsiString& n) { return resolve(n); }));
        }
        return header;
    }

private:
    bool holds(const TReportHeaderLine& h) const
    {
        if (h.WhenName.empty())
            return true;
        const TParam* p = params_.FindParam(h.WhenName);
        return p && ParamText(*p) == h.WhenValue;
    }

    std::optional<AnsiString> resolve(const AnsiString& name)
    {
        if (const TParam* p = params_.FindParam(name))
            return ParamText(*p);
        if (const TReportLookup* l = def_.FindLookup(name))
            return lookup(*l);
        for (size_t c = 0; c < columns_.size(); ++c)
            if (SameText(columns_[c], name))
                return firstRow_ ? ValueToString((*firstRow_)[c]) : AnsiString();
        return std::nullopt;
    }

    AnsiString lookup(const TReportLookup& l)
    {
        auto cached = lookups_.Values.find(l.Name);
        if (cached != lookups_.Values.end())
            return cached->second;
        if (auto failed = lookups_.Failures.find(l.Name); failed != lookups_.Failures.end())
            std::rethrow_exception(failed->second);
        ReadOnlyQuery query(connections_, "qryLookup" + l.Name, wording_);
        query->SQL()->SetText(l.Sql);
        query->SQL_IB()->SetText(l.SqlIB);
        query->SQL_ORACLE()->SetText(l.SqlOracle);
        query->SQL_MSSQL()->SetText(l.SqlMSSQL);
        TParams& params = query->Params();
        for (int i = 0; i < params.Count(); ++i)
            if (const TParam* from = params_.FindParam(params.Items(i)->Name()))
                copyValue(*from, *params.Items(i));
        AnsiString joined;
        for (const auto& row : query.Fetch(def_, l.Line).Rows)
            if (!row.empty())
                joined += (joined.empty() ? "" : ", ") + lookupText(row[0]);
        return lookups_.Values[l.Name] = joined;
    }

    // A count (an integer) as users read counts: "100.000".
    static AnsiString lookupText(const TValue& value)
    {
        if (const long long* n = std::get_if<long long>(&value))
            return ReportTexts::Count(*n);
        return ValueToString(value);
    }

    const TReportDefinition& def_;
    const TReportConnections& connections_;
    const TReportFailureWording& wording_;
    const TParams& params_;
    const std::vector<AnsiString>& columns_;
    const std::vector<TValue>* firstRow_;
    LookupResults& lookups_;
};

// A long [List] list is matched here: the query gets the value for every row instead. A shorter
// one goes to the query with each code once.
std::optional<TReportListMatcher> matchListHere(const TReportDefinition& d, TADOIBQuery& query)
{
    TParam* param = d.List.Parameter.empty() ? nullptr : query.Params().FindParam(d.List.Parameter);
    if (!param || param->IsNull())
        return std::nullopt;
    const TSqlDialect dialect = query.Dialect();
    const bool padded = dialect == sdInterBase || dialect == sdMSSQL;
    const AnsiString list = param->AsString();
    std::optional<TReportListMatcher> matcher = TReportListMatcher::For(d.List, list, padded);
    if (matcher)
        param->SetAsString(d.List.All);
    else if (list != d.List.All)
        if (std::optional<AnsiString> once = TReportListMatcher::WithoutRepeats(list, padded))
            param->SetAsString(*once);
    return matcher;
}

// The index of the [List] column among the query's columns; -1 without [List].
int listColumn(const TReportDefinition& d, const std::vector<AnsiString>& columns)
{
    if (d.List.Parameter.empty())
        return -1;
    for (size_t c = 0; c < columns.size(); ++c)
        if (SameText(columns[c], d.List.Column))
            return static_cast<int>(c);
    d.Fail(d.List.ColumnLine, "[List] filters " + d.List.Column + ", which the query does not return");
}

} // namespace

struct TReportRun::State {
    std::unique_ptr<TIBTransaction> OwnTransaction; // outlives the query
    TReportDefinition Definition;
    TReportConnections Connections;
    ReadOnlyQuery Query;
    TParams Shown; // the parameters as bound
    std::vector<AnsiString> Columns;
    std::unique_ptr<TReportLayout> Layout;
    bool Opened = false;
    bool AheadListed = false;                // Ahead is known
    std::vector<const TReportLookup*> Ahead; // the header's lookups still to run while the query runs
    LookupResults Lookups;
    std::optional<TReportListMatcher> List; // a long list, matched here
    int ListColumn = -1;

    TReportFailureWording Wording;

    State(TReportDefinition d, const TReportConnections& c, std::unique_ptr<TIBTransaction> own,
          TReportFailureWording wording)
        : OwnTransaction(std::move(own)), Definition(std::move(d)), Connections(c),
          Query(Connections, "qryReport", wording), Wording(std::move(wording))
    {
    }
};

std::unique_ptr<TReportRun> TReportRun::Start(TReportDefinition def, const TReportConnections& c,
                                              std::unique_ptr<TIBTransaction> ownTransaction,
                                              const TBeforeGetQueryParamsEvent& beforeGetQueryParams,
                                              TReportFailureWording wordFailure)
{
    auto state = std::make_unique<State>(std::move(def), c, std::move(ownTransaction), std::move(wordFailure));
    const TReportDefinition& d = state->Definition;
    ReadOnlyQuery& query = state->Query;
    query->SQL()->SetText(d.Sql);
    query->SQL_IB()->SetText(d.SqlIB);
    query->SQL_ORACLE()->SetText(d.SqlOracle);
    query->SQL_MSSQL()->SetText(d.SqlMSSQL);
    query->SetParamCheck(true);
    TParams& params = query->Params(); // follows the markers of the chosen text
    bool flag = true;
    if (beforeGetQueryParams)
        beforeGetQueryParams(&params, flag);
    if (!flag)
        return nullptr;
    return std::unique_ptr<TReportRun>(new TReportRun(std::move(state)));
}

TReportRun::TReportRun(std::unique_ptr<State> state) : state_(std::move(state)) {}

TReportRun::~TReportRun() = default;

bool TReportRun::Step()
{
    if (document_.Complete())
        return false;
    State& s = *state_;
    const TReportDefinition& d = s.Definition;
    if (!s.Opened) { // the query runs meanwhile: the viewer shows its progress and the window answers
        s.Opened = true;
        const AnsiString field = !d.Columns.empty()  ? d.Columns.front().Field
                                 : !d.Groups.empty() ? d.Groups.front().Field
                                                     : AnsiString();
        const TParam* given = d.List.Parameter.empty() ? nullptr : s.Query->Params().FindParam(d.List.Parameter);
        const std::optional<AnsiString> list = given && !given->IsNull() ? std::optional<AnsiString>(given->AsString())
                                                                         : std::nullopt;
        s.List = matchListHere(d, *s.Query);
        s.Query.OpenInBackground(d, d.SqlLine, field);
        s.Shown = s.Query->Params();
        if (list) // the header shows, and its lookups read, the list as given
            s.Shown.FindParam(d.List.Parameter)->SetAsString(*list);
        return true;
    }
    std::vector<TValue> row;
    for (size_t n = 0; n < kBatchRows; ++n) {
        if (s.Query.Waiting()) {
            // Work of our own while the database works on the query, a piece a step.
            HeaderBuilder header(d, s.Connections, s.Wording, s.Shown, s.Columns, nullptr, s.Lookups);
            if (!s.AheadListed) {
                s.AheadListed = true;
                s.Ahead = header.Shown();
                if (s.List) {
                    s.List->Prepare();
                    return true;
                }
            }
            if (!s.Ahead.empty()) {
                header.RunAhead(*s.Ahead.front());
                s.Ahead.erase(s.Ahead.begin());
                return true;
            }
            if (n == 0) // nothing to lay out yet: a short pause, so waiting does not spin
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        }
        const bool read = s.Query.Read(d, d.SqlLine, row);
        if (!s.Layout) { // the columns are known once the first row, or the end, is read
            s.Columns = s.Query->Query()->ColumnNames();
            s.ListColumn = listColumn(d, s.Columns);
            s.Layout = std::make_unique<TReportLayout>(d, s.Columns, s.Shown, Date(), document_);
        }
        if (!read) {
            if (document_.DataRows == 0)
                s.Layout->SetHeader(
                    HeaderBuilder(d, s.Connections, s.Wording, s.Shown, s.Columns, nullptr, s.Lookups).Build());
            s.Query->Close();
            s.Layout->Finish();
            return false;
        }
        if (s.List && !s.List->Keeps(row[static_cast<size_t>(s.ListColumn)]))
            continue;
        if (document_.DataRows == 0) // the header may name the first row's columns
            s.Layout->SetHeader(
                HeaderBuilder(d, s.Connections, s.Wording, s.Shown, s.Columns, &row, s.Lookups).Build());
        s.Layout->AddRow(row);
    }
    return true;
}
