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

bool loadRichText(QByteArrayView bytes, QTextDocument *document)
{
    if (readRtf(bytes, document))
        return true;
    const std::optional<QString> text = decodePlainText(bytes);
    if (!text)
        return false;
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->setPlainText(*text);
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
    return true;
}

} // namespace fusato
