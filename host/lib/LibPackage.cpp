#include "Package.h"

// A host package the order module requires but never calls into.
static const char* const kRequires[] = {"_rtl"};
static const PackageDescriptor kPackage = {"_lib", kRequires, 1, nullptr, 0, nullptr, 0};
DEFINE_PACKAGE(_lib, kPackage)
