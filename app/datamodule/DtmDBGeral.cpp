/*
 * Creates the data module that holds the shared connections and opens the one that the settings
 * call for. CreateDataModule has the application build the module, lets connect configure and open
 * Firebird or SQLite and check the tables, and only then publishes the pointer dtmDBGeral. The
 * module's description is registered by a static object, so it is in place before CreateDataModule
 * can be called from main.
 */
#include "DtmDBGeral.h"

#include "ClassBuilder.h"
#include "Connections_p.h"
#include "Package.h"

extern const PackageResource DtmDBGeralResources[];
extern const size_t DtmDBGeralResourcesCount;

TdtmDBGeral* dtmDBGeral = nullptr;

TdtmDBGeral::~TdtmDBGeral()
{
    // A module that failed to connect was never published, so its destruction must leave the
    // pointer alone.
    if (dtmDBGeral == this)
        dtmDBGeral = nullptr;
}

namespace {

// The description is found by name once the library is loaded.
struct ResourceRegistration {
    ResourceRegistration() { RegisterModuleResources(DtmDBGeralResources, DtmDBGeralResourcesCount); }
    ~ResourceRegistration() { UnregisterModuleResources(DtmDBGeralResources); }
} registration;

AnsiString toAnsi(const QString& s) { return FromQString(s); }

void connect(TdtmDBGeral& module, const DatabaseSettings& settings)
{
    TCustomConnection* connection = nullptr;
    try {
        if (settings.Kind == DatabaseKind::Firebird) {
            PrepareFirebirdEngine(settings);
            // Without a host the plain path is the database name; with one, DatabaseTarget
            // supplies it.
            AnsiString name = toAnsi(settings.Path);
            if (!settings.Host.isEmpty())
                name = toAnsi(DatabaseTarget(settings));
            module.dtbGeral->SetDatabaseName(name);
            TStrings& params = *module.dtbGeral->Params();
            // Replaces the whole parameter list. The connection's character set matches the
            // WIN1252 default that CreateFirebirdFile gives new databases.
            params.Lines = {"user_name=" + toAnsi(settings.User), "password=" + toAnsi(settings.Password),
                            "lc_ctype=WIN1252"};
            connection = module.dtbGeral;
        } else {
            module.adcGeral->SetDriverName("QSQLITE");
            module.adcGeral->SetDatabaseName(toAnsi(settings.Path));
            connection = module.adcGeral;
        }
        // Set before connecting, so that it is already in place when the connection opens.
        connection->SetTimeout(settings.Timeout);
        connection->SetConnected(true);
    } catch (const EDatabaseUnusable&) {
        // Passed on unchanged; other database errors are reworded by DescribeDatabaseFailure.
        throw;
    } catch (const EDatabaseError& e) {
        throw DescribeDatabaseFailure(settings, QString::fromStdString(AnsiToUtf8(e.Message())));
    }
    // A database of another program, or an empty one, is named here rather than by the first query.
    if (const QString table = MissingTable(QtDatabase(*connection)); !table.isEmpty())
        throw EDatabaseUnusable(QString::fromUtf8("O banco de dados %1 não tem a tabela %2 (veja data/schema.sql); "
                                                  "crie as tabelas com \"pedhost db init\".")
                                    .arg(DatabaseTarget(settings), table),
                                {});
}

} // namespace

TdtmDBGeral* CreateDataModule(const DatabaseSettings& settings)
{
    if (!Application)
        throw EInvalidOperation("dtmDBGeral: no application object to create the data module");
    if (FindGlobalModule("dtmDBGeral"))
        throw EInvalidOperation("dtmDBGeral: the data module exists already");
    TdtmDBGeral* module = nullptr;
    Application->CreateDataModule(module);
    try {
        connect(*module, settings);
    } catch (...) {
        // Frees the half-ready module, so a later call does not start from a leftover one.
        delete module;
        throw;
    }
    dtmDBGeral = module;
    return module;
}

// connect uses these pointers without a null check, so they must be filled by the time the
// application has created the module.
BEGIN_CLASS(TdtmDBGeral)
    .Field("adcGeral", &TdtmDBGeral::adcGeral)
    .Field("dtbGeral", &TdtmDBGeral::dtbGeral)
    .Field("ibtGeral", &TdtmDBGeral::ibtGeral);
END_CLASS
