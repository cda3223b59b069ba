#pragma once

#include <QString>
#include <QStringList>

namespace fusato {

// Splits at each separator; an empty piece in the middle is kept, an empty
// tail is not ("a:b:" gives a, b; "" gives nothing).
QStringList SplitString(const QString &text, const QString &separator);

} // namespace fusato
