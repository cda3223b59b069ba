#pragma once

class QMimeData;
class QTextDocument;

namespace fusato {

// The clipboard's content for a whole document: "text/rtf" (writeRtf), HTML
// (writeHtml), and the document's plain text, one line per paragraph. The caller owns the result,
// usually by handing it to QClipboard::setMimeData().
QMimeData *createClipboardPayload(const QTextDocument &document);

} // namespace fusato
