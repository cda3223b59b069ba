/*
 * Exercises the RTF writer with Qt Test, together with the HTML, clipboard and plain-text output
 * that work on the same documents. Documents come from small builders in the documents namespace,
 * from RTF strings or files read with readRtf, or from HTML. Each is written with writeRtf and
 * then checked in one of two ways: against the exact bytes of the body that bodyOf cuts after the
 * header, or by reading the output back and comparing raw text, Snapshot lines and a second write
 * byte for byte. newDocument fixes the default font, so unset runs write as \f0\fs24 unless a test
 * sets another default. isBalanced and pictureBytes pick apart the written groups, and
 * initTestCase must locate the corpus directory before corpusRoundTrip_data lists its files.
 */
#include "carriedgroups.h"
#include "clipboardpayload.h"
#include "picturedata.h"
#include "rtfreader.h"
#include "rtfvocabulary.h"
#include "htmlwriter.h"
#include "rtfwriter.h"
#include "testfiles.h"
#include "testtables.h"
#include "textmodel.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <memory>

using namespace fusato;
using namespace Qt::StringLiterals;

namespace {

// A document whose default font is known, so that the output is too.
std::unique_ptr<QTextDocument> newDocument()
{
    auto document = std::make_unique<QTextDocument>();
    // Arial at 12 points becomes font entry \f0 and \fs24, since RTF sizes count half points (12 ×
    // 2). That is why nearly every expected body below starts its runs with \f0\fs24.
    QFont font(u"Arial"_s);
    font.setPointSize(12);
    document->setDefaultFont(font);
    return document;
}

// One paragraph of text in the given format; the default, an empty format, leaves family and size
// to the document's default font.
std::unique_ptr<QTextDocument> documentWithText(const QString &text, const QTextCharFormat &format = {})
{
    auto document = newDocument();
    // A cursor on a fresh document sits at position 0 in its only block, so the document ends up
    // with exactly one paragraph.
    QTextCursor(document.get()).insertText(text, format);
    return document;
}

// What follows the header (font, colour and list tables) up to the final brace.
QByteArray bodyOf(const QByteArray &rtf)
{
    // The writer's header (font, colour and list tables, then \dntblnsbdb) ends with the first
    // CRLF, so the body begins two bytes later. With no CRLF, indexOf gives -1 and the body would
    // start at byte 1.
    const qsizetype start = rtf.indexOf("\r\n") + 2;
    // Leaves out the last byte, the closing brace of the document's group, so expected bodies end
    // with the last paragraph's \par and CRLF.
    return rtf.sliced(start, rtf.size() - start - 1);
}

// The RTF's groups close in order and nothing follows the document's group.
bool isBalanced(const QByteArray &rtf)
{
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf.at(i);
        if (c == '\\') {
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // The outermost group is the first to open, so depth 0 means it has closed, and that
            // must happen at the last byte. For example, "{a}{b}" reaches 0 at byte 2 of 6 and
            // fails, while "{a{b}}" reaches 0 at its end and passes.
            if (--depth == 0)
                return i == rtf.size() - 1;
            // Only possible for a '}' before any '{', since reaching 0 returns at once.
            if (depth < 0)
                return false;
        }
    }
    // Input that ends with a group still open, or empty input, is not balanced.
    return false;
}

// A picture of one colour, in an image file format such as "PNG".
QByteArray encoded(const char *format, QSize size, QColor colour)
{
    // Format_RGB32 has no alpha channel, so every picture made here is opaque and of a single
    // colour; tests then compare only its type, size and bytes.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The buffer writes into bytes, so the array returned is the whole file as the named format
    // encodes it.
    image.save(&buffer, format);
    return bytes;
}

void insertPicture(QTextDocument *document, const QString &name, const QVariant &resource,
                   const QTextImageFormat &base = {})
{
    // The resource is registered under the name read as a URL, which is how the image format's
    // name finds it. The resource may be encoded file bytes or a QImage; pictures_data shows that
    // PNG and JPEG bytes are kept and anything else is written as PNG.
    document->addResource(QTextDocument::ImageResource, QUrl(name), resource);
    // Starting from a copy of base keeps any width, height or RawPicture the caller set; only the
    // name is replaced.
    QTextImageFormat format = base;
    format.setName(name);
    QTextCursor cursor(document);
    // Always at the end of the document, so pictures and text appear in the order the caller adds
    // them.
    cursor.movePosition(QTextCursor::End);
    cursor.insertImage(format);
}

// The hex data of the first {\pict ...} group, decoded.
QByteArray pictureBytes(const QByteArray &rtf)
{
    // Looks at the first picture group only; output with none gives an empty array.
    const qsizetype start = rtf.indexOf("{\\pict");
    if (start < 0)
        return {};
    // The hex data starts on the line after the picture's control words, which the writer ends
    // with CRLF (the pictures test expects that CRLF after \pichgoal), and runs to the next '}'.
    const qsizetype dataStart = rtf.indexOf("\r\n", start) + 2;
    const qsizetype end = rtf.indexOf('}', dataStart);
    QByteArray hex = rtf.sliced(dataStart, end - dataStart);
    // Line breaks inside the hex are removed before the pairs of digits are decoded.
    hex.replace("\r\n", "");
    return QByteArray::fromHex(hex);
}


// A document, as the lines that round trips compare: each paragraph with
// its table cell, paragraph format and list, then its runs of text with
// their character format, pictures by their bytes and size. Formats are
// taken as they look: an unset family or size is the document's default.
class Snapshot
{
public:
    // A fresh Snapshot per call means list numbers (#0, #1, …) start again for each document. Two
    // documents therefore match when their lists appear in the same order, whatever the QTextList
    // addresses.
    static QStringList of(const QTextDocument &document)
    {
        Snapshot snapshot(document);
        QStringList lines;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            snapshot.add(block, lines);
        return lines;
    }

private:
    // Keeps only a reference; of() creates the Snapshot and uses it while the document is alive.
    explicit Snapshot(const QTextDocument &document)
        : m_document(document)
    {}

    // Two runs count as the same run when these strings are equal. Properties not listed here,
    // such as a tooltip, cannot make a round trip differ, which agrees with
    // sameOutputWhateverTheFragments, where the writer ignores them too.
    QString character(const QTextCharFormat &format) const
    {
        QString family = format.fontFamilies().toStringList().value(0);
        // A run with no family and one naming the default family describe alike, as
        // defaultFontFillsUnsetFamilyAndSize expects the writer to treat them.
        if (family.isEmpty())
            family = m_document.defaultFont().family();
        // Size precedence: an explicit point size, then a pixel size at 0.75 points per pixel (96
        // dpi), then the default. For example, 24 pixels give 18 points, the same description as a
        // run set to 18 points.
        qreal points = m_document.defaultFont().pointSizeF();
        if (format.hasProperty(QTextFormat::FontPointSize))
            points = format.fontPointSize();
        else if (format.hasProperty(QTextFormat::FontPixelSize))
            points = format.intProperty(QTextFormat::FontPixelSize) * 0.75;
        QStringList parts = {family, QString::number(points)};
        // Any weight from DemiBold (600) upward counts as bold; lighter weights are not recorded.
        if (format.fontWeight() >= QFont::DemiBold)
            parts << u"bold"_s;
        if (format.fontItalic())
            parts << u"italic"_s;
        // Compared by RTF kind, as a number, so kinds that Qt draws with one style (double or
        // thick, say) still differ, as characterFormats_data expects each to keep its own word.
        if (rtfUnderline(format) != RtfUnderline::None)
            parts << u"underline%1"_s.arg(int(rtfUnderline(format)));
        if (format.fontStrikeOut())
            parts << u"strike"_s;
        // Qt's capitalization enum as a number: 1 for all capitals, 3 for small capitals; mixed
        // case, 0, is left out.
        if (format.fontCapitalization() != QFont::MixedCase)
            parts << u"capitals%1"_s.arg(int(format.fontCapitalization()));
        // Percentage spacing has no RTF word, so the writer drops it ('spacing in percent' in
        // characterFormats_data) and it is left out here, like zero spacing.
        if (format.fontLetterSpacingType() == QFont::AbsoluteSpacing && format.fontLetterSpacing() != 0)
            parts << u"spacing %1"_s.arg(format.fontLetterSpacing());
        // Hidden text is one object character whose text lives in the HiddenText property, so that
        // text goes into the description itself.
        if (format.objectType() == HiddenTextObject)
            parts << u"hidden "_s + format.stringProperty(HiddenText);
        if (format.verticalAlignment() != QTextCharFormat::AlignNormal)
            parts << u"vertical%1"_s.arg(int(format.verticalAlignment()));
        // Only an explicit foreground counts, so explicit black and no colour stay different, just
        // as the writer gives explicit black its own colour table entry.
        if (format.hasProperty(QTextFormat::ForegroundBrush))
            parts << u"colour "_s + format.foreground().color().name();
        // A fully transparent background counts as none, as the writer writes nothing for it.
        if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().color().alpha() > 0)
            parts << u"highlight "_s + format.background().color().name();
        // The target is part of the description, so a link that loses or changes its target fails
        // the comparison.
        if (format.isAnchor())
            parts << u"link "_s + format.anchorHref();
        return parts.join(u' ');
    }

    QString picture(const QTextImageFormat &format) const
    {
        const QByteArray raw = format.property(RawPicture).toByteArray();
        if (!raw.isEmpty())
            return u"raw picture "_s + QString::fromLatin1(QCryptographicHash::hash(raw, QCryptographicHash::Md5).toHex());
        const PictureData data = pictureData(m_document, format);
        // The display size comes from pictureDisplaySize, given the format and the pixel size that
        // pictureData found, and goes into the line rounded to whole numbers.
        const QSizeF size = pictureDisplaySize(format, data.pixelSize);
        return u"picture %1 %2 %3x%4"_s.arg(int(data.type))
            .arg(QString::fromLatin1(QCryptographicHash::hash(data.bytes, QCryptographicHash::Md5).toHex()))
            .arg(qRound(size.width()))
            .arg(qRound(size.height()));
    }

    // Writes one line for the paragraph (table cell, borders, paragraph format, list, mark
    // format). It then writes a line for each run of characters sharing a description, with each
    // picture on a line of its own between the runs.
    void add(const QTextBlock &block, QStringList &lines)
    {
        QString line = u"paragraph"_s;
        // A paragraph outside any table gets no table part; inside one, it gets the table's size
        // and the cell's row and column.
        if (const QTextTable *table = QTextCursor(block).currentTable()) {
            // Looking the cell up by the block's position gives the same cell for each paragraph
            // of a multi-paragraph cell.
            const QTextTableCell cell = table->cellAt(block.position());
            line += u" in %1x%2 table, cell %3,%4"_s.arg(table->rows()).arg(table->columns())
                        .arg(cell.row()).arg(cell.column());
            // Spans are noted only when a cell covers more than one row or column, e.g. 2x2 for
            // the merged corner of mergedCells.
            if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                line += u" spanning %1x%2"_s.arg(cell.rowSpan()).arg(cell.columnSpan());
            // The borders drawn.
            for (const CellBorder &border : cellBorders(cell.format().toTableCellFormat(), table->format())) {
                // One entry per side that cellBorders gives for the cell within its table. A side
                // without a drawn border adds 'no border', so a border gained or lost changes the
                // line. A border with no colour is noted as black.
                if (border)
                    line += u" border %1 %2 %3"_s.arg(border.width).arg(border.style).arg(border.colour.value_or(Qt::black).name());
                else
                    line += u" no border"_s;
            }
            // The row's offset from the margin, only when set, e.g. -108 twips in the tableBorders
            // document.
            if (table->format().hasProperty(TableLeft))
                line += u" from %1"_s.arg(table->format().intProperty(TableLeft));
        }
        const QTextBlockFormat format = block.blockFormat();
        // Only the horizontal part, and only centre, right or justify. An explicit left alignment
        // and no alignment look alike, as the writer writes neither (paragraphFormats_data).
        if (const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
            alignment & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)) {
            line += u" aligned %1"_s.arg(int(alignment));
        }
        // paragraphIndents gives the left, first-line and right indents; when all three equal the
        // defaults nothing is noted, so an unset indent and a zero indent look alike.
        const ParagraphIndents indents = paragraphIndents(block);
        if (indents != ParagraphIndents())
            line += u" indents %1 %2 %3"_s.arg(indents.left).arg(indents.firstLine).arg(indents.right);
        // Spacing before and after, as Qt's margins, noted when either is non-zero.
        if (format.topMargin() != 0 || format.bottomMargin() != 0)
            line += u" spacing %1 %2"_s.arg(format.topMargin()).arg(format.bottomMargin());
        // Tested as a flag, since the policy may combine other break options.
        if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            line += u" new page"_s;
        // Only an explicitly set line height: its type (Qt's enum number) and its value.
        if (format.hasProperty(QTextFormat::LineHeightType))
            line += u" line height %1 %2"_s.arg(format.lineHeightType()).arg(format.lineHeight());
        // Each stop's position and Qt's tab type number, in the order the stops are stored.
        for (const QTextOption::Tab &tab : format.tabPositions())
            line += u" tab %1 %2"_s.arg(tab.position).arg(int(tab.type));
        // Leaders are a string beside the stops, one character per stop; it is quoted so that a
        // leading blank stays visible.
        if (format.hasProperty(TabLeaders))
            line += u" leaders '%1'"_s.arg(format.stringProperty(TabLeaders));
        if (const QTextList *list = block.textList()) {
            const QTextListFormat listFormat = list->format();
            // A list without ListStart counts from 1.
            const int start = listFormat.hasProperty(ListStart) ? listFormat.intProperty(ListStart) : 1;
            // ListLevel as stored; an unset level shows as 0.
            line += u" list %1 level %2"_s.arg(int(listFormat.style())).arg(listFormat.intProperty(ListLevel));
            // Qt's list styles are negative: disc -1, circle -2, square -3, decimal -4, then the
            // letter and Roman styles. This test therefore holds for every numbered style and
            // skips the bullets.
            if (listFormat.style() <= QTextListFormat::ListDecimal) {
                // An unset suffix is shown as '.', Qt's default suffix, while a suffix set to an
                // empty string stays empty.
                const QString suffix = listFormat.hasProperty(QTextFormat::ListNumberSuffix)
                                           ? listFormat.numberSuffix() : u"."_s;
                // The number is shown in decimal whatever the style. For example, the affixes list
                // of numberedLists starts at 4, so its second item (itemNumber 1) reads (5).
                line += u" label %1%2%3"_s.arg(listFormat.numberPrefix()).arg(start + list->itemNumber(block)).arg(suffix);
            }
            // Which list: the first paragraph of each list starts one.
            if (!m_lists.contains(list))
                m_lists.insert(list, int(m_lists.size()));
            // A list gets the next number the first time it is met, so lists are numbered in the
            // order of their first paragraph. The interrupted list keeps #0 on both sides of its
            // aside.
            line += u" #%1"_s.arg(m_lists.value(list));
        }
        // The paragraph mark's format, which is all an empty paragraph has; the emptyParagraphs
        // document tells its last two paragraphs apart only by this.
        line += u" mark "_s + character(block.charFormat());
        lines << line;

        QString run;
        QString runFormat;
        // Emits the pending run as its quoted text and description, then clears it. runFormat is
        // kept, which is harmless: an empty run is never emitted, and the next character sets
        // runFormat before joining.
        const auto flush = [&] {
            if (!run.isEmpty())
                lines << u"  \""_s + run + u"\" "_s + runFormat;
            run.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Descriptions are compared per character rather than per fragment. Text that Qt split
            // into fragments with equal descriptions therefore becomes one run, as
            // sameOutputWhateverTheFragments expects of the writer.
            for (const QChar c : fragment.text()) {
                // Only object characters in an image format are pictures; a hidden-text object
                // character stays in the run with its 'hidden' description.
                if (c == QChar::ObjectReplacementCharacter && format.isImageFormat()) {
                    flush();
                    lines << u"  "_s + picture(format.toImageFormat());
                    continue;
                }
                const QString f = character(format);
                if (f != runFormat)
                    flush();
                runFormat = f;
                run += c;
            }
        }
        // The block's last run.
        flush();
    }

    // The document described: source of the default font for unset families and sizes, and of
    // picture resources.
    const QTextDocument &m_document;
    // Lists met so far, keyed by address, with their order of first appearance; it lives as long
    // as the Snapshot, which covers one document.
    QHash<const QTextList *, int> m_lists;
};

using DocumentBuilder = void (*)(QTextDocument *);

// A cursor at the document's end, so each builder adds to whatever a previous builder wrote (see
// documents::everything).
QTextCursor endOf(QTextDocument *document)
{
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    return cursor;
}

// Each item starts a new paragraph after the cursor's block: the first creates the list and the
// rest join it. All items thus share one QTextList, although insertBlock gives each an empty block
// format. The cursor ends in the last item.
void insertList(QTextCursor &cursor, QTextListFormat format, const QStringList &items,
                const QTextCharFormat &charFormat = {})
{
    // The list's indent steps are set to 0, so the left indent written comes only from the
    // explicit indents set on each item below.
    format.setIndent(0);
    // ListLevel is the application's property; intProperty gives 0 when it is unset.
    const int level = format.intProperty(ListLevel);
    QTextList *list = nullptr;
    for (const QString &item : items) {
        // charFormat becomes the new paragraph's mark format as well as the items' text format.
        cursor.insertBlock(QTextBlockFormat(), charFormat);
        if (list)
            list->add(cursor.block());
        else
            list = cursor.createList(format);
        QTextBlockFormat blockFormat = cursor.blockFormat();
        // Left indent of 720 twips per level counting from 1, with the first line hanging by 360.
        // Level 0 gives 720/-360 and level 2 gives 2160/-360; bulletList expects \fi-360\li720 for
        // level 0.
        setParagraphIndents(blockFormat, {720 * (level + 1), -360, 0}, true);
        cursor.setBlockFormat(blockFormat);
        cursor.insertText(item, charFormat);
    }
}

// Builds a format inline from a lambda; the builders' generic lambdas (auto parameters) are
// instantiated for QTextCharFormat& when std::function wraps them.
QTextCharFormat charFormat(const std::function<void(QTextCharFormat &)> &setUp)
{
    QTextCharFormat format;
    setUp(format);
    return format;
}

// Documents that each use one kind of format, and one that uses them all.
namespace documents {

// The first paragraph is text that reads like RTF (\par, braces, \b) and must stay text. The
// second holds a tab, a line separator, a no-break space and both kinds of hyphen. The third holds
// cp1252 punctuation, letters outside cp1252, a character beyond U+FFFF, a full-width letter and a
// C1 control.
void plainText(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    cursor.insertText(u"Cher confrère, \\par {\\b x} ; a\\tb"_s);
    cursor.insertBlock();
    cursor.insertText(u"tab\\there, line\u2028break, no\u00a0break, soft\u00adhyphen, hard\u2011hyphen"_s);
    cursor.insertBlock();
    cursor.insertText(u"€ œ Ÿ … ’ — ćД中 \U0001F600 \uff21 \u0081"_s);
}

// No content at all; the writer still produces one empty paragraph, as
// emptyParagraphsKeepTheirMark expects.
void emptyDocument(QTextDocument *) {}

void emptyParagraphs(QTextDocument *document)
{
    // insertBlock before any text leaves the first paragraph empty; 'between' goes in the second.
    QTextCursor cursor = endOf(document);
    cursor.insertBlock();
    cursor.insertText(u"between"_s);
    // An empty paragraph whose mark is 20 points; nothing but the mark tells it apart.
    cursor.insertBlock(QTextBlockFormat(), charFormat([](auto &f) { f.setFontPointSize(20); }));
    // An explicit empty char format, so the last paragraph's mark does not inherit the 20-point
    // format of the one before.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
}

void fontsAndSizes(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    // No format: family and size come from the default font.
    cursor.insertText(u"default "_s);
    cursor.insertText(u"serif "_s, charFormat([](auto &f) { f.setFontFamilies({u"Liberation Serif"_s}); }));
    // A name with braces, a backslash and an accent, all of which the font table must escape.
    cursor.insertText(u"odd name "_s, charFormat([](auto &f) { f.setFontFamilies({u"Odd {Name}\\ é"_s}); }));
    cursor.insertText(u"small "_s, charFormat([](auto &f) { f.setFontPointSize(8); }));
    cursor.insertText(u"half "_s, charFormat([](auto &f) { f.setFontPointSize(10.5); }));
    // 24 pixels, which is 18 points (\fs36) at 0.75 points per pixel.
    cursor.insertText(u"pixels "_s, charFormat([](auto &f) { f.setProperty(QTextFormat::FontPixelSize, 24); }));
    cursor.insertText(u"large mono"_s, charFormat([](auto &f) {
        f.setFontFamilies({u"Liberation Mono"_s});
        f.setFontPointSize(28);
    }));
}

// Each style alone on its own run, then all four on one run; super and sub follow each other with
// no space, so their runs touch.
void characterStyles(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    cursor.insertText(u"bold "_s, charFormat([](auto &f) { f.setFontWeight(QFont::Bold); }));
    cursor.insertText(u"italic "_s, charFormat([](auto &f) { f.setFontItalic(true); }));
    cursor.insertText(u"underline "_s, charFormat([](auto &f) { f.setFontUnderline(true); }));
    cursor.insertText(u"strike "_s, charFormat([](auto &f) { f.setFontStrikeOut(true); }));
    cursor.insertText(u"super"_s, charFormat([](auto &f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }));
    cursor.insertText(u"sub"_s, charFormat([](auto &f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); }));
    cursor.insertText(u" all"_s, charFormat([](auto &f) {
        f.setFontWeight(QFont::Bold);
        f.setFontItalic(true);
        f.setFontUnderline(true);
        f.setFontStrikeOut(true);
    }));
}

// Qt's own underline styles; each run's text includes the style's enum number, so every run is
// distinct.
void underlineStyles(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    for (const auto style : {QTextCharFormat::DashUnderline, QTextCharFormat::DotLine, QTextCharFormat::WaveUnderline}) {
        cursor.insertText(u"underlined %1 "_s.arg(int(style)), charFormat([style](auto &f) { f.setUnderlineStyle(style); }));
    }
}

// Explicit black is not the same as no colour: characterFormats_data gives it its own colour table
// entry. The last run has both a foreground and a grey highlight.
void colours(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    cursor.insertText(u"red "_s, charFormat([](auto &f) { f.setForeground(QColor(0xc0, 0x10, 0x20)); }));
    cursor.insertText(u"black "_s, charFormat([](auto &f) { f.setForeground(Qt::black); }));
    cursor.insertText(u"highlighted "_s, charFormat([](auto &f) { f.setBackground(Qt::yellow); }));
    cursor.insertText(u"both"_s, charFormat([](auto &f) {
        f.setForeground(Qt::blue);
        f.setBackground(QColor(0xee, 0xee, 0xee));
    }));
}

// The first paragraph keeps the default alignment; each later paragraph has another horizontal
// alignment, its text naming the Qt value (4 centre, 2 right, 8 justify).
void alignments(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    cursor.insertText(u"left"_s);
    for (const Qt::Alignment alignment : {Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify}) {
        QTextBlockFormat format;
        format.setAlignment(alignment);
        cursor.insertBlock(format);
        cursor.insertText(u"aligned %1"_s.arg(int(alignment)));
    }
}

void indentsAndSpacing(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    QTextBlockFormat format;
    setParagraphIndents(format, {720, 360, 1440}, false);
    cursor.setBlockFormat(format);
    cursor.insertText(u"first line indented"_s);
    setParagraphIndents(format, {1440, -720, 0}, false);
    cursor.insertBlock(format);
    cursor.insertText(u"hanging"_s);
    // Reset, so the spaced and page-break paragraphs carry no indents.
    format = {};
    format.setTopMargin(12);
    format.setBottomMargin(6);
    cursor.insertBlock(format);
    cursor.insertText(u"spaced"_s);
    format = {};
    // A page break before the paragraph, which paragraphFormats_data shows written as \page.
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.insertBlock(format);
    cursor.insertText(u"on a new page"_s);
}

void bulletLists(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    cursor.insertText(u"intro"_s);
    for (const auto style : {QTextListFormat::ListDisc, QTextListFormat::ListCircle, QTextListFormat::ListSquare}) {
        QTextListFormat format;
        format.setStyle(style);
        insertList(cursor, format, {u"one"_s, u"two"_s});
        // An empty block format takes the new paragraph out of the list, and an empty char format
        // keeps the items' format off its mark.
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertText(u"after"_s);
    }
}

void numberedLists(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    cursor.insertText(u"intro"_s);
    // Decimal and both letter styles, three items each, so each list's labels run 1-3 or a-c.
    for (const auto style : {QTextListFormat::ListDecimal, QTextListFormat::ListLowerAlpha, QTextListFormat::ListUpperAlpha}) {
        QTextListFormat format;
        format.setStyle(style);
        insertList(cursor, format, {u"one"_s, u"two"_s, u"three"_s});
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertText(u"after"_s);
    }
    // A decimal list with '(' and ')' around numbers starting at 4, giving labels (4) and (5).
    QTextListFormat affixes;
    affixes.setStyle(QTextListFormat::ListDecimal);
    affixes.setNumberPrefix(u"("_s);
    affixes.setNumberSuffix(u")"_s);
    affixes.setProperty(ListStart, 4);
    insertList(cursor, affixes, {u"four"_s, u"five"_s});
}

void romanLists(QTextDocument *document)
{
    // Lower then upper Roman numerals, i-iii and I-III.
    QTextCursor cursor = endOf(document);
    cursor.insertText(u"intro"_s);
    for (const auto style : {QTextListFormat::ListLowerRoman, QTextListFormat::ListUpperRoman}) {
        QTextListFormat format;
        format.setStyle(style);
        insertList(cursor, format, {u"one"_s, u"two"_s, u"three"_s});
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertText(u"after"_s);
    }
}

void nestedLists(QTextDocument *document)
{
    // Each list is one level deeper than the one before (ListLevel 0, 1, 2), so insertList gives
    // them left indents of 720, 1440 and 2160 twips; each level has a different style.
    QTextCursor cursor = endOf(document);
    QTextListFormat outer;
    outer.setStyle(QTextListFormat::ListDecimal);
    insertList(cursor, outer, {u"first"_s});
    QTextListFormat inner;
    inner.setStyle(QTextListFormat::ListCircle);
    inner.setProperty(ListLevel, 1);
    insertList(cursor, inner, {u"inner a"_s, u"inner b"_s});
    QTextListFormat inner2;
    inner2.setStyle(QTextListFormat::ListLowerAlpha);
    inner2.setProperty(ListLevel, 2);
    insertList(cursor, inner2, {u"deeper"_s});
}

void table(QTextDocument *document)
{
    // Text before and after, so the table lies between two paragraphs.
    QTextCursor cursor = endOf(document);
    cursor.insertText(u"before"_s);
    QTextTableFormat format;
    // Two fixed columns, 120 and 200 pixels.
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 120),
                                      QTextLength(QTextLength::FixedLength, 200)});
    QTextTable *table = cursor.insertTable(2, 2, format);
    table->cellAt(0, 0).firstCursorPosition().insertText(u"A1"_s);
    // Bold text in one cell; (1,0) stays empty.
    table->cellAt(0, 1).firstCursorPosition().insertText(u"bold"_s, charFormat([](auto &f) { f.setFontWeight(QFont::Bold); }));
    QTextCursor cell = table->cellAt(1, 1).firstCursorPosition();
    cell.insertText(u"B2"_s);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // A second, centred paragraph in the last cell, so one cell holds two paragraphs.
    cell.insertBlock(centred);
    cell.insertText(u"second paragraph"_s);
    // insertTable left the main cursor in the first cell; moving to the end puts 'after' in the
    // paragraph that follows the table.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(u"after"_s);
}

void mergedCells(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    // A 3x3 table that opens the document. The merge covers rows 0-1 and columns 0-1, leaving
    // (0,2), (1,2) and row 2 as single cells.
    QTextTable *table = cursor.insertTable(3, 3);
    table->mergeCells(0, 0, 2, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(u"big"_s);
    table->cellAt(2, 2).firstCursorPosition().insertText(u"corner"_s);
}

void listInTable(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    // A one-row, two-column table; the list goes in the second cell after a paragraph of text, and
    // the first cell stays empty.
    QTextTable *table = cursor.insertTable(1, 2);
    QTextCursor cell = table->cellAt(0, 1).firstCursorPosition();
    cell.insertText(u"items:"_s);
    QTextListFormat format;
    format.setStyle(QTextListFormat::ListDisc);
    insertList(cell, format, {u"one"_s, u"two"_s});
}

// A list that goes on after a paragraph outside it.
void interruptedList(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    QTextListFormat format;
    format.setStyle(QTextListFormat::ListDecimal);
    // Two items, after which the list pointer is kept so a later item can rejoin it.
    insertList(cursor, format, {u"one"_s, u"two"_s});
    QTextList *list = cursor.currentList();
    // An empty block format takes 'aside' out of the list.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText(u"aside"_s);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    // The new paragraph rejoins the same QTextList, so Snapshot gives it the label 3. and the same
    // list number as the first two items.
    list->add(cursor.block());
    QTextBlockFormat blockFormat = cursor.blockFormat();
    // insertList's level-0 indents, set by hand because this item did not come through it.
    setParagraphIndents(blockFormat, {720, -360, 0}, true);
    cursor.setBlockFormat(blockFormat);
    cursor.insertText(u"three"_s);
}

void pictures(QTextDocument *document)
{
    // Text, then a 12x8 red PNG given as file bytes.
    endOf(document).insertText(u"png "_s);
    insertPicture(document, u"a.png"_s, encoded("PNG", {12, 8}, Qt::red));
    QTextImageFormat scaled;
    // A 50x30 display size for the 16x16 JPEG, so its size on the page differs from its pixel
    // size.
    scaled.setWidth(50);
    scaled.setHeight(30);
    QTextCursor cursor = endOf(document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(u" jpeg "_s);
    insertPicture(document, u"b.jpg"_s, encoded("JPEG", {16, 16}, Qt::blue), scaled);
    // A QImage resource, which has no file bytes of its own; pictures_data shows such images are
    // written as PNG.
    QImage pasted(5, 5, QImage::Format_ARGB32);
    pasted.fill(Qt::green);
    // insertPicture inserts through its own cursor, so this one is moved to the end again before
    // more text is added.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(u" pasted "_s);
    insertPicture(document, u"pasted"_s, pasted);
    QTextImageFormat metafile;
    // A picture kept as a raw RTF group, with a grey PNG as the resource in its place and a 40x40
    // display size; Snapshot compares it by the raw bytes alone.
    metafile.setProperty(RawPicture, QByteArray("{\\pict\\wmetafile8\\picw100\\pich100\\picwgoal600\\pichgoal600 0100090000}"));
    metafile.setWidth(40);
    metafile.setHeight(40);
    insertPicture(document, u"standin"_s, encoded("PNG", {8, 8}, Qt::gray), metafile);
}

void underlineKinds(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    // Every RtfUnderline kind from Single to DoubleWave, relying on the kinds between them being
    // numbered one after another.
    for (int kind = int(RtfUnderline::Single); kind <= int(RtfUnderline::DoubleWave); ++kind) {
        cursor.insertText(u"underlined %1 "_s.arg(kind), charFormat([kind](auto &f) { setRtfUnderline(f, RtfUnderline(kind)); }));
    }
}

void capitalsAndSpacing(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    // All capitals, then small capitals, both through Qt's capitalization.
    cursor.insertText(u"capitals "_s, charFormat([](auto &f) { f.setFontCapitalization(QFont::AllUppercase); }));
    cursor.insertText(u"small capitals "_s, charFormat([](auto &f) { f.setFontCapitalization(QFont::SmallCaps); }));
    cursor.insertText(u"spaced"_s, charFormat([](auto &f) {
        // 2 pixels of absolute spacing, written as \expndtw30 at 15 twips a pixel.
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        f.setFontLetterSpacing(2);
    }));
}

void hiddenText(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    cursor.insertText(u"shown "_s);
    // The hidden text is a single object character whose format marks it hidden, holds its text
    // and is italic, so both the text and the format must survive.
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), charFormat([](auto &f) {
        f.setObjectType(HiddenTextObject);
        f.setProperty(HiddenText, u"hidden"_s);
        f.setFontItalic(true);
    }));
    cursor.insertText(u" shown"_s);
}

void lineSpacingAndTabs(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    QTextBlockFormat format;
    // 115 % proportional height, written as \sl276\slmult1.
    format.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(format);
    cursor.insertText(u"one and fifteen"_s);
    // format is reused, so each setLineHeight replaces the previous type and height for the next
    // paragraph.
    format.setLineHeight(20, QTextBlockFormat::MinimumHeight);
    cursor.insertBlock(format);
    cursor.insertText(u"at least"_s);
    format.setLineHeight(16, QTextBlockFormat::FixedHeight);
    cursor.insertBlock(format);
    cursor.insertText(u"exactly"_s);
    // Reset, so the paragraph with tab stops has no line height.
    format = {};
    // A left stop at 96 and a right stop at 400 pixels; the leaders ' .' give the first stop none
    // and the second dots.
    format.setTabPositions({QTextOption::Tab(96, QTextOption::LeftTab), QTextOption::Tab(400, QTextOption::RightTab)});
    format.setProperty(TabLeaders, u" ."_s);
    cursor.insertBlock(format);
    // Tabs in the text, one per stop.
    cursor.insertText(u"Nom\tDUPONT\t12"_s);
}

void tableBorders(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    cursor.insertText(u"before"_s);
    QTextTableFormat format;
    // No table border and no padding, so only the cell borders set below are drawn.
    format.setBorder(0);
    format.setCellPadding(0);
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 100)});
    // The row starts 108 twips left of the margin, as a \trleft-108 row does.
    format.setProperty(TableLeft, -108);
    QTextTable *table = cursor.insertTable(2, 2, format);
    // The top row becomes one cell across both columns; (1,1) stays empty and plain.
    table->mergeCells(0, 0, 1, 2);
    QTextTableCellFormat lined;
    // Border widths are in pixels: 10/15 pixel is 10 twips, and 2 pixels are 30 twips.
    lined.setTopBorder(10 / 15.0);
    lined.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    lined.setTopBorderBrush(Qt::black);
    lined.setBottomBorder(2);
    lined.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Double);
    lined.setBottomBorderBrush(Qt::red);
    // 7.2 pixels on each side, which is 108 twips.
    lined.setLeftPadding(7.2);
    lined.setRightPadding(7.2);
    table->cellAt(0, 0).setFormat(lined);
    table->cellAt(0, 0).firstCursorPosition().insertText(u"heading"_s);
    table->cellAt(1, 0).firstCursorPosition().insertText(u"no border"_s);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(u"after"_s);
}

void metafilePicture(QTextDocument *document)
{
    QImage drawn(2, 1, QImage::Format_RGB32);
    drawn.fill(Qt::blue);
    QTextImageFormat metafile;
    // The raw group asks for 300x150 twips on the page; the format's 20x10 pixels give the same
    // size at 15 twips a pixel.
    metafile.setProperty(RawPicture, QByteArray("{\\pict\\wmetafile8\\picwgoal300\\pichgoal150 0100090000}"));
    metafile.setWidth(20);
    metafile.setHeight(10);
    endOf(document).insertText(u"logo "_s);
    insertPicture(document, u"logo"_s, drawn, metafile);
}

void links(QTextDocument *document)
{
    QTextCursor cursor = endOf(document);
    cursor.insertText(u"see "_s);
    // The first target has a query string and accented letters, which the field instruction must
    // escape (see links_data).
    cursor.insertText(u"the site"_s, charFormat([](auto &f) {
        f.setAnchor(true);
        f.setAnchorHref(u"https://exemple.fr/cabinet?a=1&b=été"_s);
    }));
    cursor.insertText(u" or "_s);
    // A second link with another target, in bold, so its run differs from the first in format as
    // well as in target.
    cursor.insertText(u"write"_s, charFormat([](auto &f) {
        f.setAnchor(true);
        f.setAnchorHref(u"mailto:cabinet@exemple.fr"_s);
        f.setFontWeight(QFont::Bold);
    }));
}

void everything(QTextDocument *document)
{
    // The parts that make up the combined document. underlineStyles, romanLists, mergedCells,
    // listInTable, interruptedList, metafilePicture and the empty builders are tried only on their
    // own.
    for (const DocumentBuilder part : {plainText, fontsAndSizes, characterStyles, underlineKinds,
                                       capitalsAndSpacing, hiddenText, colours, alignments, indentsAndSpacing,
                                       lineSpacingAndTabs, bulletLists, numberedLists, nestedLists, table,
                                       tableBorders, pictures, links}) {
        // A separating paragraph with empty formats is added only once the document holds
        // something, so the first part starts in the first block and no part inherits the format
        // where the one before ended.
        if (!document->isEmpty())
            endOf(document).insertBlock(QTextBlockFormat(), QTextCharFormat());
        part(document);
    }
}
} // namespace documents

} // namespace

// Each slot x that has an x_data partner runs once per row that x_data adds; QTest calls
// initTestCase before anything else.
class tst_RtfWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void escaping_data();
    void escaping();
    void sevenBitOutput();
    void eastAsianText();
    void codePage1252();
    void fontNames_data();
    void fontNames();
    void characterFormats_data();
    void characterFormats();
    void defaultFontFillsUnsetFamilyAndSize();
    void sameOutputWhateverTheFragments();
    void links_data();
    void links();
    void paragraphFormats_data();
    void paragraphFormats();
    void emptyParagraphsKeepTheirMark();
    void hiddenText();
    void bulletList();
    void numberedLists();
    void hyphenBullets();
    void nestedListsShareTheirWordList();
    void table();
    void mergedCells();
    void tablesWrittenBack_data();
    void tablesWrittenBack();
    void shadingWrittenBack_data();
    void shadingWrittenBack();
    void paragraphBorders_data();
    void paragraphBorders();
    void nestedTablesWrittenBack_data();
    void nestedTablesWrittenBack();
    void cellsKeepTheirText_data();
    void cellsKeepTheirText();
    void pictures_data();
    void pictures();
    void rawPicture_data();
    void rawPicture();

    void roundTrip_data();
    void roundTrip();
    void corpusRoundTrip_data();
    void corpusRoundTrip();

    void clipboardPayload();
    void clipboardPicture();
    void plainTextLabels();
    void plainTextTables_data();
    void plainTextTables();
    void clipboardHtmlFallback_data();
    void clipboardHtmlFallback();
    void carriedTemplate();
    void carriedNumbers_data();
    void carriedNumbers();
    void carriedOnTheClipboard();

    void valuesOfNoWordOfTheirOwn_data();
    void valuesOfNoWordOfTheirOwn();

private:
    // The corpus directory found by initTestCase; corpusRoundTrip_data lists its RTF files.
    QDir m_corpus;
};

// Lets QVariant hold a DocumentBuilder, which QTest needs in order to store builders in data
// columns.
Q_DECLARE_METATYPE(DocumentBuilder)

void tst_RtfWriter::escaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rtf");

    // Each row gives the text of a single paragraph and the run body the writer must produce;
    // RTF's own characters, backslash and braces, get a backslash in front.
    QTest::newRow("backslash") << u"a\\b"_s << QByteArray("a\\\\b");
    QTest::newRow("braces") << u"{x}"_s << QByteArray("\\{x\\}");
    // Text that looks like a control word has its backslash doubled, so readers see text and not
    // \par.
    QTest::newRow("par as text") << u"\\par x"_s << QByteArray("\\\\par x");
    QTest::newRow("rtf as text") << u"}{\\rtf1 \\b y}"_s << QByteArray("\\}\\{\\\\rtf1 \\\\b y\\}");
    // The space after \tab ends the control word and readers drop it, so it is not text.
    QTest::newRow("tab") << u"a\tb"_s << QByteArray("a\\tab b");
    QTest::newRow("line break") << u"a\u2028b"_s << QByteArray("a\\line b");
    // The no-break space, soft hyphen and no-break hyphen have control symbols of their own: \~,
    // \- and \_.
    QTest::newRow("no-break space") << u"a\u00a0b"_s << QByteArray("a\\~b");
    QTest::newRow("soft hyphen") << u"a\u00adb"_s << QByteArray("a\\-b");
    QTest::newRow("no-break hyphen") << u"a\u2011b"_s << QByteArray("a\\_b");
    // Characters of the code page above 0x7f go out as \'hh, e.g. é as \'e9.
    QTest::newRow("latin-1 letters") << u"Prénom ÿ"_s << QByteArray("Pr\\'e9nom \\'ff");
    // cp1252 places these at 0x80-0x9f, where Latin-1 has control characters: € is \'80.
    QTest::newRow("cp1252 above 0x7f") << u"€ œ ’ … Ÿ"_s
                                       << QByteArray("\\'80 \\'9c \\'92 \\'85 \\'9f");
    QTest::newRow("C1 control, not cp1252") << u"\u0081"_s << QByteArray("\\u129?");
    QTest::newRow("outside cp1252") << u"ćДα"_s << QByteArray("\\u263?\\u1044?\\u945?");
    QTest::newRow("above 32767 is negative") << u"\ue000\ufffd"_s << QByteArray("\\u-8192?\\u-3?");
    // Beyond U+FFFF, each UTF-16 unit is written separately. U+1F600 is D83D DE00, that is 55357
    // and 56832, written as -10179 and -8704.
    QTest::newRow("surrogate pair") << u"\U0001F600!"_s << QByteArray("\\u-10179?\\u-8704?!");
    // \'hh takes exactly two hex digits, so the 1 after é needs no delimiter.
    QTest::newRow("digit after escape") << u"é1"_s << QByteArray("\\'e91");
    // A blank at the start of the text follows the blank that ends the run's control words, so the
    // body holds two spaces.
    QTest::newRow("leading blank kept") << u" x"_s << QByteArray(" x");
    // Long enough for the fast path that copies plain ASCII in blocks.
    QTest::newRow("long text") << u"abcdefghijklmnopq\\rstuvwxyz0123456789;{é}ABCDEFGHIJ\tKLMNOPQRSTUVWXYZ}"_s
                               << QByteArray("abcdefghijklmnopq\\\\rstuvwxyz0123456789;\\{\\'e9\\}ABCDEFGHIJ\\tab "
                                             "KLMNOPQRSTUVWXYZ\\}");
}

void tst_RtfWriter::escaping()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, rtf);
    const auto document = documentWithText(text);
    const QByteArray output = writeRtf(*document);
    // Every paragraph is written as \pard\plain, then one group per run with its format, then the
    // mark's format and \par with CRLF.
    QCOMPARE(bodyOf(output), "\\pard\\plain{\\f0\\fs24 " + rtf + "}\\f0\\fs24\\par\r\n");
    // Escapes must never leave a brace unmatched, whatever the text.
    QVERIFY(isBalanced(output));
}

// The formats of East Asian text name their font for those characters too,
// which is what LibreOffice and Word draw them in; other formats do not.
// However Qt split the text, the same bytes.
void tst_RtfWriter::eastAsianText()
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    cursor.insertText(u"中文 "_s);
    cursor.insertText(u"x"_s); // another fragment, the same format
    cursor.insertBlock();
    // Full-width Latin letters count as East Asian text too.
    cursor.insertText(u"plain ｗｉｄｅ"_s);
    cursor.insertBlock();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // A bold run of Latin letters only, which gets no \dbch.
    cursor.insertText(u"latin"_s, bold);
    const QByteArray body = bodyOf(writeRtf(*document));
    // Runs holding East Asian characters name the font for double-byte text (\dbch\f0), and so do
    // all three paragraph marks. Full-width w is U+FF57, 65367, written as 65367 - 65536 = -169.
    QCOMPARE(body, "\\pard\\plain{\\f0\\fs24\\dbch\\f0 \\u20013?\\u25991? x}\\f0\\fs24\\dbch\\f0\\par\r\n"
                   "\\pard\\plain{\\f0\\fs24\\dbch\\f0 plain \\u-169?\\u-183?\\u-188?\\u-187?}\\f0\\fs24\\dbch\\f0\\par\r\n"
                   "\\pard\\plain{\\f0\\fs24\\b latin}\\f0\\fs24\\dbch\\f0\\par\r\n");
}

// The shared code page: every byte decodes to a character that encodes back
// to it, and no other character encodes.
void tst_RtfWriter::codePage1252()
{
    // Byte to character and back gives each of the 256 bytes again, including those cp1252 leaves
    // undefined, such as 0x81.
    for (int b = 0; b < 256; ++b)
        QCOMPARE(windows1252Byte(windows1252Char(uchar(b)).unicode()), b);
    int encoded = 0;
    // Every UTF-16 unit is tried, and exactly 256 may encode, so no character outside the code
    // page becomes a byte. For example, U+0080 must not encode, since byte 0x80 is €.
    for (int c = 0; c < 0x10000; ++c) {
        const int b = windows1252Byte(char16_t(c));
        if (b < 0)
            continue;
        ++encoded;
        QCOMPARE(windows1252Char(uchar(b)).unicode(), char16_t(c));
    }
    QCOMPARE(encoded, 256);
    // Decoding maps 0x80 to €, 0x9c to œ, the undefined 0x81 to U+0081 and 0xe9 to é.
    QCOMPARE(decodeWindows1252("\x80\x9c\x81 \xe9"), u"€œ\u0081 é"_s);
}

void tst_RtfWriter::sevenBitOutput()
{
    QString text;
    // Every 7th code point from 1 to beyond U+FFFF, so controls, the whole BMP and part of the
    // supplementary planes are sampled.
    for (char32_t c = 1; c < 0x11000; c += 7) {
        // Surrogate code points are skipped, because alone they are not characters.
        if (c >= 0xd800 && c < 0xe000)
            continue;
        const char32_t ucs4[] = {c};
        text += QString::fromUcs4(ucs4, 1);
    }
    QTextCharFormat format;
    // The font name needs escapes too, since the font table lies outside any run.
    format.setFontFamilies({u"Ünïcödé 字体"_s});
    const auto document = documentWithText(text, format);
    const QByteArray rtf = writeRtf(*document);
    // Only printable ASCII, CR and LF may appear anywhere in the output.
    for (const char c : rtf)
        QVERIFY2(uchar(c) < 0x80 && (uchar(c) >= 0x20 || c == '\r' || c == '\n'),
                 qPrintable(u"byte %1"_s.arg(uchar(c))));
    QVERIFY(isBalanced(rtf));
    QVERIFY(rtf.contains("\\'dcn\\'efc\\'f6d\\'e9 \\u23383?\\u20307?;}"));
}

void tst_RtfWriter::fontNames_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArray>("entry");

    // The custom family comes right after the default font, as \f1 with \fnil and \fcharset0.
    QTest::newRow("plain") << u"Times New Roman"_s << QByteArray("{\\f1\\fnil\\fcharset0 Times New Roman;}");
    // Backslash and braces are escaped as they are in text.
    QTest::newRow("rtf syntax") << u"A\\b{c}"_s << QByteArray("{\\f1\\fnil\\fcharset0 A\\\\b\\{c\\};}");
    // A ';' would end the name and let the rest through as more of the table.
    QTest::newRow("semicolon") << u"X;}{\\f9 Y"_s << QByteArray("{\\f1\\fnil\\fcharset0 X\\'3b\\}\\{\\\\f9 Y;}");
    // Accented letters become cp1252 bytes.
    QTest::newRow("accented") << u"Gâtine"_s << QByteArray("{\\f1\\fnil\\fcharset0 G\\'e2tine;}");
    QTest::newRow("control characters dropped") << u"A\tB\u2028C"_s
                                                << QByteArray("{\\f1\\fnil\\fcharset0 AB\\u8232?C;}");
}

void tst_RtfWriter::fontNames()
{
    QFETCH(QString, family);
    QFETCH(QByteArray, entry);
    QTextCharFormat format;
    format.setFontFamilies({family});
    const auto document = documentWithText(u"x"_s, format);
    const QByteArray rtf = writeRtf(*document);
    // The whole font table: the default font at \f0, then this family's entry.
    QVERIFY2(rtf.contains(QByteArray("{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}" + entry + "}")), rtf.constData());
    // The run refers to the new entry.
    QVERIFY(bodyOf(rtf).contains("{\\f1\\fs24 x}"));
    QVERIFY(isBalanced(rtf));
}

void tst_RtfWriter::characterFormats_data()
{
    QTest::addColumn<QTextCharFormat>("format");
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QByteArray>("colours");

    QTextCharFormat format;
    // Even with no format a run names its font and size, so each row's properties start with
    // \f0\fs24.
    QTest::newRow("none") << format << QByteArray("\\f0\\fs24") << QByteArray();

    format = {};
    format.setFontWeight(QFont::Bold);
    QTest::newRow("bold") << format << QByteArray("\\f0\\fs24\\b") << QByteArray();
    format.setFontWeight(QFont::Normal);
    // An explicit normal weight writes no word, just like no weight.
    QTest::newRow("explicitly not bold") << format << QByteArray("\\f0\\fs24") << QByteArray();

    format = {};
    format.setFontItalic(true);
    QTest::newRow("italic") << format << QByteArray("\\f0\\fs24\\i") << QByteArray();

    format = {};
    format.setFontUnderline(true);
    QTest::newRow("underline") << format << QByteArray("\\f0\\fs24\\ul") << QByteArray();
    format.setUnderlineStyle(QTextCharFormat::DotLine);
    QTest::newRow("dotted underline") << format << QByteArray("\\f0\\fs24\\uld") << QByteArray();
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    QTest::newRow("wave underline") << format << QByteArray("\\f0\\fs24\\ulwave") << QByteArray();
    // Underlines that Qt draws as its nearest style keep their own kind.
    for (const auto &[kind, keyword] : {std::pair{RtfUnderline::Double, "\\uldb"}, {RtfUnderline::Thick, "\\ulth"},
                                        {RtfUnderline::Words, "\\ulw"}, {RtfUnderline::ThickDash, "\\ulthdash"},
                                        {RtfUnderline::DoubleWave, "\\ululdbwave"}}) {
        format = {};
        setRtfUnderline(format, kind);
        // keyword + 1 skips the leading backslash in the row's name.
        QTest::addRow("underline %s", keyword + 1) << format << QByteArray("\\f0\\fs24") + keyword << QByteArray();
    }
    // A kind that no longer agrees with the style (the user chose another) gives way to it.
    setRtfUnderline(format, RtfUnderline::Double);
    // format holds the Double kind just set; changing the style to dotted means the kind no longer
    // matches it.
    format.setUnderlineStyle(QTextCharFormat::DotLine);
    QTest::newRow("underline restyled") << format << QByteArray("\\f0\\fs24\\uld") << QByteArray();
    // Switching the underline off writes nothing, whatever kind was stored.
    format.setFontUnderline(false);
    QTest::newRow("underline removed") << format << QByteArray("\\f0\\fs24") << QByteArray();

    format = {};
    format.setFontCapitalization(QFont::AllUppercase);
    QTest::newRow("capitals") << format << QByteArray("\\f0\\fs24\\caps") << QByteArray();
    format.setFontCapitalization(QFont::SmallCaps);
    QTest::newRow("small capitals") << format << QByteArray("\\f0\\fs24\\scaps") << QByteArray();
    format = {};
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    format.setFontLetterSpacing(2);
    // Absolute spacing is in pixels of 15 twips each: 2 gives \expndtw30 and -0.8 gives -12.
    QTest::newRow("spacing") << format << QByteArray("\\f0\\fs24\\expndtw30") << QByteArray();
    format.setFontLetterSpacing(-0.8);
    QTest::newRow("condensed") << format << QByteArray("\\f0\\fs24\\expndtw-12") << QByteArray();
    format.setFontLetterSpacingType(QFont::PercentageSpacing);
    format.setFontLetterSpacing(110);
    QTest::newRow("spacing in percent, which RTF has not") << format << QByteArray("\\f0\\fs24") << QByteArray();

    format = {};
    format.setFontStrikeOut(true);
    QTest::newRow("strike-out") << format << QByteArray("\\f0\\fs24\\strike") << QByteArray();

    format = {};
    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    QTest::newRow("superscript") << format << QByteArray("\\f0\\fs24\\super") << QByteArray();
    format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    QTest::newRow("subscript") << format << QByteArray("\\f0\\fs24\\sub") << QByteArray();

    format = {};
    format.setForeground(QColor(0x12, 0x34, 0x56));
    // The colour table opens with an empty entry for the automatic colour, so the first colour
    // used is \cf1; 0x12, 0x34 and 0x56 are 18, 52 and 86.
    QTest::newRow("colour") << format << QByteArray("\\f0\\fs24\\cf1") << QByteArray("\\red18\\green52\\blue86;");
    format.setForeground(Qt::black);
    // Explicit black still gets an entry of its own.
    QTest::newRow("explicit black") << format << QByteArray("\\f0\\fs24\\cf1") << QByteArray("\\red0\\green0\\blue0;");

    format = {};
    format.setBackground(Qt::yellow);
    // A background colour is written as a highlight, numbered in the same table.
    QTest::newRow("highlight") << format << QByteArray("\\f0\\fs24\\highlight1")
                               << QByteArray("\\red255\\green255\\blue0;");
    format.setBackground(Qt::transparent);
    // A transparent background writes no highlight and adds no colour table entry.
    QTest::newRow("transparent background") << format << QByteArray("\\f0\\fs24") << QByteArray();

    format = {};
    format.setFontPointSize(10.5);
    // Sizes are in half points: 10.5 points give \fs21.
    QTest::newRow("half point") << format << QByteArray("\\f0\\fs21") << QByteArray();
    format = {};
    format.setProperty(QTextFormat::FontPixelSize, 16);
    // Pixel sizes are taken at 96 dpi: 16 px is 12 points (\fs24) and 20 px is 15 points (\fs30).
    QTest::newRow("pixel size at 96 dpi") << format << QByteArray("\\f0\\fs24") << QByteArray();
    format.setProperty(QTextFormat::FontPixelSize, 20);
    QTest::newRow("pixel size 20") << format << QByteArray("\\f0\\fs30") << QByteArray();

    // Every property, each in its fixed place.
    format = {};
    // Set in roughly the reverse of the written order, to show that the order is the writer's own.
    // The colour table follows the written order too: red is \cf1 although green was set first.
    format.setBackground(Qt::green);
    format.setForeground(Qt::red);
    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    format.setFontStrikeOut(true);
    format.setFontUnderline(true);
    format.setFontItalic(true);
    format.setFontWeight(QFont::Bold);
    format.setFontPointSize(14);
    format.setFontFamilies({u"Courier New"_s});
    format.setFontCapitalization(QFont::SmallCaps);
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    format.setFontLetterSpacing(1);
    // Courier New is the second font, \f1; 14 points give \fs28, and 1 pixel of spacing gives 15
    // twips.
    QTest::newRow("all, canonical order") << format << QByteArray("\\f1\\fs28\\b\\i\\ul\\strike\\scaps\\expndtw15\\super\\cf1\\highlight2")
                                          << QByteArray("\\red255\\green0\\blue0;\\red0\\green255\\blue0;");
}

void tst_RtfWriter::characterFormats()
{
    QFETCH(QTextCharFormat, format);
    QFETCH(QByteArray, properties);
    QFETCH(QByteArray, colours);
    const auto document = documentWithText(u"x"_s, format);
    const QByteArray rtf = writeRtf(*document);
    // Only the start of the body is checked: the paragraph reset and the run with the row's words.
    QVERIFY2(bodyOf(rtf).startsWith(QByteArray("\\pard\\plain{" + properties + " x}")), rtf.constData());
    // The colour table must hold exactly the row's colours after its empty entry.
    QVERIFY(rtf.contains(QByteArray("{\\colortbl;" + colours + "}")));
}

void tst_RtfWriter::defaultFontFillsUnsetFamilyAndSize()
{
    auto document = newDocument();
    QFont font(u"Liberation Serif"_s);
    // The default size is given in pixels: 20 px is 15 points, \fs30.
    font.setPixelSize(20);
    document->setDefaultFont(font);
    QTextCursor(document.get()).insertText(u"x"_s);
    const QByteArray rtf = writeRtf(*document);
    // The header names the default family as entry 0.
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 Liberation Serif;}}"));
    // Unset family and size take the default's values, in the run and in the mark.
    QCOMPARE(bodyOf(rtf), "\\pard\\plain{\\f0\\fs30 x}\\f0\\fs30\\par\r\n");

    // An explicit family equal to the default shares its entry.
    QTextCharFormat format;
    format.setFontFamilies({u"Liberation Serif"_s});
    QTextCursor cursor(document.get());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(u"y"_s, format);
    // Naming the default family explicitly adds no second font entry.
    QVERIFY(!writeRtf(*document).contains("\\f1"));
}

void tst_RtfWriter::sameOutputWhateverTheFragments()
{
    // Formats that differ only in what RTF does not carry write one run, as
    // the document read back will have it.
    auto split = newDocument();
    QTextCursor cursor(split.get());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(u"ab"_s, bold);
    QTextCharFormat boldWithTooltip = bold;
    boldWithTooltip.setToolTip(u"tip"_s);
    // RTF does not carry a tooltip, so this run should be written as if it were plain bold.
    cursor.insertText(u"cd"_s, boldWithTooltip);
    // Confirms that Qt kept the tooltip run as a separate fragment, so the comparison below really
    // compares two differently split documents.
    QCOMPARE(split->begin().begin().fragment().length(), 2);

    const auto whole = documentWithText(u"abcd"_s, bold);
    QCOMPARE(writeRtf(*split), writeRtf(*whole));
    // The same document written twice gives the same bytes.
    QCOMPARE(writeRtf(*whole), writeRtf(*whole));
}

void tst_RtfWriter::links_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QByteArray>("instruction");

    // The target is quoted in a HYPERLINK field instruction; & and ? need no escape.
    QTest::newRow("web") << u"https://example.org/a?b=1&c=d"_s << QByteArray("HYPERLINK \"https://example.org/a?b=1&c=d\"");
    QTest::newRow("mail") << u"mailto:cabinet@example.org"_s << QByteArray("HYPERLINK \"mailto:cabinet@example.org\"");
    // Nothing in the target may end its string or the group early.
    QTest::newRow("quotes, braces, backslash") << u"http://x/\"} {\\field"_s
                                               << QByteArray("HYPERLINK \"http://x/%22\\} \\{%5Cfield\"");
    // Accented letters become cp1252 bytes inside the instruction, as they do elsewhere.
    QTest::newRow("accents") << u"https://exemple.fr/été"_s << QByteArray("HYPERLINK \"https://exemple.fr/\\'e9t\\'e9\"");
    // A target starting with '#' is a bookmark: it gets the \l switch, with its backslash doubled
    // in the instruction text, and the name without the '#'.
    QTest::newRow("bookmark") << u"#Annexe_1"_s << QByteArray("HYPERLINK \\\\l \"Annexe_1\"");
}

void tst_RtfWriter::links()
{
    QFETCH(QString, href);
    QFETCH(QByteArray, instruction);

    auto document = newDocument();
    QTextCursor cursor(document.get());
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(href);
    // Text before the link stays outside the field.
    cursor.insertText(u"voir "_s);
    cursor.insertText(u"le site"_s, link);
    QTextCharFormat boldLink = link;
    boldLink.setFontWeight(QFont::Bold);
    // A bold run with the same target continues the same link.
    cursor.insertText(u" ici"_s, boldLink);
    const QByteArray rtf = writeRtf(*document);
    QVERIFY(isBalanced(rtf));
    // One field holds both link runs, its result keeping each run in its own format group.
    QCOMPARE(bodyOf(rtf), "\\pard\\plain{\\f0\\fs24 voir }{\\field{\\*\\fldinst{" + instruction
                              + "}}{\\fldrslt{\\f0\\fs24 le site}{\\f0\\fs24\\b  ici}}}\\f0\\fs24\\par\r\n");
}

void tst_RtfWriter::paragraphFormats_data()
{
    QTest::addColumn<QTextBlockFormat>("format");
    QTest::addColumn<QByteArray>("properties");

    QTextBlockFormat format;
    // No properties, so nothing between \pard\plain and the run.
    QTest::newRow("none") << format << QByteArray();
    format.setAlignment(Qt::AlignLeft);
    // Left is the default and writes no word.
    QTest::newRow("left") << format << QByteArray();
    format.setAlignment(Qt::AlignHCenter);
    QTest::newRow("centre") << format << QByteArray("\\qc");
    format.setAlignment(Qt::AlignRight);
    QTest::newRow("right") << format << QByteArray("\\qr");
    format.setAlignment(Qt::AlignJustify);
    QTest::newRow("justified") << format << QByteArray("\\qj");

    format = {};
    setParagraphIndents(format, {720, 360, 300}, false);
    // \fi is the first line relative to the left indent, \li the left and \ri the right indent,
    // written in that order.
    QTest::newRow("indents") << format << QByteArray("\\fi360\\li720\\ri300");
    setParagraphIndents(format, {1440, -720, 0}, false);
    // A zero right indent writes no \ri.
    QTest::newRow("hanging indent") << format << QByteArray("\\fi-720\\li1440");

    format = {};
    format.setIndent(2); // Qt's indent steps of 40 pixels
    // Two of Qt's indent steps: 2 × 40 px × 15 twips = 1200.
    QTest::newRow("indent steps") << format << QByteArray("\\li1200");

    format = {};
    format.setTopMargin(12);
    format.setBottomMargin(6);
    // Margins in pixels at 15 twips each: 12 gives \sb180 and 6 gives \sa90.
    QTest::newRow("spacing") << format << QByteArray("\\sb180\\sa90");

    format = {};
    format.setAlignment(Qt::AlignRight);
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // The page break is written after the alignment, as \page.
    QTest::newRow("new page") << format << QByteArray("\\qr\\page");

    format = {};
    format.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
    // \slmult1 reads \sl as a multiple of single spacing, 240 twips: 1.15 × 240 = 276.
    QTest::newRow("line spacing 1.15") << format << QByteArray("\\sl276\\slmult1");
    format.setLineHeight(20, QTextBlockFormat::MinimumHeight);
    // \slmult0 reads \sl as a height, and a positive one means at least that height: 20 px = 300
    // twips.
    QTest::newRow("line spacing at least") << format << QByteArray("\\sl300\\slmult0");
    format.setLineHeight(16, QTextBlockFormat::FixedHeight);
    // A negative \sl means exactly that height: 16 px = 240 twips, written as -240.
    QTest::newRow("line spacing exactly") << format << QByteArray("\\sl-240\\slmult0");
    format.setLineHeight(4, QTextBlockFormat::LineDistanceHeight);
    // Extra distance between lines has no RTF word and writes nothing.
    QTest::newRow("added line distance, which RTF has not") << format << QByteArray();

    format = {};
    format.setTabPositions({QTextOption::Tab(96, QTextOption::LeftTab), QTextOption::Tab(200, QTextOption::RightTab),
                            QTextOption::Tab(300, QTextOption::CenterTab), QTextOption::Tab(400, QTextOption::DelimiterTab, u'.')});
    // Positions are in pixels, 96 giving 1440 twips. Left stops need no kind word, while right,
    // centre and delimiter stops put \tqr, \tqc and \tqdec before their \tx.
    QTest::newRow("tab stops") << format << QByteArray("\\tx1440\\tqr\\tx3000\\tqc\\tx4500\\tqdec\\tx6000");
    format.setProperty(TabLeaders, u" .-="_s);
    // One leader character per stop: a blank gives none, then '.' gives \tldot, '-' gives \tlhyph
    // and '=' gives \tleq, each before its stop's \tx.
    QTest::newRow("tab stops with leaders")
        << format << QByteArray("\\tx1440\\tqr\\tldot\\tx3000\\tqc\\tlhyph\\tx4500\\tqdec\\tleq\\tx6000");
}

void tst_RtfWriter::paragraphFormats()
{
    QFETCH(QTextBlockFormat, format);
    QFETCH(QByteArray, properties);
    auto document = newDocument();
    QTextCursor cursor(document.get());
    cursor.setBlockFormat(format);
    cursor.insertText(u"x"_s);
    // The row's words sit between \pard\plain and the run.
    QCOMPARE(bodyOf(writeRtf(*document)), "\\pard\\plain" + properties + "{\\f0\\fs24 x}\\f0\\fs24\\par\r\n");
}

void tst_RtfWriter::emptyParagraphsKeepTheirMark()
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    QTextCharFormat big;
    big.setFontPointSize(20);
    cursor.insertText(u"a"_s);
    // A 20-point mark on an empty paragraph.
    cursor.insertBlock(QTextBlockFormat(), big);
    // A last empty paragraph with an empty format.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    // Every paragraph, the last one too, ends with \par: a reader that drops
    // a final \par still sees the trailing empty paragraph.
    QCOMPARE(bodyOf(writeRtf(*document)),
             "\\pard\\plain{\\f0\\fs24 a}\\f0\\fs24\\par\r\n"
             "\\pard\\plain\\f0\\fs40\\par\r\n"
             "\\pard\\plain\\f0\\fs24\\par\r\n");

    const auto empty = newDocument();
    // The complete output for a document with nothing in it. The header, with an empty colour
    // table, ends in \dntblnsbdb and CRLF, which is where bodyOf cuts, and one empty paragraph
    // follows.
    QCOMPARE(writeRtf(*empty),
             "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}{\\colortbl;}\\dntblnsbdb\r\n"
             "\\pard\\plain\\f0\\fs24\\par\r\n}");
}

// Hidden text is written back as it was read: a hidden group in its format.
void tst_RtfWriter::hiddenText()
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    cursor.insertText(u"a"_s);
    QTextCharFormat hidden;
    hidden.setObjectType(HiddenTextObject);
    // Braces and an accent in the hidden text, which must be escaped inside the \v group.
    hidden.setProperty(HiddenText, u"caché {x}"_s);
    hidden.setFontWeight(QFont::Bold);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), hidden);
    cursor.insertText(u"b"_s, QTextCharFormat());
    const QByteArray rtf = writeRtf(*document);
    QVERIFY(isBalanced(rtf));
    // The hidden text becomes a group in its object's format plus \v, between the runs before and
    // after it.
    QCOMPARE(bodyOf(rtf), "\\pard\\plain{\\f0\\fs24 a}{\\f0\\fs24\\b\\v cach\\'e9 \\{x\\}}{\\f0\\fs24 b}\\f0\\fs24\\par\r\n");
}

void tst_RtfWriter::bulletList()
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    cursor.insertText(u"intro"_s);
    cursor.insertBlock();
    QTextListFormat listFormat;
    listFormat.setStyle(QTextListFormat::ListDisc);
    // Indent 0, so the items' left indent comes only from the explicit 720/-360 set next.
    listFormat.setIndent(0);
    cursor.createList(listFormat);
    QTextBlockFormat item = cursor.blockFormat();
    setParagraphIndents(item, {720, -360, 0}, true);
    cursor.setBlockFormat(item);
    cursor.insertText(u"one"_s);
    cursor.insertBlock();
    cursor.insertText(u"two"_s);

    const QByteArray rtf = writeRtf(*document);
    QVERIFY(isBalanced(rtf));
    // The bullet needs the Symbol font, which is added as \f1 with charset 2.
    QVERIFY(rtf.contains("{\\f1\\fnil\\fcharset2 Symbol;}"));
    // Word's list table, the list override, then both items with their
    // label and the older numbering, before Word's list, which overrides it.
    QVERIFY(rtf.contains("{\\*\\listtable{\\list\\listtemplateid1\\listsimple1{\\listlevel\\levelnfc23\\leveljc0"
                         "\\levelfollow0\\levelstartat1{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f1\\fi-360\\li720}"));
    // A list used only at level 0 gets a single level (\listsimple1).
    QCOMPARE(rtf.count("{\\listlevel"), 1);
    // The list has an empty name and is referred to through one override, \ls1.
    QVERIFY(rtf.contains("{\\listname ;}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1"
                         "\\listoverridecount0\\ls1}}"));
    // Each item starts with the label in \pntext, the older numbering in \pn, then \ls1 at level 0
    // and the item's indents. A bullet does not count, so both items start identically.
    const QByteArray itemStart = "\\pard\\plain{\\pntext\\f1 \\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb \\'b7}}"
                                 "\\ls1\\ilvl0\\fi-360\\li720";
    QVERIFY(bodyOf(rtf).contains(QByteArray(itemStart + "{\\f0\\fs24 one}\\f0\\fs24\\par\r\n" + itemStart + "{\\f0\\fs24 two}")));
    // The introduction before the list carries no list words.
    QVERIFY(bodyOf(rtf).startsWith("\\pard\\plain{\\f0\\fs24 intro}"));
}

void tst_RtfWriter::numberedLists()
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    QTextListFormat decimal;
    decimal.setStyle(QTextListFormat::ListDecimal);
    // The first paragraph becomes the decimal list's first item. No indents are set on the items,
    // and the \li600 expected below equals one 40-pixel indent step.
    cursor.createList(decimal);
    cursor.insertText(u"a"_s);
    cursor.insertBlock();
    cursor.insertText(u"b"_s);

    // A second list, nested at level 1 under the first, in upper roman with
    // its own affixes, going on from an earlier list at 3.
    QTextListFormat roman;
    roman.setStyle(QTextListFormat::ListUpperRoman);
    roman.setNumberPrefix(u"("_s);
    roman.setNumberSuffix(u";)"_s);
    roman.setProperty(ListLevel, 1);
    // ListStart 3 makes the Roman items III and IV.
    roman.setProperty(ListStart, 3);
    cursor.insertBlock();
    // A separate QTextList at level 1, directly after the decimal items.
    cursor.createList(roman);
    cursor.insertText(u"c"_s);
    cursor.insertBlock();
    cursor.insertText(u"d"_s);

    const QByteArray rtf = writeRtf(*document);
    const QByteArray body = bodyOf(rtf);
    QVERIFY(isBalanced(rtf));
    // Each item starts the older numbering at its own number.
    QVERIFY(body.contains("{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta .}}"
                          "\\ls1\\ilvl0\\fi-360\\li600{\\f0\\fs24 a}"));
    // Item b's older numbering starts at 2, its own number, rather than at the list's start.
    QVERIFY(body.contains("{\\pntext\\f0 2.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart2\\pndec"));
    // Nested under the first list's item, it is that Word list's next level.
    QVERIFY(body.contains("{\\pntext\\f0 (III\\'3b)\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart3\\pnucrm"
                          "{\\pntxtb (}{\\pntxta \\'3b)}}\\ls1\\ilvl1\\fi-360\\li600{\\f0\\fs24 c}"));
    // The second Roman item: \pnstart4 with the label (IV;).
    QVERIFY(body.contains("{\\pntext\\f0 (IV\\'3b)\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart4\\pnucrm"));
    // Level 1 of the second list: "(" + number + ";)", three characters around it.
    QVERIFY(rtf.contains("{\\listlevel\\levelnfc1\\leveljc0\\levelfollow0\\levelstartat3{\\leveltext\\'04(\\'01\\'3b);}"
                         "{\\levelnumbers\\'02;}\\fi-360\\li1440}"));
    // A list with a level below the first has all nine, the first list's at 0.
    QVERIFY(rtf.contains("{\\list\\listtemplateid1\\listhybrid{\\listlevel\\levelnfc0\\leveljc0\\levelfollow0"
                         "\\levelstartat1{\\leveltext\\'02\\'00.;}"));
    // Nine levels in all, so the Roman list adds no list of its own.
    QCOMPARE(rtf.count("{\\listlevel"), 9);
    // One override, so both Qt lists are a single list in the RTF.
    QCOMPARE(rtf.count("{\\listoverride"), 1);
}

void tst_RtfWriter::table()
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    QTextTableFormat format;
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100),
                                      QTextLength(QTextLength::VariableLength, 0),
                                      QTextLength(QTextLength::PercentageLength, 10)});
    format.setBorder(1);
    // Fixed, variable and percentage columns, with a 1-pixel table border.
    QTextTable *table = cursor.insertTable(2, 3, format);
    table->cellAt(0, 0).firstCursorPosition().insertText(u"A1"_s);
    // The last cell of the table gets two paragraphs.
    QTextCursor cell = table->cellAt(1, 2).firstCursorPosition();
    cell.insertText(u"C2"_s);
    cell.insertBlock();
    cell.insertText(u"second"_s);

    const QByteArray rtf = writeRtf(*document);
    QVERIFY(isBalanced(rtf));
    const QByteArray body = bodyOf(rtf);
    // One row definition and one \row per row.
    QCOMPARE(body.count("\\trowd"), 2);
    QCOMPARE(body.count("\\row"), 2);
    // Six cells, each closed by \cell and CRLF.
    QCOMPARE(body.count("\\cell\r\n"), 6);
    // 100 px = 1500 twips; 10 % of the page (9071) = 907; the rest shared.
    QCOMPARE(body.count("\\cellx1500"), 2);
    // The variable column ends where the percentage column starts: 9071 - 907 = 8164.
    QCOMPARE(body.count("\\cellx8164"), 2);
    QCOMPARE(body.count("\\cellx9071"), 2);
    // The 1-pixel border becomes 15 twips on each cell.
    QVERIFY(body.contains("\\clbrdrt\\brdrs\\brdrw15"));
    // Table paragraphs carry \intbl, and a cell's only paragraph ends in \cell rather than \par.
    QVERIFY(body.contains("\\pard\\plain\\intbl{\\f0\\fs24 A1}\\f0\\fs24\\cell\r\n"));
    // In a cell of two paragraphs the first ends with \par and the last with \cell, after which
    // the row ends.
    QVERIFY(body.contains("\\pard\\plain\\intbl{\\f0\\fs24 C2}\\f0\\fs24\\par\r\n"
                          "\\pard\\plain\\intbl{\\f0\\fs24 second}\\f0\\fs24\\cell\r\n\\row\r\n"));
    // The paragraph after the table is out of it again.
    QVERIFY(body.endsWith("\\row\r\n\\pard\\plain\\f0\\fs24\\par\r\n"));
}

void tst_RtfWriter::mergedCells()
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    QTextTableFormat format;
    format.setBorder(0);
    QTextTable *table = cursor.insertTable(3, 3, format);
    // Rows 0-1 and columns 0-1 become one cell.
    table->mergeCells(0, 0, 2, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(u"big"_s);

    const QByteArray rtf = writeRtf(*document);
    QVERIFY(isBalanced(rtf));
    // A border of 0 writes no cell borders.
    QVERIFY(!rtf.contains("\\clbrdr"));
    // Split at \n, each line keeps its \r, which is why the expected lines end with \r.
    const QList<QByteArray> rows = bodyOf(rtf).split('\n');
    // The empty block that Qt keeps before a table opening the document is
    // no paragraph; a cell that spans columns is one cell, as Word writes it.
    QCOMPARE(rows.at(0), "\\trowd\\trgaph108\\clvmgf\\cellx6047\\cellx9071\r");
    // The merged cell's text.
    QVERIFY(rows.at(1).startsWith("\\pard\\plain\\intbl{\\f0\\fs24 big}"));
    // The third cell of row 0 is empty: only its mark's format and \cell.
    QCOMPARE(rows.at(2), "\\pard\\plain\\intbl\\f0\\fs24\\cell\r");
    // Row 1's definition: the merged cell continues (\clvmrg) with the same edges.
    QCOMPARE(rows.at(4), "\\trowd\\trgaph108\\clvmrg\\cellx6047\\cellx9071\r");
    // The continued cell has no paragraph of its own in Qt, so it is written without a mark
    // format.
    QCOMPARE(rows.at(5), "\\pard\\plain\\intbl\\cell\r");
    // Seven cells: 2 in row 0, 2 in row 1 and 3 in row 2.
    QCOMPARE(rtf.count("\\cell\r\n"), 7);
}

void tst_RtfWriter::tablesWrittenBack_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArrayList>("rows"); // the row definitions written, in order
    QTest::addColumn<QByteArray>("bodyStart");

    // Black and red are entries 1 and 2 of the input's colour table.
    const QByteArray header = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}";
    const QByteArray black = "\\brdrs\\brdrw10\\brdrcf1 ";
    // A borderless row with its gap and its offset to the left of the margin is written as it was
    // read.
    QTest::newRow("borderless, to the left of the margin")
        << header + "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000\\pard\\intbl a\\cell b\\cell\\row\\pard after\\par}"
        << QByteArrayList{"\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000"} << QByteArray("\\trowd");
    // Four thin black borders come back with their colour number, black still being the first
    // colour used.
    QTest::newRow("black, thin")
        << header + "\\trowd\\trgaph70\\clbrdrt" + black + "\\clbrdrl" + black + "\\clbrdrb" + black + "\\clbrdrr" + black
               + "\\cellx3000\\pard\\intbl a\\cell\\row\\pard\\par}"
        << QByteArrayList{"\\trowd\\trgaph70\\clbrdrt\\brdrs\\brdrw10\\brdrcf1\\clbrdrl\\brdrs\\brdrw10\\brdrcf1"
                          "\\clbrdrb\\brdrs\\brdrw10\\brdrcf1\\clbrdrr\\brdrs\\brdrw10\\brdrcf1\\cellx3000"}
        << QByteArray("\\trowd");
    // A border set on the row comes back on its cell. Red is the only colour used, so it becomes
    // \brdrcf1, and with no \trgaph read the row gets \trgaph0.
    QTest::newRow("row borders, red and dotted")
        << header + "\\trowd\\trbrdrb\\brdrdot\\brdrw20\\brdrcf2 \\cellx3000\\pard\\intbl a\\cell\\row\\pard\\par}"
        << QByteArrayList{"\\trowd\\trgaph0\\clbrdrb\\brdrdot\\brdrw20\\brdrcf1\\cellx3000"} << QByteArray("\\trowd");
    // Rows with different numbers of cells keep their own definitions rather than being made
    // alike.
    QTest::newRow("a heading over three columns")
        << header + "\\trowd\\cellx9000\\pard\\intbl heading\\cell\\row"
                    "\\trowd\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl a\\cell b\\cell c\\cell\\row\\pard\\par}"
        << QByteArrayList{"\\trowd\\trgaph0\\cellx9000", "\\trowd\\trgaph0\\cellx3000\\cellx6000\\cellx9000"}
        << QByteArray("\\trowd");
    // The third row starts at 3000 and has one cell, kept as \trleft3000.
    QTest::newRow("a shorter row, and one that starts further right")
        << header + "\\trowd\\cellx3000\\cellx6000\\pard\\intbl a\\cell b\\cell\\row"
                    "\\trowd\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl c\\cell d\\cell e\\cell\\row"
                    "\\trowd\\trleft3000\\cellx6000\\pard\\intbl f\\cell\\row\\pard\\par}"
        << QByteArrayList{"\\trowd\\trgaph0\\cellx3000\\cellx6000", "\\trowd\\trgaph0\\cellx3000\\cellx6000\\cellx9000",
                          "\\trowd\\trgaph0\\trleft3000\\cellx6000"}
        << QByteArray("\\trowd");
    // A cell with no width comes back 144 twips wide.
    QTest::newRow("a cell that ends where it starts")
        << header + "\\trowd\\cellx0\\cellx3000\\pard\\intbl a\\cell b\\cell\\row\\pard\\par}"
        << QByteArrayList{"\\trowd\\trgaph0\\cellx144\\cellx3000"} << QByteArray("\\trowd");
    // A \cellx inside a picture group is picture data, not a cell edge.
    QTest::newRow("a cell edge inside a picture")
        << header + "\\trowd\\cellx3000\\pard\\intbl a\\cell\\row"
                    "\\trowd\\cellx3000\\pard\\intbl b{\\pict\\wmetafile8\\cellx2 01}\\cell\\row\\pard\\par}"
        << QByteArrayList{"\\trowd\\trgaph0\\cellx3000", "\\trowd\\trgaph0\\cellx3000"} << QByteArray("\\trowd");
    // An empty paragraph read before a table is kept, unlike the empty block Qt makes before a
    // table that opens a document (mergedCells).
    QTest::newRow("an empty paragraph before the table")
        << header + "\\par\\trowd\\cellx3000\\pard\\intbl a\\cell\\row\\pard\\par}"
        << QByteArrayList{"\\trowd\\trgaph0\\cellx3000"} << QByteArray("\\pard\\plain\\f0\\fs24\\par\r\n\\trowd");
}

// Tables read and written again keep their rows' own cells, their borders
// (or none), and their place.
void tst_RtfWriter::tablesWrittenBack()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArrayList, rows);
    QFETCH(QByteArray, bodyStart);

    auto document = newDocument();
    // The input must read.
    QVERIFY(readRtf(rtf, document.get()));
    const QByteArray written = writeRtf(*document);
    QByteArrayList found;
    // Row definitions are collected from the body's lines; chopped(1) removes the \r left by
    // splitting at \n.
    for (const QByteArray &line : bodyOf(written).split('\n')) {
        if (line.startsWith("\\trowd"))
            found << line.chopped(1);
    }
    QCOMPARE(found, rows);
    // The start of the body shows whether anything is written before the first row.
    QVERIFY2(bodyOf(written).startsWith(bodyStart), written.constData());
}

// Shading goes back in the words it was read in, its colours renumbered
// in the writer's colour table; a background set otherwise becomes a cell's
// or paragraph's background colour, or a highlight.
void tst_RtfWriter::shadingWrittenBack_data()
{
    QTest::addColumn<QByteArray>("rtf"); // empty: a document made here
    QTest::addColumn<QByteArray>("words"); // written, with the colours' names for their numbers
    QTest::addColumn<QString>("drawn");

    // Colours 1-3 are black, red and a grey of 217.
    const QByteArray header = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;"
                              "\\red217\\green217\\blue217;}";
    // Background pattern colour 3 on a cell comes back as \clcbpat with the grey's new number.
    QTest::newRow("grey header cell")
        << header + "\\trowd\\clcbpat3\\cellx3000\\pard\\intbl x\\cell\\row\\pard\\par}" << QByteArray("\\clcbpat#d9d9d9\\cellx")
        << u"#d9d9d9"_s;
    // Red foreground, grey background, 25 % shading, drawn as a 25 % blend of red over grey: 217 +
    // 0.25 × 38 = 226.5 → e3, and 0.75 × 217 = 162.75 → a3.
    QTest::newRow("cell pattern")
        << header + "\\trowd\\clcfpat2\\clcbpat3\\clshdng2500\\clbgdkhor\\cellx3000\\pard\\intbl x\\cell\\row\\pard\\par}"
        << QByteArray("\\clcfpat#ff0000\\clcbpat#d9d9d9\\clshdng2500\\clbgdkhor\\cellx") << u"#e3a3a3"_s;
    // Character shading, 10 % red over black: 0.1 × 255 = 25.5 → 1a.
    QTest::newRow("character shading")
        << header + "{\\chcfpat2\\chcbpat1\\chshdng1000\\chbgcross x}\\par}" << QByteArray("\\chcfpat#ff0000\\chcbpat#000000\\chshdng1000\\chbgcross")
        << u"#1a0000"_s;
    // 5 % red over grey: 217 + 0.05 × 38 = 218.9 → db, and 0.95 × 217 = 206.15 → ce. The words
    // come back in the writer's order, \cfpat before \cbpat.
    QTest::newRow("paragraph shading")
        << header + "\\cbpat3\\cfpat2\\shading500 x\\par}" << QByteArray("\\cfpat#ff0000\\cbpat#d9d9d9\\shading500") << u"#dbcece"_s;
    // For the last three rows the rtf column names the grey background to set on a document built
    // here: on a cell, a paragraph or characters.
    QTest::newRow("cell background set in the editor") << QByteArray("cell") << QByteArray("\\clcbpat#d9d9d9\\cellx") << u"#d9d9d9"_s;
    QTest::newRow("paragraph background set in the editor") << QByteArray("paragraph") << QByteArray("\\cbpat#d9d9d9") << u"#d9d9d9"_s;
    // A character background becomes a highlight.
    QTest::newRow("character background set in the editor") << QByteArray("character") << QByteArray("\\highlight#d9d9d9") << u"#d9d9d9"_s;
}

void tst_RtfWriter::shadingWrittenBack()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArray, words);
    QFETCH(QString, drawn);

    auto document = newDocument();
    const QColor grey(217, 217, 217);
    QTextCursor cursor(document.get());
    // Not RTF but the kind of background to set on a document built here.
    if (rtf == "cell") {
        QTextTable *table = cursor.insertTable(1, 1);
        QTextTableCellFormat format;
        format.setBackground(grey);
        table->cellAt(0, 0).setFormat(format);
        table->cellAt(0, 0).firstCursorPosition().insertText(u"x"_s);
    } else if (rtf == "paragraph") {
        QTextBlockFormat format;
        format.setBackground(grey);
        cursor.insertBlock(format);
        cursor.insertText(u"x"_s);
    } else if (rtf == "character") {
        QTextCharFormat format;
        format.setBackground(grey);
        cursor.insertText(u"x"_s, format);
    } else {
        QVERIFY(readRtf(rtf, document.get()));
    }
    const QByteArray written = writeRtf(*document);
    // The colours' numbers in the table written.
    QByteArray expected = words;
    // Skips "{\colortbl;" with its empty first entry, so entry i is colour number i + 1.
    const QByteArray table = written.mid(written.indexOf("{\\colortbl;") + 11);
    const QList<QByteArray> entries = table.left(table.indexOf('}')).split(';');
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Matches one \redN\greenN\blueN entry.
        const QRegularExpressionMatch rgb = QRegularExpression(u"\\\\red(\\d+)\\\\green(\\d+)\\\\blue(\\d+)"_s).match(QString::fromLatin1(entries.at(i)));
        if (rgb.hasMatch())
            expected.replace(QColor(rgb.captured(1).toInt(), rgb.captured(2).toInt(), rgb.captured(3).toInt()).name().toLatin1(), QByteArray::number(i + 1));
    }
    // The words, with their renumbered colours, must appear as one string.
    QVERIFY2(written.contains(expected), written.constData());
    // A cell's shading is the cell's: the paragraph marks of a cell read
    // from a file are not highlighted or shaded, which Word would show in
    // its own colours.
    if (words.startsWith("\\cl") && rtf != "cell")
        QVERIFY2(!written.contains("\\highlight") && !written.contains("\\chc"), written.constData());

    auto copy = newDocument();
    QVERIFY(readRtf(written, copy.get()));
    QTextFormat format;
    // The written RTF read again: the table's first cell if there is a table, otherwise the
    // character format at 'x' for highlight and character shading, otherwise that paragraph's
    // format.
    if (const QList<QTextFrame *> frames = copy->rootFrame()->childFrames(); !frames.isEmpty())
        format = qobject_cast<QTextTable *>(frames.constFirst())->cellAt(0, 0).format();
    else if (words.startsWith("\\highlight") || words.startsWith("\\ch"))
        format = copy->find(u"x"_s).charFormat();
    else
        format = copy->find(u"x"_s).block().blockFormat();
    // The colour Qt draws must be the blend the row gives.
    QCOMPARE(format.background().color().name(), drawn);
    // A second write gives the same bytes.
    QCOMPARE(writeRtf(*copy), written);
}

// Paragraph borders, which Qt does not draw, go back to the RTF as they
// came, their colour renumbered, and into the HTML: a ruled letterhead stays
// ruled.
void tst_RtfWriter::paragraphBorders_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArray>("words"); // written, "#rrggbb" for a colour's number; empty: none
    QTest::addColumn<QString>("css");      // in the paragraph's style; empty: no border

    const QByteArray header = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}";
    // A bottom border of 15 twips, 40 twips from the text, in red; the CSS gets 1px and 40/15 =
    // 2.67px of padding.
    QTest::newRow("ruled letterhead")
        << header + "\\pard\\qc\\brdrb\\brdrs\\brdrw15\\brsp40\\brdrcf2 Cabinet\\par\\pard Texte\\par}"
        << QByteArray("\\brdrb\\brdrs\\brdrw15\\brsp40\\brdrcf#ff0000")
        << u"border-bottom:1px solid #ff0000; padding-bottom:2.67px;"_s;
    // \box is one border for all four sides and is written back as four; 30 twips are 2px.
    QTest::newRow("box, double")
        << header + "\\pard\\box\\brdrdb\\brdrw30 Cabinet\\par}"
        << QByteArray("\\brdrt\\brdrdb\\brdrw30\\brdrl\\brdrdb\\brdrw30\\brdrb\\brdrdb\\brdrw30\\brdrr\\brdrdb\\brdrw30")
        << u"border-top:2px double #000000; padding-top:0px; border-left:2px double #000000;"_s;
    // Between and bar borders go back to the RTF but have no CSS.
    QTest::newRow("between and bar") << header + "\\pard\\brdrbtw\\brdrs\\brdrbar\\brdrdot Cabinet\\par}"
                                     << QByteArray("\\brdrbtw\\brdrs\\brdrbar\\brdrdot") << QString();
    // Side words without a line style draw nothing and are dropped.
    QTest::newRow("sides without a line") << header + "\\pard\\brdrt\\brdrl\\brdrb\\brdrr\\brdrbtw\\brdrbar Cabinet\\par}"
                                          << QByteArray() << QString();
}

void tst_RtfWriter::paragraphBorders()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArray, words);
    QFETCH(QString, css);

    auto document = newDocument();
    QVERIFY(readRtf(rtf, document.get()));
    const QByteArray written = writeRtf(*document);
    if (words.isEmpty()) {
        // No border word anywhere in the body.
        QVERIFY2(!bodyOf(written).contains("\\brdr"), written.constData());
    } else {
        const QByteArray table = written.mid(written.indexOf("{\\colortbl;") + 11);
        const QList<QByteArray> entries = table.left(table.indexOf('}')).split(';');
        // The red entry's index in the written table; its colour number is one more, because the
        // empty first entry was cut off.
        const qsizetype red = entries.indexOf("\\red255\\green0\\blue0");
        words.replace("#ff0000", QByteArray::number(red + 1));
        QVERIFY2(written.contains(words), written.constData());
    }
    const QString html = writeHtml(*document);
    // The first paragraph's style attribute, from its opening quote to the end of the tag.
    const qsizetype paragraph = html.indexOf(u"<p style=\""_s);
    const QString style = html.mid(paragraph, html.indexOf(u'>', paragraph) - paragraph);
    if (css.isEmpty())
        QVERIFY2(!style.contains(u"border"_s), qPrintable(style));
    else
        QVERIFY2(style.contains(css), qPrintable(style));
    // Only the paragraph that has them: \pard ends them.
    QCOMPARE(html.count(u"border-bottom"_s), css.contains(u"border-"_s) ? 1 : 0);
    // Read back and written again, the same bytes.
    auto copy = newDocument();
    QVERIFY(readRtf(written, copy.get()));
    QCOMPARE(writeRtf(*copy), written);
}

// Nested tables go back as Word writes them, and read back as they were:
// read, written, read again, the same tables; written again, the same bytes.
void tst_RtfWriter::nestedTablesWrittenBack_data()
{
    QTest::addColumn<QByteArray>("rtf"); // empty: the HTML's tables
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("tables");

    const QByteArray header = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}";
    // Builds one nested row in the usual form: paragraphs at depth itap with their cells, then the
    // row's definition in \nesttableprops with \nestrow, then an empty \nonesttables paragraph for
    // readers without nested tables.
    const auto nestedRow = [](int depth, const QByteArray &cells, const QByteArray &definition) -> QByteArray {
        return "\\pard\\intbl\\itap" + QByteArray::number(depth) + ' ' + cells + "{\\*\\nesttableprops\\trowd" + definition
               + "\\nestrow}{\\nonesttables\\par}\r\n";
    };
    const QByteArray black = "\\brdrs\\brdrw10\\brdrcf1 ";
    // A nested 2x2 table inside the first outer cell, after 'a'; its first row has bottom borders.
    QTest::newRow("two levels, bordered")
        << header + "\\trowd\\cellx3000\\cellx6000\\pard\\intbl a\\par\r\n"
               + nestedRow(2, "n1\\nestcell n2\\nestcell", "\\clbrdrb" + black + "\\cellx1000\\clbrdrb" + black + "\\cellx2500")
               + nestedRow(2, "n3\\nestcell n4\\nestcell", "\\cellx1000\\cellx2500") + "\\pard\\intbl\\cell b\\cell\\row\\pard after\\par}"
        << QString() << QStringList{u"[a¶[n1 | n2 // n3 | n4]¶ | b]"_s};
    // Two nested levels inside the only outer cell; the first cell of the level-2 row holds the
    // level-3 table and nothing else.
    QTest::newRow("three levels, opening their cells")
        << header + "\\trowd\\cellx6000\r\n" + nestedRow(3, "x\\nestcell y\\nestcell", "\\cellx1000\\cellx2000")
               + nestedRow(2, "\\nestcell z\\nestcell", "\\cellx3000\\cellx5000") + "\\pard\\intbl\\cell\\row\\pard\\par}"
        << QString() << QStringList{u"[[[x | y]¶ | z]¶]"_s};
    // The nested table sits in a cell merged across two columns, after an empty paragraph; its
    // first row has one cell and its second two.
    QTest::newRow("an empty paragraph before, a heading row, in a merged cell")
        << header + "\\trowd\\clmgf\\cellx2000\\clmrg\\cellx4000\\pard\\intbl\\par\r\n"
               + nestedRow(2, "head\\nestcell", "\\cellx2000") + nestedRow(2, "e\\nestcell f\\nestcell", "\\cellx1000\\cellx2000")
               + "\\pard\\intbl\\cell\\pard\\intbl\\cell\\row\r\n\\trowd\\cellx2000\\cellx4000\\pard\\intbl c\\cell d\\cell\\row\\pard\\par}"
        << QString() << QStringList{u"[¶[head{2} // e | f]¶{2} // c | d]"_s};
    // One paragraph at every depth from 2 to two beyond kMaxTableDepth, each ending its cell.
    QByteArray deep = header + "\\trowd\\cellx9000";
    for (int depth = 2; depth <= kMaxTableDepth + 2; ++depth)
        deep += "\\pard\\intbl\\itap" + QByteArray::number(depth) + " d" + QByteArray::number(depth) + "\\nestcell ";
    QString deepTables = u"["_s;
    // The expected structure has tables down to kMaxTableDepth only; the texts of the two deeper
    // levels are expected together inside the innermost one.
    for (int depth = 2; depth <= kMaxTableDepth; ++depth)
        deepTables += u"[d%1 | "_s.arg(depth);
    deepTables += u"d%1¶d%2"_s.arg(kMaxTableDepth + 1).arg(kMaxTableDepth + 2) + u"]¶"_s.repeated(kMaxTableDepth - 1) + u']';
    QTest::newRow("as deep as tables go") << deep + "\\pard\\intbl\\cell\\row\\pard\\par}" << QString() << QStringList{deepTables};
    // Nested HTML tables, loaded with setHtml instead of read from RTF.
    QTest::newRow("pasted from a web page")
        << QByteArray() << u"<table><tr><td>a<table><tr><td>x</td><td>y</td></tr></table></td><td>b</td></tr></table>"_s
        << QStringList{u"[a¶[x | y]¶ | b]"_s};
}

void tst_RtfWriter::nestedTablesWrittenBack()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, html);
    QFETCH(QStringList, tables);

    auto document = newDocument();
    // Rows without RTF take their document from the HTML.
    if (rtf.isEmpty())
        document->setHtml(html);
    else
        QVERIFY(readRtf(rtf, document.get()));
    // test::tableStructure describes the document's tables; the source must give the row's
    // structure before anything is written.
    QCOMPARE(test::tableStructure(*document), tables);
    const QByteArray written = writeRtf(*document);
    // The written RTF uses the nested-table words, whatever the source.
    for (const char *word : {"\\nestcell", "\\itap2", "{\\*\\nesttableprops\\trowd", "\\nestrow}{\\nonesttables\\par}"})
        QVERIFY2(written.contains(word), word);
    auto copy = newDocument();
    QVERIFY(readRtf(written, copy.get()));
    QCOMPARE(test::tableStructure(*copy), tables);
    // A second write gives identical bytes.
    QCOMPARE(writeRtf(*copy), written);
}

// Cells keep their text through a save, whatever their row says of them:
// cells read before their row's definition or without one, and a cell
// marked as one the row does not have.
void tst_RtfWriter::cellsKeepTheirText_data()
{
    QTest::addColumn<QByteArray>("rtf"); // empty: a table made here
    QTest::addColumn<QStringList>("cells");

    // The cells' text comes before the \trowd that defines them; \'a3 is £.
    QTest::newRow("cells before their row's definition")
        << QByteArray("{\\rtf1\\ansi\\pard\\intbl Nom\\cell \\'a31#\\cell\\trowd\\cellx2000\\cellx4000\\row\\pard Fin\\par}")
        << QStringList{u"Nom"_s, u"\u00a31#"_s};
    // No \trowd at all, only \cell and \row.
    QTest::newRow("cells without a row definition")
        << QByteArray("{\\rtf1\\ansi\\pard\\intbl abc\\cell def\\cell\\row\\pard Fin\\par}")
        << QStringList{u"abc"_s, u"def"_s};
    // Built here: three cells, the outer two marked CellAbsent yet holding text, the middle one
    // empty.
    QTest::newRow("an absent cell with text") << QByteArray() << QStringList{u"first"_s, QString(), u"last"_s};
}

void tst_RtfWriter::cellsKeepTheirText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, cells);

    auto document = newDocument();
    if (rtf.isEmpty()) {
        // A 1x3 table at the start of an empty document.
        QTextTable *table = QTextCursor(document.get()).insertTable(1, 3);
        QTextTableCellFormat absent;
        absent.setProperty(CellAbsent, true);
        // Columns 0 and 2 get the absent mark and the row's text for that column; column 1 keeps
        // its empty text.
        for (int column : {0, 2}) {
            table->cellAt(0, column).setFormat(absent);
            table->cellAt(0, column).firstCursorPosition().insertText(cells.at(column));
        }
    } else {
        QVERIFY(readRtf(rtf, document.get()));
    }
    auto copy = newDocument();
    // The writer's output is read again, and the checks below are on that copy.
    QVERIFY(readRtf(writeRtf(*document), copy.get()));
    const QTextTable *table = nullptr;
    for (QTextFrame *frame : copy->rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable *>(frame);
    QVERIFY(table);
    // Still one row.
    QCOMPARE(table->rows(), 1);
    QStringList found;
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(0, column);
        QTextCursor text(copy.get());
        // Selects the cell's text from its first to its last position; an empty cell gives an
        // empty string.
        text.setPosition(cell.firstPosition());
        text.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
        found << text.selectedText();
    }
    // Each column of the table read back, in order, must hold the row's text.
    QCOMPARE(found, cells);
}

void tst_RtfWriter::pictures_data()
{
    QTest::addColumn<QVariant>("resource");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QByteArray>("original"); // the bytes to find again, if the resource has them

    // A 30x20 red PNG and a 16x8 blue JPEG given as file bytes, which are expected back unchanged.
    const QByteArray png = encoded("PNG", {30, 20}, Qt::red);
    const QByteArray jpeg = encoded("JPEG", {16, 8}, Qt::blue);
    QTest::newRow("png bytes") << QVariant(png) << QByteArray("\\pngblip") << QSize(30, 20) << png;
    QTest::newRow("jpeg bytes") << QVariant(jpeg) << QByteArray("\\jpegblip") << QSize(16, 8) << jpeg;

    QImage image(12, 6, QImage::Format_ARGB32);
    image.fill(Qt::green);
    // A QImage has no file bytes; it is written as PNG and checked by its size only.
    QTest::newRow("pasted image") << QVariant(image) << QByteArray("\\pngblip") << QSize(12, 6) << QByteArray();

    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    // BMP bytes are re-encoded as PNG.
    QTest::newRow("bmp bytes, re-encoded") << QVariant(bmp) << QByteArray("\\pngblip") << QSize(12, 6) << QByteArray();
}

void tst_RtfWriter::pictures()
{
    QFETCH(QVariant, resource);
    QFETCH(QByteArray, type);
    QFETCH(QSize, pixels);
    QFETCH(QByteArray, original);

    auto document = newDocument();
    QTextCursor(document.get()).insertText(u"see "_s);
    // The picture at its own size.
    insertPicture(document.get(), u"picture1"_s, resource);
    QTextImageFormat scaled;
    // Only the width is set: 60 pixels, 900 twips, with the height following the aspect ratio.
    scaled.setWidth(60); // height follows the aspect ratio
    // The same resource again, so both pictures use one name.
    insertPicture(document.get(), u"picture1"_s, resource, scaled);

    const QByteArray rtf = writeRtf(*document);
    QVERIFY(isBalanced(rtf));
    // \picw and \pich give the pixel size.
    const QByteArray size = "\\picw" + QByteArray::number(pixels.width()) + "\\pich"
                            + QByteArray::number(pixels.height());
    // The first picture follows the text run directly, and its goal size is its pixel size at 15
    // twips a pixel, e.g. 30x20 gives 450x300.
    QVERIFY2(rtf.contains(QByteArray("{\\f0\\fs24 see }{\\pict" + type + size + "\\picwgoal"
                                     + QByteArray::number(pixels.width() * 15) + "\\pichgoal"
                                     + QByteArray::number(pixels.height() * 15) + "\r\n")),
             rtf.constData());
    // The scaled picture is 900 twips wide and 900 × height / width high, e.g. 900 × 20 / 30 = 600
    // for the PNG; the integer division is exact for every size used here.
    QVERIFY(rtf.contains(QByteArray(size + "\\picwgoal900\\pichgoal" + QByteArray::number(900 * pixels.height() / pixels.width()))));

    const QByteArray data = pictureBytes(rtf);
    // File bytes that the writer kept must come back exactly.
    if (!original.isEmpty())
        QCOMPARE(data, original);
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    // The written bytes must be a readable image of the right size and format.
    QCOMPARE(reader.size(), pixels);
    QCOMPARE(reader.format(), type == "\\pngblip" ? "png" : "jpeg");
}

void tst_RtfWriter::rawPicture_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("verbatim");

    // A balanced picture group is written as it is.
    QTest::newRow("metafile") << QByteArray("{\\pict\\wmetafile8\\picw100\\pich100 0100090000\r\n}") << true;
    // A \bin picture whose binary bytes include braces and a NUL; the explicit length 32 keeps the
    // NUL and everything after it.
    QTest::newRow("with \\bin and braces in it")
        << QByteArray("{\\pict\\wmetafile8\\bin4 }{\0\\{\\}}}", 32) << true;
    QTest::newRow("unbalanced") << QByteArray("{\\pict\\wmetafile8 00}}\\par{") << false;
    // A group that is not a picture is not written either.
    QTest::newRow("not a picture") << QByteArray("{\\field{\\*\\fldinst x}}") << false;
}

void tst_RtfWriter::rawPicture()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, verbatim);

    auto document = newDocument();
    QTextImageFormat format;
    format.setProperty(RawPicture, raw);
    QImage standIn(10, 10, QImage::Format_RGB32);
    standIn.fill(Qt::gray);
    insertPicture(document.get(), u"standin"_s, standIn, format);

    const QByteArray rtf = writeRtf(*document);
    // The raw group appears exactly when the row says it is written verbatim.
    QCOMPARE(rtf.contains(raw), verbatim);
    // A raw group that would not stay within its own braces gives way to the stand-in.
    QCOMPARE(rtf.contains("{\\pict\\pngblip\\picw10\\pich10"), !verbatim);
    // Either way, a single picture in the body.
    QCOMPARE(bodyOf(rtf).count("{\\pict"), 1);
}

void tst_RtfWriter::roundTrip_data()
{
    // Each row names a builder from the documents namespace.
    QTest::addColumn<DocumentBuilder>("build");

    QTest::newRow("plain text, escapes and code pages") << DocumentBuilder(documents::plainText);
    QTest::newRow("empty document") << DocumentBuilder(documents::emptyDocument);
    QTest::newRow("empty paragraphs") << DocumentBuilder(documents::emptyParagraphs);
    QTest::newRow("fonts and sizes") << DocumentBuilder(documents::fontsAndSizes);
    QTest::newRow("character styles") << DocumentBuilder(documents::characterStyles);
    QTest::newRow("underline styles") << DocumentBuilder(documents::underlineStyles);
    QTest::newRow("underline kinds") << DocumentBuilder(documents::underlineKinds);
    QTest::newRow("capitals and spacing") << DocumentBuilder(documents::capitalsAndSpacing);
    QTest::newRow("hidden text") << DocumentBuilder(documents::hiddenText);
    QTest::newRow("line spacing and tabs") << DocumentBuilder(documents::lineSpacingAndTabs);
    QTest::newRow("table borders") << DocumentBuilder(documents::tableBorders);
    QTest::newRow("metafile picture") << DocumentBuilder(documents::metafilePicture);
    QTest::newRow("colours") << DocumentBuilder(documents::colours);
    QTest::newRow("alignments") << DocumentBuilder(documents::alignments);
    QTest::newRow("indents and spacing") << DocumentBuilder(documents::indentsAndSpacing);
    QTest::newRow("bullet lists") << DocumentBuilder(documents::bulletLists);
    QTest::newRow("numbered lists") << DocumentBuilder(documents::numberedLists);
    QTest::newRow("roman lists") << DocumentBuilder(documents::romanLists);
    QTest::newRow("nested lists") << DocumentBuilder(documents::nestedLists);
    QTest::newRow("table") << DocumentBuilder(documents::table);
    QTest::newRow("merged cells") << DocumentBuilder(documents::mergedCells);
    QTest::newRow("interrupted list") << DocumentBuilder(documents::interruptedList);
    QTest::newRow("list in a table") << DocumentBuilder(documents::listInTable);
    QTest::newRow("pictures") << DocumentBuilder(documents::pictures);
    QTest::newRow("links") << DocumentBuilder(documents::links);
    QTest::newRow("everything") << DocumentBuilder(documents::everything);
}

// Reading what was written gives the same document, and writing that again
// gives the same bytes.
void tst_RtfWriter::roundTrip()
{
    QFETCH(DocumentBuilder, build);
    auto document = newDocument();
    // The builder fills a document that has the fixed default font.
    build(document.get());
    const QByteArray rtf = writeRtf(*document);
    QVERIFY(isBalanced(rtf));

    auto read = newDocument(); // the same default font, as the editors have
    QVERIFY(readRtf(rtf, read.get()));
    // What the reader does not keep yet; each row shows it.
    QCOMPARE(read->toRawText(), document->toRawText());
    // Snapshot lines compare what RTF carries, so differences in anything else do not count.
    QCOMPARE(Snapshot::of(*read), Snapshot::of(*document));
    // Writing the document read back gives the same bytes.
    QCOMPARE(writeRtf(*read), rtf);
}

void tst_RtfWriter::initTestCase()
{
    QString problem;
    // test::rtfCorpusDirectory resolves the corpus path given by FUSATO_RTF_CORPUS and reports any
    // problem through the string.
    m_corpus = QDir(test::rtfCorpusDirectory(QStringLiteral(FUSATO_RTF_CORPUS), &problem));
    // A problem fails initTestCase, and with it every test function.
    if (!problem.isEmpty())
        QFAIL(qPrintable(problem));
}

void tst_RtfWriter::corpusRoundTrip_data()
{
    QTest::addColumn<QString>("path");
    // Files only, sorted by name, so the rows come in a stable order; an empty directory gives no
    // rows.
    const QStringList files = m_corpus.entryList({u"*.rtf"_s}, QDir::Files, QDir::Name);
    // One row per file, named after it.
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << m_corpus.filePath(file);
}

// Documents read from real-world RTF keep what they hold through our writer
// and our reader, and give the same bytes each time.
void tst_RtfWriter::corpusRoundTrip()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    auto original = newDocument();
    // The corpus file must read.
    QVERIFY(readRtf(file.readAll(), original.get()));

    const QByteArray rtf = writeRtf(*original);
    QVERIFY(isBalanced(rtf));
    auto read = newDocument();
    // What the writer made must read back.
    QVERIFY(readRtf(rtf, read.get()));
    // Raw text keeps every character, object and separator characters included.
    QCOMPARE(read->toRawText(), original->toRawText());
    QCOMPARE(Snapshot::of(*read), Snapshot::of(*original));
    // A second write gives identical bytes.
    QCOMPARE(writeRtf(*read), rtf);
}

void tst_RtfWriter::clipboardPayload()
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Text that looks like HTML tags and an entity, which the HTML must escape.
    cursor.insertText(u"Objet : <b>x</b> &amp; "_s);
    cursor.insertText(u"gras"_s, bold);
    cursor.insertBlock();
    // A line separator inside a paragraph, which becomes '\n' in the plain text.
    cursor.insertText(u"ligne\u2028suite"_s);

    const QByteArray rtf = writeRtf(*document);
    const QString documentHtml = writeHtml(*document);
    // The payload is made from the document as it is now, and the caller owns it.
    const std::unique_ptr<QMimeData> payload(createClipboardPayload(*document));
    // The copy is the document as it was: what becomes of it afterwards
    // changes nothing on the clipboard.
    QTextCursor(document.get()).insertText(u"ajout "_s);
    // Destroying the document shows that the payload holds its own data.
    document.reset();
    // Three flavours, in this order: RTF, HTML, plain text.
    QCOMPARE(payload->formats(), (QStringList{u"text/rtf"_s, u"text/html"_s, u"text/plain"_s}));
    QVERIFY(payload->hasFormat(u"text/rtf"_s));
    QVERIFY(payload->hasHtml());
    QVERIFY(payload->hasText());

    // The RTF flavour is exactly what writeRtf gave before the change.
    QCOMPARE(payload->data(u"text/rtf"_s), rtf);
    // In plain text, paragraph breaks and the line separator both become '\n'.
    QCOMPARE(payload->text(), u"Objet : <b>x</b> &amp; gras\nligne\nsuite"_s);

    const QString html = payload->html();
    QCOMPARE(html, documentHtml);
    // The HTML flavour is the HTML writer's output in UTF-8.
    QCOMPARE(payload->data(u"text/html"_s), documentHtml.toUtf8());
    QVERIFY(!html.contains(u"<b>x</b>"_s));
    // The literal markup and the entity's ampersand are escaped: & becomes &amp;, so &amp; becomes
    // &amp;amp;.
    QVERIFY(html.contains(u"&lt;b&gt;x&lt;/b&gt; &amp;amp;"_s));
    // The default font, with its generic family, reaches what a web page
    // keeps of a paste: the body's content.
    QVERIFY(html.contains(u"<body><div style=\"font-family:'Arial', sans-serif; font-size:12pt;\">"_s));

    QTextDocument pasted;
    pasted.setHtml(html);
    // Pasted as HTML, the text comes back as it was typed.
    QCOMPARE(pasted.toPlainText(), u"Objet : <b>x</b> &amp; gras\nligne\nsuite"_s);
    QTextCursor find = pasted.find(u"gras"_s);
    QVERIFY(!find.isNull());
    // The bold run stays bold.
    QCOMPARE(find.charFormat().fontWeight(), int(QFont::Bold));
}

void tst_RtfWriter::clipboardPicture()
{
    auto document = newDocument();
    QTextCursor(document.get()).insertText(u"logo"_s);
    const QByteArray png = encoded("PNG", {5, 4}, Qt::red);
    // A resource name with quotes and a blank.
    insertPicture(document.get(), u"logo \"1\".png"_s, png);

    const std::unique_ptr<QMimeData> payload(createClipboardPayload(*document));
    const QString html = payload->html();
    const QString url = u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64());
    // The picture is inlined as a PNG data URL holding the original bytes in base64.
    QVERIFY(html.contains(u"<img src=\""_s + url + u'"'));
    // The resource name does not appear, escaped or not.
    QVERIFY(!html.contains(u"logo &quot;1&quot;.png"_s));
    // The picture adds nothing to the plain text.
    QCOMPARE(payload->text(), u"logo"_s);
}

// A prescription's list goes on after a list below it and a paragraph;
// the text shows each item's label as the RTF does.
// A bullet that none of Qt's styles draws keeps its glyph in every flavour,
// and its items stay a level of the list they are nested in.
void tst_RtfWriter::hyphenBullets()
{
    auto document = newDocument();
    // lists.rtf from the test data.
    QVERIFY(readRtf(test::readBytes(QFINDTESTDATA("data/rtf/lists.rtf")), document.get()));
    QTextBlock item = document->begin();
    // Walks to the paragraph 'au lit'.
    while (item.isValid() && item.text() != u"au lit"_s)
        item = item.next();
    QVERIFY(item.textList());
    QCOMPARE(item.textList()->format().style(), QTextListFormat::ListDisc);
    QCOMPARE(listItemLabel(item.textList()->format(), 0), u"⁃"_s);

    // Plain text indents four spaces per level and shows each label; the 'au lit' items are at the
    // second level.
    QVERIFY(clipboardPlainText(*document).contains(u"    • repos\n        ⁃ au lit\n        ⁃ au calme\n    • boire\n"_s));

    const QString html = writeHtml(*document);
    // The HTML nests the glyph's list inside the item 'repos', with the glyph as a quoted
    // list-style-type.
    static const QRegularExpression nested(
        uR"(<ul [^>]*list-style-type:disc;"><li [^>]*><span[^>]*>repos</span><ul [^>]*><li [^>]*list-style-type:'⁃ ';">)"_s);
    QVERIFY2(nested.match(html).hasMatch(), qPrintable(html));

    // In RTF, the glyph in the text's font, at the second level of the same
    // Word list, in its list table and its label alike.
    const QByteArray rtf = writeRtf(*document);
    QVERIFY(isBalanced(rtf));
    // The same font number, captured once, serves \pntext, \pnf and the run; the item is level 1
    // of the second list, \ls2.
    static const QRegularExpression label(
        uR"(\\pard\\plain\{\\pntext\\f(\d+) \\u8259\?\\tab\}\{\\\*\\pn\\pnlvlblt\\pnf\1\\pnindent0\{\\pntxtb \\u8259\?\}\})"
        uR"(\\ls2\\ilvl1\\fi-360\\li1440\{\\f\1\\fs24 au lit\})"_s);
    QVERIFY2(label.match(QString::fromLatin1(bodyOf(rtf))).hasMatch(), bodyOf(rtf).constData());
    // Its parent item 'repos' is level 0 of that same list.
    QVERIFY(bodyOf(rtf).contains("\\ls2\\ilvl0\\fi-360\\li720{\\f0\\fs24 repos}"));
    // The list table's level for the glyph, a bullet (\levelnfc23) indented 1440.
    QVERIFY(rtf.contains("{\\listlevel\\levelnfc23\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'01\\u8259 ?;}"
                         "{\\levelnumbers;}\\fi-360\\li1440}"));

    // Read back, as a preview or a paste does, it is the same list.
    auto copy = newDocument();
    QVERIFY(readRtf(rtf, copy.get()));
    // Read back, the same plain text and the same bytes.
    QCOMPARE(clipboardPlainText(*copy), clipboardPlainText(*document));
    QCOMPARE(writeRtf(*copy), rtf);
}

// A list nested under an item of another is the next level of that one's
// Word list, where Word numbers it as the document does: each sub-list
// restarts. A level that already numbers another format, or a deeper list
// after a paragraph, makes a Word list of its own.
void tst_RtfWriter::nestedListsShareTheirWordList()
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    // A list format of the given style at the given ListLevel.
    const auto format = [](QTextListFormat::Style style, int level) {
        QTextListFormat list;
        list.setStyle(style);
        list.setProperty(ListLevel, level);
        return list;
    };
    // top will hold a1, a2 and a3: a decimal list at level 0.
    QTextList *top = cursor.createList(format(QTextListFormat::ListDecimal, 0));
    cursor.insertText(u"a1"_s);
    // Adds a paragraph to an existing QTextList.
    const auto item = [&](QTextList *list, const QString &text) {
        cursor.insertBlock();
        list->add(cursor.block());
        cursor.insertText(text);
    };
    // Starts a new QTextList with a new paragraph.
    const auto newList = [&](const QTextListFormat &list, const QString &text) {
        cursor.insertBlock();
        cursor.createList(list);
        cursor.insertText(text);
    };
    // b1 and c1 are two separate lower-alpha lists at level 1, each under an item of top.
    newList(format(QTextListFormat::ListLowerAlpha, 1), u"b1"_s);
    item(top, u"a2"_s);
    newList(format(QTextListFormat::ListLowerAlpha, 1), u"c1"_s);
    item(top, u"a3"_s);
    // An upper-Roman list at level 1, where lower alpha is already numbered.
    newList(format(QTextListFormat::ListUpperRoman, 1), u"d1"_s);
    cursor.insertBlock();
    // A plain paragraph breaks the run of lists before e1.
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.insertText(u"paragraphe"_s);
    newList(format(QTextListFormat::ListLowerAlpha, 1), u"e1"_s);

    const QByteArray body = bodyOf(writeRtf(*document));
    QStringList placed;
    // Captures the list number (\lsN), the level (\ilvlN) and the item's text from each paragraph.
    static const QRegularExpression paragraph(uR"(\\ls(\d)\\ilvl(\d)[^{]*\{\\f0\\fs24 (\w+)\})"_s);
    for (const QRegularExpressionMatch &match : paragraph.globalMatch(QString::fromLatin1(body)))
        placed << match.captured(3) + u' ' + match.captured(1) + u'.' + match.captured(2);
    // b1 and c1 both join list 1 at level 1; d1's different style makes list 2, and e1, after a
    // paragraph, makes list 3.
    QCOMPARE(placed, (QStringList{u"a1 1.0"_s, u"b1 1.1"_s, u"a2 1.0"_s, u"c1 1.1"_s, u"a3 1.0"_s, u"d1 2.1"_s, u"e1 3.1"_s}));

    QTextDocument copy;
    QVERIFY(readRtf(writeRtf(*document), &copy));
    QCOMPARE(clipboardPlainText(copy), clipboardPlainText(*document));
    QCOMPARE(clipboardPlainText(copy), u"    1. a1\n        a. b1\n    2. a2\n        a. c1\n    3. a3\n        I. d1\n"
                                       "paragraphe\n        a. e1"_s);
}

void tst_RtfWriter::plainTextLabels()
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    cursor.insertText(u"Ordonnance"_s);
    QTextListFormat decimal;
    decimal.setStyle(QTextListFormat::ListDecimal);
    // The prescription counts from 3.
    decimal.setProperty(ListStart, 3);
    QTextListFormat roman;
    roman.setStyle(QTextListFormat::ListUpperRoman);
    roman.setProperty(ListLevel, 1);
    // A Roman list at level 1, also counting from 3: III and IV.
    roman.setProperty(ListStart, 3);
    QTextListFormat lettered;
    lettered.setStyle(QTextListFormat::ListLowerAlpha);
    lettered.setNumberPrefix(u"("_s);
    // Lower-case letters in parentheses.
    lettered.setNumberSuffix(u")"_s);
    QTextListFormat bullet;
    bullet.setStyle(QTextListFormat::ListCircle);

    cursor.insertBlock();
    QTextList *prescription = cursor.createList(decimal);
    cursor.insertText(u"trois"_s);
    cursor.insertBlock();
    cursor.insertText(u"quatre"_s);
    cursor.insertBlock();
    cursor.createList(roman);
    cursor.insertText(u"sous trois"_s);
    cursor.insertBlock();
    cursor.insertText(u"sous quatre"_s);
    cursor.insertBlock();
    // A later item of the prescription, after the Roman sub-list: 5.
    prescription->add(cursor.block());
    cursor.insertText(u"cinq"_s);
    cursor.insertBlock();
    // The new paragraph took over the list of the block before it; removing it and clearing its
    // format makes 'Renouveler' a plain paragraph.
    prescription->remove(cursor.block());
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.insertText(u"Renouveler"_s);
    cursor.insertBlock();
    cursor.createList(bullet);
    cursor.insertText(u"puce"_s);
    cursor.insertBlock();
    cursor.createList(lettered);
    cursor.insertText(u"lettre"_s);

    // Four spaces per level and each label as drawn, ◦ for a circle.
    QCOMPARE(clipboardPlainText(*document), u"Ordonnance\n"
                                            "    3. trois\n"
                                            "    4. quatre\n"
                                            "        III. sous trois\n"
                                            "        IV. sous quatre\n"
                                            "    5. cinq\n"
                                            "Renouveler\n"
                                            "    \u25E6 puce\n"
                                            "    (a) lettre"_s);
    QStringList rtfLabels;
    // Captures the \pntext label up to its \tab.
    static const QRegularExpression pntext(uR"(\{\\pntext\\f\d+ ([^\\]+)\\tab\})"_s);
    for (const QRegularExpressionMatch &match : pntext.globalMatch(QString::fromLatin1(writeRtf(*document))))
        rtfLabels << match.captured(1);
    // The RTF labels match the plain text's, except the circle, which is written as 'o'.
    QCOMPARE(rtfLabels, (QStringList{u"3."_s, u"4."_s, u"III."_s, u"IV."_s, u"5."_s, u"o"_s, u"(a)"_s}));
}

void tst_RtfWriter::plainTextTables_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // Three cells, the second with two paragraphs.
    const QByteArray row = "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl A1\\cell B1\\par suite\\cell C1\\cell\\row ";
    // The first two cells are merged, and the continued cell gives an empty field.
    const QByteArray merged = "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000\\pard\\intbl A2 et B2\\cell\\cell C2\\cell\\row ";
    // Cells are joined by tabs, a cell's paragraphs by a space, and each row ends in a line break;
    // \'e8 is è.
    QTest::newRow("between paragraphs") << "{\\rtf1 Avant\\par " + row + merged + "\\pard Apr\\'e8s\\par}"
                                        << u"Avant\nA1\tB1 suite\tC1\nA2 et B2\t\tC2\nAprès"_s;
    // A table opening the text has no empty line before it.
    QTest::newRow("opening the letter") << "{\\rtf1 " + row + "\\pard fin}" << u"A1\tB1 suite\tC1\nfin"_s;
    // The nested table's cells are flattened into the outer cell's text, separated by spaces.
    QTest::newRow("nested table")
        << QByteArray("{\\rtf1 \\trowd\\cellx3000\\cellx6000\\pard\\intbl Taille\\par\\pard\\intbl\\itap2 cm\\nestcell 180\\nestcell"
                      "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}\\pard\\intbl\\itap2 kg\\nestcell 70\\nestcell"
                      "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}\\pard\\intbl\\cell x\\cell\\row}")
        << u"Taille cm 180 kg 70 \tx\n"_s;
    // A line break in a cell becomes a space, keeping the row on one line.
    QTest::newRow("line break in a cell") << QByteArray("{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl 12 rue\\line Paris\\cell x\\cell\\row}")
                                          << u"12 rue Paris\tx\n"_s;
}

// A table row is one line, its cells separated by tabs, as a form or a
// spreadsheet takes them.
void tst_RtfWriter::plainTextTables()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    auto document = newDocument();
    QVERIFY(readRtf(rtf, document.get()));
    QCOMPARE(clipboardPlainText(*document), text);
}

// The HTML is made as another program pastes, when no message can be shown:
// RTF that does not read back gives the letter's text, never an empty letter.
void tst_RtfWriter::clipboardHtmlFallback_data()
{
    QTest::addColumn<QByteArray>("rtf");
    // No bytes at all.
    QTest::newRow("none") << QByteArray();
    // Text that is not RTF.
    QTest::newRow("no RTF") << QByteArray("Objet : rendez-vous");
    // RTF cut off before its header is complete.
    QTest::newRow("cut before its header") << QByteArray("{\\rt");
}

void tst_RtfWriter::clipboardHtmlFallback()
{
    QFETCH(QByteArray, rtf);

    const QString text = u"Objet : <b>x</b> &\nM. DUPONT"_s;
    // Given RTF that does not read, the HTML is made from the plain text in the given font.
    const QString html = clipboardHtml(rtf, text, QFont(u"Arial"_s, 12), 40);
    QTextDocument pasted;
    pasted.setHtml(html);
    // The text, markup-like characters included, must come back exactly.
    QCOMPARE(pasted.toPlainText(), text);
    // The line break makes two paragraphs.
    QCOMPARE(pasted.blockCount(), 2);
    // The font reaches the HTML.
    QVERIFY(html.contains(u"font-family:'Arial'"_s));
}

// The carried groups of a document, in order.
static QList<QByteArray> carriedGroupsOf(const QTextDocument &document)
{
    QList<QByteArray> groups;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // Carried groups are fragments whose format is a CarriedGroupObject, with their bytes
            // in the CarriedGroup property.
            if (it.fragment().charFormat().objectType() == CarriedGroupObject)
                groups.append(it.fragment().charFormat().property(CarriedGroup).toByteArray());
        }
    }
    // In document order, block by block; empty when nothing is carried.
    return groups;
}

// A Word letter with a header in a font and colour of its own, a footer, a
// text box, a footnote, a style sheet and its margins: written back, it
// keeps every one of them, byte for byte, and so once the user has changed
// a word of the body.
void tst_RtfWriter::carriedTemplate()
{
    // letter-carried.rtf from the test data; empty bytes would mean it was not found.
    const QByteArray original = test::readBytes(QFINDTESTDATA("data/rtf/letter-carried.rtf"));
    QVERIFY(!original.isEmpty());
    const auto document = newDocument();
    QVERIFY(readRtf(original, document.get()));
    const QList<QByteArray> groups = carriedGroupsOf(*document);
    // The file holds two carried groups in its body.
    QCOMPARE(groups.size(), 2);

    // From the start token to the end of its line in the original; each part is taken to fit on
    // one line.
    const auto lineOf = [&](const char *start) {
        const qsizetype at = original.indexOf(start);
        return original.sliced(at, original.indexOf("\r\n", at) - at);
    };
    const QByteArray header = lineOf("{\\header");
    const QByteArray footer = lineOf("{\\footer");
    const QByteArray styles = lineOf("{\\stylesheet");
    const QByteArray page = lineOf("\\paperw");

    // First as read, then after replacing 'Madame' with 'Monsieur'; the edit stays in the document
    // for every check that follows.
    for (const bool edited : {false, true}) {
        if (edited) {
            QTextCursor word = document->find(u"Madame"_s);
            QVERIFY(!word.isNull());
            // Types over the selection that find returned.
            word.insertText(u"Monsieur"_s);
        }
        const QByteArray written = writeRtf(*document);
        for (const QByteArray &group : groups)
            QVERIFY2(written.contains(group), group.constData());
        // Header, footer, style sheet, page settings and the section words, each exactly as in the
        // original.
        for (const QByteArray &part : {header, footer, styles, page, QByteArray("\\sectd\\headery708\\footery567")})
            QVERIFY2(written.contains(part), part.constData());
        // In their places: the style sheet among the tables, the page and
        // its header and footer before the first paragraph.
        const qsizetype firstParagraph = written.indexOf("Veuillez");
        // The style sheet comes after the colour table.
        QVERIFY(written.indexOf("{\\colortbl") < written.indexOf(styles));
        // The style sheet comes before \dntblnsbdb, the header's end.
        QVERIFY(written.indexOf(styles) < written.indexOf("\\dntblnsbdb"));
        // The page settings follow the header's end.
        QVERIFY(written.indexOf("\\dntblnsbdb") < written.indexOf(page));
        // The footer comes before the first paragraph of the letter.
        QVERIFY(written.indexOf(footer) < firstParagraph);
        // The header's font and colour, which the body does not use, are
        // where its \\f2 and \\cf3 point.
        QVERIFY(written.contains("{\\f2\\fmodern\\fcharset0 Courier New;}"));
        const auto read = newDocument();
        QTextDocument &copy = *read;
        QVERIFY(readRtf(written, &copy));
        // The file tables kept from the carried RTF.
        const std::optional<FileTables> tables = carriedTables(copy);
        QVERIFY(tables);
        // Font 2 is still Courier New in the copy.
        QCOMPARE(tables->fonts.value(2).name, u"Courier New"_s);
        // Colours 3 and 2 keep their values, so carried \cf3 and \cf2 still mean them.
        QCOMPARE(tables->colours.value(3), std::optional<QColor>(QColor(192, 0, 0)));
        QCOMPARE(tables->colours.value(2), std::optional<QColor>(QColor(0, 0, 255)));
        QCOMPARE(carriedGroupsOf(copy), groups);
        // The document-level groups stored on the root frame come back too.
        QCOMPARE(copy.rootFrame()->frameFormat().property(DocumentGroups),
                 document->rootFrame()->frameFormat().property(DocumentGroups));
        QCOMPARE(copy.toPlainText(), document->toPlainText());
        // A second write gives identical bytes.
        QCOMPARE(writeRtf(copy), written);
    }
}

// The numbers that carried bytes use in the file's tables keep pointing at
// the same entries, whatever the body adds to the tables.
void tst_RtfWriter::carriedNumbers_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArray>("entry"); // what the written tables hold for the carried number
    QTest::addColumn<QByteArray>("body");  // what the writer writes of the body's own

    // The file's tables: fonts 0, 5 and 7, the last in charset 238, with red and green as colours
    // 1 and 2.
    const QByteArray tables = "{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f5\\fswiss\\fcharset0 Arial;}"
                              "{\\f7\\fnil\\fcharset238 Arial CE;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}";
    // The footnote uses \f5, which the body does not; the entry keeps its number 5 in the written
    // table.
    QTest::newRow("font the body does not use")
        << "{\\rtf1\\ansi\\deff0" + tables + "\\f0 a{\\footnote\\f5 n}\\par}"
        << QByteArray("{\\f5\\fswiss\\fcharset0 Arial;}") << QByteArray("\\f0\\fs24");
    // The carried footnote keeps \f7 in its charset, while the body's text in that font is written
    // through a new \fcharset0 entry, \f2.
    QTest::newRow("font of another character set")
        << "{\\rtf1\\ansi\\deff0" + tables + "\\f7 \\'8a{\\footnote\\f7 \\'8a}\\par}"
        << QByteArray("{\\f7\\fnil\\fcharset238 Arial CE;}") << QByteArray("{\\f2\\fnil\\fcharset0 Arial CE;}");
    // The carried \cf2 still means green, so the whole table is kept and the body's red stays
    // \cf1.
    QTest::newRow("colour the body does not use")
        << "{\\rtf1\\ansi\\deff0" + tables + "\\f0\\cf1 a{\\footnote\\cf2 n}\\par}"
        << QByteArray("{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}") << QByteArray("\\cf1");
    // The body uses only green, but the carried table is kept whole, red included, so the body
    // writes green as \cf2.
    QTest::newRow("colour after one the body drops")
        << "{\\rtf1\\ansi\\deff0" + tables + "\\f0\\cf2 a{\\footnote\\cf2 n}\\par}"
        << QByteArray("{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}") << QByteArray("\\cf2");
    // The footnote's list \ls1 keeps its list table entry; the body's own list is added after it
    // as \listtemplateid2 and used as \ls2.
    QTest::newRow("list")
        << "{\\rtf1\\ansi\\deff0" + tables
               + "{\\*\\listtable{\\list\\listtemplateid9{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}\\f5}\\listid1}}"
                 "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                 "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec}\\f0 a{\\footnote\\pard\\ls1 n}\\par}"
        << QByteArray("{\\*\\listtable{\\list\\listtemplateid9{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}\\f5}\\listid1}"
                      "{\\list\\listtemplateid2")
        << QByteArray("\\ls2\\ilvl0");
}

void tst_RtfWriter::carriedNumbers()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, body);

    const auto document = newDocument();
    QVERIFY(readRtf(rtf, document.get()));
    const QList<QByteArray> groups = carriedGroupsOf(*document);
    // Exactly one carried group, the footnote.
    QCOMPARE(groups.size(), 1);
    const QByteArray written = writeRtf(*document);
    // The group's bytes, unchanged.
    QVERIFY2(written.contains(groups.constFirst()), written.constData());
    // The table entry that the carried number points at.
    QVERIFY2(written.contains(entry), written.constData());
    // What the writer writes for the body itself.
    QVERIFY2(written.contains(body), written.constData());
    const auto read = newDocument();
    QTextDocument &copy = *read;
    QVERIFY(readRtf(written, &copy));
    QCOMPARE(copy.toPlainText(), document->toPlainText());
    QCOMPARE(carriedGroupsOf(copy), groups);
    QCOMPARE(writeRtf(copy), written);
}

// The letter on the clipboard carries them too, for Word and LibreOffice.
void tst_RtfWriter::carriedOnTheClipboard()
{
    const QByteArray original = test::readBytes(QFINDTESTDATA("data/rtf/letter-carried.rtf"));
    const auto document = newDocument();
    QVERIFY(readRtf(original, document.get()));
    const std::unique_ptr<QMimeData> payload(createClipboardPayload(*document));
    // The clipboard's RTF flavour.
    const QByteArray rtf = payload->data(u"text/rtf"_s);
    for (const QByteArray &group : carriedGroupsOf(*document))
        QVERIFY(rtf.contains(group));
    // The header keeps its style, centring, font 2, size and colour 3.
    QVERIFY(rtf.contains("{\\header\\pard\\plain\\s15\\qc\\f2\\fs28\\cf3 Cabinet du Dr Martin\\'e9\\par}"));
    QVERIFY(rtf.contains("{\\footer"));
    // The page margins too.
    QVERIFY(rtf.contains("\\margl1134"));
}

static void cellWithTopBorder(QTextDocument *document, QTextFrameFormat::BorderStyle style)
{
    // A 1x1 table whose cell has a 1-pixel black top border in the given style.
    QTextTable *table = QTextCursor(document).insertTable(1, 1);
    QTextTableCellFormat cell;
    cell.setTopBorder(1);
    cell.setTopBorderStyle(style);
    cell.setTopBorderBrush(Qt::black);
    table->cellAt(0, 0).setFormat(cell);
}

static void textInFontOfKind(QTextDocument *document, QFont::StyleHint hint)
{
    QTextCharFormat format;
    // A family name that says nothing of its kind, so only the style hint can decide the RTF
    // family word and the CSS generic family.
    format.setFontFamilies({u"Maison"_s});
    format.setFontStyleHint(hint);
    QTextCursor(document).insertText(u"x"_s, format);
}

void tst_RtfWriter::valuesOfNoWordOfTheirOwn_data()
{
    QTest::addColumn<DocumentBuilder>("build");
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("html");

    // Groove and ridge have no RTF word and go out as a single line, 1 px being 15 twips; the HTML
    // keeps them.
    QTest::newRow("groove border, a plain line")
        << DocumentBuilder([](QTextDocument *d) { cellWithTopBorder(d, QTextFrameFormat::BorderStyle_Groove); })
        << QByteArray("\\clbrdrt\\brdrs\\brdrw15\\brdrcf1") << u"border-top:1px groove #000000;"_s;
    QTest::newRow("ridge border, a plain line")
        << DocumentBuilder([](QTextDocument *d) { cellWithTopBorder(d, QTextFrameFormat::BorderStyle_Ridge); })
        << QByteArray("\\clbrdrt\\brdrs\\brdrw15\\brdrcf1") << u"border-top:1px ridge #000000;"_s;
    // Dot-dash is written \brdrdashd in RTF and dashed in CSS.
    QTest::newRow("dot-dash border, dashed in HTML")
        << DocumentBuilder([](QTextDocument *d) { cellWithTopBorder(d, QTextFrameFormat::BorderStyle_DotDash); })
        << QByteArray("\\clbrdrt\\brdrdashd\\brdrw15\\brdrcf1") << u"border-top:1px dashed #000000;"_s;
    // A monospace hint gives \fmodern and the monospace generic family.
    QTest::newRow("monospace font, a modern one")
        << DocumentBuilder([](QTextDocument *d) { textInFontOfKind(d, QFont::Monospace); })
        << QByteArray("{\\f1\\fmodern\\fcharset0 Maison;}") << u"font-family:'Maison', monospace;"_s;
    // A fantasy hint gives \fdecor and fantasy.
    QTest::newRow("fantasy font, a decorative one")
        << DocumentBuilder([](QTextDocument *d) { textInFontOfKind(d, QFont::Fantasy); })
        << QByteArray("{\\f1\\fdecor\\fcharset0 Maison;}") << u"font-family:'Maison', fantasy;"_s;
    // A system hint gives \fnil in RTF and sans-serif in CSS.
    QTest::newRow("system font, of no kind")
        << DocumentBuilder([](QTextDocument *d) { textInFontOfKind(d, QFont::System); })
        << QByteArray("{\\f1\\fnil\\fcharset0 Maison;}") << u"font-family:'Maison', sans-serif;"_s;
}

// Values that the editors may hold and RTF has no word for: written as the
// nearest word, shown in HTML as they are.
void tst_RtfWriter::valuesOfNoWordOfTheirOwn()
{
    QFETCH(DocumentBuilder, build);
    QFETCH(QByteArray, rtf);
    QFETCH(QString, html);
    auto document = newDocument();
    // The row's builder makes the document.
    build(document.get());
    const QByteArray written = writeRtf(*document);
    // The nearest RTF words.
    QVERIFY2(written.contains(rtf), written.constData());
    const QString shown = writeHtml(*document);
    // The CSS keeps the editor's value.
    QVERIFY2(shown.contains(html), qPrintable(shown));
}

// QTEST_MAIN creates the application object and runs every slot; the .moc include is generated
// from the Q_OBJECT class in this file.
QTEST_MAIN(tst_RtfWriter)
#include "tst_rtfwriter.moc"
