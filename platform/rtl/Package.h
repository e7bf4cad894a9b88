#pragma once
// The package protocol: a package is a shared library exporting a descriptor, found under the
// symbol "PackageDescriptor_<name>" (host package "_vcl" lives in lib_vcl.so, "Pkg_X" in Pkg_X.so).
#include "AnsiString.h"

#include <cstddef>
#include <string_view>
#include <vector>

struct PackageUnit {
    const char* Name;
    void (*Initialization)(); // may be null
    void (*Finalization)();   // may be null
};

struct PackageResource {
    const char* Name;     // upper-case class name, e.g. "TFRMDADOSGERREL"
    const char* FileName; // the source file, for error messages
    const char* Data;
    size_t Size;
};

struct PackageDescriptor {
    const char* Name;
    const char* const* Requires;
    size_t RequiresCount;
    const PackageUnit* Units;
    size_t UnitCount;
    const PackageResource* Resources;
    size_t ResourceCount;
};

#define PACKAGE_EXPORT extern "C" __attribute__((visibility("default")))
// Defines the descriptor entry of a package; the name must be a plain identifier.
#define DEFINE_PACKAGE(name, descriptor)                                                                               \
    PACKAGE_EXPORT const PackageDescriptor* PackageDescriptor_##name() { return &(descriptor); }

using HMODULE = void*;

// The folders searched for package libraries: PED_PACKAGE_PATH (colon-separated), then the folder
// lib_rtl.so was loaded from.
std::vector<AnsiString> PackagePath();
AnsiString PackageFileName(std::string_view packageName);

// Loads a package by name or by path: its required packages first (each present already or loaded
// from the package path), then its units' initialisation in table order, then its resources are
// registered. Loading a loaded package only counts the extra reference. Throws EPackageError.
HMODULE LoadPackage(std::string_view nameOrPath);
// Runs the finalisation in reverse unit order, unregisters the resources and releases the library
// (and the required packages it loaded) when the last reference goes.
void UnloadPackage(HMODULE module);
bool IsPackageLoaded(std::string_view name);
const PackageDescriptor& PackageInfo(HMODULE module);

// A named exported routine or variable of a loaded package; EPackageError naming it when absent.
void* GetPackageProc(HMODULE module, std::string_view name);
template <typename F> F* GetPackageRoutine(HMODULE module, std::string_view name)
{
    return reinterpret_cast<F*>(GetPackageProc(module, name));
}

// A resource by name across every registered module; null when none has it.
const PackageResource* FindResource(std::string_view name);
// Registers a resource table of code that is not loaded as a package (tests, the program itself).
void RegisterModuleResources(const PackageResource* resources, size_t count);
void UnregisterModuleResources(const PackageResource* resources);
