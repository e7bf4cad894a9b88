/*
 * Runs prepared SELECTs on a connection, through the engine's own reader when it offers one and
 * through a Qt query otherwise. A caller gets a read from PrepareRead, then repeats Execute, Fetch
 * until it returns false, and Close; on the Qt path values go out through toVariant and come back
 * through fromVariant. Each read is registered under its connection, so that ReleasePreparedReads
 * can free the statements before a disconnect; such a read is unusable afterwards but can still be
 * destroyed. The registry has no lock, so calls that touch it must not overlap on different
 * threads.
 */
#include "PreparedRead.h"

#include "Connections_p.h"
#include "EngineDriver_p.h"
#include "Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The statements of each connection, freed before it disconnects.
std::map<const TCustomConnection*, std::vector<TPreparedRead*>>& registry()
{
    static std::map<const TCustomConnection*, std::vector<TPreparedRead*>> reads;
    return reads;
}

QDate toQDate(TDateTime d)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(d, year, month, day);
    return QDate(year, month, day);
}

// A date without a time goes as a date, so that it compares equal to a DATE column everywhere
// (SQLite keeps dates as "yyyy-mm-dd" text).
QVariant toVariant(const TParam& p)
{
    struct Visitor {
        TFieldType type;
        QVariant operator()(std::monostate) const
        {
            // A null value carries no type, so the parameter's data type picks one for the driver:
            // ftWord gives a null LongLong, ftBCD a null Double. Types not listed, ftUnknown and
            // ftTime among them, go as a null string.
            switch (type) {
            case ftDate: return QVariant(QMetaType(QMetaType::QDate));
            case ftDateTime: return QVariant(QMetaType(QMetaType::QDateTime));
            case ftSmallint:
            case ftInteger:
            case ftWord:
            case ftLargeint:
            case ftBoolean: return QVariant(QMetaType(QMetaType::LongLong));
            case ftFloat:
            case ftCurrency:
            case ftBCD: return QVariant(QMetaType(QMetaType::Double));
            default: return QVariant(QMetaType(QMetaType::QString));
            }
        }
        QVariant operator()(const AnsiString& s) const { return ToQString(s); }
        QVariant operator()(long long i) const { return QVariant(static_cast<qlonglong>(i)); }
        QVariant operator()(double d) const { return d; }
        QVariant operator()(TDateTime d) const
        {
            // 45000.0 goes as a QDate and 45000.5 as a QDateTime at noon. The value alone decides,
            // so midnight in an ftDateTime parameter also goes as a date.
            if (d.Value == std::floor(d.Value))
                return toQDate(d);
            int h = 0, m = 0, s = 0, ms = 0;
            DecodeTime(d, h, m, s, ms);
            return QDateTime(toQDate(d), QTime(h, m, s, ms));
        }
    };
    return std::visit(Visitor{p.DataType()}, p.Value());
}

TDateTime fromQTime(const QTime& t) { return EncodeTime(t.hour(), t.minute(), t.second(), t.msec()); }

TValue fromVariant(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QString: return FromQString(v.toString());
    // The bytes are taken as they are, without the text conversion that strings get.
    case QMetaType::QByteArray: return v.toByteArray().toStdString();
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return EncodeDate(d.year(), d.month(), d.day());
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        const QDate d = dt.date();
        // Whole days plus a fraction of a day. A midnight time adds 0, so the result then looks
        // the same as a plain date.
        return TDateTime(EncodeDate(d.year(), d.month(), d.day()).Value + fromQTime(dt.time()).Value);
    }
    case QMetaType::QTime: return fromQTime(v.toTime());
    // Booleans and whole numbers of every width share one alternative of TValue; true becomes 1.
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return static_cast<long long>(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    default: return FromQString(v.toString());
    }
}

// Through the Qt driver. The query stays prepared between runs where the engine lets it (Qt's
// Firebird driver would keep reading in the transaction it gave the query when it was prepared).
class TQtRead : public TPreparedRead {
public:
    TQtRead(TCustomConnection& connection, const AnsiString& sql, bool readOnly)
        : TPreparedRead(connection), sql_(ToQString(sql)), readOnly_(readOnly),
          keepPrepared_(connection.Engine().KeepsQueriesPrepared())
    {
        // Preparing here makes a bad statement fail in PrepareRead; for the other engines the
        // error comes from Execute. If it throws, the base destructor still takes this read off
        // the registry.
        if (keepPrepared_)
            prepare();
    }
    ~TQtRead() override { Release(); }

    std::vector<AnsiString> Execute(const std::vector<const TParam*>& values) override
    {
        if (!Usable())
            throw EDatabaseError("the connection was closed");
        // There is no query yet, or Close dropped it because the engine does not keep queries
        // prepared.
        if (!cursor_)
            prepare();
        // Binding is by position from 0, so a name that appears twice in the statement needs its
        // value twice in the list.
        for (size_t i = 0; i < values.size(); ++i)
            cursor_->bindValue(static_cast<int>(i), toVariant(*values[i]));
        if (!cursor_->exec())
            throw EDatabaseError(FromQString(cursor_->lastError().text()));
        if (columns_.empty()) {
            // Taken once: QIBASE asks the database for the types of a record's fields.
            const QSqlRecord record = cursor_->record();
            for (int i = 0; i < record.count(); ++i)
                columns_.push_back(FromQString(record.fieldName(i)));
        }
        return columns_;
    }

    bool Fetch(std::vector<TValue>& row) override
    {
        if (!cursor_ || !cursor_->isActive())
            return false;
        if (!cursor_->next()) {
            // next() returns false both after the last row and on a failure; only the error tells
            // a complete result from one cut short.
            if (cursor_->lastError().isValid())
                throw EDatabaseError(FromQString(cursor_->lastError().text()));
            return false;
        }
        row.resize(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i)
            row[i] = fromVariant(cursor_->value(static_cast<int>(i)));
        return true;
    }

    void Close() override
    {
        if (!cursor_)
            return;
        // finish() ends the result set but keeps the statement for the next Execute; reset() drops
        // both, and the next Execute prepares again. The column names stay either way.
        if (keepPrepared_)
            cursor_->finish();
        else
            cursor_.reset();
    }

protected:
    void Release() override { cursor_.reset(); }

private:
    void prepare()
    {
        auto cursor = std::make_unique<QSqlQuery>(readOnly_ ? QtReadOnlyDatabase(*Connection())
                                                            : QtDatabase(*Connection()));
        // Qt wants this set before the statement is prepared. Rows can then be read only onward,
        // which is all Fetch does.
        cursor->setForwardOnly(true);
        // Numerics arrive as doubles, which fromVariant keeps as numbers.
        cursor->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        if (!cursor->prepare(sql_))
            throw EDatabaseError(FromQString(cursor->lastError().text()));
        // Stored only once prepared, so a failure leaves no half-made query for Execute to find.
        cursor_ = std::move(cursor);
    }

    QString sql_;
    bool readOnly_;
    bool keepPrepared_;
    std::unique_ptr<QSqlQuery> cursor_;
    std::vector<AnsiString> columns_;
};

} // namespace

TPreparedRead::TPreparedRead(TCustomConnection& connection) : connection_(&connection)
{
    registry()[connection_].push_back(this);
}

TPreparedRead::~TPreparedRead()
{
    // ReleasePreparedReads has already taken this read off the registry, and the connection may be
    // gone.
    if (!connection_)
        return;
    auto it = registry().find(connection_);
    if (it == registry().end())
        return;
    std::vector<TPreparedRead*>& reads = it->second;
    reads.erase(std::remove(reads.begin(), reads.end(), this), reads.end());
    // No empty entry stays behind under the address of a connection that may be destroyed.
    if (reads.empty())
        registry().erase(it);
}

std::unique_ptr<TPreparedRead> PrepareRead(TCustomConnection& connection, const AnsiString& sql,
                                           const std::vector<AnsiString>& transactionParams, bool readOnly)
{
    if (!connection.Connected())
        throw EDatabaseError("the database is not connected");
    connection.ReopenIfLost();
    // A null result means the engine has no reader of its own for this statement and Qt takes
    // over. readOnly reaches only the Qt path.
    if (std::unique_ptr<TPreparedRead> read = connection.Engine().PrepareRead(connection, sql, transactionParams))
        return read;
    return std::make_unique<TQtRead>(connection, sql, readOnly);
}

void ReleasePreparedReads(TCustomConnection& connection)
{
    if (auto it = registry().find(&connection); it != registry().end()) {
        // The list leaves the map before the loop, so the loop walks a vector that no new
        // registration can change.
        const std::vector<TPreparedRead*> reads = std::move(it->second);
        registry().erase(it);
        for (TPreparedRead* read : reads) {
            read->Release();
            // Makes Usable() false and keeps the read's destructor away from the registry.
            read->connection_ = nullptr;
        }
    }
    // Comes after the statements are freed, and runs even when no read was registered.
    connection.Engine().Release(connection);
}

std::unique_ptr<TRowReader> PrepareBackgroundRead(TCustomConnection& connection, const AnsiString& sql,
                                                  const std::vector<AnsiString>& transactionParams,
                                                  std::vector<TValue> values)
{
    // Unlike PrepareRead, a closed connection gives null here, not an exception.
    if (!connection.Connected())
        return nullptr;
    return connection.Engine().PrepareBackgroundRead(connection, sql, transactionParams, std::move(values));
}
