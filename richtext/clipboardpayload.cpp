#include "clipboardpayload.h"

#include "htmlwriter.h"
#include "rtfwriter.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace fusato {

// Table cells are paragraphs too.
QString clipboardPlainText(const QTextDocument &document)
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
    payload->setHtml(writeHtml(document));
    payload->setText(clipboardPlainText(document));
    return payload;
}

} // namespace fusato
