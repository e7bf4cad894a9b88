#pragma once
// A SELECT kept prepared on a connection: run again with new values and read row by row, without
// preparing it again. On the InterBase path with a read-only, read-committed transaction it reads
// in the connection's one long transaction of that kind, through the Firebird client itself,
// since Qt's driver starts and commits a transaction of its own for every statement.
#include "Params.h"
#include "RowReader.h"

#include <memory>
#include <vector>

class TCustomConnection;

class TPreparedRead {
public:
    explicit TPreparedRead(TCustomConnection& connection);
    virtual ~TPreparedRead();
    TPreparedRead(const TPreparedRead&) = delete;
    TPreparedRead& operator=(const TPreparedRead&) = delete;

    // Runs it with one value per marker, in marker order; the column names. EDatabaseError with
    // the database's message.
    virtual std::vector<AnsiString> Execute(const std::vector<const TParam*>& values) = 0;
    // The next row; false after the last.
    virtual bool Fetch(std::vector<TValue>& row) = 0;
    // Ends the reading; the statement stays prepared.
    virtual void Close() = 0;

    // False once its connection has disconnected: it must be prepared again.
    bool Usable() const { return connection_ != nullptr; }
    TCustomConnection* Connection() const { return connection_; }

protected:
    // Frees what the statement holds on the connection, which is going.
    virtual void Release() = 0;

private:
    friend void ReleasePreparedReads(TCustomConnection& connection);
    TCustomConnection* connection_;
};

// sql with '?' markers (see ParseParamMarkers). transactionParams: the InterBase transaction's
// Params ("read", "read_committed", ...), or empty on the other path. readOnly: through the
// connection's read-only Qt connection (QtReadOnlyDatabase), so that no statement text can change
// the data.
std::unique_ptr<TPreparedRead> PrepareRead(TCustomConnection& connection, const AnsiString& sql,
                                           const std::vector<AnsiString>& transactionParams, bool readOnly);

// The same SELECT read by a TRowReader on a connection of its own, a clone of connection's, with
// values bound in marker order: where a query's first row can take long (a sort of the whole
// table) and the connection can be opened again on another thread. That is the long read
// transaction of the InterBase path; null elsewhere, where the caller reads in place.
std::unique_ptr<TRowReader> PrepareBackgroundRead(TCustomConnection& connection, const AnsiString& sql,
                                                  const std::vector<AnsiString>& transactionParams,
                                                  std::vector<TValue> values);

// Called by a connection before it disconnects: frees its statements and ends its transactions.
void ReleasePreparedReads(TCustomConnection& connection);
