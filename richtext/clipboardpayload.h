#pragma once

#include <QString>

class QMimeData;
class QTextDocument;

namespace fusato {

// The clipboard's plain text for a document: one line per paragraph and per
// line break, list items with their labels, one line per table row with its
// cells separated by tabs; pictures and hidden text left out.
QString clipboardPlainText(const QTextDocument &document);

// The clipboard's content for a whole document: "text/rtf" (writeRtf), HTML
// (writeHtml, made when first asked for), and the document's plain text, one
// line per paragraph. The caller owns the result, usually by handing it to
// QClipboard::setMimeData().
QMimeData *createClipboardPayload(const QTextDocument &document);

} // namespace fusato
