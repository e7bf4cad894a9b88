// The embedded engine's lock and configuration folders. The engine reads both from the environment
// once, at its first connection, and engines that share a database file must share its lock folder:
// so the folders follow the file, and are the same whoever starts the process and whatever its home.
#include "Database_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Who uses a folder the engine writes in: its owner alone, or every member of the file's group.
struct FolderAccess {
    bool Shared = false;
    gid_t Group = 0;
};

struct EngineFolders {
    std::string Lock, Config;
    FolderAccess Access;
};

// The lock folder this process gave the engine, so that a later file needing another one is refused.
std::string lockWeChose;

QString text(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }

[[noreturn]] void folderFailure(const std::string& path, const QString& why)
{
    Unusable(QString::fromUtf8("Não foi possível usar a pasta %1 do motor Firebird: %2.").arg(text(path), why));
}

std::string groupName(gid_t group)
{
    const ::group* entry = ::getgrgid(group);
    return entry && entry->gr_name ? entry->gr_name : std::to_string(group);
}

[[noreturn]] void refuseShared(const QString& database, const std::string& folder, const QString& why)
{
    Unusable(QString::fromUtf8("O banco de dados %1 é compartilhado com outros usuários, e os programas que o "
                               "usam se coordenam pela pasta %2, que você não pode usar (%3). Peça ao "
                               "administrador que libere essa pasta ao grupo do arquivo, ou use o banco por um "
                               "servidor Firebird (Database/Host em pedhost.ini), como o README explica.")
                 .arg(database, text(folder), why));
}

// A shared folder appears whole, group and mode set, so that a user starting at the same moment never
// finds it half made: it is made under a name of its own and renamed into place unless one is there.
void placeSharedFolder(const std::string& path, const FolderAccess& access, const QString& database)
{
    if (struct stat info; ::lstat(path.c_str(), &info) == 0)
        return;
    const std::string temporary = path + ".new" + std::to_string(::getpid());
    if (::mkdir(temporary.c_str(), 0700) != 0)
        refuseShared(database, path, ErrnoText(errno));
    if (::chown(temporary.c_str(), static_cast<uid_t>(-1), access.Group) != 0 ||
        ::chmod(temporary.c_str(), 02770) != 0 ||
        (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0 && errno != EEXIST)) {
        const int error = errno;
        ::rmdir(temporary.c_str());
        refuseShared(database, path, ErrnoText(error));
    }
    ::rmdir(temporary.c_str()); // still there when another process placed its folder first
}

// Makes the folder (a private one with its parents, each 0700) and insists that it is fit for its use.
void makeFolder(const std::string& path, const FolderAccess& access, const QString& database)
{
    if (!access.Shared)
        MakePrivateFolder(text(path));
    else
        placeSharedFolder(path, access, database);
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) // a link is no folder of ours, wherever it points
        folderFailure(path, ErrnoText(errno));
    if (!S_ISDIR(info.st_mode))
        folderFailure(path, QString::fromUtf8("não é uma pasta"));
    if (!access.Shared) {
        if (info.st_uid != ::getuid())
            folderFailure(path, QString::fromUtf8("ela pertence a outro usuário"));
        if ((info.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0)
            folderFailure(path, ErrnoText(errno));
        return;
    }
    // The engine makes its files 0660: they take the folder's group, which must be the file's.
    const bool fit = info.st_gid == access.Group && (info.st_mode & 02070) == 02070 && !(info.st_mode & 0007);
    if (!fit && (info.st_uid != ::getuid() || ::chown(path.c_str(), static_cast<uid_t>(-1), access.Group) != 0 ||
                 ::chmod(path.c_str(), 02770) != 0))
        refuseShared(database, path,
                     QString::fromUtf8("ela devia ser do grupo %1, com leitura e gravação para o grupo")
                         .arg(text(groupName(access.Group))));
    if (::access(path.c_str(), R_OK | W_OK | X_OK) != 0)
        refuseShared(database, path, ErrnoText(errno));
}

// Points link at target, replacing whatever is there in one step (several processes may start at once).
void placeLink(const std::string& target, const std::string& link)
{
    char current[4096];
    const ssize_t length = ::readlink(link.c_str(), current, sizeof current - 1);
    if (length >= 0 && std::string(current, static_cast<size_t>(length)) == target)
        return;
    const std::string temporary = link + ".new" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (::symlink(target.c_str(), temporary.c_str()) != 0 || ::rename(temporary.c_str(), link.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        folderFailure(link, ErrnoText(error));
    }
}

void copyWhenChanged(const std::string& source, const std::string& copy)
{
    const QFileInfo from(text(source)), to(text(copy));
    if (!from.exists() ||
        (to.exists() && !to.isSymLink() && to.size() == from.size() && to.lastModified() >= from.lastModified()))
        return;
    const QString temporary = text(copy + ".new" + std::to_string(::getpid()));
    QFile::remove(temporary);
    if (!QFile::copy(from.filePath(), temporary) ||
        ::rename(QFile::encodeName(temporary).constData(), copy.c_str()) != 0) {
        QFile::remove(temporary);
        folderFailure(copy, QString::fromUtf8("a cópia de %1 falhou").arg(text(source)));
    }
}

// A file the engine opens that every user of the folder must be able to write (or read).
void placeFile(const std::string& path, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd >= 0) {
        ::fchmod(fd, mode); // past the umask
        ::close(fd);
    }
}

// The engine's root: our firebird.conf, the installed engine's plugins, character sets and messages.
void prepareEngineFolder(const std::string& folder, const FolderAccess& access, const QString& database)
{
#ifdef PED_FIREBIRD_ROOT
    makeFolder(folder, access, database);
    const std::string installed = PED_FIREBIRD_ROOT;
    for (const char* entry : {"plugins", "lib", "UDF", "firebird.msg", "plugins.conf"})
        if (QFileInfo::exists(text(installed + "/" + entry)))
            placeLink(installed + "/" + entry, folder + "/" + entry);
    // The character sets' module is refused through a link (the engine resolves it and finds it
    // outside its root), so it is copied, and copied again when the installed one changes.
    const std::string intl = folder + "/intl";
    if (struct stat info; ::lstat(intl.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        ::unlink(intl.c_str()); // the link an earlier version made
    makeFolder(intl, access, database);
    placeLink(installed + "/intl/fbintl.conf", folder + "/intl/fbintl.conf");
    copyWhenChanged(installed + "/intl/libfbintl.so", folder + "/intl/libfbintl.so");
    const QByteArray config =
        "# Written by pedhost. SuperClassic lets several processes open one database file at once;\n"
        "# the default (Super) takes the file for the first process alone.\n"
        "ServerMode = SuperClassic\n"
        "UdfAccess = None\n";
    const QString configPath = text(folder + "/firebird.conf");
    QFile current(configPath);
    if (!current.open(QIODevice::ReadOnly) || current.readAll() != config) {
        QSaveFile file(configPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size() || !file.commit())
            folderFailure(folder, QString::fromUtf8("firebird.conf não pôde ser gravado (%1)").arg(file.errorString()));
    }
    placeFile(folder + "/databases.conf", 0644);
    placeFile(folder + "/firebird.log", access.Shared ? 0660 : 0600);
    ::setenv("FIREBIRD", folder.c_str(), 1);
#else
    (void)folder, (void)access, (void)database; // an engine whose folders we do not know runs with its own
#endif
}

// The user's own folders, found from the account rather than $HOME, so that every process of the user
// finds the same ones.
EngineFolders ownFolders()
{
    passwd record{};
    passwd* entry = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &entry) != 0 || !entry || !entry->pw_dir ||
        !*entry->pw_dir)
        Unusable(QString::fromUtf8("Não foi possível achar a pasta pessoal do usuário %1 para as pastas do motor "
                                   "Firebird.")
                     .arg(::getuid()));
    // An account whose home is not there (a service account: /nonexistent) gets a folder of its
    // own under /tmp, named by its number, so every process of it still finds the same one.
    struct stat home;
    const bool hasHome = ::stat(entry->pw_dir, &home) == 0 && S_ISDIR(home.st_mode) && home.st_uid == ::getuid();
    if (hasHome) {
        const std::string base = std::string(entry->pw_dir) + "/.cache/ped03400/firebird";
        return {base + "/lock", base + "/conf", {}};
    }
    const std::string own = "/tmp/ped03400-" + std::to_string(::getuid());
    makeFolder(own, {}, {}); // ours alone (0700), or refused: another user could swap what is inside
    return {own + "/firebird/lock", own + "/firebird/conf", {}};
}

// Whether every folder from path up to the root lets someone besides its owner through.
bool othersCanPass(QString folder)
{
    for (;;) {
        struct stat info;
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !(info.st_mode & (S_IXGRP | S_IXOTH)))
            return false;
        if (folder == "/")
            return true;
        folder = QFileInfo(folder).path();
    }
}

EngineFolders foldersFor(const DatabaseSettings& settings)
{
    if (!IsLocalFile(settings) || settings.Path.isEmpty())
        return ownFolders(); // the client library on its own: no file of ours
    const QString real = QFileInfo(settings.Path).canonicalFilePath();
    struct stat info;
    if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &info) != 0)
        return ownFolders(); // a file still to be made is made for its owner alone
    const QString where = DatabaseTarget(settings);
    const QString folder = QFileInfo(real).path();
    const bool shared = (info.st_mode & (S_IWGRP | S_IWOTH)) && othersCanPass(folder);
    if (!shared) {
        if (info.st_uid != ::getuid()) // only root gets this far
            Unusable(QString::fromUtf8("O banco de dados %1 é de outro usuário, e só ele pode abri-lo. Abra-o como "
                                       "esse usuário, ou compartilhe-o pelo servidor Firebird (Database/Host).")
                         .arg(where));
        return ownFolders();
    }
    if (::getuid() == 0) // the engine would hand its lock files to its own account, shutting the others out
        Unusable(QString::fromUtf8("O banco de dados %1 é compartilhado com outros usuários e não pode ser aberto "
                                   "pelo administrador (root): os arquivos de trava do motor deixariam de ser "
                                   "dos usuários. Abra-o como um deles, ou use o servidor Firebird "
                                   "(Database/Host).")
                     .arg(where));
    const std::string base = QFile::encodeName(folder).toStdString() + "/.ped03400-firebird";
    return {base + "/lock", base + "/conf", {true, info.st_gid}};
}

void prepare(const EngineFolders& folders, const QString& database)
{
    auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return !value || !*value;
    };
    const bool makeLock = unset("FIREBIRD_LOCK"), makeConfig = unset("FIREBIRD");
    if (!makeLock && !lockWeChose.empty() && lockWeChose != folders.Lock)
        Unusable(QString::fromUtf8("O banco de dados %1 precisa da pasta de trava %2, mas este programa já usa a "
                                   "pasta %3 para outro banco. Abra-o em outra execução do programa.")
                     .arg(database, text(folders.Lock), text(lockWeChose)));
    if (folders.Access.Shared && (makeLock || makeConfig))
        makeFolder(QFileInfo(text(folders.Lock)).path().toStdString(), folders.Access, database);
    if (makeLock) {
        makeFolder(folders.Lock, folders.Access, database);
        if (folders.Access.Shared) {
            // The engine makes its lock files and only then opens them to the group: a second user
            // starting in between was refused. The first is there beforehand, and what the engine
            // makes later leaves this process already open to the group.
            placeFile(folders.Lock + "/fb_init", 0660);
            ::umask(::umask(0) & ~mode_t(070));
        }
        ::setenv("FIREBIRD_LOCK", folders.Lock.c_str(), 1);
        lockWeChose = folders.Lock;
    }
    if (makeConfig)
        prepareEngineFolder(folders.Config, folders.Access, database);
}

} // namespace

void PrepareFirebirdEngine(const DatabaseSettings& settings)
{
    // Connections opened on several threads at once (readers, many clients) settle the folders one at a time.
    static std::mutex settling;
    const std::lock_guard<std::mutex> hold(settling);
    prepare(foldersFor(settings), DatabaseTarget(settings));
}

void MakePrivateFolder(const QString& path)
{
    const std::string folder = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toStdString();
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            Unusable(QString::fromUtf8("Não foi possível criar a pasta %1. Confira as permissões ou escolha outro "
                                       "caminho para o banco de dados.")
                         .arg(text(part)),
                     ErrnoText(errno));
        if (slash == std::string::npos)
            break;
    }
}
