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
// the document; the resource holds the picture's original encoded bytes
// (QByteArray, PNG or JPEG), which Qt decodes to show and the writer copies
// unchanged. A picture that Qt cannot show (WMF, EMF, ...) is shown as a
// stand-in image of the same size, and its whole original {\pict ...} group
// is kept in the image format's RawPicture property, to be written back as it
// came.

#include <QTextFormat>

class QTextBlock;

namespace fusato {

inline constexpr qreal kTwipsPerPixel = 15.0;

inline qreal twipsToPixels(int twips) { return twips / kTwipsPerPixel; }
inline int pixelsToTwips(qreal pixels) { return qRound(pixels * kTwipsPerPixel); }

enum TextModelProperty {
    ListFirstLineIndent = QTextFormat::UserProperty + 0x4600, // int, twips, on list blocks
    ListLevel,                                                // int, on list formats
    RawPicture,                                               // QByteArray, on image formats
    ListStart,                                                // int, on list formats; absent = 1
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

} // namespace fusato
