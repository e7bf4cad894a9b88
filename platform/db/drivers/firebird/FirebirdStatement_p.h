#pragma once
// A SELECT on a Firebird attachment through the client library itself: prepared once in a
// transaction, run with values and read row by row. Used on the native handle of Qt's QIBASE
// connections, in a transaction Qt does not start and end for every statement, and on the
// attachments of the background readers.
#include "AnsiString.h"
#include "Params.h"

#include <ibase.h>

#include <string>
#include <vector>

// The status vector as the engine words it, one line per entry.
AnsiString FirebirdStatusText(const ISC_STATUS* status);
// EDatabaseError with that text and what was being done, when the status holds an error.
void CheckFirebird(const ISC_STATUS* status, const char* what);

class QSqlDatabase;

// The attachment behind an open QIBASE connection; EDatabaseError naming the connection otherwise.
isc_db_handle FirebirdHandle(const QSqlDatabase& database, const AnsiString& connectionName);

// Params asking for a long read transaction (see FirebirdTransaction_p.h): "read" without
// "write", and "read_committed".
bool IsLongReadTransaction(const std::vector<AnsiString>& transactionParams);

// The transaction parameter block that Params ("read", "read_committed", ...) ask for.
std::string FirebirdTransactionBlock(const std::vector<AnsiString>& params);

// A transaction on one attachment, started when first used and committed at the end (it only
// reads). timeout: the seconds each operation of its statements may take (0: no limit), past
// which the attachment is cut (FirebirdDeadline_p.h).
class TFirebirdTransaction {
public:
    TFirebirdTransaction(isc_db_handle database, std::string tpb, int timeout = 0)
        : database_(database), tpb_(std::move(tpb)), timeout_(timeout)
    {
    }
    ~TFirebirdTransaction();
    TFirebirdTransaction(const TFirebirdTransaction&) = delete;
    TFirebirdTransaction& operator=(const TFirebirdTransaction&) = delete;

    isc_db_handle* Database() { return &database_; }
    int Timeout() const { return timeout_; }
    isc_tr_handle* Handle();
    // A blob of these bytes in this transaction. A blob lives until its transaction ends, so the
    // last one written serves again: a report binds one long client list to several markers and
    // texts, and each blob written costs the database pages.
    ISC_QUAD Blob(const std::string& bytes);

private:
    isc_db_handle database_;
    isc_tr_handle handle_ = 0;
    std::string tpb_;
    int timeout_;
    bool blobWritten_ = false;
    std::string blobBytes_;
    ISC_QUAD blobId_{};
};

class TFirebirdStatement {
public:
    TFirebirdStatement(TFirebirdTransaction& transaction, const AnsiString& sql);
    ~TFirebirdStatement() { Release(); }
    TFirebirdStatement(const TFirebirdStatement&) = delete;
    TFirebirdStatement& operator=(const TFirebirdStatement&) = delete;

    // Runs it with one value per marker, in marker order; the column names. Each of these fails
    // with FirebirdTimeoutText once it runs out of the transaction's time limit.
    std::vector<AnsiString> Execute(const std::vector<TValue>& values);
    // The next row; false after the last.
    bool Fetch(std::vector<TValue>& row);
    // Ends the reading; the statement stays prepared.
    void Close();
    // Frees the statement; nothing can run on it after.
    void Release();
    bool Prepared() const { return statement_ != 0; }

private:
    struct SqlDescriptor {
        std::vector<char> memory;
        XSQLDA* Get() { return reinterpret_cast<XSQLDA*>(memory.data()); }
        void Size(short vars);
    };

    void prepare(const AnsiString& sql);
    std::vector<AnsiString> execute(const std::vector<TValue>& values);
    bool fetch(std::vector<TValue>& row);
    void prepareColumns();
    TValue valueOf(const XSQLVAR& var);
    TValue blob(ISC_QUAD id, bool text);

    TFirebirdTransaction* transaction_;
    isc_stmt_handle statement_ = 0;
    bool cursorOpen_ = false;
    SqlDescriptor output_, input_;
    std::vector<AnsiString> columns_;
    std::vector<std::vector<char>> buffers_;
    std::vector<short> nulls_;
    std::vector<short> markerTypes_; // as described: Execute sends every value as text
    std::vector<std::string> inputText_;
    std::vector<short> inputNull_;
    std::vector<ISC_QUAD> inputBlobs_;
};
