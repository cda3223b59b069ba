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

// The byte by which decoding fails: the end of the shortest prefix that
// cannot be decoded, found by halving, since the decoder does not tell.
// Only a file that is refused pays for it. A sequence cut by the end fails
// at the last byte.
static qsizetype firstUndecodable(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    qsizetype decodable = 0, undecodable = bytes.size();
    while (undecodable - decodable > 1) {
        const qsizetype middle = decodable + (undecodable - decodable) / 2;
        QStringDecoder decoder(encoding); // keeps a sequence cut by the prefix's end for later
        decoder.decode(bytes.first(middle));
        if (decoder.hasError())
            undecodable = middle;
        else
            decodable = middle;
    }
    return qMax<qsizetype>(0, undecodable - 1);
}

std::optional<QString> decodePlainText(QByteArrayView bytes, qsizetype *undecodableAt)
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
        const auto fail = [&](qsizetype at) {
            if (undecodableAt)
                *undecodableAt = mark.bom.size() + at;
            return std::nullopt;
        };
        if (mark.encoding != QStringConverter::Utf8 && body.size() % 2 != 0)
            return fail(body.size() - 1);
        QStringDecoder decoder(mark.encoding, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(body);
        if (decoder.hasError())
            return fail(firstUndecodable(body, mark.encoding));
        return unifyLineBreaks(std::move(text));
    }
    return unifyLineBreaks(decodeWindows1252(bytes));
}

} // namespace fusato
