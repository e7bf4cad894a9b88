/*
 * Describes the _frm package: the packages it requires, its form resources and its one unit, which
 * registers the report base form's class when initialized and unregisters it when finalized.
 */
#include "Dadosgerrel.h"
#include "Package.h"

extern const PackageResource kFrmResources[];
extern const size_t kFrmResourcesCount;

namespace {

void initDadosgerrel() { RegisterClass(TfrmDadosGerRel::StaticClass()); }
void finalizeDadosgerrel() { UnRegisterClass(TfrmDadosGerRel::StaticClass()); }

const char* const kRequires[] = {"_rtl", "_vcl", "_db", "_orv", "_qr"};
const PackageUnit kUnits[] = {{"Dadosgerrel", initDadosgerrel, finalizeDadosgerrel}};
const PackageDescriptor kFrm = {"_frm", kRequires, 5, kUnits, 1, kFrmResources, kFrmResourcesCount};

} // namespace

DEFINE_PACKAGE(_frm, kFrm)
