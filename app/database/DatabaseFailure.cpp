// The database's failures told as Portuguese sentences that say what to do.
#include "Database_p.h"

namespace {

// Sets a host or user name apart from the sentence around it.
QString quoted(const QString& text) { return QString::fromUtf8("“") + text + QString::fromUtf8("”"); }

} // namespace

// Searches the driver's text for known fragments and takes the first group that matches, so the
// order of the groups is part of the logic. Text that fits none gets the general sentence, so
// there is a message for every failure.
EDatabaseUnusable DescribeDatabaseFailure(const DatabaseSettings& settings, const QString& driverText)
{
    // Lowered once for the comparisons, so the fragments listed below must be written in lower
    // case or they will never match.
    const QString text = driverText.toLower();
    auto has = [&](std::initializer_list<const char*> words) {
        for (const char* word : words)
            if (text.contains(QString::fromLatin1(word)))
                return true;
        return false;
    };
    // The same form of the name that DatabaseTarget gives elsewhere: host and path for a server,
    // the absolute path for a local file.
    const QString where = DatabaseTarget(settings);
    // For example, a text ending in "No such file or directory" passes the network, login, lock
    // and permission groups and picks the sentence that suggests creating a database. The network
    // group is tried only for a server, and its sentence names the host and port without the path.
    // The login sentence fills both places with one arg call, so a "%2" inside the path is not
    // taken for a placeholder.
    QString message;
    if (!IsLocalFile(settings) &&
        has({"unable to complete network request", "failed to establish a connection", "connection refused",
             "connection shutdown", "error reading data from the connection", "error writing data to the connection",
             "connection lost", "network"}))
        message = QString::fromUtf8("Não foi possível conectar ao servidor de banco de dados %1. Verifique se o "
                                    "servidor está em execução e confira Database/Host e Database/Port em "
                                    "pedhost.ini.")
                      .arg(quoted(settings.Port > 0 ? settings.Host + "/" + QString::number(settings.Port)
                                                    : settings.Host));
    else if (has({"user name and password are not defined", "login"}))
        message = QString::fromUtf8("O banco de dados %1 recusou o usuário %2. Confira Database/User e "
                                    "Database/Password em pedhost.ini (ou a variável PED_DB_PASSWORD).")
                      .arg(where, quoted(settings.User));
    else if (has({"\"lock\" operation", "database is locked", "database already opened", "object in use"}))
        message = QString::fromUtf8("O banco de dados %1 está em uso exclusivo por outro programa. Feche esse "
                                    "programa e tente de novo.")
                      .arg(where);
    else if (has({"permission denied", "readonly database", "read-only"}))
        message = QString::fromUtf8("Sem permissão para abrir o banco de dados %1. Confira as permissões do "
                                    "arquivo e da pasta.")
                      .arg(where);
    else if (has({"no such file or directory", "does not exist"}))
        message = QString::fromUtf8("O banco de dados %1 não existe. Confira Database/Path em pedhost.ini ou a "
                                    "opção --db; para criar um banco novo use \"pedhost db init\".")
                      .arg(where);
    else if (has({"not a valid database", "file is not a database", "consistency check", "is not defined",
                  "file size is less than expected", "malformed", "unsupported on-disk structure", "wrong page type",
                  "checksum", "corrupt", "\"read\" operation"}))
        message = QString::fromUtf8("O arquivo %1 não é um banco de dados utilizável: está danificado ou não é "
                                    "um banco de dados. Restaure uma cópia de segurança ou crie um banco novo "
                                    "com \"pedhost db init\".")
                      .arg(where);
    else
        message = QString::fromUtf8("Não foi possível abrir o banco de dados %1. Confira as configurações do "
                                    "banco de dados em pedhost.ini; os detalhes técnicos estão abaixo.")
                      .arg(where);
    // The details keep the driver's text as it came, not the lowered copy, so its file names and
    // codes can be read or searched for exactly.
    return EDatabaseUnusable(message, driverText);
}
