#include "DatabaseFixture.h"
#include "Exceptions.h"

#include <QFile>

namespace
{

std::string openError(const DatabaseSettings& settings, const QString& connectionName)
{
    try {
        OpenDatabase(settings, connectionName);
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return "no error";
}

} // namespace

using OpenDatabaseTest = DatabaseKindTest;

TEST_P(OpenDatabaseTest, MissingFileIsAClearErrorAndStaysMissing)
{
    const DatabaseSettings settings = SettingsFor(GetParam(), "absent");
    const std::string message = openError(settings, "absent");
    EXPECT_NE(message.find(settings.Path.toStdString()), std::string::npos) << message;
    EXPECT_NE(message.find("does not exist"), std::string::npos) << message;
    EXPECT_FALSE(QFile::exists(settings.Path)); // SQLite would quietly make an empty one
    EXPECT_FALSE(QSqlDatabase::contains("absent"));
}

TEST_P(OpenDatabaseTest, GarbageFileIsAClearErrorWithTheDriversMessage)
{
    const DatabaseSettings settings = SettingsFor(GetParam(), "garbage");
    {
        QFile file(settings.Path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 1000; ++i)
            file.write("this is not a database file, only text that fills some pages\n");
    }
    const std::string message = openError(settings, "garbage");
    EXPECT_EQ(message.rfind("Cannot open the database " + settings.Path.toStdString() + ": ", 0), 0u)
        << message;
    EXPECT_GT(message.size(), ("Cannot open the database " + settings.Path.toStdString() + ": ").size() + 10)
        << message;
    EXPECT_FALSE(QSqlDatabase::contains("garbage"));
}

TEST_P(OpenDatabaseTest, SampleIsCreatedOnFirstUseOnly)
{
    const DatabaseSettings settings = SettingsFor(GetParam(), "first-use");
    {
        OpenedDatabase first = OpenOrCreateSampleDatabase(settings, "first", ReferenceDate());
        EXPECT_TRUE(first.Created);
        QSqlQuery branches = Exec(first.Database, "SELECT COUNT(*) FROM FILIAL");
        EXPECT_EQ(Column(branches), QStringList{"4"});
        Exec(first.Database, "DELETE FROM ITEMPEDIDO");
        first.Database.close();
    }
    QSqlDatabase::removeDatabase("first");

    {
        OpenedDatabase second = OpenOrCreateSampleDatabase(settings, "second", ReferenceDate());
        EXPECT_FALSE(second.Created);
        QSqlQuery items = Exec(second.Database, "SELECT COUNT(*) FROM ITEMPEDIDO");
        EXPECT_EQ(Column(items), QStringList{"0"}); // the same file, not a new sample
        second.Database.close();
    }
    QSqlDatabase::removeDatabase("second");
}

TEST_P(OpenDatabaseTest, ConnectionNameInUseIsRefused)
{
    const DatabaseSettings settings = SettingsFor(GetParam(), "sample");
    CreateSampleDatabase(settings, ReferenceDate());
    {
        QSqlDatabase first = OpenDatabase(settings, "twice");
        const std::string message = openError(settings, "twice");
        EXPECT_NE(message.find("already open"), std::string::npos) << message;
        EXPECT_TRUE(first.isOpen()); // the first connection is left alone
        first.close();
    }
    QSqlDatabase::removeDatabase("twice");
}

INSTANTIATE_TEST_SUITE_P(Kinds, OpenDatabaseTest,
                         ::testing::Values(DatabaseKind::Firebird, DatabaseKind::SQLite), KindName);
