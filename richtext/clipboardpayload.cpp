#include "clipboardpayload.h"

#include "picturedata.h"
#include "rtfwriter.h"

#include <QHash>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace fusato {

static QString dataUrl(const PictureData &picture)
{
    const QLatin1StringView type = picture.type == PictureData::Type::Jpeg ? "image/jpeg"_L1 : "image/png"_L1;
    return u"data:"_s + type + u";base64,"_s + QString::fromLatin1(picture.bytes.toBase64());
}

// Qt's HTML refers to pictures by resource name, which means nothing to the
// program the HTML is pasted into: each one is replaced by its data.
static void embedPictures(const QTextDocument &document, QString &html)
{
    QHash<QString, QString> urls;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QTextImageFormat image = format.toImageFormat();
            const QString name = image.name();
            if (name.isEmpty() || urls.contains(name))
                continue;
            const PictureData picture = pictureData(document, image);
            urls.insert(name, picture ? dataUrl(picture) : QString());
        }
    }
    for (auto it = urls.cbegin(); it != urls.cend(); ++it) {
        if (!it.value().isEmpty())
            html.replace(u"src=\""_s + it.key().toHtmlEscaped() + u'"', u"src=\""_s + it.value() + u'"');
    }
}

static QString htmlText(const QTextDocument &document)
{
    QString html = document.toHtml();
    embedPictures(document, html);

    // Qt writes list items with two style attributes; browsers keep the first, empty one.
    html.replace(u"<li style=\"\" style="_s, u"<li style="_s);

    // Pasting keeps what is inside <body> but not <body> itself, so its style
    // (the document's default font) is repeated on a block around the content.
    const qsizetype bodyStart = html.indexOf(u"<body"_s);
    const qsizetype bodyEnd = bodyStart < 0 ? -1 : html.indexOf(u'>', bodyStart);
    const qsizetype bodyClose = html.lastIndexOf(u"</body>"_s);
    if (bodyEnd > 0 && bodyClose > bodyEnd) {
        const QString attributes = html.sliced(bodyStart + 5, bodyEnd - bodyStart - 5);
        html.insert(bodyClose, u"</div>"_s);
        html.insert(bodyEnd + 1, u"<div"_s + attributes + u'>');
    }
    return html;
}

// One line per paragraph (table cells included); pictures leave nothing.
static QString plainText(const QTextDocument &document)
{
    QString text;
    text.reserve(document.characterCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            text += u'\n';
        for (const QChar c : block.text()) {
            if (c == QChar::LineSeparator)
                text += u'\n';
            else if (c != QChar::ObjectReplacementCharacter)
                text += c;
        }
    }
    return text;
}

QMimeData *createClipboardPayload(const QTextDocument &document)
{
    auto *payload = new QMimeData;
    payload->setData(u"text/rtf"_s, writeRtf(document));
    payload->setHtml(htmlText(document));
    payload->setText(plainText(document));
    return payload;
}

} // namespace fusato
