#pragma once
// Reading on a QIBASE connection through the Firebird client, on the driver's native handle: Qt
// takes no transaction parameters and gives each statement a transaction of its own. Here the
// connection reads in one long read-only, read-committed transaction, which Firebird does not
// hold against garbage collection and in which every statement sees what others have committed.
#include "FirebirdStatement_p.h"
#include "PreparedRead.h"

#include <vector>

// The statement prepared on the connection's long transaction (started on first use).
std::unique_ptr<TPreparedRead> PrepareFirebirdRead(TCustomConnection& connection, const AnsiString& sql,
                                                   const std::vector<AnsiString>& transactionParams);

// Ends the connection's long transactions; its statements are freed first.
void EndFirebirdTransactions(TCustomConnection& connection);
