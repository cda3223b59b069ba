#include "splitstring.h"

namespace fusato {

QStringList SplitString(const QString &text, const QString &separator)
{
    QStringList parts;
    if (separator.isEmpty()) {
        if (!text.isEmpty())
            parts.append(text);
        return parts;
    }
    qsizetype from = 0;
    for (qsizetype at; (at = text.indexOf(separator, from)) >= 0; from = at + separator.size())
        parts.append(text.mid(from, at - from));
    if (from < text.size())
        parts.append(text.mid(from));
    return parts;
}

} // namespace fusato
