#include "Package.h"

// The run-time library is a package too, with no units of its own.
static const PackageDescriptor kRtl = {"_rtl", nullptr, 0, nullptr, 0, nullptr, 0};
DEFINE_PACKAGE(_rtl, kRtl)
