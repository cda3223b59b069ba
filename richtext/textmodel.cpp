#include "textmodel.h"

#include "rtfvocabulary.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>

#include <algorithm>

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

ParagraphIndents shownIndents(const QTextBlockFormat &format, const QTextList *list, qreal indentWidth)
{
    ParagraphIndents indents = paragraphIndents(format, list != nullptr);
    indents.left += pixelsToTwips(format.indent() * indentWidth);
    if (list) {
        indents.left += pixelsToTwips(list->format().indent() * indentWidth);
        if (!format.hasProperty(ListFirstLineIndent)) {
            indents.firstLine = -kListHangingIndent;
            indents.left = qMax(indents.left, kListHangingIndent);
        }
    }
    return indents;
}

int listStart(const QTextListFormat &format)
{
    return format.hasProperty(ListStart) ? qBound(0, format.intProperty(ListStart), 32767) : 1;
}

QString listNumberPrefix(const QTextListFormat &format)
{
    return withoutControls(format.numberPrefix());
}

QString listNumberSuffix(const QTextListFormat &format)
{
    return format.hasProperty(QTextFormat::ListNumberSuffix) ? withoutControls(format.numberSuffix())
                                                             : QStringLiteral(".");
}

QString listItemLabel(const QTextListFormat &format, int item)
{
    const QTextListFormat::Style style = format.style();
    if (!isNumberStyle(style))
        return QString(QChar(bulletGlyph(style).text));
    return listNumberPrefix(format) + listNumberText(style, listStart(format) + item) + listNumberSuffix(format);
}

bool isTableLeadIn(const QTextBlock &block)
{
    if (block.position() != 0 || block.length() != 1 || block.blockFormat().boolProperty(KeptEmptyParagraph))
        return false;
    const QList<QTextFrame *> frames = block.document()->rootFrame()->childFrames();
    return !frames.isEmpty() && frames.constFirst()->firstPosition() == 1;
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

namespace fusato {

std::array<CellBorder, 4> cellBorders(const QTextTableCellFormat &cell, const QTextTableFormat &table)
{
    struct Side
    {
        QTextFormat::Property width, style, brush;
    };
    static constexpr Side kSides[] = {
        {QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellTopBorderBrush},
        {QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle, QTextFormat::TableCellLeftBorderBrush},
        {QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellBottomBorderBrush},
        {QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle, QTextFormat::TableCellRightBorderBrush},
    };
    const bool own = std::any_of(std::begin(kSides), std::end(kSides), [&](const Side &side) {
        return cell.hasProperty(side.width) || cell.hasProperty(side.style);
    });
    std::array<CellBorder, 4> borders;
    for (size_t i = 0; i < borders.size(); ++i) {
        const Side &side = kSides[i];
        CellBorder &border = borders[i];
        if (own) {
            border.width = cell.doubleProperty(side.width);
            if (cell.hasProperty(side.style))
                border.style = QTextFrameFormat::BorderStyle(cell.intProperty(side.style));
            if (cell.hasProperty(side.brush) && cell.brushProperty(side.brush).style() != Qt::NoBrush)
                border.colour = cell.brushProperty(side.brush).color();
        } else {
            // Qt's own table border (its HTML's outset frame) is drawn as plain lines.
            border.width = table.border();
            if (table.borderStyle() == QTextFrameFormat::BorderStyle_None)
                border.style = QTextFrameFormat::BorderStyle_None;
            if (table.hasProperty(QTextFormat::FrameBorderBrush) && table.borderBrush().style() != Qt::NoBrush)
                border.colour = table.borderBrush().color();
        }
    }
    return borders;
}

QTextCharFormat::UnderlineStyle qtUnderlineStyle(RtfUnderline underline)
{
    return underlineRow(underline).style;
}

RtfUnderline rtfUnderline(const QTextCharFormat &format)
{
    QTextCharFormat::UnderlineStyle style = QTextCharFormat::NoUnderline;
    if (format.hasProperty(QTextFormat::TextUnderlineStyle))
        style = format.underlineStyle();
    else if (format.boolProperty(QTextFormat::FontUnderline))
        style = QTextCharFormat::SingleUnderline;
    if (format.hasProperty(UnderlineKind)) {
        const auto kind = RtfUnderline(format.intProperty(UnderlineKind));
        if (kind != RtfUnderline::None && qtUnderlineStyle(kind) == style)
            return kind;
    }
    return underlineOfStyle(style);
}

void setRtfUnderline(QTextCharFormat &format, RtfUnderline underline)
{
    const QTextCharFormat::UnderlineStyle style = qtUnderlineStyle(underline);
    format.setUnderlineStyle(style);
    if (underlineOfStyle(style) == underline)
        format.clearProperty(UnderlineKind);
    else
        format.setProperty(UnderlineKind, int(underline));
}

} // namespace fusato
