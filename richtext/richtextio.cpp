/*
 * Fills a text document from bytes: it tries RTF first, and falls back to plain text decoded by
 * byte-order mark; it also gives the French messages for failed loads and saves.
 */
#include "richtextio.h"

#include "plaintext.h"
#include "rtfreader.h"

#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace fusato {

QString loadErrorMessage()
{
    return u"Erreur au chargement du flux"_s;
}

QString saveErrorMessage()
{
    return u"Erreur à l'enregistrement du flux"_s;
}

RtfReadResult loadRichText(QByteArrayView bytes, QTextDocument *document)
{
    if (const RtfReadResult read = readRtf(bytes, document))
        return read;
    qsizetype undecodableAt = 0;
    std::optional<QString> text = decodePlainText(bytes, &undecodableAt);
    if (!text)
        return {RtfReadResult::Status::Undecodable, undecodableAt};
    text->remove(QChar(0)); // nothing shows it, and RTF cannot carry it
    // Undo is off while the text goes in, so loading leaves no undo step; the caller's setting is
    // then restored.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->setPlainText(*text);
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
    return {};
}

} // namespace fusato
