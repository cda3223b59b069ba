#include "libreoffice.h"
#include "rtfwriter.h"
#include "textmodel.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QXmlStreamReader>

using namespace fusato;
using namespace Qt::StringLiterals;

// Each format the editors hold, in a document LibreOffice then reads.
static void buildDocument(QTextDocument &document)
{
    QFont font(u"Liberation Sans"_s);
    font.setPointSize(12);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);

    const auto insert = [&](const QString &text, auto &&setUp) {
        QTextCharFormat format;
        setUp(format);
        cursor.insertText(text, format);
    };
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

    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    insert(u"serif petit"_s, [](QTextCharFormat &f) { f.setFontFamilies({u"Liberation Serif"_s}); f.setFontPointSize(10); });
    insert(u" normal "_s, plain);
    insert(u"mono grand"_s, [](QTextCharFormat &f) { f.setFontFamilies({u"Liberation Mono"_s}); f.setFontPointSize(20); });

    const auto listItems = [&](QTextListFormat::Style style, const QStringList &items) {
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        QTextListFormat listFormat;
        listFormat.setStyle(style);
        listFormat.setIndent(0);
        QTextList *list = cursor.createList(listFormat);
        for (const QString &item : items) {
            if (item != items.first()) {
                cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
                list->add(cursor.block());
            }
            QTextBlockFormat blockFormat = cursor.blockFormat();
            setParagraphIndents(blockFormat, {720, -360, 0}, true);
            cursor.setBlockFormat(blockFormat);
            cursor.insertText(item, QTextCharFormat());
        }
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        if (QTextList *current = cursor.currentList())
            current->remove(cursor.block());
    };
    listItems(QTextListFormat::ListDisc, {u"puce un"_s, u"puce deux"_s});
    cursor.insertText(u"entre"_s, QTextCharFormat());
    listItems(QTextListFormat::ListDecimal, {u"numéro un"_s, u"numéro deux"_s});

    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    cursor.insertText(u"centré"_s, QTextCharFormat());
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    cursor.insertBlock(right, QTextCharFormat());
    cursor.insertText(u"à droite"_s);

    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextTable *table = cursor.insertTable(2, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(u"case A1"_s);
    table->cellAt(0, 1).firstCursorPosition().insertText(u"case B1"_s);
    table->cellAt(1, 0).firstCursorPosition().insertText(u"case A2"_s);
    table->cellAt(1, 1).firstCursorPosition().insertText(u"case B2"_s);

    cursor.movePosition(QTextCursor::End);
    cursor.insertText(u"image : "_s, QTextCharFormat());
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    document.addResource(QTextDocument::ImageResource, QUrl(u"image1"_s), png);
    QTextImageFormat imageFormat;
    imageFormat.setName(u"image1"_s);
    imageFormat.setWidth(80);
    cursor.insertImage(imageFormat);
}

namespace {

using Properties = QHash<QString, QString>;

// What a flat ODF text document (LibreOffice's "fodt") says of its text:
// paragraphs, runs with their effective text and paragraph properties and
// list style, tables and pictures.
class FlatOdt
{
public:
    struct Run
    {
        QString text;
        Properties textProperties;
        Properties paragraphProperties;
        QString list; // "bullet", "number:<format>", or empty
        QString link;
        bool inTable = false;
    };

    bool parse(const QByteArray &xml, QString *errorMessage);

    QStringList paragraphs;
    QList<Run> runs;
    int tables = 0;
    int rows = 0;
    int cells = 0;
    QList<QByteArray> pictures;
    QList<qreal> pictureWidths; // inches

    const Run *runWith(const QString &text) const
    {
        for (const Run &run : runs) {
            if (run.text.contains(text))
                return &run;
        }
        return nullptr;
    }

private:
    struct Style
    {
        QString parent;
        QString listStyle;
        Properties text;
        Properties paragraph;
    };

    Properties inherited(const QString &name, Properties Style::*member) const;
    QString listStyleOf(const QString &paragraphStyle) const;

    QHash<QString, Style> m_styles;
    QHash<QString, QString> m_listStyles; // name -> kind of its first level
};

static Properties attributesOf(const QXmlStreamReader &xml)
{
    Properties properties;
    for (const QXmlStreamAttribute &attribute : xml.attributes())
        properties.insert(attribute.qualifiedName().toString(), attribute.value().toString());
    return properties;
}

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

bool FlatOdt::parse(const QByteArray &bytes, QString *errorMessage)
{
    QXmlStreamReader xml(bytes);
    QString styleName;
    QString listStyleName;
    QStringList lists;
    QStringList spans;
    QString link;
    QString paragraphStyle;
    bool inParagraph = false;
    int tableDepth = 0;
    int frameDepth = 0; // a picture's frame: its whitespace is no text
    bool inPicture = false;

    const auto addText = [&](const QString &text) {
        if (!inParagraph || frameDepth > 0 || text.isEmpty())
            return;
        paragraphs.last() += text;
        Run run;
        run.text = text;
        run.paragraphProperties = inherited(paragraphStyle, &Style::paragraph);
        run.textProperties = inherited(paragraphStyle, &Style::text);
        for (const QString &span : std::as_const(spans)) {
            const Properties properties = inherited(span, &Style::text);
            for (auto it = properties.cbegin(); it != properties.cend(); ++it)
                run.textProperties.insert(it.key(), it.value());
        }
        QString list = lists.isEmpty() ? QString() : lists.last();
        if (list.isEmpty())
            list = listStyleOf(paragraphStyle);
        run.list = m_listStyles.value(list);
        run.inTable = tableDepth > 0;
        run.link = link;
        runs.append(run);
    };

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const QString name = xml.qualifiedName().toString();
        if (token == QXmlStreamReader::StartElement) {
            const Properties attributes = attributesOf(xml);
            if (name == u"style:style") {
                styleName = attributes.value(u"style:name"_s);
                Style &style = m_styles[styleName];
                style.parent = attributes.value(u"style:parent-style-name"_s);
                style.listStyle = attributes.value(u"style:list-style-name"_s);
            } else if (name == u"style:text-properties" && !styleName.isEmpty()) {
                m_styles[styleName].text = attributes;
            } else if (name == u"style:paragraph-properties" && !styleName.isEmpty()) {
                m_styles[styleName].paragraph = attributes;
            } else if (name == u"text:list-style") {
                listStyleName = attributes.value(u"style:name"_s);
            } else if ((name == u"text:list-level-style-bullet" || name == u"text:list-level-style-number")
                       && attributes.value(u"text:level"_s) == u"1") {
                m_listStyles.insert(listStyleName, name.endsWith(u"bullet")
                                                       ? u"bullet"_s
                                                       : u"number:"_s + attributes.value(u"style:num-format"_s));
            } else if (name == u"text:list") {
                const QString style = attributes.value(u"text:style-name"_s);
                lists.append(style.isEmpty() && !lists.isEmpty() ? lists.last() : style);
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
                ++tableDepth;
            } else if (name == u"table:table-row") {
                ++rows;
            } else if (name == u"table:table-cell") {
                ++cells;
            } else if (name == u"draw:frame") {
                ++frameDepth;
                pictureWidths.append(attributes.value(u"svg:width"_s).chopped(2).toDouble());
            } else if (name == u"office:binary-data") {
                inPicture = true;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (name == u"style:style") {
                styleName.clear();
            } else if (name == u"text:list") {
                lists.removeLast();
            } else if (name == u"text:p" || name == u"text:h") {
                inParagraph = false;
            } else if (name == u"text:span") {
                spans.removeLast();
            } else if (name == u"text:a") {
                link.clear();
            } else if (name == u"table:table") {
                --tableDepth;
            } else if (name == u"draw:frame") {
                --frameDepth;
            } else if (name == u"office:binary-data") {
                inPicture = false;
            }
        } else if (token == QXmlStreamReader::Characters) {
            if (inPicture)
                pictures.append(QByteArray::fromBase64(xml.text().toLatin1()));
            else if (!xml.isWhitespace() || inParagraph)
                addText(xml.text().toString());
        }
    }
    if (xml.hasError()) {
        *errorMessage = xml.errorString();
        return false;
    }
    return true;
}

} // namespace

// Writes a document with every format the editors hold, lets LibreOffice
// read it, and checks that the text and each format came through.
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

private:
    FlatOdt m_odt;
};

void tst_Interop::initTestCase()
{
    QTextDocument document;
    buildDocument(document);
    const test::ConversionResult result = test::convertRtfWithLibreOffice(writeRtf(document), u"fodt"_s);
    QVERIFY2(result, qPrintable(result.errorMessage));
    QString errorMessage;
    QVERIFY2(m_odt.parse(result.output, &errorMessage), qPrintable(errorMessage));
}

void tst_Interop::paragraphs()
{
    const QStringList expected = {
        u"Début gras italique souligné barré rouge lien fin."_s,
        u"serif petit normal mono grand"_s,
        u"puce un"_s, u"puce deux"_s, u"entre"_s, u"numéro un"_s, u"numéro deux"_s,
        u"centré"_s, u"à droite"_s,
        QString(), // Qt's paragraph before a table
        u"case A1"_s, u"case B1"_s, u"case A2"_s, u"case B2"_s,
        u"image : "_s};
    QCOMPARE(m_odt.paragraphs, expected);
}

void tst_Interop::characterFormats_data()
{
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
    const FlatOdt::Run *run = m_odt.runWith(text);
    QVERIFY2(run, qPrintable(text));
    QCOMPARE(run->textProperties.value(property), value);
}

void tst_Interop::paragraphFormats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("alignment");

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
    const QImage image = QImage::fromData(m_odt.pictures.first());
    QCOMPARE(image.size(), QSize(8, 6));
    QCOMPARE(image.pixelColor(4, 3), QColor(Qt::red));
    // Shown 80 pixels wide, at 96 dpi.
    QCOMPARE(qRound(m_odt.pictureWidths.first() * 96), 80);
}

void tst_Interop::link()
{
    const FlatOdt::Run *run = m_odt.runWith(u"lien"_s);
    QVERIFY(run);
    QCOMPARE(run->link, u"https://example.org/cabinet?a=1"_s);
    QCOMPARE(m_odt.runWith(u"rouge"_s)->link, QString());
}

QTEST_MAIN(tst_Interop)
#include "tst_interop.moc"
