#include "FirebirdAttachments_p.h"

#include "Exceptions.h"
#include "FirebirdDeadline_p.h"
#include "FirebirdStatement_p.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Idle attachments beyond these are detached: a picker and a report or two at once.
constexpr size_t kMostIdle = 2;
constexpr int kDetachSeconds = 2;

void addText(std::string& dpb, char tag, const std::string& value)
{
    dpb += tag;
    dpb += static_cast<char>(std::min<size_t>(value.size(), 255));
    dpb.append(value, 0, std::min<size_t>(value.size(), 255));
}

struct TAttachTarget {
    std::string path, dpb;
    int timeout = 0;
    bool remote = false;
};

TAttachTarget attachTarget(const TCustomConnection& connection)
{
    const TCustomConnection::TConnectTarget target = connection.Target();
    TAttachTarget t;
    t.remote = !target.Host.isEmpty();
    t.timeout = target.Timeout;
    QString path = target.DatabaseName;
    if (t.remote)
        path = target.Host + (target.Port > 0 ? "/" + QString::number(target.Port) : QString()) + ":" + path;
    t.path = path.toStdString();
    // As Qt's driver attaches: texts in UTF8, which the engine converts to the columns' WIN1252.
    t.dpb = std::string(1, static_cast<char>(isc_dpb_version1));
    addText(t.dpb, isc_dpb_user_name, target.User.toStdString());
    addText(t.dpb, isc_dpb_password, target.Password.toStdString());
    addText(t.dpb, isc_dpb_lc_ctype, "UTF8");
    if (const qsizetype role = target.Options.indexOf("ISC_DPB_SQL_ROLE_NAME="); role >= 0)
        addText(t.dpb, isc_dpb_sql_role_name, target.Options.mid(role + 22).section(';', 0, 0).toStdString());
    if (t.timeout > 0) {
        t.dpb += static_cast<char>(isc_dpb_connect_timeout);
        t.dpb += static_cast<char>(4);
        for (int shift = 0; shift < 32; shift += 8)
            t.dpb += static_cast<char>((t.timeout >> shift) & 0xFF);
    }
    return t;
}

} // namespace

struct TFirebirdAttachments::TPool {
    TAttachTarget target;
    AnsiString name;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<isc_db_handle> idle;
    bool attaching = false; // a spare is being made
    bool closed = false;
    std::string lastSql; // the last statement a reader took an attachment for, in UTF-8

    // The engine's status, or 0 and the handle.
    isc_db_handle Attach(ISC_STATUS* status) const
    {
        isc_db_handle handle = 0;
        isc_attach_database(status, 0, target.path.c_str(), &handle, static_cast<short>(target.dpb.size()),
                            target.dpb.data());
        return status[0] == 1 && status[1] ? 0 : handle;
    }

    // Several at once take no longer than one: a server that stopped answering holds no one up
    // for long, each attachment is cut instead.
    void Detach(std::vector<isc_db_handle> handles) const
    {
        std::vector<std::unique_ptr<TFirebirdDeadline>> deadlines;
        for (isc_db_handle handle : handles)
            deadlines.push_back(std::make_unique<TFirebirdDeadline>(handle, target.remote ? kDetachSeconds : 0));
        for (size_t i = 0; i < handles.size(); ++i) {
            ISC_STATUS_ARRAY status;
            isc_detach_database(status, &handles[i]);
            deadlines[i].reset(); // before the client library can give the handle's number again
        }
    }

    // An attachment of its own reads the descriptions of the tables and routines a statement
    // uses when it first prepares one (the embedded engine keeps them per attachment): a spare
    // prepares the last reader's statement once, so that the next reader's prepare finds them.
    static void Warm(isc_db_handle handle, const std::string& sql)
    {
        ISC_STATUS_ARRAY status;
        isc_tr_handle transaction = 0;
        const std::string tpb = FirebirdTransactionBlock({"read", "read_committed"});
        isc_start_transaction(status, &transaction, 1, &handle, static_cast<unsigned short>(tpb.size()), tpb.data());
        if (status[0] == 1 && status[1])
            return;
        isc_stmt_handle statement = 0;
        isc_dsql_allocate_statement(status, &handle, &statement);
        if (!(status[0] == 1 && status[1])) {
            isc_dsql_prepare(status, &transaction, &statement, 0, sql.c_str(), 3, nullptr);
            isc_dsql_free_statement(status, &statement, DSQL_drop);
        }
        isc_commit_transaction(status, &transaction);
    }

    // On the spare's thread. A failure is left for the next reader to meet and tell.
    void MakeSpare(const std::string& sql)
    {
        ISC_STATUS_ARRAY status;
        isc_db_handle handle = Attach(status);
        if (handle && !sql.empty())
            Warm(handle, sql);
        {
            std::lock_guard<std::mutex> lock(mutex);
            attaching = false;
            if (handle && !closed && idle.size() < kMostIdle) {
                idle.push_back(handle);
                handle = 0;
            }
        }
        changed.notify_all();
        if (handle)
            Detach({handle});
    }
};

TFirebirdAttachments::TFirebirdAttachments(const TCustomConnection& connection) : pool_(std::make_shared<TPool>())
{
    pool_->target = attachTarget(connection);
    pool_->name = connection.Name().empty() ? connection.ClassName() : connection.Name();
}

TFirebirdAttachments::~TFirebirdAttachments()
{
    std::vector<isc_db_handle> idle;
    {
        std::lock_guard<std::mutex> lock(pool_->mutex);
        pool_->closed = true;
        std::swap(idle, pool_->idle);
        // A spare under way on a server may wait for one that stopped answering: it is left to
        // detach itself. On a local file it is made within moments.
        if (pool_->attaching && pool_->target.remote && spare_.joinable())
            spare_.detach();
    }
    if (spare_.joinable())
        spare_.join();
    if (!idle.empty())
        WaitRepainting([&] { pool_->Detach(idle); });
}

isc_db_handle TFirebirdAttachments::Take(bool& reused, bool fresh, const AnsiString& sql)
{
    if (!fresh) {
        std::unique_lock<std::mutex> lock(pool_->mutex);
        if (!sql.empty())
            pool_->lastSql = AnsiToUtf8(sql);
        const auto made = [&] { return !pool_->attaching || !pool_->idle.empty(); };
        if (pool_->target.timeout > 0)
            pool_->changed.wait_for(lock, std::chrono::seconds(pool_->target.timeout), made);
        else
            pool_->changed.wait(lock, made);
        if (!pool_->idle.empty()) {
            const isc_db_handle handle = pool_->idle.back();
            pool_->idle.pop_back();
            lock.unlock();
            reused = true;
            KeepSpare();
            return handle;
        }
    }
    reused = false;
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    WaitRepainting([&] { handle = pool_->Attach(status); });
    if (!handle)
        throw EDatabaseError(pool_->name + ": " + FirebirdStatusText(status));
    return handle;
}

void TFirebirdAttachments::Give(isc_db_handle handle)
{
    {
        std::lock_guard<std::mutex> lock(pool_->mutex);
        if (!pool_->closed && pool_->idle.size() < kMostIdle) {
            pool_->idle.push_back(handle);
            pool_->changed.notify_all();
            return;
        }
    }
    Detach(handle);
}

void TFirebirdAttachments::Detach(isc_db_handle handle) { pool_->Detach({handle}); }

bool TFirebirdAttachments::ClearCancel(isc_db_handle handle) const
{
    if (pool_->target.remote)
        return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            TFirebirdTransaction transaction(handle, FirebirdTransactionBlock({"read", "read_committed"}));
            ISC_STATUS_ARRAY status;
            if (isc_dsql_execute_immediate(status, &handle, transaction.Handle(), 0, "EXECUTE BLOCK AS BEGIN END", 3,
                                           nullptr) == 0)
                return true;
        } catch (const EDatabaseError&) {
            // the cancel met the transaction's start
        }
    }
    return false;
}

void TFirebirdAttachments::KeepSpare()
{
    std::lock_guard<std::mutex> lock(pool_->mutex);
    if (pool_->closed || pool_->attaching || !pool_->idle.empty())
        return;
    pool_->attaching = true;
    if (spare_.joinable())
        spare_.join(); // the former spare's thread, past its last use of the lock
    spare_ = std::thread([pool = pool_, sql = pool_->lastSql] { pool->MakeSpare(sql); });
}

bool TFirebirdAttachments::Serve(const TCustomConnection& connection) const
{
    const TAttachTarget target = attachTarget(connection);
    return target.path == pool_->target.path && target.dpb == pool_->target.dpb;
}

int TFirebirdAttachments::Timeout() const { return pool_->target.timeout; }
bool TFirebirdAttachments::Remote() const { return pool_->target.remote; }

bool TFirebirdAttachments::SpareSettled() const
{
    std::lock_guard<std::mutex> lock(pool_->mutex);
    return !pool_->attaching;
}
const AnsiString& TFirebirdAttachments::Name() const { return pool_->name; }

namespace {

std::mutex keptMutex;

std::map<const TCustomConnection*, std::shared_ptr<TFirebirdAttachments>>& kept()
{
    static std::map<const TCustomConnection*, std::shared_ptr<TFirebirdAttachments>> all;
    return all;
}

} // namespace

std::shared_ptr<TFirebirdAttachments> FirebirdAttachmentsOf(const TCustomConnection& connection)
{
    std::shared_ptr<TFirebirdAttachments> gone;
    std::lock_guard<std::mutex> lock(keptMutex);
    std::shared_ptr<TFirebirdAttachments>& attachments = kept()[&connection];
    // Kept for settings since changed, or for a connection gone whose place this one took.
    if (attachments && !attachments->Serve(connection))
        gone = std::move(attachments);
    if (!attachments)
        attachments = std::make_shared<TFirebirdAttachments>(connection);
    return attachments;
}

bool FirebirdSpareSettled(const TCustomConnection& connection)
{
    std::shared_ptr<TFirebirdAttachments> attachments;
    {
        std::lock_guard<std::mutex> lock(keptMutex);
        if (const auto it = kept().find(&connection); it != kept().end())
            attachments = it->second;
    }
    return !attachments || attachments->SpareSettled();
}

void ForgetFirebirdAttachments(const TCustomConnection& connection)
{
    std::shared_ptr<TFirebirdAttachments> gone;
    std::lock_guard<std::mutex> lock(keptMutex);
    if (const auto it = kept().find(&connection); it != kept().end()) {
        gone = std::move(it->second);
        kept().erase(it);
    }
}
