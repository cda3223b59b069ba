#pragma once

#include <QByteArrayView>
#include <QString>

class QFont;
class QMimeData;
class QTextDocument;

namespace fusato {

// The clipboard's plain text for a document: one line per paragraph and per
// line break, list items with their labels, one line per table row with its
// cells separated by tabs; pictures and hidden text left out.
QString clipboardPlainText(const QTextDocument &document);

// The clipboard's HTML for a letter, made from its RTF in a document with the
// letter's default font and indent width. Should the RTF not read back, the
// HTML of its plain text, unformatted: asked for as another program pastes,
// the letter cannot say so then, and must never paste empty.
QString clipboardHtml(QByteArrayView rtf, const QString &plainText, const QFont &defaultFont, qreal indentWidth);

// The clipboard's content for a whole document: "text/rtf" (writeRtf), HTML
// (writeHtml, made when first asked for), and the document's plain text, one
// line per paragraph. The caller owns the result, usually by handing it to
// QClipboard::setMimeData().
QMimeData *createClipboardPayload(const QTextDocument &document);

} // namespace fusato
