#pragma once

#include "rtfreader.h"

#include <QByteArrayView>
#include <QString>

class QTextDocument;

namespace fusato {

QString loadErrorMessage(); // "Erreur au chargement du flux"
QString saveErrorMessage(); // "Erreur à l'enregistrement du flux"

// Loads bytes as RTF; when they are not RTF, as plain text (decodePlainText):
// unformatted, each line break a new paragraph. When neither works, the
// document is unchanged and the result is Undecodable, with the offset of
// the byte that could not be decoded.
RtfReadResult loadRichText(QByteArrayView bytes, QTextDocument *document);

} // namespace fusato
