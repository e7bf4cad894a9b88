#pragma once
// The Qt SQL side of a connection, for the data layer's own code, its drivers, and code that runs
// statements of its own on a connection (the data module's table check, tests). The public
// Connections.h names no Qt SQL type.
#include "Connections.h"

#include <QSqlDatabase>

// The connection's own Qt connection; an invalid QSqlDatabase while not connected. A connection
// lost to a stopped server (see TCustomConnection::ThrowQueryError) is opened anew here first;
// while that fails, EDatabaseError says the connection is lost.
QSqlDatabase QtDatabase(const TCustomConnection& connection);
// The Qt connection for queries that must not write: on SQLite a second connection to the same
// file opened with the driver's read-only option, so that no statement text can change the data;
// elsewhere QtDatabase, whose read-only transactions guard it.
QSqlDatabase QtReadOnlyDatabase(const TCustomConnection& connection);
