#pragma once
// The host's data module: the shared connections every query of the order module names
// (dtmDBGeral.adcGeral, dtmDBGeral.dtbGeral, dtmDBGeral.ibtGeral).
#include "Connections.h"
#include "Database.h"
#include "Forms.h"

class TdtmDBGeral : public TDataModule {
    DECLARE_CLASS(TdtmDBGeral, TDataModule)
public:
    using TDataModule::TDataModule;
    ~TdtmDBGeral() override;

    TADOConnection* adcGeral = nullptr; // SQLite or any other Qt driver
    TIBDatabase* dtbGeral = nullptr;    // Firebird
    TIBTransaction* ibtGeral = nullptr;
};

// The one instance, while it exists.
extern TdtmDBGeral* dtmDBGeral;

// Creates the module through the application (its description TDTMDBGERAL, registered as the
// global module "dtmDBGeral") and connects exactly one path: Firebird through dtbGeral and
// ibtGeral, SQLite through adcGeral. The packages _vcl and _db must be loaded. A connection
// that fails frees the module again and raises EDatabaseError naming the database; a second
// module raises EInvalidOperation.
TdtmDBGeral* CreateDataModule(const DatabaseSettings& settings);
