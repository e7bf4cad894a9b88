// Filling a database: this program's schema, the Firebird routines and the sample rows.
#include "Database_p.h"
#include "Package.h"
#include "SampleData_p.h"
#include "SqlScript_p.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

extern const PackageResource DatabaseSchemaScript[];
extern const PackageResource FirebirdRoutinesScript[];

namespace {

// MissingTable reports the first absent name in this order.
const char* const kTables[] = {"FILIAL", "CLIENTE", "PEDIDO", "ITEMPEDIDO"};

// Keeps the calendar day and drops any time of day.
QDate toQDate(TDateTime date)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    return QDate(year, month, day);
}

} // namespace

void RunSchemaScript(QSqlDatabase& database, bool routines, const DatabaseSettings& settings)
{
    // Only the first entry of either resource array is used.
    const PackageResource& resource = routines ? FirebirdRoutinesScript[0] : DatabaseSchemaScript[0];
    // The whole script is split before anything runs, so an unterminated quote or comment is
    // reported before the first statement reaches the database. Statements then run in script
    // order, with no transaction opened here.
    for (const std::string& statement :
         SplitSqlScript(std::string_view(resource.Data, resource.Size), resource.FileName)) {
        QSqlQuery query(database);
        if (!query.exec(QString::fromUtf8(statement)))
            Unusable(QString::fromUtf8("Não foi possível criar as tabelas e rotinas no banco de dados %1 "
                                       "(%2); confira se ele está vazio e se o usuário pode criar tabelas.")
                         .arg(DatabaseTarget(settings), QString::fromUtf8(resource.FileName)),
                     query.lastError().text());
    }
}

bool HasAnyOrderTable(const QSqlDatabase& database)
{
    // One table is enough here, while MissingTable wants all of them: a database holding only
    // PEDIDO gives true here and "FILIAL" there.
    const QStringList tables = database.tables(QSql::Tables);
    for (const char* table : kTables)
        if (tables.contains(QString::fromLatin1(table), Qt::CaseInsensitive))
            return true;
    return false;
}

QString MissingTable(const QSqlDatabase& database)
{
    const QStringList tables = database.tables(QSql::Tables);
    for (const char* table : kTables)
        if (!tables.contains(QString::fromLatin1(table), Qt::CaseInsensitive))
            return QString::fromLatin1(table);
    return {};
}

int CountRows(QSqlDatabase& database, const char* table)
{
    // Returns -1 when the query fails, which keeps a failure apart from an empty table's 0. The
    // name is pasted into the SQL, so pass fixed table names only.
    QSqlQuery query(database);
    return query.exec(QString("SELECT COUNT(*) FROM ") + table) && query.next() ? query.value(0).toInt() : -1;
}

void FillDatabase(QSqlDatabase& database, const DatabaseSettings& settings, const InitOptions& options,
                  InitResult& result)
{
    // The order matters: the sample rows need the tables, and the routines script is for Firebird
    // alone.
    RunSchemaScript(database, false, settings);
    if (settings.Kind == DatabaseKind::Firebird)
        RunSchemaScript(database, true, settings);
    if (options.Sample) {
        try {
            InsertSampleData(database, GenerateSampleData(toQDate(options.ReferenceDate)));
        } catch (const EDatabaseError& e) {
            Unusable(QString::fromUtf8("Não foi possível gravar os dados de exemplo no banco de dados %1.")
                         .arg(DatabaseTarget(settings)),
                     FromAnsiText(e.Message()));
        }
    }
    // Counted from the tables themselves, so the figures are also set when no sample was asked
    // for.
    result.Branches = CountRows(database, "FILIAL");
    result.Clients = CountRows(database, "CLIENTE");
    result.Orders = CountRows(database, "PEDIDO");
    result.Items = CountRows(database, "ITEMPEDIDO");
}

void InstallFirebirdRoutines(const DatabaseSettings& settings)
{
    // Runs the routines script alone; the table script is not repeated.
    WithConnection(settings, [&](QSqlDatabase& database) { RunSchemaScript(database, true, settings); });
}
