// What the letter and the editors show of the groups that the document model
// only carries: a text box's text where the box stands, a footnote's mark in
// the text and its text at the end or in the mark's tooltip; headers and
// footers, and groups of nothing to show, stay out of the text and the HTML.

#include "carriednotes.h"
#include "carriedgroupview.h"
#include "clipboardpayload.h"
#include "fieldtable.h"
#include "htmlwriter.h"
#include "libreoffice.h"
#include "merge.h"
#include "preview.h"
#include "richedit.h"
#include "richtextio.h"
#include "testcarriedgroups.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QToolTip>

#include <memory>

using namespace fusato;
using namespace fusato::test;
using namespace Qt::StringLiterals;

// A letter written in a few characters: "\n" starts a paragraph, and
// "{box:A|B}", "{fn:1:A|B}", "{en:i:A}", "{other}", "{hidden:A}" put in a
// text box, a footnote, an endnote, a group of nothing to show and hidden
// text, "|" parting their paragraphs.
static void writeLetter(QTextCursor &cursor, const QString &letter)
{
    static const QRegularExpression piece(uR"(\{(box|fn|en|other|hidden)(?::([^:}]*))?(?::([^}]*))?\}|\n|[^{\n]+)"_s);
    QTextCharFormat raised;
    raised.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    for (const QRegularExpressionMatch &match : piece.globalMatch(letter)) {
        const QString kind = match.captured(1);
        const auto text = [&](int n) { return match.captured(n).replace(u'|', u'\n'); };
        if (match.captured() == u"\n"_s) {
            cursor.insertBlock();
        } else if (kind.isEmpty()) {
            cursor.insertText(match.captured());
        } else if (kind == u"box"_s) {
            insertCarried(cursor, {CarriedGroupKind::TextBox, "{\\shp}", text(2), {}});
        } else if (kind == u"fn"_s || kind == u"en"_s) {
            const auto note = kind == u"fn"_s ? CarriedGroupKind::Footnote : CarriedGroupKind::Endnote;
            insertCarried(cursor, {note, "\\chftn", text(3), match.captured(2)}, raised);
        } else if (kind == u"other"_s) {
            insertCarried(cursor, {CarriedGroupKind::Other, "{\\*\\unknown}", u"Rien"_s, {}});
        } else {
            QTextCharFormat hidden;
            hidden.setObjectType(HiddenTextObject);
            hidden.setProperty(HiddenText, text(2));
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), hidden);
        }
    }
}

class tst_CarriedGroups : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void plainText_data();
    void plainText();
    void plainTextInTable();
    void html();
    void editorDrawsTextBox();
    void noteMarkAndTooltip();
    void shownInEveryDocument();
    void mergedGroupsReadByLibreOffice();
};

void tst_CarriedGroups::plainText_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("text");

    QTest::newRow("text box within a line") << u"Adresse {box:M. DUPONT|12 rue des Lilas} suite"_s
                                            << u"Adresse \nM. DUPONT\n12 rue des Lilas\n suite"_s;
    QTest::newRow("text box opening its paragraph") << u"Avant\n{box:A|B}x"_s << u"Avant\nA\nB\nx"_s;
    QTest::newRow("text boxes one after the other") << u"{box:A}{box:B}"_s << u"A\nB"_s;
    QTest::newRow("notes at the end, endnotes last")
        << u"Texte{fn:1:Note un.} fin.\nSuite{en:i:Fin.}{fn:2:Deux|lignes}"_s
        << u"Texte1 fin.\nSuitei2\n\n1 Note un.\n2 Deux\nlignes\ni Fin."_s;
    QTest::newRow("note after a text box") << u"{box:A}{fn:*:B}"_s << u"A\n*\n\n* B"_s;
    QTest::newRow("text box before a line break") << u"{box:A}\u2028B"_s << u"A\nB"_s;
    QTest::newRow("nothing to show") << u"Avant{other}{hidden:caché}après"_s << u"Avantaprès"_s;
}

void tst_CarriedGroups::plainText()
{
    QFETCH(QString, letter);
    QFETCH(QString, text);
    QTextDocument document;
    QTextCursor cursor(&document);
    writeLetter(cursor, letter);
    QCOMPARE(clipboardPlainText(document), text);
}

// In a table the row stays one line: a text box's lines part with blanks.
void tst_CarriedGroups::plainTextInTable()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(u"Avant"_s);
    QTextTable *table = cursor.insertTable(1, 2);
    writeLetter(cursor, u"Patient {box:M. DUPONT|Paris} fin"_s);
    cursor = table->cellAt(0, 1).firstCursorPosition();
    writeLetter(cursor, u"x{fn:1:Note.}"_s);
    QCOMPARE(clipboardPlainText(document), u"Avant\nPatient  M. DUPONT Paris  fin\tx1\n\n1 Note."_s);
}

// Every text of a group is escaped; headers and footers stay out.
void tst_CarriedGroups::html()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    writeLetter(cursor, u"A{box:<b>x</b> & \"q\"|<script>}B{en:<i>:<hr>}C{fn:&:n<br>}{other}"_s);
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    root.setProperty(DocumentGroups, QByteArray("{\\header Ent\\'eate}{\\footer Pied}"));
    document.rootFrame()->setFrameFormat(root);
    const QString html = writeHtml(document);
    QVERIFY(html.contains(u"&lt;b&gt;x&lt;/b&gt; &amp; &quot;q&quot;<br>&lt;script&gt;</span>"_s));
    QVERIFY(html.contains(u"<sup style=\"vertical-align:baseline; font-size:100%;\">&lt;i&gt;</sup>"_s));
    for (const QString &absent : {u"<b>x"_s, u"<script"_s, u"<i>"_s, u"<hr>"_s, u"Ent"_s, u"Pied"_s, u"Rien"_s})
        QVERIFY2(!html.contains(absent), qPrintable(absent));
    // Below the letter, the footnote's text before the endnote's, each after
    // its mark.
    const qsizetype end = html.indexOf(u"<hr"_s);
    QVERIFY(end > html.indexOf(u"C</span>"_s));
    const qsizetype footnote = html.indexOf(u"&amp;</sup></span><span"_s, end);
    const qsizetype endnote = html.indexOf(u"&lt;i&gt;</sup></span><span"_s, end);
    QVERIFY(footnote > 0 && endnote > footnote);
    QVERIFY(html.indexOf(u"n&lt;br&gt;"_s, footnote) > footnote);
    QVERIFY(html.indexOf(u"&lt;hr&gt;"_s, endnote) > endnote);
    QVERIFY(!clipboardPlainText(document).contains(u"Pied"_s));
}

// Where an object stands on its line, in the document.
static QRectF objectRect(const QTextDocument &document, int position)
{
    document.documentLayout()->documentSize(); // laid out whole
    const QTextBlock block = document.findBlock(position);
    const int offset = position - block.position();
    const QTextLine line = block.layout()->lineForTextPosition(offset);
    if (!line.isValid())
        return {};
    const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
    return QRectF(QPointF(line.cursorToX(offset), line.y()), QPointF(line.cursorToX(offset + 1), line.y() + line.height()))
        .translated(origin);
}

static int inkIn(const QImage &image, const QRect &area)
{
    int ink = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    }
    return ink;
}

// The box is as wide as its longest line and as tall as its lines, its text
// drawn inside its frame; a small mark stands for what has nothing to show
// and for a note without a mark, and hidden text still takes no room.
void tst_CarriedGroups::editorDrawsTextBox()
{
    RichEdit editor;
    editor.resize(500, 200);
    editor.document()->setDocumentMargin(4);
    QTextCursor cursor(editor.document());
    writeLetter(cursor, u"Adresse {box:Madame Jeanne MARTIN|12 rue des Lilas} suite{hidden:caché}.{other}{fn::Sans appel}"_s);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QImage image = editor.viewport()->grab().toImage();

    const int box = int(u"Adresse "_s.size());
    const QRectF rect = objectRect(*editor.document(), box);
    const QFontMetricsF metrics(editor.document()->defaultFont());
    QVERIFY(rect.width() > metrics.horizontalAdvance(u"Madame Jeanne MARTIN"_s));
    QVERIFY(rect.height() > 2 * metrics.height());
    const QRect frame = rect.toAlignedRect();
    // Its frame's left side, and text inside.
    QVERIFY(inkIn(image, QRect(frame.left(), frame.top() + 2, 2, frame.height() - 4)) >= frame.height() - 6);
    QVERIFY(inkIn(image, frame.adjusted(4, 4, -4, -4)) > 50);
    QCOMPARE(carriedGroupAt(editor, rect.center()).format.intProperty(CarriedKind), int(CarriedGroupKind::TextBox));

    const int hidden = box + int(u"X suite"_s.size());
    QVERIFY(objectRect(*editor.document(), hidden).width() <= 0);
    // The same small mark for a note without a mark of its own.
    for (const int position : {hidden + 2, hidden + 3}) {
        const QRectF other = objectRect(*editor.document(), position);
        QVERIFY(other.width() > 2);
        QVERIFY(other.width() < metrics.averageCharWidth() * 2);
    }
}

// A footnote shows its mark, raised as its run is, and its text in the
// mark's tooltip.
void tst_CarriedGroups::noteMarkAndTooltip()
{
    RichEdit editor;
    editor.resize(400, 120);
    QFont font = editor.document()->defaultFont();
    font.setPointSize(20);
    editor.document()->setDefaultFont(font);
    QTextCursor cursor(editor.document());
    writeLetter(cursor, u"Paracétamol{fn:7:Trois fois par jour.|Cinq jours.} matin"_s);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QImage image = editor.viewport()->grab().toImage();

    const QRectF mark = objectRect(*editor.document(), int(u"Paracétamol"_s.size()));
    QVERIFY(mark.width() > 2);
    QVERIFY(mark.width() < QFontMetricsF(font).horizontalAdvance(u"7"_s));
    // Raised: ink in the line's upper half only.
    const QRect area = mark.toAlignedRect();
    const int middle = area.top() + area.height() / 2;
    QVERIFY(inkIn(image, QRect(area.left(), area.top(), area.width(), middle - area.top())) > 5);
    QCOMPARE(inkIn(image, QRect(area.left(), middle + 2, area.width(), area.bottom() - middle - 2)), 0);

    QHelpEvent help(QEvent::ToolTip, mark.center().toPoint(), editor.viewport()->mapToGlobal(mark.center().toPoint()));
    QApplication::sendEvent(editor.viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), u"7 Trois fois par jour.\nCinq jours."_s);
    QHelpEvent away(QEvent::ToolTip, QPoint(2, 2), editor.viewport()->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(editor.viewport(), &away);
    QTRY_VERIFY(!QToolTip::isVisible());
}

// The editor's own document, the same once RTF is loaded into it, and a
// document it is given (a preview's) all show their carried groups.
void tst_CarriedGroups::shownInEveryDocument()
{
    RichEdit editor;
    const auto shows = [](QTextDocument *document) {
        return document->documentLayout()->handlerForObject(CarriedGroupObject) != nullptr;
    };
    QVERIFY(shows(editor.document()));
    QVERIFY(loadRichText("{\\rtf1\\ansi Mod\\'e8le\\par}", editor.document()));
    QVERIFY(shows(editor.document()));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QTextCursor cursor(editor.document());
    writeLetter(cursor, u"{box:A}"_s);
    QVERIFY(objectRect(*editor.document(), 0).width() > 0);

    installDocument(&editor, std::make_unique<QTextDocument>());
    QVERIFY(shows(editor.document()));
}

// The values merged into a header and a footnote read back in a word
// processor as they were typed: braces, backslashes, characters beyond code
// page 1252, the formats around them kept.
void tst_CarriedGroups::mergedGroupsReadByLibreOffice()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(u"Corps"_s);
    insertCarried(cursor, {CarriedGroupKind::Footnote,
                           "{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} {\\i\\'a31#}, \\'a32#}", u"£1#, £2#"_s,
                           u"1"_s});
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    root.setProperty(DocumentGroups, QByteArray("{\\header \\pard\\qr {\\b\\'a30#}\\par}"));
    document.rootFrame()->setFrameFormat(root);
    FieldTable fields;
    fields.setEntries({u"0={x}\\y Ωé😀"_s, u"1=Jean DUPONT"_s, u"2=tél. 01"_s});
    QCOMPARE(mergeFields(&document, fields).replacements, 3);

    const QTextCharFormat note = carriedFormats(document).value(0);
    QCOMPARE(note.stringProperty(CarriedText), u"Jean DUPONT, tél. 01"_s);
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}"
                           + document.rootFrame()->frameFormat().property(DocumentGroups).toByteArray() + "\\pard Corps"
                           + note.property(CarriedGroup).toByteArray() + "\\par}";
    const test::ConversionResult converted = test::convertRtfWithLibreOffice(rtf, u"fodt"_s);
    QVERIFY2(converted, qPrintable(converted.errorMessage));
    const QString odt = QString::fromUtf8(converted.output);
    const auto textOf = [&](const QString &element) {
        const QRegularExpressionMatch found =
            QRegularExpression(u"<%1>(.*?)</%1>"_s.arg(element), QRegularExpression::DotMatchesEverythingOption).match(odt);
        return found.captured(1).remove(QRegularExpression(u"<[^>]*>"_s)).simplified();
    };
    QCOMPARE(textOf(u"style:header"_s), u"{x}\\y Ωé😀"_s);
    QCOMPARE(textOf(u"text:note-body"_s), u"Jean DUPONT, tél. 01"_s);
}

QTEST_MAIN(tst_CarriedGroups)
#include "tst_carriedgroups.moc"
