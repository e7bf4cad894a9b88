/*
 * Registers the component classes listed in kClasses when the _db package's one unit initializes,
 * and unregisters the same ones when it finalizes.
 */
#include "Connections.h"
#include "DB.h"
#include "Package.h"

namespace {
const TMetaClass* const kClasses[] = {&TField::StaticClass(),      &TStringField::StaticClass(),
                                      &TDataSource::StaticClass(), &TADOConnection::StaticClass(),
                                      &TIBDatabase::StaticClass(), &TIBTransaction::StaticClass()};

void initDb()
{
    for (const TMetaClass* c : kClasses)
        RegisterClass(*c);
}

void finalizeDb()
{
    for (const TMetaClass* c : kClasses)
        UnRegisterClass(*c);
}

const char* const kRequires[] = {"_rtl", "_vcl"};
const PackageUnit kUnits[] = {{"DB", initDb, finalizeDb}};
// The 2 and the 1 are the lengths of kRequires and kUnits and must change with them.
const PackageDescriptor kDb = {"_db", kRequires, 2, kUnits, 1, nullptr, 0};
} // namespace

DEFINE_PACKAGE(_db, kDb)
