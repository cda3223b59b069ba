#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace fusato {

// Decodes bytes that are not RTF: by their byte-order mark (UTF-8, UTF-16 LE
// or BE, the mark dropped), else as Windows-1252, which decodes every byte.
// CR, LF and CR LF each become one '\n'. Gives nothing when the bytes cannot
// be decoded in the encoding of their mark.
std::optional<QString> decodePlainText(QByteArrayView bytes);

} // namespace fusato
