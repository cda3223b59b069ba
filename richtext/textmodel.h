#pragma once

// How RTF's paragraph and picture model is carried by a QTextDocument.
// The RTF reader, the RTF writer and the editors' formatting commands all go
// through these helpers, so that what one writes the others read the same way.
//
// Lengths: QTextDocument margins, indents and image sizes are in pixels at
// 96 dpi; RTF counts twips (1/1440 inch), so one pixel is 15 twips.
//
// Paragraph indents, in RTF's terms: `left` (\li) is where the lines after the
// first start, `firstLine` (\fi) is the first line's offset from it (negative
// for a hanging indent), `right` (\ri) is the right margin.
//  - A plain paragraph keeps them as leftMargin, textIndent and rightMargin.
//  - A list paragraph (bullets or numbers) belongs to a QTextList whose
//    QTextListFormat::indent() is 0, so that Qt adds no indent of its own.
//    Qt draws the label just left of the first line, so the first line starts
//    at `left` (textIndent 0) and the RTF first-line offset, which places the
//    label in RTF, is kept in the block property ListFirstLineIndent.
//    The list level (0 for the first) is the list format's ListLevel property.
//    A numbered list whose first item is not numbered 1 keeps that number in
//    the list format's ListStart property (Qt 6.4 draws every list from 1).
//
// Pictures: a QTextImageFormat whose name() is the URL of an ImageResource of
// the document. For PNG and JPEG the resource holds the picture's original
// encoded bytes (QByteArray), which Qt decodes to show and the writer copies
// unchanged. Any other picture (a metafile, a device-independent bitmap)
// keeps its whole original {\pict ...} group in the image format's RawPicture
// property, to be written back as it came; the resource holds what can be
// drawn of it (metafile.h), or a grey stand-in of the same size.
//
// Formats that Qt has no property for, or draws only in part:
//  - Underlines that Qt has no style for (double, thick, words only, ...)
//    keep their RTF kind in UnderlineKind, beside the nearest Qt style, which
//    is what Qt draws; the kind counts only while the Qt style still matches.
//  - Tab stops are the block format's tab positions (left, right, centre,
//    decimal); their leaders are the characters of TabLeaders, one a tab.
//  - Hidden text (\v) is an inline object of type HiddenTextObject, which Qt
//    neither draws nor gives any width: its format is the text's character
//    format, and HiddenText holds the text.
//  - A table's cells carry their own borders and side padding (Qt draws
//    them); a cell of the table's grid that no cell of its row covered (a
//    shorter row) has CellAbsent. TableLeft is where the rows start, in
//    twips from the margin, negative when they stand out to the left.
//  - The empty block that Qt puts before a table opening the document is
//    no paragraph of the text; an empty paragraph that was read there has
//    KeptEmptyParagraph.
#include <QColor>
#include <QTextFormat>

#include <array>
#include <optional>

class QTextBlock;
class QTextList;
class QTextListFormat;

namespace fusato {

inline constexpr qreal kTwipsPerPixel = 15.0;

// The narrowest column of a table, as the reader reads it and the writer
// writes it, so that a table read back keeps the columns it was written with.
inline constexpr int kMinimumColumnWidth = 144; // twips

// The hanging indent of a list paragraph that has none of its own, as Word's
// default lists have it.
inline constexpr int kListHangingIndent = 360; // twips

inline qreal twipsToPixels(int twips) { return twips / kTwipsPerPixel; }
inline int pixelsToTwips(qreal pixels) { return qRound(pixels * kTwipsPerPixel); }

enum TextModelProperty {
    ListFirstLineIndent = QTextFormat::UserProperty + 0x4600, // int, twips, on list blocks
    ListLevel,                                                // int, on list formats
    RawPicture,                                               // QByteArray, on image formats
    ListStart,                                                // int, on list formats; absent = 1
    UnderlineKind,                                            // int (RtfUnderline), on character formats
    TabLeaders,                                               // QString (TabLeader characters), on blocks
    HiddenText,                                               // QString, on hidden-text objects
    CellAbsent,                                               // bool, on table cell formats
    TableLeft,                                                // int, twips, on table formats
    KeptEmptyParagraph,                                       // bool, on blocks
};

inline constexpr int HiddenTextObject = QTextFormat::UserObject + 0x46;

// Underlines as RTF names them (their words and looks: underlineRow()); the
// ones Qt has a style for are not stored.
enum class RtfUnderline {
    None, Single, Words, Double, Dotted, Dash, DashDot, DashDotDot, Wave, Thick, ThickDotted,
    ThickDash, ThickDashDot, ThickDashDotDot, LongDash, ThickLongDash, HeavyWave, DoubleWave,
};
// The Qt style that draws an RTF underline.
QTextCharFormat::UnderlineStyle qtUnderlineStyle(RtfUnderline underline);
// The RTF underline of a character format: its UnderlineKind while that
// still agrees with the Qt style, else the Qt style's own.
RtfUnderline rtfUnderline(const QTextCharFormat &format);
// Sets an RTF underline on a format: the Qt style, and the kind when Qt has none.
void setRtfUnderline(QTextCharFormat &format, RtfUnderline underline);

// One side of a table cell's border as it is drawn.
struct CellBorder
{
    qreal width = 0; // pixels; 0: none
    QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_Solid;
    std::optional<QColor> colour; // none: automatic (black)
    explicit operator bool() const { return width > 0 && style != QTextFrameFormat::BorderStyle_None; }
};
enum CellSide { CellTop, CellLeft, CellBottom, CellRight };
// The borders a cell is drawn with, by CellSide: its own, or when it has
// none of its own (a table made by Qt's HTML reader), the table's around
// every cell, in plain lines.
std::array<CellBorder, 4> cellBorders(const QTextTableCellFormat &cell, const QTextTableFormat &table);

// A list's numbering, as every writer shows it: its first number (ListStart,
// bounded as RTF carries it) and the texts around each number, without
// control characters.
int listStart(const QTextListFormat &format);
QString listNumberPrefix(const QTextListFormat &format);
QString listNumberSuffix(const QTextListFormat &format);
// The label of a list's item (0 for the first): "3.", "(IV)", "a)", or the
// list's bullet as a character. The RTF, HTML and plain text all show this one.
QString listItemLabel(const QTextListFormat &format, int item);

// Whether a block is the empty one Qt puts before a table that opens the
// document, which is no paragraph of the text.
bool isTableLeadIn(const QTextBlock &block);

// RTF's tab stops where a paragraph sets none: every half inch from the
// margin (\deftab when a file gives none).
inline constexpr int kDefaultTabStop = 720; // twips

// Tab leaders, as TabLeaders spells them.
enum TabLeader : char16_t {
    NoLeader = u' ', DotLeader = u'.', MiddleDotLeader = u'm', HyphenLeader = u'-',
    UnderlineLeader = u'_', ThickLeader = u't', EqualsLeader = u'=',
};

struct ParagraphIndents
{
    int left = 0;      // twips
    int firstLine = 0; // twips, relative to left
    int right = 0;     // twips
    friend bool operator==(const ParagraphIndents &, const ParagraphIndents &) = default;
};

// The RTF indents of a block, in or out of a list.
ParagraphIndents paragraphIndents(const QTextBlockFormat &format, bool inList);
ParagraphIndents paragraphIndents(const QTextBlock &block);
// Sets the RTF indents on a block format, for a block in or out of a list.
void setParagraphIndents(QTextBlockFormat &format, const ParagraphIndents &indents, bool inList);
// The indents a block shows, which the writers write: Qt's own indent steps
// (from pasted HTML, for one) become margins, and a list made outside the
// editors hangs its label before the text.
ParagraphIndents shownIndents(const QTextBlockFormat &format, const QTextList *list, qreal indentWidth);

} // namespace fusato
