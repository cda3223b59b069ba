#pragma once

#include "outcome.h"

#include <QSize>
#include <QString>

#include <functional>

namespace fusato {

// A window's outer rectangle (frame and caption included), in screen pixels.
// Plain integers: a hand-edited geometry may hold any 32-bit value, and no
// right or bottom edge is ever computed from it.
struct WindowFrame
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowFrame &, const WindowFrame &) = default;
};

// "left:top:width:height", each in decimal.
QString formatWindowGeometry(const WindowFrame &frame);

// Applies a stored geometry to a window, one part at a time: each value is
// set as soon as it is known, and the window is read back through frame()
// before it is checked, so that the window's own limits take part.
//  - left; when it is then beyond the work area's width, the work area's
//    width minus the window's width;
//  - top, at least 0;
//  - width, at most the work area's width;
//  - height, at most the work area's height.
// Parts after the fourth are ignored. A geometry with fewer parts applies
// those it has and leaves the rest of the window as it is. A part that is
// not an integer fails with notAnIntegerMessage(part); the parts before it
// stay applied.
Outcome applyWindowGeometry(const QString &stored, const QSize &workArea,
                            const std::function<WindowFrame()> &frame,
                            const std::function<void(const WindowFrame &)> &setFrame);

} // namespace fusato
