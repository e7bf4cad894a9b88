/*
 * Runs one SQL statement through the Firebird client library and decodes its rows. The constructor
 * prepares the statement, in a transaction that starts on first use; a run sends the values as
 * text, or as a blob when they are too long, and a fetch decodes the row from buffers bound at
 * prepare time. These three steps go through bounded, which reports a call cut at its time limit
 * as a timeout. A statement reaches the attachment through its transaction, so it must be released
 * before the transaction ends.
 */
#include "FirebirdStatement_p.h"

#include "Exceptions.h"
#include "FirebirdDeadline_p.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The engine takes text up to this many bytes in a value.
constexpr size_t kLongestText = 32767;
constexpr short kDialect = 3;
// Ending a transaction waits no longer for a server that stopped answering.
constexpr int kEndingSeconds = 2;
constexpr int kFirstDate = 2400001; // the Julian day of 17/11/1858, Firebird's day 0

// Compares whole entries, trimmed and without regard to case: " Read " matches "read", but
// "read_committed" does not, and "nowait" does not count as "wait".
bool hasWord(const std::vector<AnsiString>& params, const char* word)
{
    return std::any_of(params.begin(), params.end(), [&](const AnsiString& l) { return SameText(Trim(l), word); });
}

// ISC_TIME counts ten-thousandths of a second, so 432001239 becomes 43200123 ms, which is
// 12:00:00.123; the last digit is dropped.
QTime timeOf(ISC_TIME t) { return QTime(0, 0).addMSecs(static_cast<int>(t / 10)); }
TDateTime fromDate(QDate d) { return EncodeDate(d.year(), d.month(), d.day()); }
TDateTime fromTime(QTime t) { return EncodeTime(t.hour(), t.minute(), t.second(), t.msec()); }

// A value as the engine takes text: the engine converts it to the marker's type. A date and
// time goes as the part the marker's type holds, as Qt's driver sends it.
std::string asText(const TValue& value, short markerType)
{
    struct Visitor {
        short markerType;
        // A null has no text of its own; the indicator set in execute is what tells the engine.
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const AnsiString& s) const { return AnsiToUtf8(s); }
        std::string operator()(long long i) const { return std::to_string(i); }
        std::string operator()(double d) const
        {
            // 17 significant digits bring any double back unchanged: 0.1 goes as
            // 0.10000000000000001.
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.17g", d);
            return buffer;
        }
        std::string operator()(TDateTime d) const
        {
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
            DecodeDate(d, year, month, day);
            DecodeTime(d, hour, minute, second, msec);
            char buffer[40];
            // A time marker gets no date and a date marker no time. For other markers a value
            // without a fraction, midnight, goes as the bare date, and one ending in .5 carries
            // 12:00:00.000.
            if (markerType == SQL_TYPE_TIME)
                std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", hour, minute, second, msec);
            else if (markerType == SQL_TYPE_DATE || d.Value == std::floor(d.Value))
                std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
            else
                std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, hour,
                              minute, second, msec);
            return buffer;
        }
    };
    return std::visit(Visitor{markerType}, value);
}

// Runs one operation on the transaction's attachment within its time limit: one that ran out
// fails as such, whatever the engine said when its attachment was cut.
template <typename F> auto bounded(TFirebirdTransaction& transaction, F operation)
{
    // One limit covers the whole operation, blob transfers included. The deadline must still exist
    // in the catch below, since its destructor forgets whether it expired.
    TFirebirdDeadline deadline(*transaction.Database(), transaction.Timeout());
    try {
        return deadline.Run(operation);
    } catch (const EDatabaseError&) {
        if (deadline.Expired())
            throw EDatabaseError(FirebirdTimeoutText(transaction.Timeout()));
        throw;
    }
}

} // namespace

AnsiString FirebirdStatusText(const ISC_STATUS* status)
{
    AnsiString text;
    const ISC_STATUS* p = status;
    char line[1024];
    // fb_interpret moves p on to the next message and returns 0 after the last, so a chain of
    // causes becomes one line each.
    while (fb_interpret(line, sizeof line, &p) > 0)
        text += (text.empty() ? "" : "\n") + Utf8ToAnsi(line);
    return text;
}

// Call it straight after the API call, before the status vector is used again; what names the step
// in the message.
void CheckFirebird(const ISC_STATUS* status, const char* what)
{
    // A failure is 1 followed by a nonzero error code; a zero code is success, even when warnings
    // follow it.
    if (status[0] == 1 && status[1] != 0)
        throw EDatabaseError(FirebirdStatusText(status) + " (" + what + ")");
}

// Builds the parameter block: version, access, isolation, then lock waiting. {"read",
// "read_committed"} gives read, read_committed, rec_version, nowait; an empty list gives read,
// concurrency, nowait. "write" wins when "read" is given too.
std::string FirebirdTransactionBlock(const std::vector<AnsiString>& params)
{
    std::string tpb(1, isc_tpb_version3);
    tpb += hasWord(params, "write") ? isc_tpb_write : isc_tpb_read;
    if (hasWord(params, "read_committed")) {
        tpb += isc_tpb_read_committed;
        tpb += hasWord(params, "no_rec_version") ? isc_tpb_no_rec_version : isc_tpb_rec_version;
    } else {
        tpb += hasWord(params, "consistency") ? isc_tpb_consistency : isc_tpb_concurrency;
    }
    tpb += hasWord(params, "wait") ? isc_tpb_wait : isc_tpb_nowait;
    return tpb;
}

bool IsLongReadTransaction(const std::vector<AnsiString>& transactionParams)
{
    // "read" must be spelled out: a list with "read_committed" alone is refused here, although the
    // block built from it would be read-only.
    return hasWord(transactionParams, "read") && !hasWord(transactionParams, "write") &&
           hasWord(transactionParams, "read_committed");
}

isc_db_handle FirebirdHandle(const QSqlDatabase& database, const AnsiString& connectionName)
{
    const QVariant handle = database.driver()->handle();
    // The type is checked before the cast below, which would otherwise read whatever the variant
    // holds as a handle.
    if (handle.metaType() != QMetaType::fromType<isc_db_handle>() || !handle.constData())
        throw EDatabaseError(connectionName + ": the driver gives no Firebird handle");
    return *static_cast<const isc_db_handle*>(handle.constData());
}

TFirebirdTransaction::~TFirebirdTransaction()
{
    if (handle_) {
        // The shorter limit wins: 30 s becomes 2, 1 s stays 1, and 0 stays 0, which means no
        // limit.
        TFirebirdDeadline deadline(database_, std::min(timeout_, kEndingSeconds));
        ISC_STATUS_ARRAY status;
        // It only read. A commit refused (a cancel pending on the attachment meets it) is made
        // again, or rolled back, so no transaction stays open on an attachment kept for the next reader.
        if (isc_commit_transaction(status, &handle_) != 0 && handle_ && isc_commit_transaction(status, &handle_) != 0 &&
            handle_)
            isc_rollback_transaction(status, &handle_);
    }
}

// Starts the transaction on first need, which is the first prepare. After a failed start handle_
// is still 0, so the next call tries again.
isc_tr_handle* TFirebirdTransaction::Handle()
{
    if (!handle_) {
        ISC_STATUS_ARRAY status;
        isc_start_transaction(status, &handle_, 1, &database_, static_cast<unsigned short>(tpb_.size()), tpb_.data());
        CheckFirebird(status, "starting the read transaction");
    }
    return &handle_;
}

// Makes zeroed room for vars entries: sqln is the room given, sqld the number the engine reports
// back. Earlier descriptions and pointers into them are lost.
void TFirebirdStatement::SqlDescriptor::Size(short vars)
{
    memory.assign(XSQLDA_LENGTH(vars), 0);
    Get()->version = SQLDA_VERSION1;
    Get()->sqln = vars;
}

TFirebirdStatement::TFirebirdStatement(TFirebirdTransaction& transaction, const AnsiString& sql)
    : transaction_(&transaction)
{
    // The destructor does not run for an object whose constructor threw, so a statement already
    // allocated is dropped here.
    try {
        bounded(transaction, [&] { prepare(sql); });
    } catch (...) {
        Release();
        throw;
    }
}

void TFirebirdStatement::prepare(const AnsiString& sql)
{
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, transaction_->Database(), &statement_);
    CheckFirebird(status, "allocating the statement");
    const std::string text = AnsiToUtf8(sql);
    // Most of the descriptions fit a first guess. With 35 columns the engine sets sqld to 35
    // against a sqln of 20, so the room grows to 35 and the columns are described again, without a
    // second prepare. The parameters below go the same way from 10.
    output_.Size(20);
    isc_dsql_prepare(status, transaction_->Handle(), &statement_, 0, text.c_str(), kDialect, output_.Get());
    CheckFirebird(status, "preparing the statement");
    if (output_.Get()->sqld > output_.Get()->sqln) {
        output_.Size(output_.Get()->sqld);
        isc_dsql_describe(status, &statement_, SQLDA_VERSION1, output_.Get());
        CheckFirebird(status, "describing the columns");
    }
    input_.Size(10);
    isc_dsql_describe_bind(status, &statement_, SQLDA_VERSION1, input_.Get());
    CheckFirebird(status, "describing the parameters");
    if (input_.Get()->sqld > input_.Get()->sqln) {
        input_.Size(input_.Get()->sqld);
        isc_dsql_describe_bind(status, &statement_, SQLDA_VERSION1, input_.Get());
        CheckFirebird(status, "describing the parameters");
    }
    prepareColumns();
    // The types are kept apart because execute overwrites sqltype with the type it sends. The
    // lowest bit only says nullable, so it is masked off.
    for (short i = 0; i < input_.Get()->sqld; ++i)
        markerTypes_.push_back(static_cast<short>(input_.Get()->sqlvar[i].sqltype & ~1));
}

std::vector<AnsiString> TFirebirdStatement::Execute(const std::vector<TValue>& values)
{
    return bounded(*transaction_, [&] { return execute(values); });
}

// The time limit starts anew for every row, so a long read may last far longer than the limit as
// long as rows keep coming.
bool TFirebirdStatement::Fetch(std::vector<TValue>& row)
{
    return bounded(*transaction_, [&] { return fetch(row); });
}

std::vector<AnsiString> TFirebirdStatement::execute(const std::vector<TValue>& values)
{
    // Release leaves the handle at 0, so a statement used after it fails here and not inside the
    // client library.
    if (!statement_)
        throw EDatabaseError("the connection was closed");
    // The cursor of an earlier run must be closed before the statement can run again.
    Close();
    XSQLDA* in = input_.Get();
    if (values.size() != static_cast<size_t>(in->sqld))
        throw EDatabaseError("the statement has " + IntToStr(in->sqld) + " parameters, " +
                             IntToStr(static_cast<long long>(values.size())) + " given");
    // Sized before the loop: the descriptors point into these vectors until the statement has run,
    // so they must not reallocate meanwhile.
    inputText_.resize(values.size());
    inputNull_.resize(values.size());
    inputBlobs_.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        XSQLVAR& var = in->sqlvar[i];
        const short type = markerTypes_[i];
        if (type != SQL_TEXT && type != SQL_VARYING)
            var.sqlsubtype = 0, var.sqlscale = 0; // plain ASCII text, which the engine converts
        inputText_[i] = asText(values[i], type);
        // -1 marks a null and 0 a value; without it a null would arrive as an empty text.
        inputNull_[i] = std::holds_alternative<std::monostate>(values[i]) ? -1 : 0;
        if (inputText_[i].size() > kLongestText) {
            // The engine takes text up to 32767 bytes; a longer value for a blob goes as a blob.
            if (type != SQL_BLOB)
                throw EDatabaseError("the value of parameter " + IntToStr(static_cast<long long>(i + 1)) +
                                     " is longer than 32767 bytes");
            inputBlobs_[i] = transaction_->Blob(inputText_[i]);
            var.sqltype = SQL_BLOB | 1;
            var.sqllen = sizeof(ISC_QUAD);
            var.sqldata = reinterpret_cast<char*>(&inputBlobs_[i]);
            var.sqlind = &inputNull_[i];
            continue;
        }
        // Set again on every run, as an earlier one may have left this marker bound as a blob. The
        // bit 1 makes the engine look at the null indicator.
        var.sqltype = SQL_TEXT | 1;
        // sqllen is a short; the length check above keeps the size within its 32767.
        var.sqllen = static_cast<short>(inputText_[i].size());
        var.sqldata = inputText_[i].data();
        var.sqlind = &inputNull_[i];
    }
    ISC_STATUS_ARRAY status;
    isc_dsql_execute(status, transaction_->Handle(), &statement_, SQLDA_VERSION1, in->sqld ? in : nullptr);
    CheckFirebird(status, "running the statement");
    cursorOpen_ = true;
    return columns_;
}

bool TFirebirdStatement::fetch(std::vector<TValue>& row)
{
    if (!cursorOpen_)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &statement_, SQLDA_VERSION1, output_.Get());
    // 100 is the end of the rows, not an error. No row was written to the buffers, so nothing may
    // be decoded from them.
    if (rc == 100)
        return false;
    CheckFirebird(status, "reading a row");
    XSQLDA* out = output_.Get();
    row.resize(static_cast<size_t>(out->sqld));
    for (short i = 0; i < out->sqld; ++i)
        row[static_cast<size_t>(i)] = valueOf(out->sqlvar[i]);
    return true;
}

// Closes the cursor but keeps the statement prepared for another run. The status is not looked at,
// and the flag is cleared first, so a second call does nothing.
void TFirebirdStatement::Close()
{
    if (!cursorOpen_)
        return;
    cursorOpen_ = false;
    TFirebirdDeadline deadline(*transaction_->Database(), std::min(transaction_->Timeout(), kEndingSeconds));
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &statement_, DSQL_close);
}

// Drops the statement with its cursor; calling it again does nothing, since the handle is then 0.
void TFirebirdStatement::Release()
{
    if (!statement_)
        return;
    TFirebirdDeadline deadline(*transaction_->Database(), std::min(transaction_->Timeout(), kEndingSeconds));
    ISC_STATUS_ARRAY status;
    // A cancel that came after the last call meets this one; the second frees it.
    if (isc_dsql_free_statement(status, &statement_, DSQL_drop) != 0 && statement_)
        isc_dsql_free_statement(status, &statement_, DSQL_drop);
    statement_ = 0;
    cursorOpen_ = false;
}

void TFirebirdStatement::prepareColumns()
{
    XSQLDA* out = output_.Get();
    // Sized once before the loop, because the descriptors keep pointers into both vectors for
    // every later fetch.
    buffers_.resize(static_cast<size_t>(out->sqld));
    nulls_.assign(static_cast<size_t>(out->sqld), 0);
    for (short i = 0; i < out->sqld; ++i) {
        XSQLVAR& var = out->sqlvar[i];
        // A varying text has a two-byte length in front: sqllen 10 needs 12 bytes. Shorter types
        // still get at least 8.
        const size_t size = static_cast<size_t>(var.sqllen) + ((var.sqltype & ~1) == SQL_VARYING ? 2 : 0);
        buffers_[static_cast<size_t>(i)].assign(std::max<size_t>(size, 8), 0);
        var.sqldata = buffers_[static_cast<size_t>(i)].data();
        var.sqlind = &nulls_[static_cast<size_t>(i)];
        columns_.push_back(AnsiString(var.aliasname, static_cast<size_t>(var.aliasname_length)));
    }
}

// The value as Qt's driver gives it, read the way the Qt path reads its QVariants.
TValue TFirebirdStatement::valueOf(const XSQLVAR& var)
{
    // The indicator counts only when the type carries the nullable bit.
    if ((var.sqltype & 1) && *var.sqlind < 0)
        return {};
    const char* data = var.sqldata;
    // A negative scale is the number of decimals: 12345 with scale -2 becomes the double 123.45,
    // while scale 0 stays an integer.
    auto integer = [&](long long v) -> TValue {
        if (var.sqlscale < 0)
            return static_cast<double>(v) / std::pow(10.0, -var.sqlscale);
        return v;
    };
    switch (var.sqltype & ~1) {
    // A fixed-length text is taken at its full sqllen, so the blanks that pad it are kept.
    case SQL_TEXT: return Utf8ToAnsi(std::string_view(data, static_cast<size_t>(var.sqllen)));
    case SQL_VARYING: {
        short length = 0;
        std::memcpy(&length, data, sizeof length);
        return Utf8ToAnsi(std::string_view(data + 2, static_cast<size_t>(length)));
    }
    case SQL_SHORT: return integer(*reinterpret_cast<const ISC_SHORT*>(data));
    case SQL_LONG: return integer(*reinterpret_cast<const ISC_LONG*>(data));
    case SQL_INT64: return integer(*reinterpret_cast<const ISC_INT64*>(data));
    case SQL_FLOAT: return static_cast<double>(*reinterpret_cast<const float*>(data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return *reinterpret_cast<const double*>(data);
    case SQL_BOOLEAN: return static_cast<long long>(*reinterpret_cast<const FB_BOOLEAN*>(data) != 0);
    // Day 0 gives Julian day 2400001, 17/11/1858, and day 1 the day after.
    case SQL_TYPE_DATE: return fromDate(QDate::fromJulianDay(kFirstDate + *reinterpret_cast<const ISC_DATE*>(data)));
    case SQL_TYPE_TIME: return fromTime(timeOf(*reinterpret_cast<const ISC_TIME*>(data)));
    case SQL_TIMESTAMP: {
        const auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(data);
        return TDateTime(fromDate(QDate::fromJulianDay(kFirstDate + ts->timestamp_date)).Value +
                         fromTime(timeOf(ts->timestamp_time)).Value);
    }
    // Subtype 1 is text and is converted from UTF-8; other subtypes come back as raw bytes.
    case SQL_BLOB: return blob(*reinterpret_cast<const ISC_QUAD*>(data), var.sqlsubtype == 1);
    default:
        throw EDatabaseError("column " + AnsiString(var.aliasname, static_cast<size_t>(var.aliasname_length)) +
                             " has a type that cannot be read (" + IntToStr(var.sqltype & ~1) + ")");
    }
}

// Writes the bytes as a blob and returns its id. Only the last one is remembered, so running again
// with the same long value writes nothing new, while A, B, A writes three.
ISC_QUAD TFirebirdTransaction::Blob(const std::string& bytes)
{
    if (blobWritten_ && blobBytes_ == bytes)
        return blobId_;
    ISC_STATUS_ARRAY status;
    isc_blob_handle handle = 0;
    ISC_QUAD id{};
    isc_create_blob2(status, Database(), Handle(), &handle, &id, 0, nullptr);
    CheckFirebird(status, "writing a blob");
    // A segment's length is an unsigned short, so 70000 bytes go as 32767, 32767 and 4466. The
    // loop stops at the first failure.
    for (size_t at = 0; at < bytes.size() && !status[1]; at += kLongestText)
        isc_put_segment(status, &handle, static_cast<unsigned short>(std::min(kLongestText, bytes.size() - at)),
                        bytes.data() + at);
    // A vector of its own, so that closing does not wipe out the error of a failed write, which is
    // reported first.
    ISC_STATUS_ARRAY closing;
    isc_close_blob(closing, &handle);
    CheckFirebird(status, "writing a blob");
    CheckFirebird(closing, "writing a blob");
    // Remembered only once both checks have passed, so a blob that failed is never handed out
    // again.
    blobBytes_ = bytes;
    blobId_ = id;
    blobWritten_ = true;
    return id;
}

TValue TFirebirdStatement::blob(ISC_QUAD id, bool text)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle handle = 0;
    isc_open_blob2(status, transaction_->Database(), transaction_->Handle(), &handle, &id, 0, nullptr);
    CheckFirebird(status, "opening a blob");
    std::string bytes;
    char segment[8192];
    for (;;) {
        unsigned short length = 0;
        const ISC_STATUS rc = isc_get_segment(status, &handle, &length, sizeof segment, segment);
        // isc_segment means the segment was larger than the buffer and its rest follows: one of
        // 20000 bytes arrives as 8192, 8192 and 3616.
        if (rc != 0 && rc != isc_segment)
            break;
        bytes.append(segment, length);
    }
    // The loop ends on the end of the blob or on an error; this tells them apart. The blob is
    // closed before the error is thrown, so its handle does not stay open.
    const bool ended = status[1] == isc_segstr_eof;
    ISC_STATUS_ARRAY closing;
    isc_close_blob(closing, &handle);
    if (!ended)
        CheckFirebird(status, "reading a blob");
    return text ? Utf8ToAnsi(bytes) : AnsiString(bytes);
}
