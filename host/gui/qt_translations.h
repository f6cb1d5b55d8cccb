#pragma once
// Qt's own texts (standard dialogs, their buttons, context menus) in the user's language, from
// the translations the system's Qt installs.

class QCoreApplication;

namespace tavra {

// The user's locale first; the host speaks Russian, so a locale Qt has no translation for
// (English, "C") gets the Russian one. False when none could be loaded (the package missing):
// Qt's English texts stay then.
bool InstallQtTranslations(QCoreApplication& app);

}  // namespace tavra
