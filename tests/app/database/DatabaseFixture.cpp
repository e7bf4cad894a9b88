/*
 * Creates real database files in the test's folder and opens them under numbered connection names
 * that TearDown removes again. Exec and Column then run a statement and turn a result column into
 * text. Exec's queries are forward-only, so their rows can be read just once.
 */
#include "DatabaseFixture.h"

#include <QSqlError>

DatabaseSettings DatabaseFixture::SettingsFor(DatabaseKind kind, const QString& fileName) const
{
    DatabaseSettings settings;
    settings.Kind = kind;
    settings.Path = PathOf(fileName + (kind == DatabaseKind::Firebird ? ".fdb" : ".sqlite"));
    return settings;
}

QSqlDatabase DatabaseFixture::Open(const DatabaseSettings& settings)
{
    // The count of recorded names gives test_1, test_2 and so on. A name is recorded only once
    // OpenDatabase has returned, so a throw leaves TearDown nothing to remove.
    const QString name = QString("test_%1").arg(connections_.size() + 1);
    QSqlDatabase database = OpenDatabase(settings, name);
    connections_ << name;
    return database;
}

QSqlDatabase DatabaseFixture::CreateAndOpen(DatabaseKind kind, const QString& fileName)
{
    const DatabaseSettings settings = SettingsFor(kind, fileName);
    CreateSampleDatabase(settings, ReferenceDate());
    return Open(settings);
}

void DatabaseFixture::TearDown()
{
    for (const QString& name : connections_) {
        // Passing false keeps database() from opening a closed connection again just to close it.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

std::string KindName(const ::testing::TestParamInfo<DatabaseKind>& info)
{
    return info.param == DatabaseKind::Firebird ? "Firebird" : "SQLite";
}

QSqlQuery Exec(const QSqlDatabase& database, const QString& sql, const Bindings& values)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        ADD_FAILURE() << "prepare failed: " << query.lastError().text().toStdString() << "\n" << sql.toStdString();
        return query;
    }
    for (const auto& [name, value] : values)
        query.bindValue(name, value);
    if (!query.exec())
        ADD_FAILURE() << "exec failed: " << query.lastError().text().toStdString() << "\n" << sql.toStdString();
    return query;
}

QStringList Column(QSqlQuery& query, int column)
{
    QStringList values;
    while (query.next())
        values << query.value(column).toString();
    return values;
}
