/*
 * Checks how LibreOffice reads the RTF that the project's reader and writer make. initTestCase
 * converts every input once, to flat ODF and to UTF-8 text, and stores the views in members that
 * the other slots read. FlatOdt parses each view into paragraphs and runs with their effective
 * properties. Because of this, initTestCase must run first, and results are indexed by the order
 * in which it appends inputs. Some slots check a document built in code, format by format.
 * sameAsOriginal compares, through differences() and shown(), LibreOffice's reading of each
 * template with its reading of the same template loaded and saved. Other slots check list labels,
 * metafiles, shading, nested tables and a letter's carried parts.
 */
#include "libreoffice.h"
#include "outcome.h"
#include "rtfreader.h"
#include "rtfwriter.h"
#include "testfiles.h"
#include "testmetafiles.h"
#include "textmodel.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QXmlStreamReader>

using namespace fusato;
using namespace fusato::test;
using namespace Qt::StringLiterals;

// Each format the editors hold, in a document LibreOffice then reads.
static void buildDocument(QTextDocument &document)
{
    // The default family and 12 pt size are what characterFormats expects on unformatted runs
    // ("Liberation Sans", "12pt").
    QFont font(u"Liberation Sans"_s);
    font.setPointSize(12);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);

    // Each run is inserted with a fresh format that setUp fills in, so nothing of the previous
    // run's format, such as bold or the link anchor, carries into the next. setUp is generic so
    // that each call can pass its own lambda.
    const auto insert = [&](const QString &text, auto &&setUp) {
        QTextCharFormat format;
        setUp(format);
        cursor.insertText(text, format);
    };
    // Leaves the format empty, so the run takes only the document's default font.
    const auto plain = [](QTextCharFormat &) {};
    insert(u"Début "_s, plain);
    insert(u"gras"_s, [](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); });
    insert(u" "_s, plain);
    insert(u"italique"_s, [](QTextCharFormat &f) { f.setFontItalic(true); });
    insert(u" "_s, plain);
    insert(u"souligné"_s, [](QTextCharFormat &f) { f.setFontUnderline(true); });
    insert(u" "_s, plain);
    insert(u"barré"_s, [](QTextCharFormat &f) { f.setFontStrikeOut(true); });
    insert(u" "_s, plain);
    insert(u"rouge"_s, [](QTextCharFormat &f) { f.setForeground(QColor(0xc0, 0x10, 0x20)); });
    insert(u" "_s, plain);
    insert(u"lien"_s, [](QTextCharFormat &f) {
        f.setAnchor(true);
        f.setAnchorHref(u"https://example.org/cabinet?a=1"_s);
    });
    insert(u" fin."_s, plain);

    // An empty character format for the new block keeps the preceding run's format, such as the
    // anchor, out of the second paragraph.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    insert(u"serif petit"_s, [](QTextCharFormat &f) { f.setFontFamilies({u"Liberation Serif"_s}); f.setFontPointSize(10); });
    insert(u" normal "_s, plain);
    insert(u"mono grand"_s, [](QTextCharFormat &f) { f.setFontFamilies({u"Liberation Mono"_s}); f.setFontPointSize(20); });

    // Starts a new paragraph, turns it into a list of the given style, and gives each item its own
    // block in that list with a hanging indent. It ends in a new empty paragraph taken out of the
    // list, so the text written next is not a list item.
    const auto listItems = [&](QTextListFormat::Style style, const QStringList &items) {
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        QTextListFormat listFormat;
        listFormat.setStyle(style);
        listFormat.setIndent(0);
        QTextList *list = cursor.createList(listFormat);
        for (const QString &item : items) {
            // Items other than the first (compared by text) need a block of their own. insertBlock
            // with an empty block format does not join the list, hence the explicit add.
            if (item != items.first()) {
                cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
                list->add(cursor.block());
            }
            QTextBlockFormat blockFormat = cursor.blockFormat();
            // The values 720 and -360 also appear as \li720 and \fi-360 in cases::item's
            // first-level items.
            setParagraphIndents(blockFormat, {720, -360, 0}, true);
            cursor.setBlockFormat(blockFormat);
            cursor.insertText(item, QTextCharFormat());
        }
        // If the new block belongs to the list, it is removed from it, so "entre" and "centré"
        // become plain paragraphs, as lists_data expects.
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        if (QTextList *current = cursor.currentList())
            current->remove(cursor.block());
    };
    listItems(QTextListFormat::ListDisc, {u"puce un"_s, u"puce deux"_s});
    // Written into the empty paragraph that the first list call left behind.
    cursor.insertText(u"entre"_s, QTextCharFormat());
    listItems(QTextListFormat::ListDecimal, {u"numéro un"_s, u"numéro deux"_s});

    // The second list call also leaves an empty paragraph; it becomes the centred one.
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    cursor.insertText(u"centré"_s, QTextCharFormat());
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    cursor.insertBlock(right, QTextCharFormat());
    cursor.insertText(u"à droite"_s);

    // This empty block is the blank paragraph that paragraphs() expects before the table; the 2x2
    // table follows it.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextTable *table = cursor.insertTable(2, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(u"case A1"_s);
    table->cellAt(0, 1).firstCursorPosition().insertText(u"case B1"_s);
    table->cellAt(1, 0).firstCursorPosition().insertText(u"case A2"_s);
    table->cellAt(1, 1).firstCursorPosition().insertText(u"case B2"_s);

    // The end of the document lies past the table, so "image : " is a paragraph outside it, which
    // table() checks.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(u"image : "_s, QTextCharFormat());
    // An 8x6 red PNG stored as resource "image1". picture() decodes what LibreOffice embeds and
    // checks this size and colour.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    document.addResource(QTextDocument::ImageResource, QUrl(u"image1"_s), png);
    QTextImageFormat imageFormat;
    imageFormat.setName(u"image1"_s);
    // 80 pixels wide; picture() reads this back as 80/96 ≈ 0.833 in.
    imageFormat.setWidth(80);
    cursor.insertImage(imageFormat);
}

// Word's way: a grey header row, shaded paragraph and characters, and a
// table nested in a cell.
static QByteArray shadedTemplate()
{
    // Colour 2 of the table is (217, 217, 217), the #d9d9d9 that shadingAndNestedTables_data
    // expects. \cbpat2 shades the first paragraph, \chcbpat2 one group of characters in it, and
    // \clcbpat2 the header row's cells. The second row's first cell holds a two-row table marked
    // \itap2 with \nestcell and \nestrow. Its \nonesttables groups are for readers without nested
    // tables.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}}{\\colortbl;\\red0\\green0\\blue0;"
           "\\red217\\green217\\blue217;}\\f0\\fs24\r\n"
           "\\pard\\cbpat2 fond gris {\\chcbpat2 surlign\\'e9}\\par\r\n"
           "\\trowd\\trgaph108\\clcbpat2\\cellx3000\\clcbpat2\\cellx6000\\pard\\intbl ent\\'eate A\\cell ent\\'eate B\\cell\\row\r\n"
           "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl avant\\par\r\n"
           "\\pard\\intbl\\itap2 dedans 1\\nestcell dedans 2\\nestcell{\\*\\nesttableprops\\trowd\\trgaph108\\cellx1200\\cellx2400\\nestrow}"
           "{\\nonesttables\\par}\r\n"
           "\\pard\\intbl\\itap2 dedans 3\\nestcell dedans 4\\nestcell{\\*\\nesttableprops\\trowd\\trgaph108\\cellx1200\\cellx2400\\nestrow}"
           "{\\nonesttables\\par}\r\n"
           "\\pard\\intbl apr\\'e8s\\cell case B\\cell\\row\r\n\\pard fin\\par}";
}

namespace {

using Properties = QHash<QString, QString>;

// What a flat ODF text document (LibreOffice's "fodt") says of its text:
// paragraphs, runs with their effective text and paragraph properties (the
// default style's, the styles', the spans'), the list style, the table cell,
// and pictures.
class FlatOdt
{
public:
    // One piece of character data, or one text:s, text:tab or text:line-break, within a body
    // paragraph, with the properties in force at that point; a run never spans paragraphs.
    struct Run
    {
        QString text;
        Properties textProperties;
        Properties paragraphProperties;
        Properties cellProperties;  // of the table cell it is in
        Properties tableProperties; // of the table it is in
        QString list; // "bullet", "number:<format>", or empty
        // href of the enclosing text:a, empty outside links.
        QString link;
        // Whether any table is open, however deeply nested.
        bool inTable = false;
        // Index into paragraphs of the paragraph holding the run.
        int paragraph = 0;
    };

    // Fills the public members from one flat ODF document. It returns an Outcome made from the XML
    // reader's error message on malformed input, and an empty one otherwise. Members accumulate,
    // so each FlatOdt is parsed once.
    Outcome parse(const QByteArray &xml);

    // Text of each text:p and text:h of the body outside frames and notes, with one entry even for
    // an empty paragraph; paragraphs in table cells are listed too.
    QStringList paragraphs;
    QList<Run> runs;
    // Counts every table:table of the body, nested ones included; rows and cells are likewise
    // totals over all tables.
    int tables = 0;
    int nestedTables = 0; // inside a cell
    int rows = 0;
    int cells = 0;
    // Decoded office:binary-data of each embedded picture, in document order.
    QList<QByteArray> pictures;
    // One entry per frame that holds a draw:image, taken from the frame's svg:width and
    // svg:height.
    QList<QSizeF> pictureSizes; // inches
    // Number of draw:text-box elements found inside frames of the body.
    int textBoxes = 0;
    // Families have their quotes removed.
    QHash<QString, QString> fontFamilies; // font-face name -> family

    // Returns the first run, in document order, whose text contains the given substring, or null.
    // Text that LibreOffice split across runs is not found as one piece, so tests search for words
    // within a single run.
    const Run *runWith(const QString &text) const
    {
        for (const Run &run : runs) {
            if (run.text.contains(text))
                return &run;
        }
        return nullptr;
    }

private:
    // What the parser keeps of one style:style: its parent, its list style, and the attributes of
    // each properties element it holds.
    struct Style
    {
        QString parent;
        QString listStyle;
        Properties text;
        Properties paragraph;
        Properties cell;
        Properties table;
    };

    // Properties of one family (member) accumulated down the parent chain of the named style.
    Properties inherited(const QString &name, Properties Style::*member) const;
    // List style named by the paragraph style, or by its nearest ancestor that names one.
    QString listStyleOf(const QString &paragraphStyle) const;

    // Keyed by style:name. Automatic and common styles share this table, and a name defined twice
    // shares one entry.
    QHash<QString, Style> m_styles;
    // Text and paragraph properties of the paragraph-family default style, the base under every
    // style chain.
    Properties m_defaultText;
    Properties m_defaultParagraph;
    QHash<QString, QString> m_listStyles; // name -> kind of its first level
    // Level n is at index n-1, because levels are appended in the order they appear.
    QHash<QString, QList<Properties>> m_listLevels; // name -> each level's label alignment
};

// Keys are qualified names such as "fo:color", so lookups assume the prefixes LibreOffice writes.
static Properties attributesOf(const QXmlStreamReader &xml)
{
    Properties properties;
    for (const QXmlStreamAttribute &attribute : xml.attributes())
        properties.insert(attribute.qualifiedName().toString(), attribute.value().toString());
    return properties;
}

// Walks from the named style up its parents, stopping at an empty or unknown name or at a style
// already seen (a cycle). It then overlays the chain from the root down, so a child overrides its
// ancestors. For P1 with parent Standard, Standard's values come first and P1's win on shared
// keys. An unknown name gives an empty result.
Properties FlatOdt::inherited(const QString &name, Properties Style::*member) const
{
    Properties result;
    QStringList chain;
    for (QString style = name; !style.isEmpty() && m_styles.contains(style) && !chain.contains(style);
         style = m_styles.value(style).parent) {
        chain.prepend(style);
    }
    for (const QString &style : std::as_const(chain)) {
        const Style definition = m_styles.value(style);
        const Properties &properties = definition.*member;
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            result.insert(it.key(), it.value());
    }
    return result;
}

// Stops at the first style with a non-empty list style. seen guards against parent cycles, and an
// unknown name ends the walk because its default Style has no parent.
QString FlatOdt::listStyleOf(const QString &paragraphStyle) const
{
    QStringList seen;
    for (QString style = paragraphStyle; !style.isEmpty() && !seen.contains(style);
         style = m_styles.value(style).parent) {
        seen.append(style);
        if (!m_styles.value(style).listStyle.isEmpty())
            return m_styles.value(style).listStyle;
    }
    return {};
}

// Copies every source key into target, with the source winning on shared keys.
static void overlay(Properties &target, const Properties &source)
{
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        target.insert(it.key(), it.value());
}

// Makes one forward pass over the tokens. Styles are stored as they are met and applied when text
// is met, so a style must appear before the text that uses it; in flat ODF the style sections come
// before office:body. Start elements are matched in a fixed order: style and list definitions
// anywhere, then body content only, then skipping of notes and frame contents, with the frame
// elements themselves handled before that skip.
Outcome FlatOdt::parse(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    // Name of the style:style being read, empty outside one; this is how properties elements
    // outside named styles are told apart.
    QString styleName;
    // True only inside the paragraph family's default style.
    bool inDefaultStyle = false;
    // The text:list-style whose level elements are being read.
    QString listStyleName;
    // Style name of each open text:list, innermost last; its size is the list nesting depth.
    QStringList lists;
    // Style name of each open text:span, innermost last.
    QStringList spans;
    // href of the open text:a; links do not nest.
    QString link;
    QString paragraphStyle;
    bool inParagraph = false;
    // Inherited table properties of each open table, innermost last; cellStack does the same for
    // cells.
    QList<Properties> tableStack;
    QList<Properties> cellStack;
    int frameDepth = 0; // a picture's or a text box's frame: its whitespace is no text
    // Size of the current frame, made invalid once its first draw:image records it.
    QSizeF frameSize;
    bool inPicture = false;
    bool inBody = false; // the text, not the page styles' headers and footers
    int noteDepth = 0;   // a footnote's text, which the reader does not keep
    // Tab stops of the paragraph-properties element being read, each as "position type leader".
    QStringList tabStops;

    // Appends text to the current paragraph and records a run with its effective properties.
    // Paragraph properties are the defaults overlaid with the paragraph style's chain. Text
    // properties are the defaults overlaid with the paragraph style's text properties, then with
    // each open span's, outermost first, so the innermost span wins. Text outside a paragraph,
    // inside a frame, or empty is dropped.
    const auto addText = [&](const QString &text) {
        if (!inParagraph || frameDepth > 0 || text.isEmpty())
            return;
        paragraphs.last() += text;
        Run run;
        run.text = text;
        run.paragraph = int(paragraphs.size()) - 1;
        run.paragraphProperties = m_defaultParagraph;
        overlay(run.paragraphProperties, inherited(paragraphStyle, &Style::paragraph));
        run.textProperties = m_defaultText;
        overlay(run.textProperties, inherited(paragraphStyle, &Style::text));
        for (const QString &span : std::as_const(spans))
            overlay(run.textProperties, inherited(span, &Style::text));
        // The innermost open text:list decides; a paragraph outside any text:list element falls
        // back to the list style its paragraph style names. The run's list is that style's
        // first-level kind, empty for an unknown style.
        QString list = lists.isEmpty() ? QString() : lists.last();
        if (list.isEmpty())
            list = listStyleOf(paragraphStyle);
        run.list = m_listStyles.value(list);
        // A list paragraph without indents of its own has its level's.
        if (!lists.isEmpty()) {
            const Properties level = m_listLevels.value(list).value(lists.size() - 1);
            for (const QString &key : {u"fo:margin-left"_s, u"fo:text-indent"_s}) {
                if (!run.paragraphProperties.contains(key) && level.contains(key))
                    run.paragraphProperties.insert(key, level.value(key));
            }
        }
        // inTable reflects any open table; cell and table properties come from the innermost ones.
        run.inTable = !tableStack.isEmpty();
        if (!cellStack.isEmpty())
            run.cellProperties = cellStack.last();
        if (!tableStack.isEmpty())
            run.tableProperties = tableStack.last();
        run.link = link;
        runs.append(run);
    };

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const QString name = xml.qualifiedName().toString();
        if (token == QXmlStreamReader::StartElement) {
            const Properties attributes = attributesOf(xml);
            // Opening a style starts or reuses its entry; parent and list style are reset from
            // this element's attributes.
            if (name == u"style:style") {
                styleName = attributes.value(u"style:name"_s);
                Style &style = m_styles[styleName];
                style.parent = attributes.value(u"style:parent-style-name"_s);
                style.listStyle = attributes.value(u"style:list-style-name"_s);
            } else if (name == u"style:default-style") {
                // A default style of another family clears the flag, so its properties are not
                // taken for the paragraph defaults.
                inDefaultStyle = attributes.value(u"style:family"_s) == u"paragraph";
            } else if (name == u"style:font-face") {
                // Maps a face name to its family with quotes stripped:
                // svg:font-family="'Liberation Sans'" becomes Liberation Sans.
                QString family = attributes.value(u"svg:font-family"_s);
                family.remove(u'\'');
                fontFamilies.insert(attributes.value(u"style:name"_s), family);
            } else if (name == u"style:text-properties") {
                // Text properties outside a named style and outside the paragraph default style,
                // such as those of list levels, are not kept.
                if (!styleName.isEmpty())
                    m_styles[styleName].text = attributes;
                else if (inDefaultStyle)
                    m_defaultText = attributes;
            } else if (name == u"style:paragraph-properties") {
                // A new set of paragraph properties starts without stops; the collected ones are
                // stored when the element ends.
                tabStops.clear();
                if (!styleName.isEmpty())
                    m_styles[styleName].paragraph = attributes;
                else if (inDefaultStyle)
                    m_defaultParagraph = attributes;
            } else if (name == u"style:tab-stop") {
                // The type defaults to left, and leader text and leader style are joined with no
                // separator. A stop with only style:position="1in" gives "1in left ".
                tabStops.append(attributes.value(u"style:position"_s) + u' ' + attributes.value(u"style:type"_s, u"left"_s)
                                + u' ' + attributes.value(u"style:leader-text"_s) + attributes.value(u"style:leader-style"_s));
            } else if (name == u"style:table-cell-properties" && !styleName.isEmpty()) {
                m_styles[styleName].cell = attributes;
            } else if (name == u"style:table-properties" && !styleName.isEmpty()) {
                m_styles[styleName].table = attributes;
            } else if (name == u"text:list-style") {
                listStyleName = attributes.value(u"style:name"_s);
            } else if (name == u"text:list-level-style-bullet" || name == u"text:list-level-style-number") {
                if (attributes.value(u"text:level"_s) == u"1")
                    m_listStyles.insert(listStyleName, name.endsWith(u"bullet")
                                                           ? u"bullet"_s
                                                           : u"number:"_s + attributes.value(u"style:num-format"_s));
                m_listLevels[listStyleName].append(Properties());
            } else if (name == u"style:list-level-label-alignment" && !m_listLevels.value(listStyleName).isEmpty()) {
                m_listLevels[listStyleName].last() = attributes;
            } else if (name == u"text:list") {
                const QString style = attributes.value(u"text:style-name"_s);
                lists.append(style.isEmpty() && !lists.isEmpty() ? lists.last() : style);
            } else if (name == u"office:text") {
                inBody = true;
            } else if (!inBody) {
                continue;
            } else if (name == u"text:note-body") {
                ++noteDepth;
            } else if (noteDepth > 0) {
                continue;
            } else if (name == u"draw:frame") {
                ++frameDepth;
                frameSize = {attributes.value(u"svg:width"_s).chopped(2).toDouble(),
                             attributes.value(u"svg:height"_s).chopped(2).toDouble()};
            } else if (name == u"office:binary-data") {
                inPicture = true;
            } else if (frameDepth > 0 && name == u"draw:text-box") {
                ++textBoxes; // a text box's paragraphs are not the text's
            } else if (frameDepth > 0 && name == u"draw:image" && frameSize.isValid()) {
                pictureSizes.append(frameSize); // once, whatever replacements LibreOffice adds
                frameSize = QSizeF();
            } else if (frameDepth > 0) {
                continue;
            } else if (name == u"text:p" || name == u"text:h") {
                inParagraph = true;
                paragraphStyle = attributes.value(u"text:style-name"_s);
                paragraphs.append(QString());
            } else if (name == u"text:span") {
                spans.append(attributes.value(u"text:style-name"_s));
            } else if (name == u"text:a") {
                link = attributes.value(u"xlink:href"_s);
            } else if (name == u"text:s") {
                addText(QString(qMax(1, attributes.value(u"text:c"_s).toInt()), u' '));
            } else if (name == u"text:tab") {
                addText(u"\t"_s);
            } else if (name == u"text:line-break") {
                addText(u"\n"_s);
            } else if (name == u"table:table") {
                ++tables;
                if (!cellStack.isEmpty())
                    ++nestedTables;
                tableStack.append(inherited(attributes.value(u"table:style-name"_s), &Style::table));
            } else if (name == u"table:table-row") {
                ++rows;
            } else if (name == u"table:table-cell") {
                ++cells;
                cellStack.append(inherited(attributes.value(u"table:style-name"_s), &Style::cell));
                if (attributes.contains(u"table:number-columns-spanned"_s))
                    cellStack.last().insert(u"spanned"_s, attributes.value(u"table:number-columns-spanned"_s));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (name == u"style:style") {
                styleName.clear();
            } else if (name == u"style:default-style") {
                inDefaultStyle = false;
            } else if (name == u"style:paragraph-properties" && !tabStops.isEmpty()
                       && (!styleName.isEmpty() || inDefaultStyle)) {
                (styleName.isEmpty() ? m_defaultParagraph : m_styles[styleName].paragraph)
                    .insert(u"tabs"_s, tabStops.join(u", "));
            } else if (name == u"text:list") {
                lists.removeLast();
            } else if (name == u"office:text") {
                inBody = false;
            } else if (!inBody) {
                continue;
            } else if (name == u"text:note-body") {
                --noteDepth;
            } else if (noteDepth > 0) {
                continue;
            } else if (frameDepth > 0 && name != u"draw:frame" && name != u"office:binary-data") {
                continue;
            } else if (name == u"text:p" || name == u"text:h") {
                inParagraph = false;
            } else if (name == u"text:span") {
                spans.removeLast();
            } else if (name == u"text:a") {
                link.clear();
            } else if (name == u"table:table") {
                tableStack.removeLast();
            } else if (name == u"table:table-cell") {
                cellStack.removeLast();
            } else if (name == u"draw:frame") {
                --frameDepth;
            } else if (name == u"office:binary-data") {
                inPicture = false;
            }
        } else if (token == QXmlStreamReader::Characters && noteDepth == 0) {
            if (inPicture)
                pictures.append(QByteArray::fromBase64(xml.text().toLatin1()));
            else if (!xml.isWhitespace() || inParagraph)
                addText(xml.text().toString());
        }
    }
    // The reader stops at its first error, and the error string becomes the failed Outcome.
    if (xml.hasError())
        return {xml.errorString()};
    return {};
}

// A length in inches, to the thousandth, whatever unit LibreOffice wrote.
static QString inches(const QString &length)
{
    // Accepts an optional minus sign, digits and dots, followed by in, cm, mm or pt; any other
    // value, percentages included, is returned unchanged.
    static const QRegularExpression pattern(u"^(-?[0-9.]+)(in|cm|mm|pt)$"_s);
    const QRegularExpressionMatch match = pattern.match(length);
    if (!match.hasMatch())
        return length;
    qreal value = match.captured(1).toDouble();
    const QString unit = match.captured(2);
    if (unit == u"cm")
        value /= 2.54;
    else if (unit == u"mm")
        value /= 25.4;
    else if (unit == u"pt")
        value /= 72;
    // Rounds to the nearest 0.002 in, so the same length written in different units compares
    // equal: "1.27cm" gives "0.5in", and "12pt" gives 83.33/500, rounded to "0.166in".
    return QString::number(qRound(value * 500) / 500.0) + u"in"_s;
}

// One property of a run or a paragraph as LibreOffice shows it, the same
// whichever way LibreOffice chose to say it.
static QString shown(const FlatOdt &odt, const Properties &properties, const QString &key)
{
    const QString value = properties.value(key);
    // The family comes from the font-face table for style:font-name; a face missing from the table
    // falls back to fo:font-family.
    if (key == u"font") {
        const QString face = properties.value(u"style:font-name"_s);
        QString family = odt.fontFamilies.value(face, properties.value(u"fo:font-family"_s));
        return family.remove(u'\'');
    }
    if (key == u"fo:font-size")
        return QString::number(qRound(value.chopped(2).toDouble() * 10) / 10.0);
    if (key == u"fo:font-weight")
        return value == u"bold" || value.toInt() >= 600 ? u"bold"_s : u"normal"_s;
    if (key == u"fo:font-style")
        return value == u"italic" || value == u"oblique" ? u"italic"_s : u"normal"_s;
    if (key == u"fo:text-align") {
        // Absent, start and left all show as left, end shows as right, and center and justify pass
        // through.
        if (value.isEmpty() || value == u"start" || value == u"left")
            return u"left"_s;
        return value == u"end" ? u"right"_s : value;
    }
    // An absent length means zero, except for letter spacing and minimum line height, where
    // absence means normal; the rest are converted by inches().
    if (key.startsWith(u"fo:margin") || key == u"fo:text-indent" || key == u"fo:letter-spacing"
        || key == u"style:line-height-at-least" || key == u"fo:padding-left" || key == u"fo:padding-right") {
        if (value.isEmpty() || value == u"normal")
            return key == u"fo:letter-spacing" || key == u"style:line-height-at-least" ? u"normal"_s : u"0in"_s;
        return inches(value);
    }
    // Proportional heights stay percentages, with absent meaning 100%; fixed heights are converted
    // to inches.
    if (key == u"fo:line-height")
        return value.isEmpty() || value == u"100%" ? u"100%"_s : value.endsWith(u'%') ? value : inches(value);
    // Keeps only the position word of "position size": "super 58%" shows as super, "33% 58%" as
    // 33%, and any 0% position as normal.
    if (key == u"style:text-position")
        return value.isEmpty() || value.startsWith(u"0% ") ? u"normal"_s : value.section(u' ', 0, 0);
    // What LibreOffice leaves out when it is the default.
    static const QHash<QString, QString> kDefaults = {
        {u"fo:break-before"_s, u"auto"_s}, {u"fo:color"_s, u"auto"_s}, {u"fo:background-color"_s, u"transparent"_s},
        {u"text:display"_s, u"true"_s}, {u"style:text-underline-style"_s, u"none"_s},
        {u"style:text-line-through-style"_s, u"none"_s}, {u"style:text-underline-type"_s, u"single"_s},
        {u"style:text-underline-width"_s, u"auto"_s}, {u"style:text-underline-mode"_s, u"continuous"_s},
        {u"fo:font-variant"_s, u"normal"_s}, {u"fo:text-transform"_s, u"none"_s}};
    // An absent property shows as its default, so a file that writes the default and one that
    // leaves it out compare equal.
    if (const auto it = kDefaults.constFind(key); it != kDefaults.cend())
        return value.isEmpty() ? *it : value;
    // Each stop's position is converted and the rest kept: "2.54cm right ." becomes "1in right .".
    if (key == u"tabs") {
        QStringList stops = value.split(u", "_s, Qt::SkipEmptyParts);
        for (QString &stop : stops)
            stop = inches(stop.section(u' ', 0, 0)) + u' ' + stop.section(u' ', 1);
        return stops.join(u", ");
    }
    // An absent border shows as none. For "0.5pt solid #000000" the width becomes 0.5/72 in,
    // rounded to "0.006in".
    if (key.startsWith(u"fo:border")) {
        QString border = value.isEmpty() ? u"none"_s : value;
        // "0.5pt solid #000000": the width in inches too.
        const QString width = border.section(u' ', 0, 0);
        return border == u"none" ? border : inches(width) + u' ' + border.section(u' ', 1);
    }
    // Other keys, such as spanned, compare as written.
    return value;
}

// The character and paragraph properties that the reader reads and the
// writer writes, and the table's: what LibreOffice must show alike.
const QStringList kTextKeys = {
    u"font"_s, u"fo:font-size"_s, u"fo:font-weight"_s, u"fo:font-style"_s, u"style:text-underline-style"_s,
    u"style:text-underline-type"_s, u"style:text-underline-width"_s, u"style:text-underline-mode"_s,
    u"style:text-line-through-style"_s, u"fo:color"_s, u"fo:background-color"_s, u"style:text-position"_s,
    u"fo:font-variant"_s, u"fo:text-transform"_s, u"fo:letter-spacing"_s, u"text:display"_s};
const QStringList kParagraphKeys = {
    u"fo:text-align"_s, u"fo:margin-left"_s, u"fo:margin-right"_s, u"fo:text-indent"_s, u"fo:margin-top"_s,
    u"fo:margin-bottom"_s, u"fo:line-height"_s, u"style:line-height-at-least"_s, u"tabs"_s, u"fo:break-before"_s};
// Compared under the name "cell " + key, which is how ignored entries name them, e.g. "cell
// fo:padding-left"; table keys likewise take "table ".
const QStringList kCellKeys = {
    u"fo:border"_s, u"fo:border-top"_s, u"fo:border-left"_s, u"fo:border-bottom"_s, u"fo:border-right"_s,
    u"fo:padding-left"_s, u"fo:padding-right"_s, u"spanned"_s};
const QStringList kTableKeys = {u"fo:margin-left"_s};

// LibreOffice narrows each blank of a run of them (" " becomes "\u2006 ") in
// RTF that does not say "do not balance single- and double-byte characters";
// they are the same blanks.
static QString blanks(QString text)
{
    return text.replace(u"\u2006 "_s, u" "_s);
}

// Where LibreOffice shows two readings of a document differently: the text
// (with list labels, from its text export) and every compared property of
// every character but blanks, with its paragraph and table cell; tables by
// their size; pictures by theirs. An empty list when it shows them alike.
// Ignored are the properties (or "text") that the caller knows to differ.
QStringList differences(const QString &originalText, const FlatOdt &original, const QString &oursText,
                        const FlatOdt &ours, const QStringList &ignored = {})
{
    // Only the first differing line of the text export is reported, numbered from 1; a line
    // missing on one side shows as empty.
    QStringList found;
    if (blanks(originalText) != blanks(oursText) && !ignored.contains(u"text"_s)) {
        const QStringList a = blanks(originalText).split(u'\n');
        const QStringList b = blanks(oursText).split(u'\n');
        for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
            if (a.value(i) != b.value(i)) {
                found << u"text line %1: \"%2\" became \"%3\""_s.arg(i + 1).arg(a.value(i), b.value(i));
                break;
            }
        }
    }
    // Character by character, as the runs may split differently.
    struct Place
    {
        const FlatOdt::Run *run;
        QChar c;
    };
    // All whitespace is left out, so a blank split or merged differently, or a line break, does
    // not shift the pairing of characters.
    const auto characters = [](const FlatOdt &odt) {
        QList<Place> places;
        for (const FlatOdt::Run &run : odt.runs) {
            for (const QChar c : run.text) {
                if (!c.isSpace())
                    places.append({&run, c});
            }
        }
        return places;
    };
    const QList<Place> a = characters(original);
    const QList<Place> b = characters(ours);
    QString aText, bText;
    for (const Place &place : a)
        aText += place.c;
    for (const Place &place : b)
        bText += place.c;
    // Unequal non-blank text would pair unrelated characters, so only the offset of the first
    // mismatch is reported and properties are not compared: "abc" against "abd" reports character
    // 2.
    if (aText != bText) {
        found << u"the text differs from character %1"_s.arg(std::mismatch(aText.cbegin(), aText.cend(), bText.cbegin(), bText.cend()).first - aText.cbegin());
        return found;
    }
    // Each key is reported once, at its first differing character, so one difference running
    // through the file gives one line.
    QSet<QString> reported;
    // An ignored property is "key", or "key@start of the paragraph".
    const auto isIgnored = [&ignored](const QString &key, const QString &paragraph) {
        return std::any_of(ignored.cbegin(), ignored.cend(), [&](const QString &entry) {
            return entry == key || (entry.startsWith(key + u'@') && paragraph.startsWith(entry.section(u'@', 1)));
        });
    };
    const auto compare = [&](const QString &where, const QString &key, const QString &was, const QString &is) {
        if (was == is || isIgnored(key, where.mid(1)) || reported.contains(key))
            return;
        reported.insert(key);
        found << u"%1: %2 %3 became %4"_s.arg(where, key, was, is);
    };
    // Both lists have the same length here, since their texts are equal; the i-th characters are
    // paired however each side split its runs.
    for (qsizetype i = 0; i < a.size(); ++i) {
        const FlatOdt::Run &x = *a.at(i).run;
        const FlatOdt::Run &y = *b.at(i).run;
        // Differences are located by the original's paragraph, first 40 characters.
        const QString where = u"\"%1\""_s.arg(original.paragraphs.at(x.paragraph).left(40));
        for (const QString &key : kTextKeys) {
            // East Asian characters are drawn in the Asian font.
            const char16_t c = a.at(i).c.unicode();
            if (key == u"font" && ((c >= 0x2E80 && c < 0xD800) || (c >= 0xF900 && c < 0xFB00) || (c >= 0xFF00 && c < 0xFFF0))) {
                compare(where, u"Asian font"_s, original.fontFamilies.value(x.textProperties.value(u"style:font-name-asian"_s)),
                        ours.fontFamilies.value(y.textProperties.value(u"style:font-name-asian"_s)));
                continue;
            }
            compare(where, key, shown(original, x.textProperties, key), shown(ours, y.textProperties, key));
        }
        for (const QString &key : kParagraphKeys)
            compare(where, key, shown(original, x.paragraphProperties, key), shown(ours, y.paragraphProperties, key));
        for (const QString &key : kCellKeys)
            compare(where, u"cell "_s + key, shown(original, x.cellProperties, key), shown(ours, y.cellProperties, key));
        for (const QString &key : kTableKeys)
            compare(where, u"table "_s + key, shown(original, x.tableProperties, key), shown(ours, y.tableProperties, key));
    }
    // Tables, rows and cells compare as totals over the document, nested tables included.
    if (original.tables != ours.tables || original.rows != ours.rows || original.cells != ours.cells)
        found << u"tables, rows, cells: %1 %2 %3 became %4 %5 %6"_s.arg(original.tables).arg(original.rows)
                     .arg(original.cells).arg(ours.tables).arg(ours.rows).arg(ours.cells);
    if (original.textBoxes != ours.textBoxes && !ignored.contains(u"text boxes"_s))
        found << u"text boxes: %1 became %2"_s.arg(original.textBoxes).arg(ours.textBoxes);
    // Pictures compare by position in the document, with sizes within 0.01 in.
    if (original.pictureSizes.size() != ours.pictureSizes.size()) {
        found << u"pictures: %1 became %2"_s.arg(original.pictureSizes.size()).arg(ours.pictureSizes.size());
    } else {
        for (qsizetype i = 0; i < ours.pictureSizes.size(); ++i) {
            const QSizeF was = original.pictureSizes.at(i);
            const QSizeF is = ours.pictureSizes.at(i);
            if (qAbs(was.width() - is.width()) > 0.01 || qAbs(was.height() - is.height()) > 0.01)
                found << u"picture %1: %2x%3 in became %4x%5 in"_s.arg(i).arg(was.width()).arg(was.height())
                             .arg(is.width()).arg(is.height());
        }
    }
    return found;
}

} // namespace

// Templates as Word and WordPad write them, with what the practice's
// letters hold: lists of every kind, tables with and without borders, line
// spacing and tab stops, the less common character formats, metafiles.
namespace cases {

// Shared RTF opening: fonts f0 Arial, f1 Symbol (charset 2) and f2 Times New Roman, and colours 1
// black and 2 (192, 0, 0). Each case appends its body and the closing brace.
const QByteArray kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset2 Symbol;}"
    "{\\f2\\froman\\fcharset0 Times New Roman;}}{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;}\r\n";

// Word's list table: 1 numbers "1.", 2 bullets, 3 numbers with letters "a)"
// below them, 4 numbers from 4, 5 "1)", 6 "a)", 7 numbers "1." again.
QByteArray wordListTable()
{
    // Writes one \listlevel. nfc is the numbering format (0 decimal, 4 lowercase letters, 23
    // bullet), and start is the first number. text is the level text, whose first byte is its
    // length and in which \'00 and \'01 stand for the numbers of levels 1 and 2. numbers gives the
    // offsets of those placeholders. The hanging indent is 360 twips.
    const auto level = [](int nfc, int start, const QByteArray &text, const QByteArray &numbers, int indent) -> QByteArray {
        return "{\\listlevel\\levelnfc" + QByteArray::number(nfc) + "\\leveljc0\\levelfollow0\\levelstartat"
               + QByteArray::number(start) + "{\\leveltext" + text + ";}{\\levelnumbers" + numbers + ";}\\fi-360\\li"
               + QByteArray::number(indent) + "}";
    };
    const QByteArray decimal = level(0, 1, "\\'02\\'00.", "\\'01", 720);
    const QByteArray bullet = level(23, 1, "\\'01\\u-3913 ?", "", 720);
    QByteArray table = "{\\*\\listtable";
    // Each list's template id equals its list id. Simple lists have one level; list 3 is hybrid,
    // with two.
    const auto list = [&table](int id, const QByteArray &levels, bool simple) {
        table += "{\\list\\listtemplateid" + QByteArray::number(id) + (simple ? "\\listsimple1" : "\\listhybrid")
                 + levels + "{\\listname ;}\\listid" + QByteArray::number(id) + "}";
    };
    list(1, decimal, true);
    // chopped(1) drops the level's closing brace so that \f1 can be added, making the bullet level
    // use the Symbol font.
    list(2, bullet.chopped(1) + "\\f1}", true);
    // Level 2's text \'02\'01) puts level 2's number before the parenthesis, giving a) and b),
    // indented 1440 twips.
    list(3, decimal + level(4, 1, "\\'02\\'01)", "\\'01", 1440), false);
    // Starts at 4, so its items read 4., 5. and, after a plain paragraph, 6., as listLabels
    // expects.
    list(4, level(0, 4, "\\'02\\'00.", "\\'01", 720), true);
    list(5, level(0, 1, "\\'02\\'00)", "\\'01", 720), true);
    list(6, level(4, 1, "\\'02\\'00)", "\\'01", 720), true);
    // Same definition as list 1 under another id, so its items start again at 1.
    list(7, decimal, true);
    table += "}{\\*\\listoverridetable";
    // Override n points at list n, so \lsN in item() names list N directly; no level is
    // overridden.
    for (int id = 1; id <= 7; ++id)
        table += "{\\listoverride\\listid" + QByteArray::number(id) + "\\listoverridecount0\\ls" + QByteArray::number(id) + "}";
    return table + "}\r\n";
}

// Writes one list paragraph as Word writes it: the label in a \listtext group for readers without
// lists, then the paragraph with its list and level. The indent grows by 720 twips a level, so
// level 0 gives \li720 and level 1 \li1440, each with a 360-twip hanging first line.
QByteArray item(int list, int level, const QByteArray &label, const QByteArray &text)
{
    const QByteArray indent = QByteArray::number(720 * (level + 1));
    return "{\\listtext\\pard\\plain\\f0 " + label + "\\tab}\\pard\\plain\\fi-360\\li" + indent + "\\ls"
           + QByteArray::number(list) + "\\ilvl" + QByteArray::number(level) + "\\f0\\fs22 " + text + "\\par\r\n";
}

QByteArray paragraph(const QByteArray &text)
{
    // \plain resets the character formats; \fs22 is 11 pt, in half-points.
    return "\\pard\\plain\\f0\\fs22 " + text + "\\par\r\n";
}

QByteArray wordLists()
{
    // The expected labels are in listLabels_data: list 4 continues across "pause" to 6, and list 3
    // numbers its second level a) and b).
    return kHeader + wordListTable()
        + item(1, 0, "1.", "un") + item(1, 0, "2.", "deux") + item(2, 0, "\\'b7", "puce a") + item(2, 0, "\\'b7", "puce b")
        + paragraph("entre") + item(7, 0, "1.", "encore un") + item(7, 0, "2.", "encore deux") + paragraph("puis")
        + item(3, 0, "1.", "premier") + item(3, 0, "2.", "second") + item(3, 1, "a)", "sous a")
        + item(3, 1, "b)", "sous b") + item(3, 0, "3.", "troisi\\'e8me") + paragraph("ensuite")
        + item(4, 0, "4.", "quatre") + item(4, 0, "5.", "cinq") + paragraph("pause") + item(4, 0, "6.", "six")
        + paragraph("fin") + item(5, 0, "1)", "paren un") + item(5, 0, "2)", "paren deux")
        + item(6, 0, "a)", "lettre a") + item(6, 0, "b)", "lettre b") + "}";
}

// The rich edit control's lists: the older paragraph numbering alone.
QByteArray wordPadLists()
{
    // Old-style numbering: \pnlvlblt is a bullet in the Symbol font, and \pnlvlbody a number with
    // \pnstart and, in \pntxta, the text after it. \pntext holds the label for readers without
    // this numbering.
    const QByteArray bullet = "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}";
    const auto number = [](const QByteArray &label, int start, const QByteArray &after) -> QByteArray {
        return "{\\pntext\\f0 " + label + "\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart" + QByteArray::number(start)
               + "\\pndec{\\pntxta " + after + "}}";
    };
    // The third list starts at 4 with ")", shown by listLabels as "4) quatre"; the plain
    // paragraphs between lists end each one.
    return kHeader + "\\pard" + bullet + "\\fi-360\\li720\\f0\\fs22 puce\\par\r\n" + bullet + "puce deux\\par\r\n"
        + "\\pard\\f0 texte\\par\r\n\\pard" + number("1.", 1, ".") + "\\fi-360\\li720 un\\par\r\n" + number("2.", 1, ".")
        + "deux\\par\r\n\\pard texte\\par\r\n\\pard" + number("4)", 4, ")") + "\\fi-360\\li720 quatre\\par\r\n}";
}

QByteArray wordTables()
{
    // A single border 10 twips wide in colour 1 (black); lined gives a cell all four of them.
    const QByteArray black = "\\brdrs\\brdrw10\\brdrcf1 ";
    const QByteArray lined = "\\clbrdrt" + black + "\\clbrdrl" + black + "\\clbrdrb" + black + "\\clbrdrr" + black;
    // The first row repeats \trowd and its cells before \row, so the row properties are written
    // after the cells. The three-column table then gets a one-cell heading across 9000 twips and a
    // last row with two cells.
    return kHeader
        // A borderless table opening the document, to the left of the margin as Word puts it.
        + "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000\\pard\\plain\\intbl\\f0 Nom\\cell DUPONT\\cell"
          "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000\\row\r\n"
        + "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000\\pard\\plain\\intbl\\f0 Pr\\'e9nom\\cell Jean\\cell\\row\r\n"
        + paragraph("entre")
        // Black hairlines, a heading over three columns, then a shorter row.
        + "\\trowd\\trgaph70\\trleft0" + lined + "\\cellx9000\\pard\\plain\\intbl\\qc\\f0\\b Bilan\\b0\\cell\\row\r\n"
        + "\\trowd\\trgaph70\\trleft0" + lined + "\\cellx3000" + lined + "\\cellx6000" + lined
        + "\\cellx9000\\pard\\plain\\intbl\\f0 Date\\cell Examen\\cell R\\'e9sultat\\cell\\row\r\n"
        + "\\trowd\\trgaph70\\trleft0" + lined + "\\cellx3000" + lined
        + "\\cellx6000\\pard\\plain\\intbl\\f0 12/05\\cell NFS\\cell\\row\r\n" + paragraph("fin") + "}";
}

QByteArray spacingAndFormats()
{
    // \sl276\slmult1 is 276/240 = 1.15 lines; \sl-240 with \slmult0 is exactly 12 pt (negative
    // means exact, in twips), and \sl360 is at least 18 pt. The tab stops are left at 1440 twips,
    // right with a dot leader at 6000, centred at 7000 and decimal at 8000. Then come one group
    // per character format, and \pagebb for a page break before the last paragraph.
    return kHeader + "\\pard\\sl276\\slmult1\\f0\\fs22 Interligne 1,15 du contr\\'f4le d'\\'e9dition\\par\r\n"
        + "\\pard\\sl-240\\slmult0 Exactement 12 points\\par\r\n\\pard\\sl360\\slmult0 Au moins 18 points\\par\r\n"
        + "\\pard\\tx1440\\tqr\\tldot\\tx6000\\tqc\\tx7000\\tqdec\\tx8000 Nom\\tab DUPONT\\tab milieu\\tab 12,5\\par\r\n"
        + "\\pard{\\caps capitales} {\\scaps petites} {\\v cach\\'e9} {\\uldb double} {\\uld points} "
          "{\\uldash tirets} {\\ulwave vague} {\\ulth \\'e9pais} {\\ulw mots seuls} {\\expndtw40 espac\\'e9} "
          "{\\expndtw-10 serr\\'e9} {\\super exp} {\\sub ind} {\\highlight2 surlign\\'e9}\\par\r\n"
        + "\\pard\\pagebb Nouvelle page\\par\r\n}";
}

QByteArray metafiles()
{
    // A 6x4 bitmap with one white pixel, embedded once in a WMF and once in an EMF.
    QImage logo(6, 4, QImage::Format_RGB32);
    logo.fill(QColor(0, 96, 160));
    logo.setPixel(0, 0, qRgb(255, 255, 255));
    // Both pictures ask for 1800 x 1200 twips, 1.25 x 0.833 in, which metafilesStayPictures
    // checks.
    const auto pict = [](const QByteArray &kind, const QByteArray &bytes) -> QByteArray {
        return "{\\pict" + kind + "\\picwgoal1800\\pichgoal1200\r\n" + test::hexLines(bytes) + "}";
    };
    // \picw3175 and \pich2117 give the same size in hundredths of a millimetre: 31.75 mm is 1.25
    // in.
    return kHeader + "\\pard\\f0 WordPad : "
        + pict("\\wmetafile8\\picw3175\\pich2117", test::wmfWithBitmaps({0, 0, 600, 400}, {{logo, {0, 0, 600, 400}}}))
        + " EMF : " + pict("\\emfblip\\picw3175\\pich2117", test::emfWithBitmap(logo)) + "\\par\r\n}";
}

} // namespace cases

// name is the data row's tag and the key of the views; for corpus files it is the file name, as
// sameAsOriginal_data's known table expects.
struct Case
{
    QString name;
    QByteArray original;
};

static QList<Case> allCases(const QDir &corpus)
{
    // Built-in cases come first, then every .rtf of the corpus by name; initTestCase relies on
    // this order to find each case's conversions.
    QList<Case> list = {
        {u"Word's lists"_s, cases::wordLists()},
        {u"WordPad's lists"_s, cases::wordPadLists()},
        {u"tables"_s, cases::wordTables()},
        {u"spacing, tabs and character formats"_s, cases::spacingAndFormats()},
        {u"metafiles"_s, cases::metafiles()},
        {u"an ordonnance's lists"_s, test::readBytes(QStringLiteral(FUSATO_TEST_DATA "/rtf/lists.rtf"))},
    };
    for (const QString &file : corpus.entryList({u"*.rtf"_s}, QDir::Files, QDir::Name))
        list.append({file, test::readBytes(corpus.filePath(file))});
    return list;
}

// What a template becomes: read as the editors read it, written as they write it.
static QByteArray loadedAndSaved(const QByteArray &original)
{
    // Read with the editors' default font, Tahoma 8 pt, then written. An empty result means
    // readRtf refused the file, and initTestCase fails on that.
    QTextDocument document;
    QFont font(u"Tahoma"_s);
    font.setPointSize(8);
    document.setDefaultFont(font);
    if (!readRtf(original, &document))
        return {};
    return writeRtf(document);
}

static QString textExport(const QByteArray &output)
{
    // LibreOffice's text export is UTF-8. U+FEFF, the byte order mark, is removed so the text
    // compares with plain strings.
    QString text = QString::fromUtf8(output);
    text.remove(QChar(0xFEFF));
    return text;
}

// Writes a document with every format the editors hold, lets LibreOffice
// read it, and checks that the text and each format came through. Then
// templates as Word and WordPad write them, and every real-world file of the
// corpus: LibreOffice must show what our reader and writer make of them
// (loaded and saved unchanged) as it shows the originals.
class tst_Interop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void paragraphs();
    void characterFormats_data();
    void characterFormats();
    void paragraphFormats_data();
    void paragraphFormats();
    void lists_data();
    void lists();
    void table();
    void picture();
    void link();

    void sameAsOriginal_data();
    void sameAsOriginal();
    void listLabels_data();
    void listLabels();
    void metafilesStayPictures();
    void shadingAndNestedTables_data();
    void shadingAndNestedTables();
    void carriedGroups_data();
    void carriedGroups();

private:
    struct View
    {
        // LibreOffice's text export of one input, and its flat ODF parsed.
        QString text;
        FlatOdt odt;
    };
    // The built document as LibreOffice reads it.
    FlatOdt m_odt;
    // The shaded template, read and written by the project's code, as LibreOffice reads it.
    FlatOdt m_shaded;
    QList<Case> m_cases;
    // Keyed by case name: LibreOffice's views of each original, and of the same file loaded and
    // saved.
    QHash<QString, View> m_originals;
    QHash<QString, View> m_ours;
    QString m_letter; // a Word letter's header, footer, text box and footnote, as LibreOffice saves it (flat ODF)
};

void tst_Interop::initTestCase()
{
    // Converts everything in one call, each input to both formats, with inputs appended in a fixed
    // order: [0] the built document, then each case's original and ours, then the shaded template,
    // then the letter. results[0] holds the fodt and results[1] the text, in the order the formats
    // are listed. A failed check here stops the run, since Qt Test skips the other slots when
    // initTestCase fails.
    QTextDocument document;
    buildDocument(document);

    QString problem;
    const QDir corpus(test::rtfCorpusDirectory(QStringLiteral(FUSATO_RTF_CORPUS), &problem));
    // A non-empty problem from locating the corpus fails the run.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    m_cases = allCases(corpus);

    // One start of LibreOffice for each format, for every document.
    QList<QByteArray> inputs = {writeRtf(document)};
    for (const Case &c : std::as_const(m_cases)) {
        inputs.append(c.original);
        const QByteArray ours = loadedAndSaved(c.original);
        // Empty output means the reader refused the case.
        QVERIFY2(!ours.isEmpty(), qPrintable(c.name));
        inputs.append(ours);
    }
    // A letter from a template with a grey header row, shaded text and a
    // table nested in a cell, as Fusato copies it.
    QTextDocument shaded;
    // Read and written directly, so it keeps the document's own default font rather than
    // loadedAndSaved's.
    QVERIFY(readRtf(shadedTemplate(), &shaded));
    inputs.append(writeRtf(shaded));
    const QByteArray letter = loadedAndSaved(test::readBytes(QFINDTESTDATA("data/rtf/letter-carried.rtf")));
    QVERIFY(!letter.isEmpty());
    inputs.append(letter);
    // "txt:Text (encoded):UTF8" asks for the text export in UTF-8, which carries the list labels.
    const auto results = test::convertRtfsWithLibreOffice(inputs, {u"fodt"_s, u"txt:Text (encoded):UTF8"_s});
    for (const auto &perFormat : results) {
        for (const test::ConversionResult &result : perFormat)
            QVERIFY2(result, qPrintable(result.errorMessage));
    }
    const Outcome parsed = m_odt.parse(results[0][0].output);
    QVERIFY2(parsed, qPrintable(parsed.errorMessage));
    // The shaded template is second to last, and the letter last.
    const Outcome parsedShaded = m_shaded.parse(results[0].at(results[0].size() - 2).output);
    QVERIFY2(parsedShaded, qPrintable(parsedShaded.errorMessage));
    for (qsizetype i = 0; i < m_cases.size(); ++i) {
        for (const bool ours : {false, true}) {
            // Case i's original is input 1 + 2i and ours is the next: case 0 uses inputs 1 and 2,
            // and case 2 uses 5 and 6.
            const qsizetype input = 1 + 2 * i + (ours ? 1 : 0);
            View view;
            view.text = textExport(results[1][input].output);
            const Outcome parsedView = view.odt.parse(results[0][input].output);
            QVERIFY2(parsedView, qPrintable(parsedView.errorMessage));
            (ours ? m_ours : m_originals).insert(m_cases.at(i).name, view);
        }
    }
    // The letter is kept as XML text, since FlatOdt skips headers, footers, frames and notes;
    // carriedGroups scans it.
    m_letter = QString::fromUtf8(results[0].constLast().output);
}

void tst_Interop::paragraphs()
{
    // Every text:p of the body, cells included. The image's frame adds no text, so its paragraph
    // is just "image : ".
    const QStringList expected = {
        u"Début gras italique souligné barré rouge lien fin."_s,
        u"serif petit normal mono grand"_s,
        u"puce un"_s, u"puce deux"_s, u"entre"_s, u"numéro un"_s, u"numéro deux"_s,
        u"centré"_s, u"à droite"_s,
        QString(), // the paragraph before the table
        u"case A1"_s, u"case B1"_s, u"case A2"_s, u"case B2"_s,
        u"image : "_s};
    QCOMPARE(m_odt.paragraphs, expected);
}

void tst_Interop::characterFormats_data()
{
    // value is the raw attribute among the effective properties. Empty means no default, style in
    // the chain or span sets it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value"); // empty: not set

    QTest::newRow("bold") << u"gras"_s << u"fo:font-weight"_s << u"bold"_s;
    QTest::newRow("plain is not bold") << u"Début"_s << u"fo:font-weight"_s << QString();
    QTest::newRow("italic") << u"italique"_s << u"fo:font-style"_s << u"italic"_s;
    QTest::newRow("plain is not italic") << u"Début"_s << u"fo:font-style"_s << QString();
    QTest::newRow("underline") << u"souligné"_s << u"style:text-underline-style"_s << u"solid"_s;
    QTest::newRow("strike-out") << u"barré"_s << u"style:text-line-through-style"_s << u"solid"_s;
    QTest::newRow("colour") << u"rouge"_s << u"fo:color"_s << u"#c01020"_s;
    // style:font-name is compared as written, a face name, not a family looked up in fontFamilies.
    QTest::newRow("default font") << u"Début"_s << u"style:font-name"_s << u"Liberation Sans"_s;
    QTest::newRow("default size") << u"Début"_s << u"fo:font-size"_s << u"12pt"_s;
    QTest::newRow("serif font") << u"serif petit"_s << u"style:font-name"_s << u"Liberation Serif"_s;
    QTest::newRow("small size") << u"serif petit"_s << u"fo:font-size"_s << u"10pt"_s;
    QTest::newRow("mono font") << u"mono grand"_s << u"style:font-name"_s << u"Liberation Mono"_s;
    QTest::newRow("large size") << u"mono grand"_s << u"fo:font-size"_s << u"20pt"_s;
    QTest::newRow("list text in the default font") << u"puce un"_s << u"style:font-name"_s << u"Liberation Sans"_s;
    QTest::newRow("cell text size") << u"case B2"_s << u"fo:font-size"_s << u"12pt"_s;
}

void tst_Interop::characterFormats()
{
    QFETCH(QString, text);
    QFETCH(QString, property);
    QFETCH(QString, value);
    // Compares one raw attribute of the first run holding the text, without shown()'s normalising.
    const FlatOdt::Run *run = m_odt.runWith(text);
    QVERIFY2(run, qPrintable(text));
    QCOMPARE(run->textProperties.value(property), value);
}

void tst_Interop::paragraphFormats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("alignment");

    // Raw fo:text-align: left is absent, and right is "end".
    QTest::newRow("left") << u"Début"_s << QString();
    QTest::newRow("centre") << u"centré"_s << u"center"_s;
    QTest::newRow("right") << u"à droite"_s << u"end"_s;
}

void tst_Interop::paragraphFormats()
{
    QFETCH(QString, text);
    QFETCH(QString, alignment);
    const FlatOdt::Run *run = m_odt.runWith(text);
    QVERIFY2(run, qPrintable(text));
    QCOMPARE(run->paragraphProperties.value(u"fo:text-align"_s), alignment);
}

void tst_Interop::lists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("list");

    // "number:1" is a numbered list with format 1; empty means no list.
    QTest::newRow("bullet 1") << u"puce un"_s << u"bullet"_s;
    QTest::newRow("bullet 2") << u"puce deux"_s << u"bullet"_s;
    QTest::newRow("between lists") << u"entre"_s << QString();
    QTest::newRow("number 1") << u"numéro un"_s << u"number:1"_s;
    QTest::newRow("number 2") << u"numéro deux"_s << u"number:1"_s;
    QTest::newRow("after lists") << u"centré"_s << QString();
}

void tst_Interop::lists()
{
    QFETCH(QString, text);
    QFETCH(QString, list);
    const FlatOdt::Run *run = m_odt.runWith(text);
    QVERIFY2(run, qPrintable(text));
    QCOMPARE(run->list, list);
}

void tst_Interop::table()
{
    // Four cells in two rows. Each cell's run is inside the table, and the image paragraph after
    // it is not.
    QCOMPARE(m_odt.tables, 1);
    QCOMPARE(m_odt.rows, 2);
    QCOMPARE(m_odt.cells, 4);
    for (const QString &text : {u"case A1"_s, u"case B1"_s, u"case A2"_s, u"case B2"_s})
        QVERIFY2(m_odt.runWith(text) && m_odt.runWith(text)->inTable, qPrintable(text));
    QVERIFY(!m_odt.runWith(u"image"_s)->inTable);
}

void tst_Interop::picture()
{
    QCOMPARE(m_odt.pictures.size(), 1);
    // The bytes are the PNG that LibreOffice embedded; its centre pixel must still be red.
    const QImage image = QImage::fromData(m_odt.pictures.first());
    QCOMPARE(image.size(), QSize(8, 6));
    QCOMPARE(image.pixelColor(4, 3), QColor(Qt::red));
    // Shown 80 pixels wide, at 96 dpi.
    QCOMPARE(qRound(m_odt.pictureSizes.first().width() * 96), 80);
}

void tst_Interop::link()
{
    // The link ends with its text:a, so the run before it has no link.
    const FlatOdt::Run *run = m_odt.runWith(u"lien"_s);
    QVERIFY(run);
    QCOMPARE(run->link, u"https://example.org/cabinet?a=1"_s);
    QCOMPARE(m_odt.runWith(u"rouge"_s)->link, QString());
}

void tst_Interop::sameAsOriginal_data()
{
    QTest::addColumn<QString>("name");
    // Besides properties, an entry may be "text" or "text boxes", which differences() checks by
    // those exact names.
    QTest::addColumn<QStringList>("ignored");
    // What LibreOffice shows differently of a file, because of what the
    // reader does not keep (said in the note beside each) or because it
    // misreads the original. The properties are "key" or "key@paragraph".
    const QHash<QString, QStringList> known = {
        // It takes all of the rich edit control's numbered paragraphs for
        // one list and ignores their \pnstart: 1, 2, 3 where the control
        // shows 1, 2, 4; listLabels() checks ours.
        {u"WordPad's lists"_s, {u"text"_s}},
        // It reads 80 blanks into the first paragraph and a few around the
        // first bullet's text, which the file does not hold.
        {u"googledocs-aspose-lists.rtf"_s, {u"text"_s}},
        // It raises a footnote's number by the mark's own \super, where the
        // original leaves that to the number's character style.
        {u"word2003-lists-table.rtf"_s, {u"style:text-position@This para has a"_s}},
        {u"word2010-lists-table-fields.rtf"_s, {u"style:text-position@Footnote appears here"_s,
                                               // The document's default paragraph (\defpap) and
                                               // the styles are not read: paragraphs that take
                                               // their line spacing from them alone lose it.
                                               u"fo:line-height"_s,
                                               // It sizes the link's text as its character style's
                                               // base (12 pt), not as the text (\\fs22) says.
                                               u"fo:font-size@This is a hyperlink"_s}},
        // It draws the rich edit control's East Asian text in its own
        // default font, not in the text's (\\fcharset134 and 128 fonts).
        {u"wordpad-msftedit-chinese-bullets.rtf"_s, {u"Asian font"_s}},
        {u"wordpad-riched20-cjk-font-charsets.rtf"_s, {u"Asian font"_s}},
        // The style sheet is carried, and it gives what the writer leaves
        // unsaid: its Normal style's \cf0 makes the text black rather than
        // automatic, its table style pads the cells more than \trgaph says.
        {u"libreoffice64-simple.rtf"_s, {u"fo:color"_s}},
        {u"openoffice34-german-lists.rtf"_s, {u"fo:color"_s}},
        {u"word-german-menu-tables.rtf"_s, {u"cell fo:padding-left"_s, u"cell fo:padding-right"_s}},
    };
    // A case without an entry in known gets an empty list through value(), so everything of it is
    // compared.
    for (const Case &c : std::as_const(m_cases))
        QTest::newRow(qPrintable(c.name)) << c.name << known.value(c.name);
}

// A template loaded and saved unchanged: LibreOffice shows the same text,
// list labels included, and the same formats as in the original.
void tst_Interop::sameAsOriginal()
{
    QFETCH(QString, name);
    QFETCH(QStringList, ignored);
    // Both views were stored by initTestCase under each case's name.
    const View &original = m_originals[name];
    const View &ours = m_ours[name];
    const QStringList found = differences(original.text, original.odt, ours.text, ours.odt, ignored);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

void tst_Interop::listLabels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("Word's lists") << u"Word's lists"_s
                                  << u"    1. un\n    2. deux\n    • puce a\n    • puce b\nentre\n    1. encore un\n"
                                     u"    2. encore deux\npuis\n    1. premier\n    2. second\n        a) sous a\n"
                                     u"        b) sous b\n    3. troisième\nensuite\n    4. quatre\n    5. cinq\npause\n"
                                     u"    6. six\nfin\n    1) paren un\n    2) paren deux\n    a) lettre a\n    b) lettre b\n"_s;
    QTest::newRow("WordPad's lists") << u"WordPad's lists"_s
                                     << u"    • puce\n    • puce deux\ntexte\n    1. un\n    2. deux\ntexte\n    4) quatre\n"_s;
    // LibreOffice's text export shows every second-level bullet as "◦", the
    // hyphen bullet that it keeps included.
    QTest::newRow("an ordonnance's lists")
        << u"an ordonnance's lists"_s
        << u"Ordonnance\n    3. Doliprane\n    4. Spasfon\n        III. matin\n        IV. soir\n    5. Smecta en sachets\n"
           u"Conseils\n    • repos\n        ◦ au lit\n        ◦ au calme\n    • boire\n    3. Cellule\nFin\n"_s;
}

// The labels LibreOffice gives the lists of our RTF: the types, levels,
// starts and numbers that our own reader reads in it.
void tst_Interop::listLabels()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    // Compares the whole text export of ours, with the labels and their indents.
    QCOMPARE(m_ours[name].text, text);
}

// Metafiles go back as they came, and LibreOffice shows them as pictures.
void tst_Interop::metafilesStayPictures()
{
    // The WMF and the EMF each give one frame. 1800 x 1200 twips is 1.25 x 0.833 in, checked as
    // 1250 thousandths and 83 hundredths.
    const FlatOdt &ours = m_ours[u"metafiles"_s].odt;
    QCOMPARE(ours.pictureSizes.size(), 2);
    for (const QSizeF &size : ours.pictureSizes) {
        QCOMPARE(qRound(size.width() * 1000), 1250);
        QCOMPARE(qRound(size.height() * 100), 83);
    }
}

void tst_Interop::shadingAndNestedTables_data()
{
    // "#d9d9d9" is colour 2 of the template, (217, 217, 217); an empty column means the property
    // must be absent.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");      // the cell's background
    QTest::addColumn<QString>("paragraph"); // the paragraph's
    QTest::addColumn<QString>("characters");
    QTest::newRow("grey header cell") << u"entête A"_s << u"#d9d9d9"_s << QString() << QString();
    QTest::newRow("grey header cell B") << u"entête B"_s << u"#d9d9d9"_s << QString() << QString();
    QTest::newRow("plain cell") << u"case B"_s << QString() << QString() << QString();
    QTest::newRow("grey paragraph") << u"fond gris"_s << QString() << u"#d9d9d9"_s << QString();
    // The highlighted characters lie in the grey paragraph, so both their paragraph and their
    // characters are grey.
    QTest::newRow("grey characters") << u"surligné"_s << QString() << u"#d9d9d9"_s << u"#d9d9d9"_s;
}

// LibreOffice reads the letter's shading, and its nested table nested.
void tst_Interop::shadingAndNestedTables()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QFETCH(QString, paragraph);
    QFETCH(QString, characters);
    const FlatOdt::Run *run = m_shaded.runWith(text);
    QVERIFY2(run, qPrintable(text));
    QCOMPARE(run->cellProperties.value(u"fo:background-color"_s), cell);
    QCOMPARE(run->paragraphProperties.value(u"fo:background-color"_s), paragraph);
    // Characters are checked only where a shading is expected.
    if (!characters.isEmpty())
        QCOMPARE(run->textProperties.value(u"fo:background-color"_s), characters);

    // The outer table and the nested one, which opens inside a cell.
    QCOMPARE(m_shaded.tables, 2);
    QCOMPARE(m_shaded.nestedTables, 1);
    // The first and last nested cells both sit in a table.
    for (const QString &inner : {u"dedans 1"_s, u"dedans 4"_s}) {
        const FlatOdt::Run *nested = m_shaded.runWith(inner);
        QVERIFY2(nested && nested->inTable, qPrintable(inner));
    }
    // Each nested cell's text is a paragraph of its own; filter matches substrings.
    QCOMPARE(m_shaded.paragraphs.filter(u"dedans"_s).size(), 4);
}

// What the letter carries as it came from Word, LibreOffice shows in its
// place: the header and footer on the page, the text box in a frame, the
// footnote as a note with its number.
void tst_Interop::carriedGroups_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("text");
    QTest::newRow("header") << u"style:header"_s << u"Cabinet du Dr Martiné"_s;
    QTest::newRow("footer") << u"style:footer"_s << u"12 rue des Lilas, 75001 Paris"_s;
    QTest::newRow("text box") << u"draw:text-box"_s << u"Monsieur Jean DUPONT"_s;
    QTest::newRow("text box, second line") << u"draw:text-box"_s << u"12 rue des Roses"_s;
    QTest::newRow("footnote") << u"text:note-body"_s << u"A prendre le matin."_s;
    QTest::newRow("footnote's number") << u"text:note-citation"_s << u"1"_s;
}

void tst_Interop::carriedGroups()
{
    QFETCH(QString, element);
    QFETCH(QString, text);
    // Scans the raw flat ODF: each element with the given name collects the character data of
    // itself and its descendants. At its end, the collected text is checked and cleared, so
    // occurrences are judged one by one and the scan stops at the first one that holds the text.
    QXmlStreamReader xml(m_letter);
    int depth = 0; // inside the element
    QString inside;
    bool found = false;
    while (!xml.atEnd() && !found) {
        xml.readNext();
        // Once inside, every start element deepens the count, so a nested element of the same name
        // stays within the outer one.
        if (xml.isStartElement() && (depth > 0 || xml.qualifiedName() == element))
            ++depth;
        else if (xml.isEndElement() && depth > 0 && --depth == 0)
            found = inside.contains(text), inside.clear();
        else if (xml.isCharacters() && depth > 0)
            inside += xml.text();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY2(found, qPrintable(u"no %1 holding \"%2\""_s.arg(element, text)));
}

QTEST_MAIN(tst_Interop)
#include "tst_interop.moc"
