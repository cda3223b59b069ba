#pragma once

#include <QByteArray>

#include <memory>

class QMimeData;

// How a clipboard's content travels to the keeper process: every format with
// its bytes, behind a header that marks the stream as ours.
namespace fusato {

QByteArray packMimeData(const QMimeData &data);

// What the keeper writes on its standard output, a pipe back to Fusato, once
// the letter is safe: it holds the clipboard, or another program has taken
// the clipboard meanwhile and there is nothing left to keep. Fusato knows
// from it alone, whatever becomes of its own connection to the display.
inline constexpr char kHandOverDone = 'K';

// Nothing when the bytes are not a packed payload.
std::unique_ptr<QMimeData> unpackMimeData(const QByteArray &bytes);

} // namespace fusato
