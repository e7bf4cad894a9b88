#include "Package.h"

// A host package the order module requires but never calls into.
static const char* const kRequires[] = {"_rtl"};
static const PackageDescriptor kPackage = {"_ger", kRequires, 1, nullptr, 0, nullptr, 0};
DEFINE_PACKAGE(_ger, kPackage)
