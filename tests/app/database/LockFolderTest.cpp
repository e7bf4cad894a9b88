#include "Database.h"
#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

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
        return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? info.st_mode & 0777 : 0;
    }

    QTemporaryDir folder_;

private:
    static constexpr const char* kVariables[] = {"FIREBIRD_LOCK", "FIREBIRD", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME",
                                                 "HOME"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(LockFolderTest, AFolderTheUserSetIsKept)
{
    Set("FIREBIRD_LOCK", folder_.filePath("mine"));
    Set("XDG_RUNTIME_DIR", folder_.path());
    EnsureFirebirdLockFolder();
    EXPECT_EQ(Lock(), folder_.filePath("mine").toStdString());
    EXPECT_FALSE(QDir(folder_.filePath("ped03400-firebird")).exists());
}

TEST_F(LockFolderTest, TheRuntimeFolderComesFirst)
{
    Set("XDG_RUNTIME_DIR", folder_.path());
    Set("HOME", folder_.filePath("home"));
    EnsureFirebirdLockFolder();
    const QString expected = folder_.filePath("ped03400-firebird");
    EXPECT_EQ(Lock(), expected.toStdString());
    EXPECT_EQ(ModeOf(expected), 0700u);
}

TEST_F(LockFolderTest, WithoutARuntimeFolderTheCacheFolderIsMadeWithItsParents)
{
    Set("HOME", folder_.path());
    EnsureFirebirdLockFolder();
    const QString expected = folder_.filePath(".cache/ped03400/firebird-lock");
    EXPECT_EQ(Lock(), expected.toStdString());
    EXPECT_EQ(ModeOf(expected), 0700u);
}

TEST_F(LockFolderTest, AnOwnFolderOpenToOthersIsClosed)
{
    const QString expected = folder_.filePath("ped03400-firebird");
    ASSERT_TRUE(QDir().mkdir(expected));
    ::chmod(expected.toLocal8Bit().constData(), 0777);
    Set("XDG_RUNTIME_DIR", folder_.path());
    EnsureFirebirdLockFolder();
    EXPECT_EQ(ModeOf(expected), 0700u);
}

TEST_F(LockFolderTest, AFileInThePlaceOfTheFolderIsAClearError)
{
    QFile file(folder_.filePath("ped03400-firebird"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Set("XDG_RUNTIME_DIR", folder_.path());
    try {
        EnsureFirebirdLockFolder();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find(file.fileName().toStdString()), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("not a folder"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(Lock(), "");
}

} // namespace
