#pragma once

#include <QIcon>

namespace fusato {

// The roles of the window's 16 x 16 images, by their index in the image list.
enum class Image {
    Copy = 0,
    Quit = 1,
    Bold = 3,
    Italic = 4,
    Underline = 5,
    Bullets = 6,
    AlignLeft = 7,
    AlignRight = 8,
    StrikeOut = 10,
    AlignCenter = 11,
    Cut = 12,
    Paste = 14,
    Undo = 15,
    Delete = 16,
    Save = 17,
    Preview = 18,
};

// The desktop icon theme's picture for the role when it has one, otherwise
// our own drawing. Both scale, so they stay crisp on high-density screens.
QIcon imageListIcon(Image image);

// Our own drawing of the role, whatever the theme.
QIcon imageListFallbackIcon(Image image);

} // namespace fusato
