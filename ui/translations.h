#pragma once

class QCoreApplication;

namespace fusato {

// Loads Qt's own French texts (standard buttons, dialogs, the edit fields'
// context menus) from Qt's translations folder. Returns false when they are
// not installed; the texts then stay in English.
bool installQtTranslations(QCoreApplication &app);

} // namespace fusato
