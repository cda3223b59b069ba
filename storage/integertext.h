#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace fusato {

// Reads a whole text as a signed 32-bit integer: optional leading blanks, an
// optional sign, then decimal digits, or hexadecimal digits after "$", "0x" or
// "x" (any case). Up to eight hexadecimal digits give the 32-bit pattern they
// spell ("$FFFFFFFF" is -1). Anything left over, trailing blanks included,
// makes it fail.
std::optional<qint32> parseInteger(QStringView text);

// "''%s'' n'est pas une valeur entière valide"
QString notAnIntegerMessage(const QString &text);

} // namespace fusato
