#include "DtmDBGeral.h"

#include "ClassBuilder.h"
#include "Package.h"

extern const PackageResource DtmDBGeralResources[];
extern const size_t DtmDBGeralResourcesCount;

TdtmDBGeral* dtmDBGeral = nullptr;

TdtmDBGeral::~TdtmDBGeral()
{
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
    if (settings.Kind == DatabaseKind::Firebird) {
        EnsureFirebirdLockFolder();
        AnsiString name = toAnsi(settings.Path);
        if (!settings.Host.isEmpty())
            name = toAnsi(settings.Host) + ":" + name;
        module.dtbGeral->SetDatabaseName(name);
        TStrings& params = *module.dtbGeral->Params();
        params.Lines = {"user_name=" + toAnsi(settings.User), "password=" + toAnsi(settings.Password),
                        "lc_ctype=WIN1252"};
        module.dtbGeral->SetConnected(true);
    } else {
        module.adcGeral->SetDriverName("QSQLITE");
        module.adcGeral->SetDatabaseName(toAnsi(settings.Path));
        module.adcGeral->SetConnected(true);
    }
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
        delete module;
        throw;
    }
    dtmDBGeral = module;
    return module;
}

BEGIN_CLASS(TdtmDBGeral)
    .Field("adcGeral", &TdtmDBGeral::adcGeral)
    .Field("dtbGeral", &TdtmDBGeral::dtbGeral)
    .Field("ibtGeral", &TdtmDBGeral::ibtGeral)
END_CLASS
