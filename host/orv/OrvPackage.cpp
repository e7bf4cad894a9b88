/*
 * Describes the _orv package: its single unit registers the component classes of kClasses when it
 * starts and unregisters the same ones when it ends.
 */
#include "Adoibquery.h"
#include "Btnpesquisa.h"
#include "Dateeditplus.h"
#include "Orv_msg.h"
#include "Package.h"

namespace {
const TMetaClass* const kClasses[] = {&TMessages::StaticClass(), &TADOIBQuery::StaticClass(),
                                      &TADOIBStringField::StaticClass(), &TBtnPesquisa::StaticClass(),
                                      &TDateEditPlus::StaticClass()};

void initOrv()
{
    for (const TMetaClass* c : kClasses)
        RegisterClass(*c);
}

void finalizeOrv()
{
    for (const TMetaClass* c : kClasses)
        UnRegisterClass(*c);
}

const char* const kRequires[] = {"_rtl", "_vcl", "_db"};
const PackageUnit kUnits[] = {{"Orv", initOrv, finalizeOrv}};
// The 3 and the 1 are the lengths of kRequires and kUnits and must change with them.
const PackageDescriptor kOrv = {"_orv", kRequires, 3, kUnits, 1, nullptr, 0};
} // namespace

DEFINE_PACKAGE(_orv, kOrv)
