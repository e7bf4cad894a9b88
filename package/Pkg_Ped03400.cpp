// The package unit: its required host packages in order, its units and its resources.
#include "Package.h"

#include <iterator>

extern const PackageResource kPedResources[];
extern const size_t kPedResourcesCount;

namespace {
const char* const kRequires[] = {"_orv", "_rtl", "_qr", "_lib", "_ger", "_frm", "_db", "_vcl"};
// Neither unit has initialisation or finalisation work: loading the package creates nothing.
const PackageUnit kUnits[] = {{"Pkg_Ped03400", nullptr, nullptr}, {"Cli_Ped03400", nullptr, nullptr}};
const PackageDescriptor kPackage = {"Pkg_Ped03400",    kRequires,     std::size(kRequires), kUnits,
                                    std::size(kUnits), kPedResources, kPedResourcesCount};
} // namespace

DEFINE_PACKAGE(Pkg_Ped03400, kPackage)
