// libFuzzer target for the settings reader: any settings file either loads or is refused with an
// Exception (a bad kind of database, a file that cannot be read); anything else is a finding.
#include "HostSettings.h"

#include "Exceptions.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> home;
QString file;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", home->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home->path() + "/config").toUtf8());
    qunsetenv("PED_DB_PASSWORD");
    file = home->filePath("pedhost.ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    try {
        const HostSettings settings = HostSettings::Load(file);
        if (settings.Database.Path.isEmpty())
            std::abort();
    } catch (const Exception&) {
    }
    return 0;
}
