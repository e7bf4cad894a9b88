#include "ReportRunner_p.h"

#include "Adoibquery.h"
#include "Pesqlista.h"
#include "ReportLayout.h"

#include <map>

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

// A query over the given connections that may only read.
class ReadOnlyQuery {
public:
    ReadOnlyQuery(const TReportConnections& c, const AnsiString& name) : query_(nullptr)
    {
        query_.SetName(name);
        query_.SetADOConnection(c.ADOConnection);
        query_.SetDataBase(c.DataBase);
        query_.SetTransaction(c.Transaction);
        query_.SetADOLockType(ltReadOnly);
    }

    TADOIBQuery& operator*() { return query_; }
    TADOIBQuery* operator->() { return &query_; }

    // Runs the query and keeps every row; database errors name the definition's line.
    TReportData Fetch(const TReportDefinition& def, int line)
    {
        TReportData data;
        try {
            if (query_.Connection() && !query_.ReadOnly())
                def.Fail(line, "the connection in use does not run the query read-only");
            query_.Open();
            TDataSet* ds = query_.Query();
            ds->FetchAll();
            data.Columns = ds->ColumnNames();
            const int columns = static_cast<int>(data.Columns.size());
            for (size_t r = 0; r < ds->FetchedRows(); ++r) {
                std::vector<TValue> row;
                for (int c = 0; c < columns; ++c)
                    row.push_back(ds->ValueAt(r, c));
                data.Rows.push_back(std::move(row));
            }
            query_.Close();
        } catch (const EDatabaseError& e) {
            const AnsiString where = def.FileName + ", line " + IntToStr(line) + ": " + e.Message();
            if (std::optional<AnsiString> message = ListRoutineFailure(where))
                throw EDatabaseError(*message);
            throw EDatabaseError(where);
        }
        return data;
    }

private:
    TADOIBQuery query_;
};

class HeaderBuilder {
public:
    HeaderBuilder(const TReportDefinition& def, const TReportConnections& c, const TParams& params,
                  const TReportData& data)
        : def_(def), connections_(c), params_(params), data_(data)
    {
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
            header.emplace_back(h.Label, ExpandTemplate(def_, h.Value, [this](const AnsiString& n) { return resolve(n); }));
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
        for (size_t c = 0; c < data_.Columns.size(); ++c)
            if (SameText(data_.Columns[c], name))
                return data_.Rows.empty() ? AnsiString() : ValueToString(data_.Rows.front()[c]);
        return std::nullopt;
    }

    AnsiString lookup(const TReportLookup& l)
    {
        auto cached = lookups_.find(l.Name);
        if (cached != lookups_.end())
            return cached->second;
        ReadOnlyQuery query(connections_, "qryLookup" + l.Name);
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
                joined += (joined.empty() ? "" : ", ") + ValueToString(row[0]);
        return lookups_[l.Name] = joined;
    }

    const TReportDefinition& def_;
    const TReportConnections& connections_;
    const TParams& params_;
    const TReportData& data_;
    std::map<AnsiString, AnsiString> lookups_;
};

} // namespace

std::optional<TReportDocument> RunReportDefinition(const TReportDefinition& def, const TReportConnections& c,
                                                   const TBeforeGetQueryParamsEvent& beforeGetQueryParams)
{
    ReadOnlyQuery query(c, "qryReport");
    query->SQL()->SetText(def.Sql);
    query->SQL_IB()->SetText(def.SqlIB);
    query->SQL_ORACLE()->SetText(def.SqlOracle);
    query->SQL_MSSQL()->SetText(def.SqlMSSQL);
    query->SetParamCheck(true);
    TParams& params = query->Params(); // follows the markers of the chosen text
    bool flag = true;
    if (beforeGetQueryParams)
        beforeGetQueryParams(&params, flag);
    if (!flag)
        return std::nullopt;
    const TReportData data = query.Fetch(def, def.SqlLine);
    const TParams shown = query->Params();
    TReportLayoutInput input{def, data, HeaderBuilder(def, c, shown, data).Build(), shown, Date()};
    return LayOutReport(input);
}
