#pragma once

#include <QByteArray>

class QTextDocument;

namespace fusato {

// Writes a whole document as RTF: 7-bit, \ansicpg1252, with its font and
// colour tables, character and paragraph formats, lists (both Word's list
// table and the older paragraph numbering that the rich edit control reads),
// tables and pictures. Characters without an explicit font family or size
// are written in the document's default font. The same document always gives
// the same bytes. Writing in memory cannot fail.
QByteArray writeRtf(const QTextDocument &document);

} // namespace fusato
