#pragma once

#include <QByteArrayView>
#include <QString>

namespace fusato {

// Bytes from before everything spoke UTF-8: read as UTF-8 when they are valid
// UTF-8, else as Windows-1252 (which Latin-1 text also reads as), so that an
// accented letter is never turned into U+FFFD.
QString decodeUtf8OrWindows1252(QByteArrayView bytes);

} // namespace fusato
