#include "testtables.h"

#include "textmodel.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

using namespace Qt::StringLiterals;

namespace fusato::test {

static QString tableText(const QTextTable *table);

static QString contentText(QTextFrame::iterator it)
{
    QStringList items;
    for (; !it.atEnd(); ++it) {
        if (const auto *table = qobject_cast<const QTextTable *>(it.currentFrame()))
            items.append(tableText(table));
        else if (const QTextBlock block = it.currentBlock(); block.isValid() && !isTableLeadIn(block))
            items.append(block.text());
    }
    return items.join(u'¶');
}

static QString tableText(const QTextTable *table)
{
    QStringList rows;
    for (int row = 0; row < table->rows(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
                continue;
            QString text = contentText(cell.begin());
            if (cell.columnSpan() > 1)
                text += u"{%1}"_s.arg(cell.columnSpan());
            cells.append(text);
        }
        rows.append(cells.join(u" | "));
    }
    return u'[' + rows.join(u" // ") + u']';
}

QStringList tableStructure(const QTextDocument &document)
{
    QStringList tables;
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        if (const auto *table = qobject_cast<const QTextTable *>(frame))
            tables.append(tableText(table));
    }
    return tables;
}

} // namespace fusato::test
