/*
 * Runs prepared reads for a connection on transactions that outlive the single statement.
 * Preparing a read looks up the connection's transaction for the requested parameter block,
 * creates it if missing, and ties a statement to it. Reads with equal blocks therefore share one
 * transaction, until ending the connection's transactions drops its whole entry.
 */
#include "FirebirdTransaction_p.h"

#include "Connections_p.h"
#include "Exceptions.h"
#include "FirebirdStatement_p.h"

#include <QSqlDatabase>

#include <map>

namespace {

// The long transactions of each connection, one per parameter block.
std::map<const TCustomConnection*, std::map<std::string, std::unique_ptr<TFirebirdTransaction>>>& transactions()
{
    static std::map<const TCustomConnection*, std::map<std::string, std::unique_ptr<TFirebirdTransaction>>> all;
    return all;
}

TFirebirdTransaction& transactionOf(TCustomConnection& connection, const std::vector<AnsiString>& params)
{
    const std::string tpb = FirebirdTransactionBlock(params);
    // Indexing inserts an empty pointer for a new block. If getting the handle throws below, that
    // empty entry stays and the next call tries again. The read timeout is taken only at creation.
    std::unique_ptr<TFirebirdTransaction>& t = transactions()[&connection][tpb];
    if (!t)
        t = std::make_unique<TFirebirdTransaction>(FirebirdHandle(QtDatabase(connection), connection.Name()), tpb,
                                                   connection.ReadTimeout());
    return *t;
}

// A statement of the connection's long transaction, freed before the connection disconnects.
class TFirebirdRead : public TPreparedRead {
public:
    TFirebirdRead(TCustomConnection& connection, TFirebirdTransaction& transaction, const AnsiString& sql)
        : TPreparedRead(connection), statement_(transaction, sql)
    {
    }

    std::vector<AnsiString> Execute(const std::vector<const TParam*>& values) override
    {
        // Release leaves the statement unprepared, so a read still held by a caller fails here
        // with a clear message.
        if (!statement_.Prepared())
            throw EDatabaseError("the connection was closed");
        values_.clear();
        for (const TParam* p : values)
            values_.push_back(p->Value());
        return statement_.Execute(values_);
    }
    bool Fetch(std::vector<TValue>& row) override { return statement_.Fetch(row); }
    void Close() override { statement_.Close(); }

protected:
    void Release() override { statement_.Release(); }

private:
    TFirebirdStatement statement_;
    std::vector<TValue> values_;
};

} // namespace

std::unique_ptr<TPreparedRead> PrepareFirebirdRead(TCustomConnection& connection, const AnsiString& sql,
                                                   const std::vector<AnsiString>& transactionParams)
{
    return std::make_unique<TFirebirdRead>(connection, transactionOf(connection, transactionParams), sql);
}

// Statements keep a pointer to their transaction, so they must be released before this erase
// destroys it. A connection without transactions is left as it is.
void EndFirebirdTransactions(TCustomConnection& connection) { transactions().erase(&connection); }
