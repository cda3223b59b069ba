#pragma once

#include <QPalette>
#include <QString>

class QApplication;

namespace fusato {

// The visual style the program is drawn in.
inline constexpr char16_t kDefaultStyleName[] = u"Amethyst Kamri";

// The palette of the named style, over base: each line of the style's
// ".palette" resource reads "[Disabled:|Inactive:|Active:]Role=#rrggbb".
// Without such a resource, base unchanged.
QPalette paletteFor(const QString &name, const QPalette &base);

// Draws the application in the named style (AmethystStyle and its palette).
// When the program carries no style of that name, shows "Style '<name>' non
// trouvé" in a modal error box and leaves the default look; returns false then.
bool applyStyle(QApplication &app, const QString &name);

} // namespace fusato
