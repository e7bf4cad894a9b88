/*
 * Chooses the language of Qt's own texts and installs the matching catalogue in the application.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString InterfaceLanguage(const QString& setting)
{
    // A setting of blanks only counts as unset.
    if (!setting.trimmed().isEmpty())
        return setting.trimmed();
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::Portuguese)
        return system.name();
    return QStringLiteral("pt_BR");
}

QTranslator* InstallQtTranslations(QCoreApplication& app, const QString& language, QString* why)
{
    const QLocale locale(language);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qt_<lang>.qm gathers the catalogues of Qt's modules (qtbase and the rest).
    auto* translator = new QTranslator(&app);
    // load also tries shorter names, such as qt_pt after qt_pt_BR. On failure the default locale
    // stays as it was, since it is changed only after a catalogue is installed.
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        delete translator;
        if (why)
            *why = QStringLiteral("no qt_%1.qm in %2").arg(locale.name(), folder);
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    QLocale::setDefault(locale);
    return translator;
}
