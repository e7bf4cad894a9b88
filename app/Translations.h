#pragma once
// Qt's own texts (the file, print and message dialogs) in the program's language.
#include <QString>

class QCoreApplication;
class QTranslator;

// The language of Qt's dialogs: the Interface/Language setting when set, else the system's when it
// is Portuguese, else pt_BR, the program's own language.
QString InterfaceLanguage(const QString& setting);

// Loads Qt's translations for the language (Debian's qt6-translations-l10n) and makes it the
// default locale. The translator is the application's; null, with the reason in why, when the
// translations are not installed.
QTranslator* InstallQtTranslations(QCoreApplication& app, const QString& language, QString* why = nullptr);
