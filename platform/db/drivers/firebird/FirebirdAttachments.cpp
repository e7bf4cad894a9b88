#include "FirebirdAttachments_p.h"

#include "Exceptions.h"
#include "FirebirdDeadline_p.h"
#include "FirebirdStatement_p.h"

#include <map>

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

std::map<const TCustomConnection*, std::shared_ptr<TFirebirdAttachments>>& kept()
{
    static std::map<const TCustomConnection*, std::shared_ptr<TFirebirdAttachments>> all;
    return all;
}

} // namespace

TFirebirdAttachments::TFirebirdAttachments(const TCustomConnection& connection)
    : name_(connection.Name().empty() ? connection.ClassName() : connection.Name())
{
    const TCustomConnection::TConnectTarget target = connection.Target();
    remote_ = !target.Host.isEmpty();
    timeout_ = target.Timeout;
    QString path = target.DatabaseName;
    if (remote_)
        path = target.Host + (target.Port > 0 ? "/" + QString::number(target.Port) : QString()) + ":" + path;
    path_ = path.toStdString();
    // As Qt's driver attaches: texts in UTF8, which the engine converts to the columns' WIN1252.
    dpb_ = std::string(1, static_cast<char>(isc_dpb_version1));
    addText(dpb_, isc_dpb_user_name, target.User.toStdString());
    addText(dpb_, isc_dpb_password, target.Password.toStdString());
    addText(dpb_, isc_dpb_lc_ctype, "UTF8");
    if (const qsizetype role = target.Options.indexOf("ISC_DPB_SQL_ROLE_NAME="); role >= 0)
        addText(dpb_, isc_dpb_sql_role_name, target.Options.mid(role + 22).section(';', 0, 0).toStdString());
    if (timeout_ > 0) {
        dpb_ += static_cast<char>(isc_dpb_connect_timeout);
        dpb_ += static_cast<char>(4);
        for (int shift = 0; shift < 32; shift += 8)
            dpb_ += static_cast<char>((timeout_ >> shift) & 0xFF);
    }
}

TFirebirdAttachments::~TFirebirdAttachments()
{
    for (isc_db_handle handle : idle_)
        Detach(handle);
}

isc_db_handle TFirebirdAttachments::Take(bool& reused)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!idle_.empty()) {
            const isc_db_handle handle = idle_.back();
            idle_.pop_back();
            reused = true;
            return handle;
        }
    }
    reused = false;
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    WaitRepainting(
        [&] { isc_attach_database(status, 0, path_.c_str(), &handle, static_cast<short>(dpb_.size()), dpb_.data()); });
    if (status[0] == 1 && status[1]) {
        const AnsiString text = FirebirdStatusText(status);
        throw EDatabaseError(name_ + ": " + text);
    }
    return handle;
}

void TFirebirdAttachments::Give(isc_db_handle handle)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (idle_.size() < kMostIdle) {
            idle_.push_back(handle);
            return;
        }
    }
    Detach(handle);
}

void TFirebirdAttachments::Detach(isc_db_handle handle)
{
    // A server that stopped answering holds no one up for long: the attachment is cut instead.
    TFirebirdDeadline deadline(handle, remote_ ? kDetachSeconds : 0);
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &handle);
}

std::shared_ptr<TFirebirdAttachments> FirebirdAttachmentsOf(const TCustomConnection& connection)
{
    std::shared_ptr<TFirebirdAttachments>& attachments = kept()[&connection];
    if (!attachments)
        attachments = std::make_shared<TFirebirdAttachments>(connection);
    return attachments;
}

void ForgetFirebirdAttachments(const TCustomConnection& connection) { kept().erase(&connection); }
