#include "rtffuzz.h"

#include "htmlwriter.h"
#include "metafile.h"
#include "richtextio.h"
#include "rtfreader.h"
#include "rtfwriter.h"
#include "textmodel.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

using namespace Qt::StringLiterals;

namespace fusato {

int fuzzRtfReader(const uint8_t *data, size_t size)
{
    QTextDocument document;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The bytes as a picture's data too, so that metafiles and bitmaps are
    // mutated without their hex.
    PixelBudget budget;
    budget.grant(bytes.size());
    drawMetafile(bytes, budget);
    decodeDib(bytes, budget);
    if (!loadRichText(bytes, &document))
        return 0;
    qsizetype characters = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        paragraphIndents(block);
        if (QTextList *list = block.textList())
            characters += list->itemText(block).size();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            characters += fragment.length();
            if (fragment.charFormat().isImageFormat())
                characters += fragment.charFormat().toImageFormat().property(RawPicture).toByteArray().size();
        }
    }
    characters += document.toPlainText().size();
    // Layout: what an editor showing the document does.
    document.setTextWidth(600);
    const QSizeF laidOut = document.size();

    // The clipboard's HTML, pictures included: its links are web or mail
    // addresses, whatever the template says.
    const QString html = writeHtml(document);
    static const QRegularExpression link(u"href=\"(?!https?:|mailto:)"_s, QRegularExpression::CaseInsensitiveOption);
    if (html.contains(link))
        return 1;

    // The preview's copy: written, read back and written again, the same bytes.
    const QByteArray written = writeRtf(document);
    QTextDocument copy;
    if (!readRtf(written, &copy) || writeRtf(copy) != written)
        return 1;
    return characters < 0 || laidOut.width() < 0 ? 1 : 0;
}

} // namespace fusato
