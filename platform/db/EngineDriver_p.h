#pragma once
// What is particular to one database engine behind its Qt driver, as Qt keeps its drivers in
// plugins: the generic layer asks the connection's engine and never tests a driver's name. The
// engines live under drivers/.
#include "Connections_p.h"
#include "PreparedRead.h"

#include <QSqlDatabase>

#include <memory>
#include <vector>

class TEngineDriver {
public:
    virtual ~TEngineDriver() = default;

    virtual TSqlDialect Dialect() const { return sdGeneric; }
    // A local file the driver would create when missing: it must exist before the driver sees it.
    virtual bool MustExist(const QString& databaseName) const
    {
        (void)databaseName;
        return false;
    }
    // Runs on a connection just opened: an error text when it is no database, "" otherwise.
    virtual QString CheckOpened(QSqlDatabase& database) const
    {
        (void)database;
        return {};
    }
    // A query of one count whose failure, or a count of 0, shows that the database cannot be read
    // (broken, emptied or replaced under the open connection); null when the engine has none.
    virtual const char* ReadableProbe() const { return nullptr; }
    // The connection for statements that must not write (QtReadOnlyDatabase).
    virtual QSqlDatabase ReadOnlyDatabase(const TCustomConnection& connection, const QSqlDatabase& database) const
    {
        (void)connection;
        return database;
    }
    // Whether a Qt query may stay prepared between runs.
    virtual bool KeepsQueriesPrepared() const { return true; }
    // The engine's own statement for a read in these transaction parameters; null for Qt's query.
    virtual std::unique_ptr<TPreparedRead> PrepareRead(TCustomConnection& connection, const AnsiString& sql,
                                                       const std::vector<AnsiString>& transactionParams) const
    {
        (void)connection, (void)sql, (void)transactionParams;
        return nullptr;
    }
    // See PrepareBackgroundRead in PreparedRead.h; null where the engine reads in place.
    virtual std::unique_ptr<TRowReader> PrepareBackgroundRead(TCustomConnection& connection, const AnsiString& sql,
                                                              const std::vector<AnsiString>& transactionParams,
                                                              std::vector<TValue> values) const
    {
        (void)connection, (void)sql, (void)transactionParams, (void)values;
        return nullptr;
    }
    // Runs before the Qt connection opens, or opens again after it was lost: EDatabaseError with
    // ServerTimeoutText when a server does not answer within the connection's time limit, where
    // the driver itself would wait without end.
    virtual void BeforeOpen(const TCustomConnection& connection) const { (void)connection; }
    // Closes the Qt connection of a connection that is going or lost.
    virtual void Close(const TCustomConnection& connection, QSqlDatabase& database) const
    {
        (void)connection;
        database.close();
    }
    // Frees what the engine keeps for a connection that is going or lost.
    virtual void Release(TCustomConnection& connection) const { (void)connection; }
    // False while the engine still makes, in the background, what the connection's next reader
    // will take (see TCustomConnection::ReadersReady).
    virtual bool ReadersReady(const TCustomConnection& connection) const
    {
        (void)connection;
        return true;
    }
};

// The engine behind a Qt driver's name: Firebird, SQLite, or the generic one for any other.
const TEngineDriver& EngineDriverFor(const QString& qtDriverName);

// The engines, each in its folder under drivers/.
const TEngineDriver& FirebirdEngine();
const TEngineDriver& SqliteEngine();
