#pragma once

#include <QString>
#include <QStringList>

class QTextDocument;

namespace fusato::test {

// The document's tables, outermost first, as text that shows how they nest:
// "[a | b // c¶[x | y]¶]" is a table of two rows whose second row's one
// cell holds a paragraph, a nested table and an empty paragraph; a cell that
// spans columns ends with "{2}". The empty block Qt keeps before a table
// that opens a cell is not shown.
QStringList tableStructure(const QTextDocument &document);

} // namespace fusato::test
