/*
 * Derives the data folder from the place of the running executable and throws when it is not a
 * directory. The form with a subfolder makes the same check on the data folder, but does not test
 * the subfolder.
 */
#include "DataFolder.h"

#include "AnsiString.h"
#include "Exceptions.h"

#include <QDir>
#include <QFileInfo>

QString DataFolder()
{
    // The program's own file, through any link it was started by; no QCoreApplication needed.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // A program at /opt/x/bin/prog gives /opt/x/share/ped03400, cleanPath having removed the two
    // dots.
    const QString folder = QDir::cleanPath(QFileInfo(program).path() + QStringLiteral("/../share/ped03400"));
    if (!QFileInfo(folder).isDir())
        throw EReadError(
            Utf8ToAnsi(QString::fromUtf8("A pasta de dados do programa (%1) não existe: os relatórios "
                                         "e a ajuda ficam nela. Reinstale o programa.")
                           .arg(folder)
                           .toStdString()),
            Utf8ToAnsi((folder + QStringLiteral(": no such directory (program ") + program + ")").toStdString()));
    return folder;
}

QString DataFolder(const QString& subfolder) { return DataFolder() + '/' + subfolder; }
