/*
 * Runs a Firebird query on a separate attachment, so that rows can be fetched on one thread while
 * another may cancel. The constructor copies what it needs from the connection; Open clones and
 * opens the database, starts the transaction and executes, and Fetch then hands out rows. The
 * mutex guards only handle_ and cancelled_, the two fields Cancel shares with the reading thread.
 */
#include "PreparedRead.h"

#include "Connections.h"
#include "Exceptions.h"
#include "FirebirdStatement_p.h"

#include <QSqlError>

#include <atomic>
#include <mutex>

namespace {

// Reads on an attachment of its own, made on the reader's thread from the settings of the
// connection it clones, in a transaction with the same parameters.
class TFirebirdRowReader : public TRowReader {
public:
    TFirebirdRowReader(const TCustomConnection& connection, AnsiString sql, std::vector<AnsiString> transactionParams,
                       std::vector<TValue> values)
        : source_(connection.ConnectionName()), name_(connection.Name()), sql_(std::move(sql)),
          tpb_(FirebirdTransactionBlock(transactionParams)), values_(std::move(values))
    {
        static std::atomic<int> readers{0};
        // Qt keeps connections by name, so each clone needs its own: a source named "main" gives
        // "main#reader1", then "main#reader2".
        clone_ = source_ + QStringLiteral("#reader%1").arg(++readers);
    }

    ~TFirebirdRowReader() override
    {
        // The statement goes before the transaction it runs in, and both before the attachment
        // closes.
        statement_.reset();
        transaction_.reset();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Zeroed before closing, so a late Cancel finds no handle to use.
            handle_ = 0;
        }
        if (database_.isValid()) {
            database_.close();
            // removeDatabase expects no QSqlDatabase object still referring to the name, so the
            // member is emptied first.
            database_ = QSqlDatabase();
            QSqlDatabase::removeDatabase(clone_);
        }
    }

    std::vector<AnsiString> Open() override
    {
        database_ = QSqlDatabase::cloneDatabase(source_, clone_);
        if (!database_.open())
            throw EDatabaseError(name_ + ": " + FromQString(database_.lastError().text()));
        const isc_db_handle handle = FirebirdHandle(database_, name_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A Cancel that came while the database was opening found handle_ still 0 and could
            // only set the flag; it takes effect here.
            if (cancelled_)
                throw EDatabaseError(name_ + ": cancelled");
            handle_ = handle;
        }
        transaction_ = std::make_unique<TFirebirdTransaction>(handle, tpb_);
        statement_ = std::make_unique<TFirebirdStatement>(*transaction_, sql_);
        return statement_->Execute(values_);
    }

    bool Fetch(std::vector<TValue>& row) override { return statement_->Fetch(row); }

    void Cancel() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        // The lock is held through the call, so the destructor cannot close the attachment in the
        // middle of it. The status is not looked at.
        if (handle_) {
            ISC_STATUS_ARRAY status;
            fb_cancel_operation(status, &handle_, fb_cancel_raise);
        }
    }

private:
    QString source_, clone_;
    AnsiString name_, sql_;
    std::string tpb_;
    std::vector<TValue> values_;
    QSqlDatabase database_;
    std::unique_ptr<TFirebirdTransaction> transaction_;
    std::unique_ptr<TFirebirdStatement> statement_;
    std::mutex mutex_; // Cancel comes from another thread
    isc_db_handle handle_ = 0;
    bool cancelled_ = false;
};

} // namespace

std::unique_ptr<TRowReader> PrepareBackgroundRead(TCustomConnection& connection, const AnsiString& sql,
                                                  const std::vector<AnsiString>& transactionParams,
                                                  std::vector<TValue> values)
{
    // Null tells the caller that this connection or these transaction parameters get no background
    // reader.
    if (!connection.Connected() || connection.Database().driverName() != "QIBASE" ||
        !IsLongReadTransaction(transactionParams))
        return nullptr;
    return std::make_unique<TFirebirdRowReader>(connection, sql, transactionParams, std::move(values));
}
