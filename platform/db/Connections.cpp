/*
 * Opens, reopens and closes the Qt SQL connections that data sets read through, and works out
 * which SQL dialect each one speaks. A subclass turns its settings into a TConnectTarget;
 * connect() opens that under a generated Qt connection name and records the dialect, engine driver
 * and read limit once the open succeeded. Later use goes through QtDatabase, which first reopens a
 * connection that throwLost flagged as lost. disconnect() closes the data sets and prepared reads
 * before it removes the Qt connections they depend on. The class registrations near the end tie
 * property names to the setters.
 */
#include "Connections_p.h"

#include "Log.h"

#include "ClassBuilder.h"
#include "DB.h"
#include "EngineDriver_p.h"
#include "PreparedRead.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>

QString ToQString(std::string_view ansi) { return QString::fromStdString(AnsiToUtf8(ansi)); }

AnsiString FromQString(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

TSqlDialect DialectOfDriver(const QString& driverName)
{
    // QOCI is settled here, before the engine drivers are asked; any other name gets the dialect
    // its engine driver reports.
    if (driverName == QLatin1String("QOCI"))
        return sdOracle;
    return EngineDriverFor(driverName).Dialect();
}

TSqlDialect DialectOfDbmsName(std::string_view name)
{
    // The banner is lowered first, so the words searched for must be in lower case. An empty
    // banner, such as firstValue gives for a failed query, ends as sdGeneric, which OpenedDialect
    // takes as a cue to try its next query.
    const AnsiString lower = LowerCase(name);
    if (lower.find("sql server") != AnsiString::npos)
        return sdMSSQL;
    if (lower.find("oracle") != AnsiString::npos)
        return sdOracle;
    if (lower.find("firebird") != AnsiString::npos || lower.find("interbase") != AnsiString::npos)
        return sdInterBase;
    return sdGeneric;
}

TSqlDialect DialectFromName(std::string_view name)
{
    static const std::pair<const char*, TSqlDialect> names[] = {
        {"Generic", sdGeneric}, {"InterBase", sdInterBase}, {"Oracle", sdOracle}, {"MSSQL", sdMSSQL}};
    for (const auto& [text, dialect] : names)
        if (SameText(name, text))
            return dialect;
    throw EInvalidOperation("Unknown database dialect '" + AnsiString(name) +
                            "' (Generic, InterBase, Oracle or MSSQL expected)");
}

namespace {

QString newConnectionName()
{
    // Qt keeps its connections in a registry keyed by name, and adding a name twice replaces the
    // earlier connection. The atomic counter keeps the names distinct even when components are
    // created on several threads; the first is "ped.connection.1".
    static std::atomic<int> counter{0};
    return QString("ped.connection.%1").arg(++counter);
}

AnsiString nameOf(const TComponent& c) { return c.Name().empty() ? c.ClassName() : c.Name(); }

// The first row's first column of a query, or "" when it fails.
QString firstValue(QSqlDatabase& database, const char* sql)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    // A failed statement, an empty result and a NULL all come back as an empty string, so callers
    // can't tell them apart.
    return query.exec(sql) && query.next() ? query.value(0).toString() : QString();
}

// What the drivers say when the connection itself is gone: a server stopped, restarted or unreachable.
bool isConnectionLostText(const QString& text)
{
    // These are compared with lowered driver text, so a new entry must be written in lower case or
    // it will not match.
    static const char* const signs[] = {"error reading data from the connection",
                                        "error writing data to the connection",
                                        "connection shutdown",
                                        "unable to complete network request",
                                        "connection lost",
                                        "connection is not active",
                                        "connection rejected"};
    const QString lower = text.toLower();
    return std::any_of(std::begin(signs), std::end(signs),
                       [&](const char* sign) { return lower.contains(QLatin1String(sign)); });
}

// What a read that ran out of its time says (ServerTimeoutText).
bool isTimeoutText(const QString& text)
{
    // Cuts the zero-second message at " 0 s", which leaves "no answer from the server within".
    // That part is the same for any limit, so a message ending in "15 s" matches too, and a change
    // of wording in ServerTimeoutText is followed here.
    static const QString sign = ToQString(ServerTimeoutText(0)).section(" 0 s", 0, 0);
    return text.contains(sign);
}

} // namespace

TCustomConnection::TCustomConnection(TComponent* owner) : TComponent(owner), connectionName_(newConnectionName()) {}

TCustomConnection::~TCustomConnection()
{
    if (connected_)
        disconnect();
}

void TCustomConnection::SetConnected(bool connected)
{
    // A lost connection still counts as connected, so setting true on it does nothing here; the
    // reopening is left to the next use through QtDatabase.
    if (connected == connected_)
        return;
    connected ? connect() : disconnect();
}

QSqlDatabase QtDatabase(const TCustomConnection& connection)
{
    if (!connection.Connected())
        return QSqlDatabase();
    connection.ReopenIfLost();
    // The false keeps Qt from opening the connection by itself; opening is done in connect() and
    // ReopenIfLost, where a failure becomes an exception.
    return QSqlDatabase::database(connection.ConnectionName(), false);
}

QSqlDatabase QtReadOnlyDatabase(const TCustomConnection& connection)
{
    // The QtDatabase argument is evaluated before the engine is called, so a lost main connection
    // is opened anew before the engine picks the one for reading.
    return connection.Engine().ReadOnlyDatabase(connection, QtDatabase(connection));
}

void TCustomConnection::ReopenIfLost() const
{
    if (!connected_ || !lost_)
        return;
    // Statements prepared on the lost session are dead with it; their readers prepare anew.
    ReleasePreparedReads(const_cast<TCustomConnection&>(*this));
    QSqlDatabase database = QSqlDatabase::database(connectionName_, false);
    // The dead session is closed before the same Qt connection is opened again. It still holds the
    // settings connect() gave it, so open() needs no arguments.
    Engine().Close(*this, database);
    try {
        Engine().BeforeOpen(*this);
    } catch (const EDatabaseError& e) {
        // A failed attempt goes through throwLost again, which keeps lost_ set, so the following
        // use makes another attempt.
        throwLost(ToQString(e.Message()));
    }
    if (!database.open())
        throwLost(database.lastError().text());
    // Cleared only after open() succeeded; clearing it earlier would hand out a closed connection
    // after a failure.
    lost_ = false;
}

bool TCustomConnection::ReadersReady() const { return Engine().ReadersReady(*this); }

bool TCustomConnection::CanBeRead() const
{
    const char* probe = Engine().ReadableProbe();
    if (!probe)
        return true;
    QSqlQuery query(QtDatabase(*this));
    query.setForwardOnly(true);
    if (!query.exec(probe) || !query.next()) {
        const QString text = query.lastError().text();
        // Losing the server says nothing about the database's state, so it throws instead of
        // returning false. A probe that ran but found no row leaves an error text without any of
        // the signs and ends as false.
        if (isConnectionLostText(text))
            throwLost(text);
        return false;
    }
    return query.value(0).toLongLong() > 0;
}

void TCustomConnection::SetTimeout(int seconds)
{
    if (seconds < 0)
        throw EInvalidOperation(nameOf(*this) + ": Timeout must be 0 (no limit) or more seconds, not " +
                                IntToStr(seconds));
    // Target() reflects a new value at once, while ReadTimeout() keeps the one learned at
    // connecting until the next connect.
    timeout_ = seconds;
}

const TEngineDriver& TCustomConnection::Engine() const { return engine_ ? *engine_ : EngineDriverFor(QString()); }

TCustomConnection::TConnectTarget TCustomConnection::Target() const
{
    TConnectTarget target = ConnectTarget();
    // An empty host means a local file, which gets no limit whatever timeout_ says.
    target.Timeout = target.Host.isEmpty() ? 0 : timeout_;
    return target;
}

void TCustomConnection::throwLost(const QString& driverText) const
{
    // Set before anything is thrown, so that the next use reopens the session. connected_ stays
    // true, and the data sets remain registered as clients.
    lost_ = true;
    LogError(AnsiToUtf8(nameOf(*this)) + ": connection to " + AnsiToUtf8(where()) +
             " lost: " + driverText.toStdString());
    if (isTimeoutText(driverText))
        throw EDatabaseError(Utf8ToAnsi("O servidor do banco de dados " + AnsiToUtf8(where()) + " não respondeu em " +
                                        std::to_string(timeout_) +
                                        " s. Verifique se o servidor está em execução e tente de novo; a conexão "
                                        "é refeita na próxima ação."));
    throw EDatabaseError(Utf8ToAnsi("A conexão com o banco de dados " + AnsiToUtf8(where()) +
                                    " foi perdida. Verifique se o servidor está em execução e tente de novo; "
                                    "a conexão é refeita na próxima ação."));
}

void TCustomConnection::ThrowQueryError(const AnsiString& driverText, const AnsiString& queryName) const
{
    const QString text = ToQString(driverText);
    // A timeout takes the same path as a lost session: the connection is closed and opened anew at
    // its next use. Other failures leave the connection as it is.
    if (isConnectionLostText(text) || isTimeoutText(text))
        throwLost(text);
    throw EDatabaseError(queryName + ": " + FromQString(text));
}

AnsiString TCustomConnection::where() const
{
    const TConnectTarget target = ConnectTarget();
    QString host = target.Host;
    // Host "srv", port 3050 and file "data.fdb" give "srv/3050:data.fdb"; a port of 0 or -1 is
    // left out, and without a host only the database name remains.
    if (!host.isEmpty() && target.Port > 0)
        host += "/" + QString::number(target.Port);
    return FromQString(host.isEmpty() ? target.DatabaseName : host + ":" + target.DatabaseName);
}

// The members change only after the database was opened and accepted, so a failure at any step
// leaves the component disconnected and free to try again.
void TCustomConnection::connect()
{
    const TConnectTarget target = ConnectTarget();
    const AnsiString where = FromQString(target.DatabaseName);
    // It always throws, so the code after a call to it is not reached. The message carries the
    // database and driver names but not the password.
    auto fail = [&](const AnsiString& why) {
        throw EDatabaseError(nameOf(*this) + ": cannot connect to the database " + where + " (" +
                             FromQString(target.Driver) + "): " + why);
    };
    if (target.DatabaseName.isEmpty())
        throw EDatabaseError(nameOf(*this) + ": cannot connect: no database is set");
    const TEngineDriver& engine = EngineDriverFor(target.Driver);
    if (target.MustExist && !QFileInfo(target.DatabaseName).isFile())
        fail("the file does not exist");
    if (!QSqlDatabase::isDriverAvailable(target.Driver))
        fail("the Qt SQL driver is not available");

    try {
        engine.BeforeOpen(*this);
    } catch (const EDatabaseError& e) {
        fail(e.Message());
    }
    QString error;
    {
        // The handle lives in a block of its own because Qt wants no QSqlDatabase copy alive when
        // removeDatabase is called below.
        QSqlDatabase database = QSqlDatabase::addDatabase(target.Driver, connectionName_);
        database.setDatabaseName(target.DatabaseName);
        database.setHostName(target.Host);
        // A negative port means none was given, and the driver's own default then applies.
        if (target.Port >= 0)
            database.setPort(target.Port);
        database.setUserName(target.User);
        database.setPassword(target.Password);
        database.setConnectOptions(target.Options);
        if (database.open()) {
            // A successful open() is not enough: the engine may still refuse the database by
            // returning a text, which is then reported like a failed open.
            error = engine.CheckOpened(database);
            if (error.isEmpty()) {
                // The queries run on the local handle because connected_ is still false here, and
                // QtDatabase would return an invalid connection.
                dialect_ = OpenedDialect(database.driverName(),
                                         [&database](const char* sql) { return firstValue(database, sql); });
                engine_ = &engine;
                readTimeout_ = target.Host.isEmpty() ? 0 : timeout_;
                connected_ = true;
                return;
            }
            database.close();
        } else {
            error = database.lastError().text();
        }
    }
    // Both failures, a refused open and a refused database, arrive here. The name is taken out of
    // Qt's registry before fail() throws.
    QSqlDatabase::removeDatabase(connectionName_);
    fail(FromQString(error));
}

// The loop runs over a copy of clients_, so a data set that removes itself while closing does not
// disturb it.
void TCustomConnection::disconnect()
{
    // The data sets' Qt queries must go before the connection does.
    for (TDataSet* ds : std::vector<TDataSet*>(clients_))
        ds->Close();
    // Prepared statements belong to the session, so they are released while the Qt connection
    // still exists.
    ReleasePreparedReads(*this);
    // The read-only companion goes before the main connection. It need not exist, hence the
    // contains() check.
    for (const QString& name : {connectionName_ + ".readonly", connectionName_}) {
        if (QSqlDatabase::contains(name)) {
            {
                QSqlDatabase database = QSqlDatabase::database(name, false);
                Engine().Close(*this, database);
            }
            QSqlDatabase::removeDatabase(name);
        }
    }
    connected_ = false;
    lost_ = false;
    // Cleared only after the loop, since Engine() would otherwise return the generic driver for
    // the Close calls above.
    engine_ = nullptr;
    readTimeout_ = 0;
}

TSqlDialect TCustomConnection::OpenedDialect(const QString& driverName, const TFirstValue& firstValue) const
{
    (void)firstValue;
    // The driver's name is enough here; a subclass that must ask the database itself overrides
    // this and uses firstValue.
    return DialectOfDriver(driverName);
}

void TCustomConnection::AddClient(TDataSet* dataSet)
{
    // Adding a data set twice keeps one entry. FreeNotification has its destruction reported to
    // Notification, which drops the pointer before it dangles.
    if (std::find(clients_.begin(), clients_.end(), dataSet) == clients_.end()) {
        clients_.push_back(dataSet);
        FreeNotification(dataSet);
    }
}

void TCustomConnection::RemoveClient(TDataSet* dataSet)
{
    clients_.erase(std::remove(clients_.begin(), clients_.end(), dataSet), clients_.end());
}

void TCustomConnection::Notification(TComponent* component, bool removing)
{
    // The pointer is only compared, not followed, because the component is already being
    // destroyed.
    if (removing)
        clients_.erase(std::remove(clients_.begin(), clients_.end(), component), clients_.end());
}

void TADOConnection::SetDialectName(const AnsiString& v)
{
    // An empty name skips the check, as it means that the dialect is to be learned. The check
    // comes before the assignment, so a refused name leaves the former one in place.
    if (!v.empty())
        DialectFromName(v); // refuse an unknown name where it is set
    dialectName_ = v;
}

TCustomConnection::TConnectTarget TADOConnection::ConnectTarget() const
{
    TConnectTarget target;
    target.Driver = ToQString(driverName_);
    target.DatabaseName = ToQString(databaseName_);
    target.Host = ToQString(hostName_);
    target.Port = port_;
    target.User = ToQString(userName_);
    target.Password = ToQString(password_);
    target.Options = ToQString(connectOptions_);
    target.MustExist = EngineDriverFor(target.Driver).MustExist(target.DatabaseName);
    return target;
}

TSqlDialect TADOConnection::ExpectedDialect() const
{
    return dialectName_.empty() ? DialectOfDriver(ToQString(driverName_)) : DialectFromName(dialectName_);
}

TSqlDialect TADOConnection::OpenedDialect(const QString& driverName, const TFirstValue& firstValue) const
{
    // A dialect set by name wins without any query, and only ODBC hides which database is behind
    // the driver.
    if (!dialectName_.empty() || driverName != "QODBC")
        return ExpectedDialect();
    // Qt gives no access to SQLGetInfo's DBMS name: ask the database for its version banner.
    for (const char* sql : {"SELECT @@VERSION", "SELECT BANNER FROM V$VERSION"})
        if (TSqlDialect d = DialectOfDbmsName(FromQString(firstValue(sql))); d != sdGeneric)
            return d;
    // RDB$DATABASE is a Firebird system table with a single row, so there the query yields "1" and
    // the dialect is sdInterBase. Elsewhere it fails, the value is empty, and the expected dialect
    // is used.
    return firstValue("SELECT 1 FROM RDB$DATABASE").isEmpty() ? ExpectedDialect() : sdInterBase;
}

TIBDatabase::TIBDatabase(TComponent* owner) : TCustomConnection(owner) {}

AnsiString TIBDatabase::Param(std::string_view name) const
{
    for (const AnsiString& line : params_.Lines) {
        const size_t eq = line.find('=');
        // The first matching line wins. The name is trimmed but the value is not: "user_name = X"
        // gives " X". A line without '=' is compared whole and, if it matches, counts as given
        // with an empty value.
        if (SameText(Trim(line.substr(0, eq)), name))
            return eq == AnsiString::npos ? AnsiString() : line.substr(eq + 1);
    }
    return {};
}

AnsiString TIBDatabase::CharacterSet() const
{
    const AnsiString set = Trim(Param("lc_ctype"));
    return set.empty() ? "WIN1252" : set;
}

void TIBDatabase::SetDefaultTransaction(TIBTransaction* t) { ReferTo(defaultTransaction_, t); }

void TIBDatabase::Notification(TComponent* component, bool removing)
{
    // The base class runs first, since it must drop closing data sets from the client list.
    TCustomConnection::Notification(component, removing);
    if (removing && component == defaultTransaction_)
        defaultTransaction_ = nullptr;
}

TCustomConnection::TConnectTarget TIBDatabase::ConnectTarget() const
{
    static const char* const known[] = {"user_name", "password", "lc_ctype", "sql_role_name"};
    // A misspelt parameter stops the connection instead of being silently ignored; blank lines
    // pass.
    for (const AnsiString& line : params_.Lines) {
        const AnsiString name = Trim(line.substr(0, line.find('=')));
        if (!name.empty() &&
            std::none_of(std::begin(known), std::end(known), [&](const char* k) { return SameText(name, k); }))
            throw EDatabaseError(Name() + ": unknown parameter '" + name + "' in Params");
    }
    TConnectTarget target;
    target.Driver = "QIBASE";
    // "host:file" or "host/port:file"; a path of its own starts with '/' (or a drive letter).
    AnsiString file = databaseName_, host;
    auto isHost = [](const AnsiString& text) { // "name" or "name/port", never a path of its own
        const size_t slash = text.find('/');
        if (slash == AnsiString::npos)
            return true;
        const AnsiString port = text.substr(slash + 1);
        // Both sides of the slash are required, so "/data" is no host, and "srv/data" fails
        // because its port part is not all digits.
        return slash > 0 && !port.empty() &&
               std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // A colon at index 1 follows a drive letter, so "C:\a.fdb" stays a local file. In
    // "srv/3050:/db/a.fdb" the colon is at 8 and "srv/3050" passes isHost, which gives host "srv",
    // port 3050 and file "/db/a.fdb".
    if (size_t colon = file.find(':'); colon != AnsiString::npos && colon > 1 && isHost(file.substr(0, colon))) {
        host = file.substr(0, colon);
        file = file.substr(colon + 1);
        if (size_t slash = host.find('/'); slash != AnsiString::npos) {
            target.Port = static_cast<int>(StrToIntDef(host.substr(slash + 1), -1));
            host = host.substr(0, slash);
        }
    }
    target.DatabaseName = ToQString(file);
    target.Host = ToQString(host);
    // Only a local file can be checked from here; with a host, the path is one on the server.
    target.MustExist = host.empty();
    target.User = ToQString(Param("user_name"));
    target.Password = ToQString(Param("password"));
    if (AnsiString role = Trim(Param("sql_role_name")); !role.empty())
        target.Options = "ISC_DPB_SQL_ROLE_NAME=" + ToQString(role);
    return target;
}

TIBTransaction::TIBTransaction(TComponent* owner) : TComponent(owner)
{
    // These defaults hold "read" without "write", so a new transaction is read-only until its
    // Params are changed.
    params_.Lines = {"read", "read_committed", "rec_version", "nowait"};
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* database) { ReferTo(defaultDatabase_, database); }

bool TIBTransaction::ReadOnly() const
{
    auto has = [&](const char* word) {
        // Whole lines are compared, so "read_committed" does not count as "read".
        return std::any_of(params_.Lines.begin(), params_.Lines.end(),
                           [&](const AnsiString& l) { return SameText(Trim(l), word); });
    };
    return has("read") && !has("write");
}

void TIBTransaction::Notification(TComponent* component, bool removing)
{
    if (removing && component == defaultDatabase_)
        defaultDatabase_ = nullptr;
}

// Accepts a property's value and drops it; used below for LoginPrompt and Active, which have no
// effect here.
template <typename T> static void ignoreValue(T&, const FormValue&, TReaderContext&) {}

BEGIN_CLASS(TCustomConnection)
    .Property("Connected", &TCustomConnection::SetConnected)
    .Property("Timeout", &TCustomConnection::SetTimeout)
    .Custom("LoginPrompt", ignoreValue<TCustomConnection>);
END_CLASS

BEGIN_CLASS(TADOConnection)
    .Property("DriverName", &TADOConnection::SetDriverName)
    .Property("DatabaseName", &TADOConnection::SetDatabaseName)
    .Property("HostName", &TADOConnection::SetHostName)
    .Property("Port", &TADOConnection::SetPort)
    .Property("UserName", &TADOConnection::SetUserName)
    .Property("Password", &TADOConnection::SetPassword)
    .Property("ConnectOptions", &TADOConnection::SetConnectOptions)
    .Property("DialectName", &TADOConnection::SetDialectName);
END_CLASS

BEGIN_CLASS(TIBDatabase)
    .Property("DatabaseName", &TIBDatabase::SetDatabaseName)
    .Strings("Params", &TIBDatabase::Params)
    .Property("SQLDialect", &TIBDatabase::SetSQLDialect)
    .Reference("DefaultTransaction", &TIBDatabase::SetDefaultTransaction);
END_CLASS

BEGIN_CLASS(TIBTransaction)
    .Reference("DefaultDatabase", &TIBTransaction::SetDefaultDatabase)
    .Strings("Params", &TIBTransaction::Params)
    .Custom("Active", ignoreValue<TIBTransaction>);
END_CLASS

void TConnectionReferences::ForgetConnection(const TComponent* gone)
{
    auto forget = [gone](auto*& field) {
        // The field is cast to TComponent first, so that the same base-class addresses are
        // compared whatever the field's own type.
        if (field && static_cast<const TComponent*>(field) == gone)
            field = nullptr;
    };
    forget(adoConnection_);
    forget(dataBase_);
    forget(transaction_);
}
