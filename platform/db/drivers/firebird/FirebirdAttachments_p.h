#pragma once
// Attachments of the background readers, opened through the client library itself from the
// settings of the connection they read for. Attaching is the dearest part of a short read (on
// the embedded engine as on a server), so a spare one is kept ready: attached in the background
// when the connection opens and whenever a reader takes the last idle one, and a reader that
// ended well gives its attachment back for the next one.
#include "Connections.h"

#include <ibase.h>

#include <memory>
#include <thread>

class TFirebirdAttachments {
public:
    explicit TFirebirdAttachments(const TCustomConnection& connection);
    // Detaches the idle ones; readers still at work detach their own, and a spare being attached
    // on a server that stopped answering is left to detach itself once it is made.
    ~TFirebirdAttachments();
    TFirebirdAttachments(const TFirebirdAttachments&) = delete;
    TFirebirdAttachments& operator=(const TFirebirdAttachments&) = delete;

    // An idle attachment (the spare, waiting for it when it is being made), or a new one (attached
    // on the calling thread, within the connection's Timeout on a server); EDatabaseError naming
    // the connection. reused: it was kept, so the server may have dropped it meanwhile. fresh: a
    // new one whatever is kept. sql: the statement it is for, which the next spare prepares once
    // so that the next reader's prepare finds the descriptions of its tables loaded.
    isc_db_handle Take(bool& reused, bool fresh = false, const AnsiString& sql = {});
    // An attachment whose reader ended well (or never ran a statement), for the next one.
    void Give(isc_db_handle handle);
    void Detach(isc_db_handle handle);
    // After a read cancelled on a local file: true once the attachment answers a statement again
    // (a cancel that came when no statement ran waits for the next one, which meets it here).
    // False on a server, whose cancel cuts the attachment, and when it still does not answer.
    bool ClearCancel(isc_db_handle handle) const;
    // Attaches a spare in the background unless one is idle or under way.
    void KeepSpare();
    // No spare is being made.
    bool SpareSettled() const;

    // Whether these attachments are made from the connection's present settings.
    bool Serve(const TCustomConnection& connection) const;
    // The seconds each read may take on the server; 0 on a local file.
    int Timeout() const;
    bool Remote() const;
    const AnsiString& Name() const;

private:
    struct TPool; // shared with the thread making a spare, which may outlive this on a silent server
    std::shared_ptr<TPool> pool_;
    std::thread spare_;
};

// The attachments kept for a connection, made on first use; Forget drops them as the connection
// goes or is lost (readers still at work keep theirs alive until they end).
std::shared_ptr<TFirebirdAttachments> FirebirdAttachmentsOf(const TCustomConnection& connection);
void ForgetFirebirdAttachments(const TCustomConnection& connection);
// No spare is being made for the connection (true when none are kept for it).
bool FirebirdSpareSettled(const TCustomConnection& connection);
