#include "plaintext.h"

#include "rtfvocabulary.h"

#include <QStringDecoder>

namespace fusato {

static QString unifyLineBreaks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            out.append(u'\n');
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

std::optional<QString> decodePlainText(QByteArrayView bytes)
{
    struct Mark { QByteArrayView bom; QStringConverter::Encoding encoding; };
    static const Mark marks[] = {
        { "\xFF\xFE", QStringConverter::Utf16LE },
        { "\xFE\xFF", QStringConverter::Utf16BE },
        { "\xEF\xBB\xBF", QStringConverter::Utf8 },
    };
    for (const Mark &mark : marks) {
        if (!bytes.startsWith(mark.bom))
            continue;
        const QByteArrayView body = bytes.sliced(mark.bom.size());
        if (mark.encoding != QStringConverter::Utf8 && body.size() % 2 != 0)
            return std::nullopt;
        QStringDecoder decoder(mark.encoding, QStringConverter::Flag::Stateless);
        const QString text = decoder.decode(body);
        if (decoder.hasError())
            return std::nullopt;
        return unifyLineBreaks(text);
    }
    return unifyLineBreaks(decodeWindows1252(bytes));
}

} // namespace fusato
