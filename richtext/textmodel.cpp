/*
 * Converts between RTF's paragraph model and the properties a QTextDocument carries, in both
 * directions: each getter derives the RTF value from formats, and each setter stores it so that
 * the getter gives it back. Lengths pass between pixels and twips at 15 twips a pixel. Underlines,
 * shading and bullets keep an extra property beside what Qt draws, and the getters honour it only
 * while the drawn value still matches, so editing the Qt value alone drops the kept detail. Cell
 * borders fall back to the table's border when a cell sets none.
 */
#include "textmodel.h"

#include "rtfvocabulary.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>

namespace fusato {

ParagraphIndents paragraphIndents(const QTextBlockFormat &format, bool inList)
{
    ParagraphIndents indents;
    indents.left = pixelsToTwips(format.leftMargin());
    indents.right = pixelsToTwips(format.rightMargin());
    // In a list the first-line offset is the block property in twips, because setParagraphIndents
    // sets textIndent to 0 there; an absent property reads as 0.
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
    // Qt's indent steps become margin: indent 2 with an indentWidth of 40 pixels adds 80 pixels,
    // 1200 twips.
    indents.left += pixelsToTwips(format.indent() * indentWidth);
    if (list) {
        indents.left += pixelsToTwips(list->format().indent() * indentWidth);
        // A list block without its own offset hangs its label 360 twips before the text, and left
        // is raised to at least 360 so that the first line, at left minus 360, stays at or right
        // of the margin.
        if (!format.hasProperty(ListFirstLineIndent)) {
            indents.firstLine = -kListHangingIndent;
            indents.left = qMax(indents.left, kListHangingIndent);
        }
    }
    return indents;
}

int listStart(const QTextListFormat &format)
{
    // An absent start reads as 1; a stored one is bounded to 0..32767, so 40000 is written as
    // 32767.
    return format.hasProperty(ListStart) ? qBound(0, format.intProperty(ListStart), 32767) : 1;
}

QString listNumberPrefix(const QTextListFormat &format)
{
    return withoutControls(format.numberPrefix());
}

QString listNumberSuffix(const QTextListFormat &format)
{
    // Only an absent suffix gives "."; a suffix set to an empty string stays empty.
    return format.hasProperty(QTextFormat::ListNumberSuffix) ? withoutControls(format.numberSuffix())
                                                             : QStringLiteral(".");
}

QString listItemLabel(const QTextListFormat &format, int item)
{
    const QTextListFormat::Style style = format.style();
    if (!isNumberStyle(style))
        return QString(QChar(listBullet(format).text));
    // The number is the start plus the item index: item 2 of a list starting at 5 is numbered 7.
    return listNumberPrefix(format) + listNumberText(style, listStart(format) + item) + listNumberSuffix(format);
}

const BulletGlyph &listBullet(const QTextListFormat &format)
{
    const QString own = format.stringProperty(ListBullet);
    if (!own.isEmpty()) {
        const BulletGlyph &glyph = bulletGlyphOf(own.at(0));
        // The character counts only while its glyph has the list's current style; after a style
        // change the style's own glyph is used.
        if (glyph.style == format.style())
            return glyph;
    }
    return bulletGlyph(format.style());
}

void setListBullet(QTextListFormat &format, const BulletGlyph &glyph)
{
    format.setStyle(glyph.style);
    // Compared by address, so only the very entry bulletGlyph gives for the style clears the
    // property; any other glyph stores its character.
    if (&glyph == &bulletGlyph(glyph.style))
        format.clearProperty(ListBullet);
    else
        format.setProperty(ListBullet, QString(QChar(glyph.text)));
}

bool isTableLeadIn(const QTextBlock &block)
{
    // Only an empty block (length 1, its separator alone) that was not read as a kept paragraph
    // can be a lead-in.
    if (block.length() != 1 || block.blockFormat().boolProperty(KeptEmptyParagraph))
        return false;
    const QTextDocument *document = block.document();
    const int position = block.position();
    // A frame starts right after the block...
    const QTextFrame *next = document->frameAt(position + 1);
    // The frame must start at the very next position, and the root frame, which has no parent, is
    // excluded.
    if (!next || next->firstPosition() != position + 1 || !next->parentFrame())
        return false;
    // ...which opens the document, the frame or the table cell they are in.
    const QTextFrame *parent = next->parentFrame();
    // Inside a table the block must open its own cell, not the table.
    if (const auto *table = qobject_cast<const QTextTable *>(parent))
        return table->cellAt(position).firstPosition() == position;
    return parent->firstPosition() == position;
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
        // Cleared so that the block, if it later joins a list, has no stale offset and
        // shownIndents gives it the default hanging indent.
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
    // If any side sets a width or style, all four sides come from the cell, and a side it left
    // unset gets width 0, which draws nothing.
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
            // Of the table's style only None is carried over; any other style draws as the default
            // solid line.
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
    // An explicit underline style wins over the older FontUnderline flag.
    if (format.hasProperty(QTextFormat::TextUnderlineStyle))
        style = format.underlineStyle();
    else if (format.boolProperty(QTextFormat::FontUnderline))
        style = QTextCharFormat::SingleUnderline;
    if (format.hasProperty(UnderlineKind)) {
        const auto kind = RtfUnderline(format.intProperty(UnderlineKind));
        // The kind counts only while it still maps to the format's Qt style: a Double kind on a
        // format whose style was since changed falls back to that style's own underline.
        if (kind != RtfUnderline::None && qtUnderlineStyle(kind) == style)
            return kind;
    }
    return underlineOfStyle(style);
}

void setRtfUnderline(QTextCharFormat &format, RtfUnderline underline)
{
    const QTextCharFormat::UnderlineStyle style = qtUnderlineStyle(underline);
    format.setUnderlineStyle(style);
    // The kind is stored only when the Qt style alone would not read back as this underline.
    if (underlineOfStyle(style) == underline)
        format.clearProperty(UnderlineKind);
    else
        format.setProperty(UnderlineKind, int(underline));
}

std::optional<QColor> shadingColour(const Shading &shading)
{
    // The amount wins over the pattern's coverage; either way the share is bounded to 0..10000,
    // hundredths of a percent.
    const int share = std::clamp(shading.amount > 0 ? shading.amount : shadingPatternCoverage(shading.kind), 0, 10000);
    if (!shading.background && share == 0)
        return std::nullopt;
    const QColor under = shading.background.value_or(QColor(Qt::white));
    if (share == 0)
        return under;
    const QColor over = shading.pattern.value_or(QColor(Qt::black));
    // A rounded weighted average per channel: a share of 2500 black over white gives (255×7500 +
    // 0×2500 + 5000) / 10000 = 191.
    const auto mix = [share](int below, int above) { return (below * (10000 - share) + above * share + 5000) / 10000; };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()), mix(under.blue(), over.blue()));
}

void setShading(QTextFormat &format, const Shading &shading)
{
    // The background is only set, never cleared, so with no colour any earlier background stays.
    if (const std::optional<QColor> colour = shadingColour(shading))
        format.setBackground(*colour);
    // A background alone is the background.
    if (!shading.pattern && shading.amount <= 0 && shading.kind <= 0)
        return;
    if (shading.pattern)
        format.setProperty(ShadingPatternColour, *shading.pattern);
    if (shading.background)
        format.setProperty(ShadingBackgroundColour, *shading.background);
    if (shading.amount > 0)
        format.setProperty(ShadingAmount, shading.amount);
    if (shading.kind > 0)
        format.setProperty(ShadingKind, shading.kind);
}

std::optional<Shading> shadingOf(const QTextFormat &format)
{
    const QBrush brush = format.background();
    const bool drawn = format.hasProperty(QTextFormat::BackgroundBrush) && brush.style() != Qt::NoBrush
        && brush.color().alpha() > 0;
    // The kept properties are trusted only if their blend equals the drawn background by RGB
    // (alpha ignored), or both show nothing; a recoloured background falls through to the
    // background alone.
    if (format.hasProperty(ShadingPatternColour) || format.hasProperty(ShadingBackgroundColour) || format.hasProperty(ShadingAmount)
        || format.hasProperty(ShadingKind)) {
        Shading kept;
        kept.kept = true;
        if (format.hasProperty(ShadingPatternColour))
            kept.pattern = format.colorProperty(ShadingPatternColour);
        if (format.hasProperty(ShadingBackgroundColour))
            kept.background = format.colorProperty(ShadingBackgroundColour);
        // The amount is bounded as shadingColour bounds it; the kind is taken as stored.
        kept.amount = std::clamp(format.intProperty(ShadingAmount), 0, 10000);
        kept.kind = format.intProperty(ShadingKind);
        const std::optional<QColor> blend = shadingColour(kept);
        if (blend ? drawn && brush.color().rgb() == blend->rgb() : !drawn)
            return kept;
    }
    if (!drawn)
        return std::nullopt;
    Shading background;
    background.background = brush.color();
    return background;
}

ParagraphBorders paragraphBorders(const QTextBlockFormat &format)
{
    ParagraphBorders borders;
    const QVariantList sides = format.property(ParagraphBorderLines).toList();
    // At most six sides are read, by ParagraphSide order; an entry that is not a four-item list
    // leaves that side empty.
    for (qsizetype i = 0; i < sides.size() && size_t(i) < borders.size(); ++i) {
        const QVariantList side = sides.at(i).toList();
        if (side.size() != 4)
            continue;
        ParagraphBorder border;
        // Values from the property are bounded: style to BorderStyle_Outset at most, width 0..255,
        // space 0..31680 twips.
        border.style = QTextFrameFormat::BorderStyle(std::clamp(side.at(0).toInt(), 0, int(QTextFrameFormat::BorderStyle_Outset)));
        border.width = std::clamp(side.at(1).toInt(), 0, 255);
        border.space = std::clamp(side.at(2).toInt(), 0, 31680);
        // An invalid colour entry means automatic.
        if (side.at(3).isValid())
            border.colour = side.at(3).value<QColor>();
        borders[size_t(i)] = border;
    }
    return borders;
}

void setParagraphBorders(QTextBlockFormat &format, const ParagraphBorders &borders)
{
    QVariantList sides;
    for (const std::optional<ParagraphBorder> &border : borders) {
        if (border)
            sides.append(QVariant(QVariantList{int(border->style), border->width, border->space,
                                               border->colour ? QVariant(*border->colour) : QVariant()}));
        else
            sides.append(QVariant());
    }
    format.setProperty(ParagraphBorderLines, sides);
}

} // namespace fusato
