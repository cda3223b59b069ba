#pragma once

#include <QByteArray>
#include <QStringView>

class QTextDocument;

namespace fusato {

// Writes a whole document as RTF: 7-bit, \ansicpg1252, with its font and
// colour tables, character and paragraph formats, lists (both Word's list
// table and the older paragraph numbering that the rich edit control reads),
// tables and pictures. Characters without an explicit font family or size
// are written in the document's default font. The same document always gives
// the same bytes. Writing in memory cannot fail.
QByteArray writeRtf(const QTextDocument &document);

// Text as the writer writes it in a paragraph: 7-bit, the characters of
// code page 1252 as \'xx, the others as \uN with one fallback character
// (\uc1).
QByteArray escapeRtfText(QStringView text);

} // namespace fusato
