/*
 * Provides the Firebird file the scale benchmarks read, building it on first use or taking up one
 * an earlier run left behind. The size comes first, since both the file's name and the number of
 * generated rows depend on it. A new file is created with the sample's schema and rows under a
 * temporary name, emptied, refilled at scale in one transaction, given fresh index statistics and
 * only then renamed. A failure on the way is thrown as EDatabaseError, and the final name is then
 * not taken.
 */
#include "ScaleDatabase.h"

#include "Connections.h"
#include "Exceptions.h"
#include "SampleData_p.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Named anew whenever the generated data changes, so that a file of older data is never reused;
// another size has a name of its own.
QString fileName()
{
    const int clients = Scale().Clients;
    // Only the client count is in the name, because the order count follows from it and MaxItems
    // stays at its default. The default 100,000 gives scale-2.fdb, 5,000 gives scale-2-5000.fdb.
    return clients == ScaleSize().Clients ? QString("scale-2.fdb") : QString("scale-2-%1.fdb").arg(clients);
}
// Not part of the file name, so changing it calls for a new name as well, or files with the old
// dates would be reused.
const QDate kReferenceDate(2026, 11, 30);

[[noreturn]] void fail(const char* what, const QSqlQuery& query)
{
    throw EDatabaseError(
        Format("Cannot fill the scale database (%s): %s", {what, FromQString(query.lastError().text())}));
}

// The sample's generator at scale.
void insertRows(QSqlDatabase& db, QDate reference)
{
    SampleInserter inserter(db);
    // Each row goes to the inserter as the generator hands it over, so this function keeps no list
    // of them. It runs inside the transaction fill() has opened.
    GenerateSampleRows(
        reference, {Scale().Clients, Scale().Orders, Scale().MaxItems},
        {[&](const SampleClient& c) { inserter.Insert(c); }, [&](const SampleOrder& o) { inserter.Insert(o); }});
}

// Indexes made on empty tables keep the selectivity of empty tables until told otherwise.
void refreshIndexStatistics(QSqlDatabase& db)
{
    QSqlQuery names(db);
    if (!names.exec("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        fail("index names", names);
    // The names are read to the end before the first SET STATISTICS runs. TRIM has taken off the
    // blanks that pad them in the system table, so they can be put in quotes.
    QStringList indexes;
    while (names.next())
        indexes << names.value(0).toString();
    for (const QString& index : indexes) {
        QSqlQuery statistics(db);
        if (!statistics.exec("SET STATISTICS INDEX \"" + index + "\""))
            fail("index statistics", statistics);
    }
}

void fill(const DatabaseSettings& settings)
{
    // The inner block ends the life of the database handle and its queries before removeDatabase,
    // since Qt expects no handle to a connection to remain when it is removed.
    const QString connection = "bench_scale_fill";
    {
        QSqlDatabase db = OpenDatabase(settings, connection);
        if (!db.transaction())
            throw EDatabaseError("Cannot start the transaction for the scale data: " +
                                 FromQString(db.lastError().text()));
        QSqlQuery clear(db);
        // The sample's own rows make way for the scaled ones.
        if (!clear.exec("DELETE FROM ITEMPEDIDO") || !clear.exec("DELETE FROM PEDIDO") ||
            !clear.exec("DELETE FROM CLIENTE"))
            fail("sample rows", clear);
        insertRows(db, kReferenceDate);
        if (!db.commit())
            throw EDatabaseError("Cannot commit the scale data: " + FromQString(db.lastError().text()));
        // Comes after the commit, so that the statistics are computed from the scaled rows.
        refreshIndexStatistics(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

const ScaleSize& Scale()
{
    static const ScaleSize size = [] {
        ScaleSize s;
        if (const char* clients = std::getenv("PED_BENCH_CLIENTS"); clients && *clients) {
            char* end = nullptr;
            const long n = std::strtol(clients, &end, 10);
            // Trailing text such as "5000x" is refused through *end, and a number too large for
            // long is clamped by strtol and fails the upper bound.
            if (*end || n < 250 || n > 10000000)
                throw EDatabaseError(AnsiString("PED_BENCH_CLIENTS must be a number of clients from 250 to "
                                                "10000000, not '") +
                                     clients + "'");
            s.Clients = static_cast<int>(n);
            // Multiplied before dividing, so an odd count loses only the half: 251 clients give
            // 1255 / 2 = 627 orders.
            s.Orders = static_cast<int>(n * 5 / 2);
        }
        return s;
    }();
    return size;
}

TDateTime ScaleReferenceDate()
{
    return EncodeDate(kReferenceDate.year(), kReferenceDate.month(), kReferenceDate.day());
}

namespace {

DatabaseSettings makeScaleDatabase()
{
    // Static because the folder is deleted with this object, and the path returned must stay
    // usable after the function ends.
    static std::unique_ptr<QTemporaryDir> temporary;
    QString folder;
    if (const char* named = std::getenv("PED_BENCH_DIR"); named && *named) {
        folder = QString::fromLocal8Bit(named);
        if (!QDir().mkpath(folder))
            throw EDatabaseError("Cannot make the folder PED_BENCH_DIR names: " + FromQString(folder));
    } else {
        temporary = std::make_unique<QTemporaryDir>();
        if (!temporary->isValid())
            throw EDatabaseError("Cannot make a temporary folder: " + FromQString(temporary->errorString()));
        folder = temporary->path();
    }
    DatabaseSettings settings;
    settings.Path = QDir(folder).filePath(fileName());
    // Existence is the only test made, which is enough because a file gets this name only after it
    // has been filled.
    if (QFile::exists(settings.Path)) {
        std::fprintf(stderr, "bench_scale: reusing %s\n", settings.Path.toUtf8().constData());
        InstallFirebirdRoutines(settings); // this checkout's, over those the file was made with
        return settings;
    }

    DatabaseSettings building = settings;
    building.Path = settings.Path + ".part";
    QFile::remove(building.Path); // left by an interrupted run
    std::fprintf(stderr, "bench_scale: making %s (%d clients, %d orders of 1 to %d items)...\n",
                 settings.Path.toUtf8().constData(), Scale().Clients, Scale().Orders, Scale().MaxItems);
    QElapsedTimer timer;
    timer.start();
    CreateSampleDatabase(building, ScaleReferenceDate());
    fill(building);
    // fill() has closed its connection by now. QFile::rename does not overwrite, so a file that
    // has meanwhile appeared under the final name ends in this error.
    if (!QFile::rename(building.Path, settings.Path))
        throw EDatabaseError("Cannot rename " + FromQString(building.Path) + " to " + FromQString(settings.Path));
    std::fprintf(stderr, "bench_scale: made in %.0f s\n", static_cast<double>(timer.elapsed()) / 1000);
    return settings;
}

} // namespace

// One file for the whole run, whichever benchmark asks first.
DatabaseSettings ScaleDatabase()
{
    static const DatabaseSettings settings = makeScaleDatabase();
    return settings;
}
