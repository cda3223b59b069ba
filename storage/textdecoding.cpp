#include "textdecoding.h"

#include "rtfvocabulary.h"

#include <QStringDecoder>

namespace fusato {

QString decodeUtf8OrWindows1252(QByteArrayView bytes)
{
    // Stateless: a sequence cut at the end is an error, not a wait for more.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = decodeWindows1252(bytes);
    return text;
}

} // namespace fusato
