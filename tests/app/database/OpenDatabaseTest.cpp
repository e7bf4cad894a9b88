/*
 * Checks how opening a database behaves when the file is missing, damaged, not yet created or
 * already open under the same connection name, for Firebird and SQLite alike. openError turns the
 * exception into UTF-8 strings that the tests can search. These tests choose their own connection
 * names and bypass the fixture's Open, so each test that opens a connection must also remove it.
 */
#include "DatabaseFixture.h"
#include "Exceptions.h"

#include <QFile>

namespace {

struct OpenFailure {
    std::string Message, Details; // UTF-8
};

// EDatabaseUnusable is tried first so that its Detail is kept. An EDatabaseError leaves Details
// empty, which the broken-file test would report as a failure.
OpenFailure openError(const DatabaseSettings& settings, const QString& connectionName)
{
    try {
        OpenDatabase(settings, connectionName);
    } catch (const EDatabaseUnusable& e) {
        return {AnsiToUtf8(e.Message()), AnsiToUtf8(e.Detail())};
    } catch (const EDatabaseError& e) {
        return {AnsiToUtf8(e.Message()), ""};
    }
    return {"no error", ""};
}

} // namespace

using OpenDatabaseTest = DatabaseKindTest;

TEST_P(OpenDatabaseTest, MissingFileIsAClearErrorAndStaysMissing)
{
    const DatabaseSettings settings = SettingsFor(GetParam(), "absent");
    const std::string message = openError(settings, "absent").Message;
    EXPECT_NE(message.find("O banco de dados " + settings.Path.toStdString() + " não existe"), std::string::npos)
        << message;
    EXPECT_NE(message.find("pedhost db init"), std::string::npos) << message;
    EXPECT_FALSE(QFile::exists(settings.Path)); // SQLite would quietly make an empty one
    EXPECT_FALSE(QSqlDatabase::contains("absent"));
}

// A broken file, as an interrupted copy or a crash leaves it: the sentence names the file, the
// driver's own text is only the detail.
TEST_P(OpenDatabaseTest, BrokenFilesAreNamedAndTheDriversTextIsTheDetail)
{
    const DatabaseSettings sample = SettingsFor(GetParam(), "whole");
    CreateSampleDatabase(sample, ReferenceDate());
    QFile whole(sample.Path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QByteArray text = QByteArray("this is not a database file, only text that fills some pages\n").repeated(1000);
    // Three kinds of damage: no database content at all, a file cut to its first third, and one
    // whose first 4096 bytes are zero while the rest stays intact.
    const std::pair<const char*, QByteArray> broken[] = {
        {"text", text},
        {"truncated", bytes.left(bytes.size() / 3)},
        {"zeroed-header", QByteArray(4096, '\0') + bytes.mid(4096)},
    };
    for (const auto& [name, content] : broken) {
        const DatabaseSettings settings = SettingsFor(GetParam(), name);
        {
            // The inner block closes the file, so its content is written out before OpenDatabase
            // reads it.
            QFile file(settings.Path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const OpenFailure failure = openError(settings, name);
        // Searching backwards from position 0 can only match at the start, so a result of 0 means
        // the message begins with this sentence.
        EXPECT_EQ(failure.Message.rfind(
                      "O arquivo " + settings.Path.toStdString() + " não é um banco de dados utilizável", 0),
                  0u)
            << name << ": " << failure.Message << " / " << failure.Details;
        EXPECT_FALSE(failure.Details.empty()) << name;
        EXPECT_FALSE(QSqlDatabase::contains(name));
    }
}

TEST_P(OpenDatabaseTest, SampleIsCreatedOnFirstUseOnly)
{
    const DatabaseSettings settings = SettingsFor(GetParam(), "first-use");
    {
        // The block destroys the database handle and the query before removeDatabase runs; Qt
        // warns that the connection is still in use if either one survives.
        OpenedDatabase first = OpenOrCreateSampleDatabase(settings, "first", ReferenceDate());
        EXPECT_TRUE(first.Created);
        QSqlQuery branches = Exec(first.Database, "SELECT COUNT(*) FROM FILIAL");
        EXPECT_EQ(Column(branches), QStringList{"4"});
        // Emptying the table marks the file. A sample created anew would have items again, so the
        // count of 0 after the second opening proves that the file was reused.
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
        const std::string message = openError(settings, "twice").Message;
        EXPECT_NE(message.find("already open"), std::string::npos) << message;
        EXPECT_TRUE(first.isOpen()); // the first connection is left alone
        first.close();
    }
    // The fixture did not record this name, so TearDown would leave the connection registered.
    QSqlDatabase::removeDatabase("twice");
}

// OpenDatabaseTest is only an alias for the class, but googletest goes by the suite name, so it
// needs an instantiation of its own.
INSTANTIATE_TEST_SUITE_P(Kinds, OpenDatabaseTest, ::testing::Values(DatabaseKind::Firebird, DatabaseKind::SQLite),
                         KindName);
