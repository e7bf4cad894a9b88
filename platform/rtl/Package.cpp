/*
 * Loads packages as shared libraries, counts their users and unloads them again, and keeps the
 * list of resource tables that FindResource searches. LoadPackage opens the library, asks its
 * descriptor for the required packages, loads those first, then runs the unit initialisations and
 * registers the resources. UnloadPackage undoes these steps once the last reference is gone. A
 * package enters the shared map only when it is completely loaded; until then LoadingChain alone
 * knows of it.
 */
#include "Package.h"

#include "Exceptions.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

// A loaded package; its address is the HMODULE handed to callers. The map holds it by unique_ptr,
// so the address stays the same until the package is unloaded.
struct LoadedPackage {
    AnsiString name;
    void* library = nullptr;
    const PackageDescriptor* descriptor = nullptr;
    int references = 0;
    std::vector<HMODULE> required; // packages this one loaded for itself
};

struct ResourceTable {
    const PackageResource* resources;
    size_t count;
};

// Keyed by the name packageNameOf yields, without directory, "lib" prefix or ".so".
std::map<AnsiString, std::unique_ptr<LoadedPackage>>& packages()
{
    static std::map<AnsiString, std::unique_ptr<LoadedPackage>> p;
    return p;
}

std::vector<ResourceTable>& resourceTables()
{
    static std::vector<ResourceTable> t;
    return t;
}

// The packages whose loading is under way, outermost first: a package met again on this chain
// requires itself, and loading it would recurse without end.
class LoadingChain {
public:
    explicit LoadingChain(const AnsiString& name)
    {
        auto& c = chain();
        if (std::find(c.begin(), c.end(), name) != c.end()) {
            AnsiString cycle;
            // With X loading A, A loading B and B asking for A, the text starts at A: "A -> B ->
            // A", leaving X out.
            for (auto it = std::find(c.begin(), c.end(), name); it != c.end(); ++it)
                cycle += *it + " -> ";
            throw EPackageError("Package '" + name + "' requires itself: " + cycle + name);
        }
        c.push_back(name);
    }
    // Runs on failure as well, so a failed load can be tried again. When the constructor throws,
    // nothing was pushed and this does not run.
    ~LoadingChain() { chain().pop_back(); }
    LoadingChain(const LoadingChain&) = delete;
    LoadingChain& operator=(const LoadingChain&) = delete;

private:
    static std::vector<AnsiString>& chain()
    {
        static std::vector<AnsiString> c;
        return c;
    }
};

// The reverse of PackageFileName: "/opt/lib_core.so" gives "_core", and "core.so" gives "core".
// Only "lib" is cut from "lib_", since the underscore is part of the name.
AnsiString packageNameOf(std::string_view nameOrPath)
{
    AnsiString base = fs::path(std::string(nameOrPath)).filename().string();
    if (base.size() > 3 && base.ends_with(".so"))
        base.resize(base.size() - 3);
    if (base.starts_with("lib_"))
        base.erase(0, 3);
    return base;
}

AnsiString findLibrary(std::string_view nameOrPath, const AnsiString& name)
{
    // A slash makes it a path, which is taken as given without searching PackagePath.
    if (nameOrPath.find('/') != std::string_view::npos) {
        if (fs::exists(std::string(nameOrPath)))
            return AnsiString(nameOrPath);
        throw EPackageError("Package library '" + AnsiString(nameOrPath) + "' does not exist");
    }
    AnsiString file = PackageFileName(name);
    AnsiString searched;
    for (const AnsiString& dir : PackagePath()) {
        fs::path p = fs::path(dir) / file;
        if (fs::exists(p))
            return p.string();
        searched += (searched.empty() ? "" : ", ") + dir;
    }
    throw EPackageError("Package '" + name + "' not found: no " + file + " in " + searched);
}

// Finalises the first initialised units in reverse order, so a unit can still use those
// initialised before it.
void runFinalization(const PackageDescriptor& d, size_t initialised)
{
    for (size_t i = initialised; i-- > 0;)
        if (d.Units[i].Finalization)
            d.Units[i].Finalization();
}

} // namespace

std::vector<AnsiString> PackagePath()
{
    std::vector<AnsiString> dirs;
    // Directories from the environment come first and so win over the program's own; empty entries
    // are skipped, so "/a::/b" gives /a and /b.
    if (const char* env = std::getenv("PED_PACKAGE_PATH")) {
        std::string_view rest(env);
        while (!rest.empty()) {
            size_t colon = rest.find(':');
            std::string_view dir = rest.substr(0, colon);
            if (!dir.empty())
                dirs.emplace_back(dir);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    Dl_info info;
    // The directory of the binary that contains this very function, found through its address.
    if (dladdr(reinterpret_cast<void*>(&PackagePath), &info) && info.dli_fname)
        dirs.push_back(fs::absolute(info.dli_fname).parent_path().string());
    return dirs;
}

AnsiString PackageFileName(std::string_view packageName)
{
    return (packageName.starts_with("_") ? "lib" : "") + AnsiString(packageName) + ".so";
}

HMODULE LoadPackage(std::string_view nameOrPath)
{
    const AnsiString name = packageNameOf(nameOrPath);
    auto& all = packages();
    // A package is known by name only: a path to another file of the same name returns the one
    // already loaded. Each successful call adds a reference that needs its own UnloadPackage.
    if (auto it = all.find(name); it != all.end()) {
        ++it->second->references;
        return it->second.get();
    }
    const LoadingChain loading(name);
    const AnsiString file = findLibrary(nameOrPath, name);
    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_GLOBAL
    // offers the symbols to libraries loaded later.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library)
        throw EPackageError("Cannot load package '" + name + "': " + dlerror());
    const AnsiString symbol = "PackageDescriptor_" + name;
    auto entry = reinterpret_cast<const PackageDescriptor* (*)()>(dlsym(library, symbol.c_str()));
    if (!entry) {
        dlclose(library);
        throw EPackageError("'" + file + "' is no package: it exports no " + symbol);
    }
    auto package = std::make_unique<LoadedPackage>();
    package->name = name;
    package->library = library;
    package->descriptor = entry();
    package->references = 1;
    const PackageDescriptor& d = *package->descriptor;

    size_t initialised = 0;
    try {
        for (size_t i = 0; i < d.RequiresCount; ++i) {
            try {
                package->required.push_back(LoadPackage(d.Requires[i]));
            } catch (const EPackageError& e) {
                // Each level adds its own sentence, so the final message shows the whole path down
                // to the package that failed.
                throw EPackageError("Package '" + name + "' requires package '" + d.Requires[i] +
                                    "', which cannot be loaded: " + e.Message());
            }
        }
        // Counts up only after an Initialization has returned, so a unit that throws is not
        // finalised, but those before it are.
        for (; initialised < d.UnitCount; ++initialised)
            if (d.Units[initialised].Initialization)
                d.Units[initialised].Initialization();
    } catch (...) {
        runFinalization(d, initialised);
        for (auto it = package->required.rbegin(); it != package->required.rend(); ++it)
            UnloadPackage(*it);
        dlclose(library);
        throw;
    }
    // Last, after everything that a unit can make fail, so the rollback above has no resources to
    // withdraw.
    if (d.ResourceCount)
        RegisterModuleResources(d.Resources, d.ResourceCount);
    HMODULE handle = package.get();
    all.emplace(name, std::move(package));
    return handle;
}

void UnloadPackage(HMODULE module)
{
    auto& all = packages();
    // The handle is compared with the known ones before it is used, so an unknown one ends in the
    // exception.
    auto it = std::find_if(all.begin(), all.end(), [&](auto& p) { return p.second.get() == module; });
    if (it == all.end())
        throw EPackageError("UnloadPackage: the handle names no loaded package");
    LoadedPackage& p = *it->second;
    if (--p.references > 0)
        return;
    const PackageDescriptor& d = *p.descriptor;
    if (d.ResourceCount)
        UnregisterModuleResources(d.Resources);
    // Finalisation runs while the required packages are still loaded, since the units may call
    // into them.
    runFinalization(d, d.UnitCount);
    // Taken out first, because erase destroys the LoadedPackage that p refers to.
    std::vector<HMODULE> required = std::move(p.required);
    void* library = p.library;
    all.erase(it);
    for (auto r = required.rbegin(); r != required.rend(); ++r)
        UnloadPackage(*r);
    dlclose(library);
}

bool IsPackageLoaded(std::string_view name) { return packages().count(AnsiString(name)) > 0; }

// The handle is not checked here or in GetPackageProc: it must come from LoadPackage and still be
// loaded.
const PackageDescriptor& PackageInfo(HMODULE module) { return *static_cast<LoadedPackage*>(module)->descriptor; }

void* GetPackageProc(HMODULE module, std::string_view name)
{
    auto* p = static_cast<LoadedPackage*>(module);
    dlerror();
    void* proc = dlsym(p->library, AnsiString(name).c_str());
    // dlsym also searches the libraries the package links (the C library, required packages):
    // only a symbol defined in the package's own library counts.
    link_map* own = nullptr;
    link_map* found = nullptr;
    Dl_info info;
    // Both link maps must be the same object: a name such as "printf" may be found in the C
    // library, but its map differs from the package's and the symbol is dropped.
    if (proc && (dlinfo(p->library, RTLD_DI_LINKMAP, &own) != 0 ||
                 !dladdr1(proc, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) || found != own))
        proc = nullptr;
    if (!proc)
        throw EPackageError("Package '" + p->name + "' exports no routine '" + AnsiString(name) + "'");
    return proc;
}

const PackageResource* FindResource(std::string_view name)
{
    // Later registrations first, so a package may take the place of a resource of the host.
    auto& tables = resourceTables();
    for (auto t = tables.rbegin(); t != tables.rend(); ++t)
        for (size_t i = 0; i < t->count; ++i)
            if (name == t->resources[i].Name)
                return &t->resources[i];
    return nullptr;
}

// Keeps only the pointer, so the array must stay in place until it is unregistered.
void RegisterModuleResources(const PackageResource* resources, size_t count)
{
    resourceTables().push_back({resources, count});
}

// Finds the table by the array's address, not its contents; an array that was not registered is
// ignored.
void UnregisterModuleResources(const PackageResource* resources)
{
    auto& tables = resourceTables();
    tables.erase(
        std::remove_if(tables.begin(), tables.end(), [&](const ResourceTable& t) { return t.resources == resources; }),
        tables.end());
}
