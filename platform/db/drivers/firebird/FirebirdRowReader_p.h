#pragma once
// The background reader of the Firebird engine (see PrepareBackgroundRead in PreparedRead.h).
#include "RowReader.h"

#include <memory>

class TCustomConnection;

std::unique_ptr<TRowReader> MakeFirebirdRowReader(TCustomConnection& connection, const AnsiString& sql,
                                                  const std::vector<AnsiString>& transactionParams,
                                                  std::vector<TValue> values);
