/*
 * Loads Qt's own base translations from the folder Qt reports, trying the default locale first and
 * Russian second. The first one that loads is installed, with the application as its parent. When
 * neither loads, the translator is deleted and nothing changes.
 */
#include "host/gui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tavra {

bool InstallQtTranslations(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(), "qtbase", "_", folder) ||
        translator->load(QLocale(QLocale::Russian, QLocale::Russia), "qtbase", "_", folder)) {
        QCoreApplication::installTranslator(translator);
        return true;
    }
    delete translator;
    return false;
}

}  // namespace tavra
