/*
 * Ties the classes of one unit to the life of the _qr package: initQrdesign registers the classes
 * in kClasses, finalizeQrdesign unregisters the same table, and Qrddlgs has nothing to set up.
 */
#include "Package.h"
#include "Qrdesign.h"

namespace {

const TMetaClass* const kClasses[] = {&TReportDesignerDialog::StaticClass(), &TNetConnection::StaticClass()};

void initQrdesign()
{
    for (const TMetaClass* c : kClasses)
        RegisterClass(*c);
}

void finalizeQrdesign()
{
    for (const TMetaClass* c : kClasses)
        UnRegisterClass(*c);
}

const char* const kRequires[] = {"_rtl", "_vcl", "_db", "_orv"};
const PackageUnit kUnits[] = {{"Qrdesign", initQrdesign, finalizeQrdesign}, {"Qrddlgs", nullptr, nullptr}};
const PackageDescriptor kQr = {"_qr", kRequires, 4, kUnits, 2, nullptr, 0};

} // namespace

DEFINE_PACKAGE(_qr, kQr)
