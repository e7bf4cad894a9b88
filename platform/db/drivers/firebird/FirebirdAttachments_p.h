#pragma once
// Attachments of the background readers, opened through the client library itself from the
// settings of the connection they read for, and kept for the next reader when one ends well:
// attaching is the dearest part of a short read on a server.
#include "Connections.h"

#include <ibase.h>

#include <memory>
#include <mutex>
#include <vector>

class TFirebirdAttachments {
public:
    explicit TFirebirdAttachments(const TCustomConnection& connection);
    // Detaches the idle ones; readers still at work detach their own.
    ~TFirebirdAttachments();
    TFirebirdAttachments(const TFirebirdAttachments&) = delete;
    TFirebirdAttachments& operator=(const TFirebirdAttachments&) = delete;

    // An idle attachment, or a new one (attached on the calling thread, within the connection's
    // Timeout on a server); EDatabaseError naming the connection. reused: it was idle.
    isc_db_handle Take(bool& reused);
    // An attachment whose reader ended well, for the next one.
    void Give(isc_db_handle handle);
    void Detach(isc_db_handle handle);

    // The seconds each read may take on the server; 0 on a local file.
    int Timeout() const { return timeout_; }
    bool Remote() const { return remote_; }
    const AnsiString& Name() const { return name_; }

private:
    std::string path_, dpb_;
    AnsiString name_;
    int timeout_ = 0;
    bool remote_ = false;
    std::mutex mutex_;
    std::vector<isc_db_handle> idle_;
};

// The attachments kept for a connection, made on first use; Forget drops them as the connection
// goes or is lost (readers still at work keep theirs alive until they end).
std::shared_ptr<TFirebirdAttachments> FirebirdAttachmentsOf(const TCustomConnection& connection);
void ForgetFirebirdAttachments(const TCustomConnection& connection);
