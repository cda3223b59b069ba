#include "plaintext.h"

#include "rtfvocabulary.h"

#include <QStringDecoder>

namespace fusato {

// In place: a template's text can be tens of megabytes.
static QString unifyLineBreaks(QString text)
{
    QChar *out = text.data();
    const QChar *in = out;
    const QChar *const end = in + text.size();
    while (in != end) {
        const QChar c = *in++;
        if (c == u'\r') {
            *out++ = u'\n';
            if (in != end && *in == u'\n')
                ++in;
        } else {
            *out++ = c;
        }
    }
    text.truncate(out - text.constData());
    return text;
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
        QString text = decoder.decode(body);
        if (decoder.hasError())
            return std::nullopt;
        return unifyLineBreaks(std::move(text));
    }
    return unifyLineBreaks(decodeWindows1252(bytes));
}

} // namespace fusato
