#include "HostSettings.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(HostSettings, BranchCodesTakeTheirStoredForm)
{
    struct CodeCase {
        const char* given;
        const char* stored;
    };
    const CodeCase cases[] = {{"2", "0002"}, {" 10 ", "0010"}, {"0001", "0001"}, {"00001", "00001"}, {"", "0000"}};
    for (const CodeCase& c : cases)
        EXPECT_EQ(StoredBranchCode(QString::fromUtf8(c.given)), c.stored) << c.given;
}

// The file may hold the database password: the owner's only, in a folder of the owner's only.
TEST(HostSettings, TheFirstFileIsTheOwnersOnly)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("ped03400/pedhost.ini");
    const HostSettings s = HostSettings::Load(file);
    EXPECT_EQ(s.BranchCode, "0001");
    EXPECT_EQ(QFileInfo(file).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(QFileInfo(QFileInfo(file).path()).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                                   QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

TEST(HostSettings, AnEmptyDatabasePathIsTheDefault)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pedhost.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Database]\nPath=\nKind=firebird\n");
    }
    EXPECT_EQ(HostSettings::Load(file).Database.Path, HostSettings::DefaultDatabasePath());
}

TEST(HostSettings, AFileWithAPasswordIsClosedToOthers)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pedhost.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Database]\nPassword=secret\n[Branch]\nCode=3\n");
    }
    ASSERT_TRUE(
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const HostSettings s = HostSettings::Load(file);
    EXPECT_EQ(s.BranchCode, "0003");
    EXPECT_FALSE(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther));
}

TEST(HostSettings, AFileThatCannotBeReadIsAnErrorNamingIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pedhost.ini");
    ASSERT_TRUE(QDir().mkpath(file));
    try {
        HostSettings::Load(file);
        FAIL() << "a folder in the file's place was read as settings";
    } catch (const EReadError& e) {
        EXPECT_NE(AnsiToUtf8(e.Message()).find(file.toStdString()), std::string::npos) << AnsiToUtf8(e.Message());
        EXPECT_FALSE(e.Detail().empty());
    }
}

} // namespace
