#pragma once

#include <QByteArray>

#include <memory>

class QMimeData;

// How a clipboard's content travels to the keeper process: every format with
// its bytes, behind a header that marks the stream as ours.
namespace fusato {

QByteArray packMimeData(const QMimeData &data);
// Nothing when the bytes are not a packed payload.
std::unique_ptr<QMimeData> unpackMimeData(const QByteArray &bytes);

} // namespace fusato
