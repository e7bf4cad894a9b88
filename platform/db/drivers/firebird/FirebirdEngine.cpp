// Firebird through Qt's QIBASE driver, with the client library itself for reads in a long
// transaction and for the background readers.
#include "EngineDriver_p.h"

#include "FirebirdAttachments_p.h"
#include "FirebirdRowReader_p.h"
#include "FirebirdTransaction_p.h"

namespace {

class TFirebirdEngine : public TEngineDriver {
public:
    TSqlDialect Dialect() const override { return sdInterBase; }

    const char* ReadableProbe() const override { return "SELECT COUNT(*) FROM RDB$RELATIONS"; }

    // A kept Qt query would keep reading in the transaction Qt gave it when it was prepared.
    bool KeepsQueriesPrepared() const override { return false; }

    std::unique_ptr<TPreparedRead> PrepareRead(TCustomConnection& connection, const AnsiString& sql,
                                               const std::vector<AnsiString>& transactionParams) const override
    {
        if (!IsLongReadTransaction(transactionParams))
            return nullptr;
        return PrepareFirebirdRead(connection, sql, transactionParams);
    }

    // Where a long read transaction is asked for: the reader reads in one of the same kind.
    std::unique_ptr<TRowReader> PrepareBackgroundRead(TCustomConnection& connection, const AnsiString& sql,
                                                      const std::vector<AnsiString>& transactionParams,
                                                      std::vector<TValue> values) const override
    {
        if (!IsLongReadTransaction(transactionParams))
            return nullptr;
        return MakeFirebirdRowReader(connection, sql, transactionParams, std::move(values));
    }

    void Release(TCustomConnection& connection) const override
    {
        EndFirebirdTransactions(connection);
        ForgetFirebirdAttachments(connection);
    }
};

} // namespace

const TEngineDriver& FirebirdEngine()
{
    static const TFirebirdEngine engine;
    return engine;
}
