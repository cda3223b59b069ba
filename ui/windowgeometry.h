#pragma once

#include <QString>

class QWidget;

namespace fusato {

// The window's outer rectangle as "left:top:width:height", kept in the
// settings file under the section ExecutableBaseName(false) and the key
// window->objectName(). An empty path stands for SettingsFilePath().
//
// Save stores the rectangle of a minimized window as it is when restored,
// and that of a maximized window as it is maximized. Returns false with
// "Impossible d'écrire dans <path>" when the file cannot be written.
bool SaveWindowGeometry(QWidget *window, const QString &path = {}, QString *errorMessage = nullptr);

// Applies the stored rectangle with the rules of applyWindowGeometry against
// the primary screen's work area; without a stored entry the window keeps
// its own. Returns false with the conversion message when a part is not an
// integer, the parts before it applied.
//
// Before a window is first shown its frame is not known: the stored outer
// size is then given to its inside, and made smaller by the frame once the
// window system reports it, so that the outer size is the stored one.
bool RestoreWindowGeometry(QWidget *window, const QString &path = {}, QString *errorMessage = nullptr);

// Centres the window's outer rectangle on the primary screen, its left and
// top edges kept on the desktop; a window not framed yet is centred again
// once its frame is known.
void centreWindow(QWidget *window);

} // namespace fusato
