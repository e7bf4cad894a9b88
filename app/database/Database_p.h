#pragma once
// What the database layer's own files share: text conversions, the refusal, and a connection of its own.
#include "Database.h"

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <cstring>

inline AnsiString ToAnsiText(const QString& text) { return Utf8ToAnsi(text.toUtf8().toStdString()); }
inline QString FromAnsiText(const std::string& text) { return QString::fromStdString(AnsiToUtf8(text)); }
inline QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A file we can see: always for SQLite, for Firebird unless a server holds it.
inline bool IsLocalFile(const DatabaseSettings& settings)
{
    return settings.Kind == DatabaseKind::SQLite || settings.Host.isEmpty();
}

[[noreturn]] inline void Unusable(const QString& message, const QString& details = {})
{
    throw EDatabaseUnusable(message, details);
}

inline QString UniqueConnectionName()
{
    static std::atomic<int> counter{0};
    return QString("pedhost_database_work_%1").arg(++counter);
}

// Runs work on the database under a connection of its own, closed afterwards whatever happens.
template <class Work> void WithConnection(const DatabaseSettings& settings, Work work)
{
    const QString name = UniqueConnectionName();
    try {
        QSqlDatabase database = OpenDatabase(settings, name);
        work(database);
        database.close();
    } catch (...) {
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    QSqlDatabase::removeDatabase(name);
}

// The schema, the routines and (with Sample) the sample into an open database; counts what it holds.
void FillDatabase(QSqlDatabase& database, const DatabaseSettings& settings, const InitOptions& options,
                  InitResult& result);
// One of this program's SQL scripts run on the database.
void RunSchemaScript(QSqlDatabase& database, bool routines, const DatabaseSettings& settings);
// Whether any table of the order module is there.
bool HasAnyOrderTable(const QSqlDatabase& database);
// Rows of a table, or -1 when it cannot be counted.
int CountRows(QSqlDatabase& database, const char* table);
