#include "FirebirdRowReader_p.h"

#include "Exceptions.h"
#include "FirebirdAttachments_p.h"
#include "FirebirdStatement_p.h"

#include <mutex>

namespace {

// Reads on an attachment of its own, taken on the reader's thread from those kept for the
// connection it reads for, in a transaction with the same parameters. It holds everything it
// uses, so that a reader left to end on its own after its data set has gone is safe.
class TFirebirdRowReader : public TRowReader {
public:
    TFirebirdRowReader(std::shared_ptr<TFirebirdAttachments> attachments, AnsiString sql,
                       const std::vector<AnsiString>& transactionParams, std::vector<TValue> values)
        : attachments_(std::move(attachments)), sql_(std::move(sql)), tpb_(FirebirdTransactionBlock(transactionParams)),
          values_(std::move(values))
    {
    }

    // The attachment serves the next reader when this one read to the end, or when it was stopped
    // on a local file and answers again (its page cache and loaded descriptions go on serving, and
    // no new attachment is made); a failed one may be dead.
    ~TFirebirdRowReader() override
    {
        statement_.reset();
        transaction_.reset();
        isc_db_handle handle = 0;
        bool ended = false, cancelled = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::swap(handle, handle_); // no cancel reaches it from here on
            ended = ended_;
            cancelled = cancelled_;
        }
        if (!handle)
            return;
        if (cancelled ? attachments_->ClearCancel(handle) : ended)
            attachments_->Give(handle);
        else
            attachments_->Detach(handle);
    }

    std::vector<AnsiString> Open() override
    {
        bool reused = false;
        try {
            return open(reused, false);
        } catch (const EDatabaseError&) {
            if (!reused || isCancelled())
                throw;
        }
        // A kept attachment the server has dropped meanwhile: once more on a new one.
        drop();
        return open(reused, true);
    }

    bool Fetch(std::vector<TValue>& row) override
    {
        const bool more = statement_->Fetch(row);
        ended_ = !more;
        return more;
    }

    void Cancel() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        if (handle_) {
            // On a server the client's side is cut, which no stopped server can hold up; the
            // embedded engine stops the statement.
            ISC_STATUS_ARRAY status;
            fb_cancel_operation(status, &handle_, attachments_->Remote() ? fb_cancel_abort : fb_cancel_raise);
        }
    }

private:
    bool isCancelled()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return cancelled_;
    }

    std::vector<AnsiString> open(bool& reused, bool fresh)
    {
        const isc_db_handle handle = attachments_->Take(reused, fresh, sql_);
        bool cancelled = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            cancelled = cancelled_;
            if (!cancelled)
                handle_ = handle;
        }
        if (cancelled) {
            // Nothing ran on it, and no cancel reached it: it serves the next reader.
            attachments_->Give(handle);
            throw EDatabaseError(attachments_->Name() + ": cancelled");
        }
        transaction_ = std::make_unique<TFirebirdTransaction>(handle, tpb_, attachments_->Timeout());
        statement_ = std::make_unique<TFirebirdStatement>(*transaction_, sql_);
        return statement_->Execute(values_);
    }

    // Frees what the failed attachment held, and the attachment.
    void drop()
    {
        statement_.reset();
        transaction_.reset();
        isc_db_handle handle = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::swap(handle, handle_);
        }
        attachments_->Detach(handle);
    }

    std::shared_ptr<TFirebirdAttachments> attachments_;
    AnsiString sql_;
    std::string tpb_;
    std::vector<TValue> values_;
    std::unique_ptr<TFirebirdTransaction> transaction_;
    std::unique_ptr<TFirebirdStatement> statement_;
    std::mutex mutex_; // Cancel comes from another thread
    isc_db_handle handle_ = 0;
    bool cancelled_ = false;
    bool ended_ = false; // every row read: the attachment can serve the next reader
};

} // namespace

std::unique_ptr<TRowReader> MakeFirebirdRowReader(TCustomConnection& connection, const AnsiString& sql,
                                                  const std::vector<AnsiString>& transactionParams,
                                                  std::vector<TValue> values)
{
    return std::make_unique<TFirebirdRowReader>(FirebirdAttachmentsOf(connection), sql, transactionParams,
                                                std::move(values));
}
