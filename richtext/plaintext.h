#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace fusato {

// Decodes bytes that are not RTF: by their byte-order mark (UTF-8, UTF-16 LE
// or BE, the mark dropped), else as Windows-1252, which decodes every byte.
// CR, LF and CR LF each become one '\n'. Gives nothing when the bytes cannot
// be decoded in the encoding of their mark, and sets undecodableAt, when
// given, to the offset of the byte by which decoding had failed: that of a
// byte out of place, or the next one, for a byte that the decoder can only
// know to begin nothing once it sees what follows.
std::optional<QString> decodePlainText(QByteArrayView bytes, qsizetype *undecodableAt = nullptr);

} // namespace fusato
