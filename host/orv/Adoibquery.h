#pragma once
// The query component with one text per database dialect. It runs on the connections of the
// host's data module: the InterBase path (DataBase, Transaction) or the ADO path (ADOConnection),
// whichever is connected. The component, its working data set Query and its fields act as one
// data set: what is done through any of them is seen by the others and by every data source
// that shows Query.
#include "Connections.h"
#include "DB.h"

#include <memory>

// The ADO path's settings, with the platform's ident values.
enum TCursorLocation { clUseServer, clUseClient };
enum TCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
enum TADOLockType { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };
enum TMarshalOption { moMarshalAll, moMarshalModifiedOnly };
enum TExecuteOption { eoAsyncExecute = 1, eoAsyncFetch = 2, eoAsyncFetchNonBlocking = 4, eoExecuteNoRecords = 8 };
using TExecuteOptions = int; // bit set of TExecuteOption

class TADOIBDataSet;

class TADOIBQuery : public TComponent, public TConnectionReferences {
    DECLARE_CLASS(TADOIBQuery, TComponent)
public:
    explicit TADOIBQuery(TComponent* owner);
    ~TADOIBQuery() override;

    // The texts: SQL for any database, the others for their dialect.
    TStrings* SQL() { return &sql_; }
    TStrings* SQL_ORACLE() { return &sqlOracle_; }
    TStrings* SQL_MSSQL() { return &sqlMssql_; }
    TStrings* SQL_IB() { return &sqlIb_; }
    // The text for the dialect of the connection in use when it holds one, else SQL; lines
    // joined with "\n".
    AnsiString ChosenSQL() const;
    TSqlDialect Dialect() const;
    // The connected connection the query runs on (the InterBase path first); null when none is.
    TCustomConnection* Connection() const;

    // With ParamCheck the list follows the markers of the chosen text, keeping the declared
    // types and the values of the names it had.
    TParams& Params();
    bool ParamCheck() const { return paramCheck_; }
    void SetParamCheck(bool v) { paramCheck_ = v, parsedText_.clear(); }
    // EDatabaseError naming the query and the parameter when there is none of that name.
    TParam* ParamByName(const AnsiString& name);

    // Open runs the chosen text with every marker bound to its parameter's value and stands on
    // the first row; a database error raises EDatabaseError with its message and the query's name.
    void Open();
    void Close();
    bool Active() const;
    void SetActive(bool v) { v ? Open() : Close(); }
    bool IsEmpty();
    TDataSet* Query();
    // True when the connection in use lets the query run only SELECT texts (ADO: ltReadOnly;
    // InterBase: a read-only transaction).
    bool ReadOnly() const;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* s);

    // Stored settings. Only ADOMaxRecords (a row limit on the ADO path; 0 none) and ADOLockType
    // (see ReadOnly) change what the query does: the rest describe cursors and caches that a
    // forward-only Qt query over rows kept once has no use for.
    int ADOMaxRecords() const { return maxRecords_; }
    void SetADOMaxRecords(int v) { maxRecords_ = v; }
    TADOLockType ADOLockType() const { return lockType_; }
    void SetADOLockType(TADOLockType v) { lockType_ = v; }
    int ADOCacheSize() const { return cacheSize_; }
    void SetADOCacheSize(int v) { cacheSize_ = v; }
    TCursorLocation ADOCursorLocation() const { return cursorLocation_; }
    void SetADOCursorLocation(TCursorLocation v) { cursorLocation_ = v; }
    TCursorType ADOCursorType() const { return cursorType_; }
    void SetADOCursorType(TCursorType v) { cursorType_ = v; }
    TMarshalOption ADOMarshalOptions() const { return marshalOptions_; }
    void SetADOMarshalOptions(TMarshalOption v) { marshalOptions_ = v; }
    TExecuteOptions ADOExecuteOptions() const { return executeOptions_; }
    void SetADOExecuteOptions(TExecuteOptions v) { executeOptions_ = v; }
    bool ADOEnableBCD() const { return enableBCD_; }
    void SetADOEnableBCD(bool v) { enableBCD_ = v; }
    bool ADOFiltered() const { return filtered_; }
    void SetADOFiltered(bool v) { filtered_ = v; }
    bool ADOPrepared() const { return prepared_; }
    void SetADOPrepared(bool v) { prepared_ = v; }
    bool CachedUpdates() const { return cachedUpdates_; }
    void SetCachedUpdates(bool v) { cachedUpdates_ = v; }
    bool AutoCalcFields() const { return autoCalcFields_; }
    void SetAutoCalcFields(bool v) { autoCalcFields_ = v; }
    bool ObjectView() const { return objectView_; }
    void SetObjectView(bool v) { objectView_ = v; }

    void Notification(TComponent* component, bool removing) override;
    // A description's ParamData replaces the declared parameters.
    void ReadParamData(const FormValue& collection, TReaderContext& ctx);

private:
    TStrings sql_, sqlOracle_, sqlMssql_, sqlIb_;
    TParams params_;
    AnsiString parsedText_; // the text the parameter list last followed
    bool paramCheck_ = true;
    std::unique_ptr<TADOIBDataSet> query_;
    TDataSource* dataSource_ = nullptr;

    int maxRecords_ = 0, cacheSize_ = 1;
    TADOLockType lockType_ = ltOptimistic;
    TCursorLocation cursorLocation_ = clUseClient;
    TCursorType cursorType_ = ctKeyset;
    TMarshalOption marshalOptions_ = moMarshalAll;
    TExecuteOptions executeOptions_ = 0;
    bool enableBCD_ = true, filtered_ = false, prepared_ = false, cachedUpdates_ = false, autoCalcFields_ = true,
         objectView_ = false;
};

// The text field of a TADOIBQuery. A description nests it inside the query's object; it then
// belongs to the query's working data set and reads the row that data set stands on.
class TADOIBStringField : public TStringField {
    DECLARE_CLASS(TADOIBStringField, TStringField)
public:
    using TStringField::TStringField;
    void SetParentComponent(TComponent* parent) override;
};

// The name of the branch with this code, found as the dialog's branch check finds it: a
// TADOIBQuery on these connections (the connected one is used), read-only. "" when FILIAL holds
// no such branch; EDatabaseError naming the lookup when the read fails.
AnsiString BranchName(const AnsiString& code, TADOConnection* adoConnection, TIBDatabase* dataBase,
                      TIBTransaction* transaction);
