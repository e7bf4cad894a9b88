#pragma once
// The connections queries read through, on Qt SQL drivers: the InterBase-family path (TIBDatabase
// with its TIBTransaction; Firebird through QIBASE) and the other path (TADOConnection: SQLite,
// ODBC, PostgreSQL or any other Qt driver). Qt SQL stays behind this header: the Qt connection
// itself is in Connections_p.h, and what is particular to an engine lives in drivers/
// (EngineDriver_p.h).
#include "Classes.h"

#include <QString>

#include <functional>
#include <vector>

class TEngineDriver;

class TDataSet;

// Code page 1252 text to and from the QStrings the drivers take.
QString ToQString(std::string_view ansi);
AnsiString FromQString(const QString& text);

// The dialect whose query text a query runs (see TADOIBQuery::ChosenSQL).
enum TSqlDialect { sdGeneric, sdInterBase, sdOracle, sdMSSQL };

// What the Qt driver's name tells: QIBASE InterBase, QOCI and QSQLITE Oracle (SQLite's instr
// takes its arguments in Oracle's order), everything else generic (QODBC included: its dialect
// depends on the database behind it).
TSqlDialect DialectOfDriver(const QString& driverName);
// What a DBMS name or version banner tells ("Microsoft SQL Server 2019 ...", "Oracle Database 19c
// ...", "Firebird", "InterBase"); generic for anything else.
TSqlDialect DialectOfDbmsName(std::string_view name);
// "Generic", "InterBase", "Oracle", "MSSQL" (any case); EInvalidOperation naming the text otherwise.
TSqlDialect DialectFromName(std::string_view name);

class TCustomConnection : public TComponent {
    DECLARE_CLASS(TCustomConnection, TComponent)
public:
    explicit TCustomConnection(TComponent* owner);
    ~TCustomConnection() override;

    bool Connected() const { return connected_; }
    // Connecting raises EDatabaseError with the driver's message, naming the component and the
    // database (never the password); disconnecting closes the data sets that read through it first.
    void SetConnected(bool connected);
    // Opens a connection lost to a stopped server (see ThrowQueryError) anew, as each use of its Qt
    // connection does first (Connections_p.h), for a reader that keeps statements prepared; while
    // that fails, EDatabaseError says the connection is lost.
    void ReopenIfLost() const;
    // Whether the database can be read: false when the engine's own probe fails or finds nothing
    // (a file broken, emptied or replaced under the open connection), true where the engine has no
    // probe. A lost connection raises its EDatabaseError (see ThrowQueryError).
    bool CanBeRead() const;
    // False while the engine still makes, in the background, what a background reader of this
    // connection takes (a spare attachment): idle work that the next reader would wait for.
    bool ReadersReady() const;
    // Throws the failure of a query that ran through this connection: "query: driver text", or,
    // when the driver says the connection itself is gone or a server did not answer within
    // Timeout, a sentence saying so, and the next use reconnects. The driver's text goes to the
    // log (qCritical, standard error) either way.
    [[noreturn]] void ThrowQueryError(const AnsiString& driverText, const AnsiString& queryName) const;
    const QString& ConnectionName() const { return connectionName_; }
    // The dialect learned when connecting; before that, what the settings and the driver's name tell.
    TSqlDialect Dialect() const { return connected_ ? dialect_ : ExpectedDialect(); }
    // The seconds a read on a server may wait for it (connecting, each statement and each batch of
    // rows) before it fails with a message; 15 by default, 0 for no limit. Reads on a local file
    // have no limit. The host's Database/Timeout.
    int Timeout() const { return timeout_; }
    void SetTimeout(int seconds);
    // The limit of this connection's reads, as learned when connecting: Timeout on a server, 0 on
    // a local file.
    int ReadTimeout() const { return readTimeout_; }
    // What is particular to the engine connected (EngineDriver_p.h); the generic one before that.
    const TEngineDriver& Engine() const;

    void AddClient(TDataSet* dataSet);
    void RemoveClient(TDataSet* dataSet);
    void Notification(TComponent* component, bool removing) override;

    struct TConnectTarget {
        QString Driver, Host, DatabaseName, User, Password, Options;
        int Port = -1;
        bool MustExist = false; // a local file, checked before the driver sees it
        int Timeout = 0;        // seconds, 0 for none: the connection's Timeout on a server
    };
    // What connecting uses, for readers that open a connection of their own.
    TConnectTarget Target() const;

protected:
    virtual TConnectTarget ConnectTarget() const = 0;
    virtual TSqlDialect ExpectedDialect() const = 0;
    // The first row's first column of a query on the open connection, "" when it fails.
    using TFirstValue = std::function<QString(const char* sql)>;
    // Runs on the open connection, once the engine found it a database: the dialect it speaks.
    virtual TSqlDialect OpenedDialect(const QString& driverName, const TFirstValue& firstValue) const;

private:
    void connect();
    void disconnect();

    [[noreturn]] void throwLost(const QString& driverText) const;
    AnsiString where() const; // the database, as the user names it ("host/port:file" or the file)

    QString connectionName_;
    bool connected_ = false;
    mutable bool lost_ = false;
    TSqlDialect dialect_ = sdGeneric;
    int timeout_ = 15;
    int readTimeout_ = 0;
    const TEngineDriver* engine_ = nullptr;
    std::vector<TDataSet*> clients_;
};

// The other path: any Qt driver, with the settings the host gives it. A missing SQLite file is
// an error, never created empty, and a file that is no database is refused when connecting.
class TADOConnection : public TCustomConnection {
    DECLARE_CLASS(TADOConnection, TCustomConnection)
public:
    using TCustomConnection::TCustomConnection;

    const AnsiString& DriverName() const { return driverName_; } // "QSQLITE", "QODBC", "QPSQL", ...
    void SetDriverName(const AnsiString& v) { driverName_ = v; }
    const AnsiString& DatabaseName() const { return databaseName_; } // a file, or an ODBC data source
    void SetDatabaseName(const AnsiString& v) { databaseName_ = v; }
    const AnsiString& HostName() const { return hostName_; }
    void SetHostName(const AnsiString& v) { hostName_ = v; }
    int Port() const { return port_; }
    void SetPort(int v) { port_ = v; }
    const AnsiString& UserName() const { return userName_; }
    void SetUserName(const AnsiString& v) { userName_ = v; }
    void SetPassword(const AnsiString& v) { password_ = v; }
    const AnsiString& ConnectOptions() const { return connectOptions_; } // Qt's driver options
    void SetConnectOptions(const AnsiString& v) { connectOptions_ = v; }
    // "" learns the dialect from the driver (ODBC: from the database's own version query);
    // otherwise one of DialectFromName's names, which wins.
    const AnsiString& DialectName() const { return dialectName_; }
    void SetDialectName(const AnsiString& v);

protected:
    TConnectTarget ConnectTarget() const override;
    TSqlDialect ExpectedDialect() const override;
    TSqlDialect OpenedDialect(const QString& driverName, const TFirstValue& firstValue) const override;

private:
    AnsiString driverName_ = "QSQLITE", databaseName_, hostName_, userName_, password_, connectOptions_, dialectName_;
    int port_ = -1;
};

class TIBTransaction;

// The InterBase-family path: a Firebird database through QIBASE. DatabaseName is the file, or
// "host:file" / "host/port:file" for a server. Params: "user_name=", "password=", "lc_ctype="
// (WIN1252 when not given), "sql_role_name=". The driver always talks UTF8 to the engine, which
// converts to and from the database's WIN1252 columns, so lc_ctype names the texts' code page and
// is not sent.
class TIBDatabase : public TCustomConnection {
    DECLARE_CLASS(TIBDatabase, TCustomConnection)
public:
    explicit TIBDatabase(TComponent* owner);

    const AnsiString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const AnsiString& v) { databaseName_ = v; }
    TStrings* Params() { return &params_; }
    AnsiString Param(std::string_view name) const; // "" when not given
    AnsiString CharacterSet() const;
    int SQLDialect() const { return sqlDialect_; }
    void SetSQLDialect(int v) { sqlDialect_ = v; }
    TIBTransaction* DefaultTransaction() const { return defaultTransaction_; }
    void SetDefaultTransaction(TIBTransaction* t);
    void Notification(TComponent* component, bool removing) override;

protected:
    TConnectTarget ConnectTarget() const override;
    TSqlDialect ExpectedDialect() const override { return sdInterBase; }

private:
    AnsiString databaseName_;
    TStrings params_;
    int sqlDialect_ = 3;
    TIBTransaction* defaultTransaction_ = nullptr;
};

// The transaction settings of the InterBase path: Params ("read", "read_committed", "rec_version",
// "nowait" by default). With "read" and no "write" the queries on this transaction refuse every
// statement but a SELECT; with "read_committed" too they read in the connection's one long
// transaction of that kind (PreparedRead.h). Otherwise Qt gives each statement a transaction of
// its own, since it takes no transaction parameters.
class TIBTransaction : public TComponent {
    DECLARE_CLASS(TIBTransaction, TComponent)
public:
    explicit TIBTransaction(TComponent* owner);

    TIBDatabase* DefaultDatabase() const { return defaultDatabase_; }
    void SetDefaultDatabase(TIBDatabase* database);
    TStrings* Params() { return &params_; }
    bool ReadOnly() const;
    void Notification(TComponent* component, bool removing) override;

private:
    TIBDatabase* defaultDatabase_ = nullptr;
    TStrings params_;
};

// The connection references of a component that reads through the host's data module: the
// InterBase path (DataBase, Transaction) or the ADO path (ADOConnection). A component takes it as
// a second base, publishes the three setters and passes its Notification on to ForgetConnection.
class TConnectionReferences {
public:
    TADOConnection* ADOConnection() const { return adoConnection_; }
    void SetADOConnection(TADOConnection* c) { refer(adoConnection_, c); }
    TIBDatabase* DataBase() const { return dataBase_; }
    void SetDataBase(TIBDatabase* d) { refer(dataBase_, d); }
    TIBTransaction* Transaction() const { return transaction_; }
    void SetTransaction(TIBTransaction* t) { refer(transaction_, t); }
    // DataBase, or else the transaction's default database.
    TIBDatabase* IBDatabase() const
    {
        return dataBase_ ? dataBase_ : transaction_ ? transaction_->DefaultDatabase() : nullptr;
    }

protected:
    explicit TConnectionReferences(TComponent& self) : self_(self) {}
    ~TConnectionReferences() = default;
    void ForgetConnection(const TComponent* gone);

private:
    template <typename T> void refer(T*& field, T* value)
    {
        field = value;
        if (value)
            self_.FreeNotification(value);
    }

    TComponent& self_;
    TADOConnection* adoConnection_ = nullptr;
    TIBDatabase* dataBase_ = nullptr;
    TIBTransaction* transaction_ = nullptr;
};
