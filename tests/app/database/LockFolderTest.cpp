/*
 * Checks which lock folder PrepareFirebirdEngine chooses, by reading the FIREBIRD_LOCK variable it
 * leaves in the process environment. Each test makes an empty file with a chosen mode and owner,
 * because the choice depends on who may write the database, and then looks at the variable, the
 * folders made or the refusal text. The fixture starts each test with the relevant variables unset
 * and restores them afterwards, so no test sees another's result. Some outcomes depend on whether
 * the tests run as root.
 */
#include "Database.h"
#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets the variables a test needs and puts the process environment back afterwards.
class LockFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override
    {
        // A variable that was unset before is removed, not set to an empty string, because getenv
        // tells the two apart.
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    static void Set(const char* name, const QString& value) { ::setenv(name, value.toLocal8Bit().constData(), 1); }
    static std::string Lock()
    {
        const char* value = std::getenv("FIREBIRD_LOCK");
        return value ? value : "";
    }
    static unsigned ModeOf(const QString& path)
    {
        struct stat info;
        // A failed stat gives 0, so a missing folder cannot pass for one with mode 0700. The mask
        // drops the setgid and sticky bits.
        return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? info.st_mode & 0777 : 0;
    }

    QTemporaryDir folder_;

private:
    static constexpr const char* kVariables[] = {"FIREBIRD_LOCK", "FIREBIRD", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME",
                                                 "HOME"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// A Firebird file in the test's folder, made with the given mode.
DatabaseSettings fileIn(const QString& path, mode_t mode)
{
    // The mode is applied to the finished file with chmod, which the umask does not affect.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    DatabaseSettings settings;
    settings.Path = path;
    return settings;
}

// Returns the text as UTF-8 so that it can be searched for the accented literals in this source.
// If nothing is thrown, "no error" makes the caller's search fail with a readable message.
std::string refusalOf(const DatabaseSettings& settings)
{
    try {
        PrepareFirebirdEngine(settings);
    } catch (const EDatabaseError& e) {
        return AnsiToUtf8(e.Message());
    }
    return "no error";
}

TEST_F(LockFolderTest, AFolderTheUserSetIsKept)
{
    Set("FIREBIRD_LOCK", folder_.filePath("mine"));
    PrepareFirebirdEngine(fileIn(folder_.filePath("x.fdb"), 0600));
    EXPECT_EQ(Lock(), folder_.filePath("mine").toStdString());
}

// Processes of one user with different homes (a service, sudo -E, a test) must still meet in one folder.
TEST_F(LockFolderTest, APrivateFileUsesTheAccountsOwnFoldersWhateverTheHome)
{
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
        Set(name, folder_.filePath("elsewhere"));
    PrepareFirebirdEngine(fileIn(folder_.filePath("x.fdb"), 0644)); // others may read it, but not write it
    // The expected path comes from the account database, not from HOME, which the test has just
    // pointed elsewhere. The folders checked here are therefore in the real home, outside the
    // temporary folder.
    const QString base = QString::fromLocal8Bit(::getpwuid(::getuid())->pw_dir) + "/.cache/ped03400/firebird";
    EXPECT_EQ(Lock(), (base + "/lock").toStdString());
    EXPECT_EQ(ModeOf(base + "/lock"), 0700u);
    EXPECT_EQ(std::string(std::getenv("FIREBIRD")), (base + "/conf").toStdString());
    QFile config(base + "/conf/firebird.conf");
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_TRUE(config.readAll().contains("ServerMode = SuperClassic"));
    EXPECT_FALSE(QFileInfo::exists(folder_.filePath("elsewhere")));
}

// QTemporaryDir gives its folder to the owner alone, so it is first opened to 0755; otherwise
// other users could not reach the shared file. Mode 0660 lets the group write, unlike the 0644 of
// the private case above.
TEST_F(LockFolderTest, AFileOtherUsersWriteHasTheSharedFolderBesideItOrARefusalForRoot)
{
    ::chmod(QFile::encodeName(folder_.path()).constData(), 0755);
    const QString shared = folder_.filePath("shared");
    ASSERT_TRUE(QDir().mkdir(shared));
    ::chmod(QFile::encodeName(shared).constData(), 02770);
    const DatabaseSettings settings = fileIn(shared + "/x.fdb", 0660);
    if (::getuid() == 0) {
        const std::string message = refusalOf(settings);
        EXPECT_NE(message.find("pelo administrador (root)"), std::string::npos) << message;
        EXPECT_NE(message.find("servidor Firebird"), std::string::npos) << message;
        EXPECT_EQ(Lock(), "");
        return;
    }
    PrepareFirebirdEngine(settings);
    const QString lock = shared + "/.ped03400-firebird/lock";
    EXPECT_EQ(Lock(), lock.toStdString());
    struct stat folder, file;
    ASSERT_EQ(::stat(QFile::encodeName(lock).constData(), &folder), 0);
    ASSERT_EQ(::stat(QFile::encodeName(settings.Path).constData(), &file), 0);
    // The wider mask keeps the setgid bit: 02770 is full access for owner and group plus setgid.
    EXPECT_EQ(folder.st_mode & 07777, 02770u);
    EXPECT_EQ(folder.st_gid, file.st_gid);
}

TEST_F(LockFolderTest, AnotherUsersPrivateFileIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can reach another user's private file";
    const DatabaseSettings settings = fileIn(folder_.filePath("theirs.fdb"), 0600);
    // Giving the file away needs root, hence the skip above. With mode 0600 its new owner is the
    // only ordinary user who can open it.
    ASSERT_EQ(::chown(QFile::encodeName(settings.Path).constData(), 65534, 65534), 0);
    const std::string message = refusalOf(settings);
    EXPECT_NE(message.find("é de outro usuário, e só ele pode abri-lo"), std::string::npos) << message;
    EXPECT_EQ(Lock(), "");
}

} // namespace
