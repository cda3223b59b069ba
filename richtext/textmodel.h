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
//    A bullet that none of Qt's styles draws ("⁃") keeps the nearest style
//    and its own character in the list format's ListBullet property. Qt
//    draws neither a start nor such a bullet: the editors draw those labels
//    themselves.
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
//  - Shading of cells, characters and paragraphs (Shading): what Qt draws
//    is the background; RTF's pattern and share are kept beside it.
//  - Paragraph borders (\brdrb...), which Qt does not draw, are kept in
//    ParagraphBorderLines for the RTF and the HTML.
//  - Tab stops are the block format's tab positions (left, right, centre,
//    decimal); their leaders are the characters of TabLeaders, one a tab.
//  - Hidden text (\v) is an inline object of type HiddenTextObject, which Qt
//    neither draws nor gives any width: its format is the text's character
//    format, and HiddenText holds the text.
//  - A table's cells carry their own borders and side padding (Qt draws
//    them); a cell of the table's grid that no cell of its row covered (a
//    shorter row) has CellAbsent. TableLeft is where the rows start, in
//    twips from the margin, negative when they stand out to the left.
//  - Tables nest: a cell may hold a table, kMaxTableDepth deep at most.
//  - The empty block that Qt puts before a table opening the document or a
//    cell is no paragraph of the text; an empty paragraph that was read
//    there has KeptEmptyParagraph.
//
// What the model has no place for is carried, to be written back as it came:
//  - A footnote or endnote, a text box or other shape, an old drawing object
//    is one inline object of type CarriedGroupObject where it stood, in the
//    format of the text around it. CarriedGroup holds its RTF as read, braces
//    included (a footnote from its body mark's \chftn on), CarriedKind what
//    it is, CarriedText the text it holds (paragraphs separated by '\n') and,
//    for a footnote numbered by the document, CarriedMark its number as the
//    body shows it (empty when the body shows a mark of its own as text).
//  - The style sheet, the page and section properties and the headers and
//    footers are DocumentGroups on the root frame's format, as read, in the
//    order read; only the first section's are kept, later sections taking
//    the first one's page.
//  - The carried bytes name fonts, colours and lists by their numbers in
//    the file they came from: the root frame's CarriedTables keeps those
//    tables' entries, which the writer writes under the same numbers, so
//    that the carried bytes need no change (carriedgroups.h).
#include <QColor>
#include <QTextFormat>

#include <array>
#include <optional>

class QTextBlock;
class QTextList;
class QTextListFormat;

namespace fusato {

struct BulletGlyph;

inline constexpr qreal kTwipsPerPixel = 15.0;

// The narrowest column of a table, as the reader reads it and the writer
// writes it, so that a table read back keeps the columns it was written with.
inline constexpr int kMinimumColumnWidth = 144; // twips

// How deep tables nest in one another, as the reader reads them and the
// writer writes them: deeper ones are flattened into the deepest cell. Qt
// lays out each level twice, so that text five deep costs 32 times its
// layout alone; a letter nests two or three.
inline constexpr int kMaxTableDepth = 5;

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
    ListBullet,                                               // QString, on bullet list formats; absent = the style's
    ShadingPatternColour,                                     // QColor, on cell, character and block formats
    ShadingBackgroundColour,                                  // QColor, likewise
    ShadingAmount,                                            // int, 1/100 %, likewise
    ShadingKind,                                              // int, a row of kShadingPatterns + 1, likewise
    ParagraphBorderLines,                                     // QVariantList (paragraphBorders()), on blocks
    CarriedGroup,   // QByteArray: the group's RTF as read, braces included (for a footnote, from its mark's \chftn on), on carried-group objects
    CarriedKind,    // int (CarriedGroupKind), on carried-group objects
    CarriedText,    // QString: the text the group holds, paragraphs separated by '\n' (a text box's text, a footnote's text without its mark)
    CarriedMark,    // QString: a footnote's mark as the body shows it ("1", "2", or its own text), on footnote objects
    DocumentGroups, // QByteArray: the document-level RTF the model has no place for (style sheet, headers, footers, page and section properties), on the root frame's format
    CarriedTables,  // FileTables (carriedgroups.h): the file's own tables, which carried bytes refer to, on the root frame's format
};

inline constexpr int HiddenTextObject = QTextFormat::UserObject + 0x46;
inline constexpr int CarriedGroupObject = QTextFormat::UserObject + 0x47;

enum class CarriedGroupKind { Other, TextBox, Footnote, Endnote };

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

// A paragraph's borders, which Qt does not draw: kept as RTF gives them,
// by ParagraphSide, for the RTF and the HTML.
enum ParagraphSide { ParagraphTop, ParagraphLeft, ParagraphBottom, ParagraphRight, ParagraphBetween, ParagraphBar };
struct ParagraphBorder
{
    QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_Solid;
    int width = 0;                // twips; 0: the thinnest line
    int space = 0;                // twips, between the text and the line
    std::optional<QColor> colour; // none: automatic (black)
};
using ParagraphBorders = std::array<std::optional<ParagraphBorder>, 6>;
ParagraphBorders paragraphBorders(const QTextBlockFormat &format);
void setParagraphBorders(QTextBlockFormat &format, const ParagraphBorders &borders);

// Shading as RTF says it (\clcbpat, \chcfpat, \shading, \bgdkhoriz...): a
// pattern colour over a background colour, by a share or a pattern. The
// format's background is what Qt draws of it, their blend; the rest is kept
// in the Shading... properties, and counts only while the background is
// still that blend.
struct Shading
{
    std::optional<QColor> pattern;    // none: automatic, black
    std::optional<QColor> background; // none: automatic, white, or none at all
    int amount = 0;                   // of the pattern colour, 1/100 %
    int kind = 0;                     // a row of kShadingPatterns + 1, 0: none
    bool kept = false;                // read from the properties, not from the background alone
};
// The one colour a shading shows, or none when it shows nothing.
std::optional<QColor> shadingColour(const Shading &shading);
// Sets a shading on a format: its blend as the background, and the rest.
void setShading(QTextFormat &format, const Shading &shading);
// The shading of a format: the one kept while its background is their blend,
// else its background alone; none when it has no background.
std::optional<Shading> shadingOf(const QTextFormat &format);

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
// list's bullet as a character. The RTF, HTML, plain text and the editors all
// show this one.
QString listItemLabel(const QTextListFormat &format, int item);
// The bullet of a bullet list, and setting one: its style, and its character
// when the style does not draw it.
const BulletGlyph &listBullet(const QTextListFormat &format);
void setListBullet(QTextListFormat &format, const BulletGlyph &glyph);

// Whether a block is the empty one Qt puts before a table that opens the
// document or a table cell, which is no paragraph of the text.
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
