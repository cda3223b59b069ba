#pragma once

#include <QString>

class QTextDocument;

namespace fusato {

// Writes a whole document as HTML for web software to paste: one style
// attribute per element, with every format inline (pasting keeps no style
// sheet), fonts with their generic family as a fallback, lists with their
// start and their labels ("1)", "a)"), nested levels in their items,
// tables with their own borders or none, lines laid out on their tab stops,
// and pictures as data: URLs. Bold, italic, underlined, struck-out, raised
// and lowered text also have their element (<b>, <i>, <u>, <s>, <sup>,
// <sub>), which web editors that drop styles keep. Hidden text is left out.
// The same document always gives the same text.
QString writeHtml(const QTextDocument &document);

} // namespace fusato
