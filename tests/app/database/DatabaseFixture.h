#pragma once
#include "Database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// Real database files in a folder of the test's own (ctest runs tests in parallel processes).
class DatabaseFixture : public ::testing::Test {
protected:
    static TDateTime ReferenceDate() { return EncodeDate(2024, 3, 15); }

    QString PathOf(const QString& fileName) const { return folder_.filePath(fileName); }
    DatabaseSettings SettingsFor(DatabaseKind kind, const QString& fileName) const;
    // Opened under a fresh connection name, closed when the test ends.
    QSqlDatabase Open(const DatabaseSettings& settings);
    // A new sample database of that kind, opened.
    QSqlDatabase CreateAndOpen(DatabaseKind kind, const QString& fileName = "sample");

    void TearDown() override;

private:
    QTemporaryDir folder_;
    QStringList connections_;
};

inline void PrintTo(DatabaseKind kind, std::ostream* out)
{
    *out << (kind == DatabaseKind::Firebird ? "Firebird" : "SQLite");
}

class DatabaseKindTest : public DatabaseFixture, public ::testing::WithParamInterface<DatabaseKind> {};
std::string KindName(const ::testing::TestParamInfo<DatabaseKind>& info);

using Bindings = std::vector<std::pair<QString, QVariant>>;
// Runs sql with the named values bound; a failing statement fails the test through ADD_FAILURE.
QSqlQuery Exec(const QSqlDatabase& database, const QString& sql, const Bindings& values = {});
// One column of every row, in the order the query returns them.
QStringList Column(QSqlQuery& query, int column = 0);
