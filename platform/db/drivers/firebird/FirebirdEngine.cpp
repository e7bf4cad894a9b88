// Firebird through Qt's QIBASE driver, with the client library itself for reads in a long
// transaction and for the background readers.
#include "EngineDriver_p.h"

#include "FirebirdAttachments_p.h"
#include "FirebirdDeadline_p.h"
#include "FirebirdRowReader_p.h"
#include "FirebirdStatement_p.h"
#include "FirebirdTransaction_p.h"

#include "DB.h"
#include "Exceptions.h"

#include <chrono>
#include <future>
#include <thread>

namespace {

constexpr int kClosingSeconds = 2;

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

    // A spare attachment for the connection's first reader is made while the connection opens.
    // Qt's driver takes no connect timeout, and a server that stopped answering leaves its attach
    // waiting for ever: on a server, that spare is attached first, with the limit, on a thread
    // that may be left behind, and shows whether the server answers. Any other failure is left to
    // the driver to tell, in its own words.
    void BeforeOpen(const TCustomConnection& connection) const override
    {
        ForgetFirebirdAttachments(connection); // kept for a session lost or an open that failed
        std::shared_ptr<TFirebirdAttachments> attachments = FirebirdAttachmentsOf(connection);
        const int seconds = connection.Target().Timeout;
        if (seconds <= 0) {
            attachments->KeepSpare();
            return;
        }
        auto answered = std::make_shared<std::promise<void>>();
        std::future<void> answer = answered->get_future();
        std::thread([attachments, answered] {
            try {
                bool reused = false;
                attachments->Give(attachments->Take(reused, true));
            } catch (const Exception&) {
                // the server answered, with a refusal
            }
            answered->set_value();
        }).detach();
        if (answer.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready)
            throw EDatabaseError(ServerTimeoutText(seconds));
    }

    // A server that stopped answering holds no one up for long: the attachment is cut instead.
    void Close(const TCustomConnection& connection, QSqlDatabase& database) const override
    {
        isc_db_handle handle = 0;
        if (database.isOpen() && connection.ReadTimeout() > 0)
            handle = FirebirdHandle(database, connection.Name());
        TFirebirdDeadline deadline(handle, kClosingSeconds);
        database.close();
    }

    bool ReadersReady(const TCustomConnection& connection) const override { return FirebirdSpareSettled(connection); }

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
