#pragma once

#include <QByteArrayView>
#include <QString>

class QTextDocument;

namespace fusato {

QString loadErrorMessage(); // "Erreur au chargement du flux"
QString saveErrorMessage(); // "Erreur à l'enregistrement du flux"

// Loads bytes as RTF; when they are not RTF, as plain text (decodePlainText):
// unformatted, each line break a new paragraph. False, with the document
// unchanged, when neither works.
bool loadRichText(QByteArrayView bytes, QTextDocument *document);

} // namespace fusato
