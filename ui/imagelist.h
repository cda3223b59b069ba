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

// The picture of the role, drawn at 16, 24 and 32 pixels, so that it stays
// crisp on screens scaled by 150 % and 200 % too.
QIcon imageListIcon(Image image);

} // namespace fusato
