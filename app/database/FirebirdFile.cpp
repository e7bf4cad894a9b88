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

bool failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

} // namespace

void CreateFirebirdFile(const DatabaseSettings& settings)
{
    requireQuotable(settings.Path, "o caminho", settings.Path);
    requireQuotable(settings.Host, "o nome do servidor", settings.Path);
    requireQuotable(settings.User, "o nome do usuário", settings.Path);
    requireQuotable(settings.Password, "a senha", settings.Path);

    const QString target = DatabaseTarget(settings);
    const QByteArray sql = "CREATE DATABASE '" + QFile::encodeName(target) + "' USER '" + settings.User.toUtf8() +
                           "' PASSWORD '" + settings.Password.toUtf8() +
                           "' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252";

    ISC_STATUS_ARRAY status{};
    isc_db_handle database = 0;
    isc_tr_handle transaction = 0;
    isc_dsql_execute_immediate(status, &database, &transaction, 0, sql.constData(), SQL_DIALECT_V6, nullptr);
    if (failed(status))
        throw EDatabaseError(
            Format("Cannot create the Firebird database %s: %s", {toAnsi(target), Utf8ToAnsi(statusText(status))}));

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
