/*
 * Talks to Firebird through its C client API. One path builds a CREATE DATABASE text, runs it with
 * no prior connection and closes the new database again; the other asks a server's service manager
 * for a backup and reads its output until it ends. Calls are judged by a status vector that the
 * next call overwrites, so error text is copied out before any cleanup call. Engine failures leave
 * as EDatabaseError.
 */
#include "FirebirdFile_p.h"

#include "Exceptions.h"

#include <QFile>

#include <ibase.h>

namespace {

AnsiString toAnsi(const QString& text) { return Utf8ToAnsi(text.toUtf8().toStdString()); }

// The value itself is left out of the message: it may be the password.
void requireQuotable(const QString& value, const char* what, const QString& path)
{
    for (QChar c : value)
        if (c == u'\'' || c == u'"' || c.unicode() < 0x20)
            throw EDatabaseUnusable(QString::fromUtf8("Não foi possível criar o banco de dados %1: %2 não pode "
                                                      "conter aspas nem caracteres de controle. Corrija a "
                                                      "configuração e tente de novo.")
                                        .arg(path, QString::fromUtf8(what)),
                                    {});
}

std::string statusText(const ISC_STATUS* status)
{
    // fb_interpret moves the cursor on by one message per call and returns 0 at the end, so two
    // chained messages come out as "first - second".
    std::string text;
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0) {
        if (!text.empty())
            text += " - ";
        text += buffer;
    }
    return text;
}

// A leading 1 announces an error code in the second element; a 0 there means success, even if
// warnings follow.
bool failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

} // namespace

void CreateFirebirdFile(const DatabaseSettings& settings)
{
    requireQuotable(settings.Path, "o caminho", settings.Path);
    requireQuotable(settings.Host, "o nome do servidor", settings.Path);
    requireQuotable(settings.User, "o nome do usuário", settings.Path);
    requireQuotable(settings.Password, "a senha", settings.Path);

    const QString target = DatabaseTarget(settings);
    // The single quotes are part of the SQL and hold only because requireQuotable has already
    // passed the settings' values.
    const QByteArray sql = "CREATE DATABASE '" + QFile::encodeName(target) + "' USER '" + settings.User.toUtf8() +
                           "' PASSWORD '" + settings.Password.toUtf8() +
                           "' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252";

    ISC_STATUS_ARRAY status{};
    isc_db_handle database = 0;
    isc_tr_handle transaction = 0;
    // Length 0 makes the client read the text up to its null terminator. The statement itself
    // fills in the database handle, which starts at 0.
    isc_dsql_execute_immediate(status, &database, &transaction, 0, sql.constData(), SQL_DIALECT_V6, nullptr);
    if (failed(status))
        throw EDatabaseError(
            Format("Cannot create the Firebird database %s: %s", {toAnsi(target), Utf8ToAnsi(statusText(status))}));

    // Keeps the first failure: the detach runs even after a failed commit and reuses status, and
    // its own error counts only if the commit had none.
    std::string closeError;
    if (transaction != 0) {
        isc_commit_transaction(status, &transaction);
        if (failed(status))
            closeError = statusText(status);
    }
    isc_detach_database(status, &database);
    if (closeError.empty() && failed(status))
        closeError = statusText(status);
    if (!closeError.empty())
        throw EDatabaseError(
            Format("Cannot close the new Firebird database %s: %s", {toAnsi(target), Utf8ToAnsi(closeError)}));
}

void BackUpOnServer(const DatabaseSettings& settings, const QString& backupPath)
{
    const QString target = DatabaseTarget(settings);
    auto fail = [&](const std::string& why) {
        throw EDatabaseError(Format("Cannot back up the Firebird database %s to %s: %s",
                                    {toAnsi(target), toAnsi(backupPath), Utf8ToAnsi(why)}));
    };
    // Appends tag, length and bytes. With wide the length takes two bytes, low byte first, so 300
    // (0x012C) becomes 0x2C 0x01; otherwise it takes one, so a 6-byte name gets 0x06.
    auto add = [](std::string& block, char tag, const QByteArray& value, bool wide) {
        block += tag;
        block += static_cast<char>(value.size() & 0xFF);
        if (wide)
            block += static_cast<char>((value.size() >> 8) & 0xFF);
        block.append(value.constData(), static_cast<size_t>(value.size()));
    };
    std::string attach{static_cast<char>(isc_spb_version), static_cast<char>(isc_spb_current_version)};
    add(attach, isc_spb_user_name, settings.User.toUtf8(), false);
    add(attach, isc_spb_password, settings.Password.toUtf8(), false);
    // Host srv with port 3051 gives srv/3051:service_mgr; a port of 0 or less leaves the host as
    // it is.
    const QString host = settings.Port > 0 ? settings.Host + "/" + QString::number(settings.Port) : settings.Host;
    const QByteArray service = (host + ":service_mgr").toUtf8();

    ISC_STATUS_ARRAY status{};
    isc_svc_handle handle = 0;
    if (isc_service_attach(status, static_cast<unsigned short>(service.size()), service.constData(), &handle,
                           static_cast<unsigned short>(attach.size()), attach.data()),
        failed(status))
        fail(statusText(status));
    std::string request{static_cast<char>(isc_action_svc_backup)};
    add(request, isc_spb_dbname, settings.Path.toUtf8(), true);
    add(request, isc_spb_bkp_file, backupPath.toUtf8(), true);
    // Held back until after the detach, so that a failed start or query still releases the service
    // handle.
    std::string error;
    if (isc_service_start(status, &handle, nullptr, static_cast<unsigned short>(request.size()), request.data()),
        failed(status)) {
        error = statusText(status);
    } else {
        // The service runs on the server; its output lines end with an empty one.
        const char ask[] = {isc_info_svc_line};
        char answer[1024];
        for (;;) {
            if (isc_service_query(status, &handle, nullptr, 0, nullptr, sizeof ask, ask, sizeof answer, answer),
                failed(status)) {
                error = statusText(status);
                break;
            }
            if (answer[0] != isc_info_svc_line)
                break;
            // After the tag byte come two bytes of length, low byte first, then the line's text.
            const int length = isc_vax_integer(answer + 1, 2);
            if (length == 0)
                break;
        }
    }
    isc_service_detach(status, &handle);
    if (!error.empty())
        fail(error);
}
