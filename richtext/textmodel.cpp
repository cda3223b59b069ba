#include "textmodel.h"

#include <QTextBlock>
#include <QTextList>

namespace fusato {

ParagraphIndents paragraphIndents(const QTextBlockFormat &format, bool inList)
{
    ParagraphIndents indents;
    indents.left = pixelsToTwips(format.leftMargin());
    indents.right = pixelsToTwips(format.rightMargin());
    indents.firstLine = inList ? format.intProperty(ListFirstLineIndent)
                               : pixelsToTwips(format.textIndent());
    return indents;
}

ParagraphIndents paragraphIndents(const QTextBlock &block)
{
    return paragraphIndents(block.blockFormat(), block.textList() != nullptr);
}

void setParagraphIndents(QTextBlockFormat &format, const ParagraphIndents &indents, bool inList)
{
    format.setLeftMargin(twipsToPixels(indents.left));
    format.setRightMargin(twipsToPixels(indents.right));
    if (inList) {
        format.setTextIndent(0);
        format.setProperty(ListFirstLineIndent, indents.firstLine);
    } else {
        format.setTextIndent(twipsToPixels(indents.firstLine));
        format.clearProperty(ListFirstLineIndent);
    }
}

} // namespace fusato
