/*
 * Tests the RTF reader and the code around it: plain-text decoding, loading into a document,
 * writing back, character and paragraph formats, lists, tables, pictures and metafiles, carried
 * groups, and behaviour on oversized, cut or random input. Most slots are data-driven: a `_data`
 * function builds named rows, and the slot fetches the columns, reads the bytes into a fresh
 * QTextDocument and compares a description of the result. Helpers such as formatOf, describeLists,
 * tablesOf, cellText and picturesOf reduce a document to strings, lists or formats, so each row's
 * expectation is a short literal. The corpus directory is found once in initTestCase. Qt Test runs
 * initTestCase before any `_data` function, so every corpus-driven row list sees that directory.
 */
#include "carriedgroups.h"
#include "clipboardpayload.h"
#include "metafile.h"
#include "codepagedecoder.h"
#include "picturedata.h"
#include "plaintext.h"
#include "rtffuzz.h"
#include "richtextio.h"
#include "rtfreader.h"
#include "rtfwriter.h"
#include "testfiles.h"
#include "testmetafiles.h"
#include "testtables.h"
#include "textmodel.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>
#include <QTextFragment>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

using namespace fusato;
using namespace fusato::test;
using namespace Qt::StringLiterals;

// Registered so that QTest::addColumn<ParagraphIndents> and QFETCH can carry the value through
// QVariant; without it the paragraphFormats rows would not compile.
Q_DECLARE_METATYPE(fusato::ParagraphIndents)

// What part of a drawn picture holds: exactly one colour, nothing, or
// something (any colour).
struct Probe
{
    // Colour requires every pixel of the area to equal the colour exactly; Empty requires every
    // pixel to have alpha 0; Drawn requires at least one pixel with alpha above 0. Only
    // vectorMetafiles reads probes.
    enum Kind { Colour, Empty, Drawn } kind;
    // In the drawn image's pixels; the checks walk from top() to bottom() and left() to right(),
    // both ends included.
    QRect area;
    // Read only for Colour probes; for the other kinds it stays an invalid colour.
    QColor colour = {};
};
// Lets a QList<Probe> be a data column in vectorMetafiles_data.
Q_DECLARE_METATYPE(Probe)

class tst_RtfReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    // Plain text is decoded by its byte-order mark, or as the 8-bit code page when there is none;
    // a broken encoding yields no text.
    void plainText_data();
    void plainText();
    void plainTextUndecodable_data();
    void plainTextUndecodable();

    // Corpus slots: each real file against its reference text, its clipboard text, and a
    // write-and-read-back pass.
    void corpus_data();
    void corpus();
    void corpusPlainText_data();
    void corpusPlainText();
    void roundTrip_data();
    void roundTrip();

    // loadRichText takes RTF or falls back to plain text; a failure must leave the previous
    // content in place.
    void loadRichText_data();
    void loadRichText();
    void loadRichTextFailure_data();
    void loadRichTextFailure();
    void readReplacesContent();

    void characterFormats_data();
    void characterFormats();
    void paragraphFormats_data();
    void paragraphFormats();
    void spacingTabsAndBreaks_data();
    void spacingTabsAndBreaks();
    void text_data();
    void text();
    void codePages_data();
    void codePages();
    void lists_data();
    void lists();
    void listIndents();
    void tables_data();
    void tables();
    void mergedCells();
    void rowsWithTheirOwnCells();
    void nestedTables_data();
    void nestedTables();
    void shading_data();
    void shading();
    void cellBorders_data();
    void cellBorders();
    void pictures();
    void corpusMetafiles();
    void metafilePictures_data();
    void metafilePictures();
    void vectorMetafiles_data();
    void vectorMetafiles();
    void vectorMetafileInDocument();
    void pictureBudget_data();
    void pictureBudget();
    void hiddenText();
    void hyperlinks_data();
    void hyperlinks();
    void carriedGroups_data();
    void carriedGroups();
    void carriedTemplate();
    void carriedCorpus_data();
    void carriedCorpus();

    // Robustness: oversized, deeply nested, cut short, random and previously failing inputs, each
    // checked for a result and, for some, a time limit.
    void hostile_data();
    void hostile();
    void truncated_data();
    void truncated();
    void randomBytes();
    void fuzzRegressions_data();
    void fuzzRegressions();

private:
    // Set once in initTestCase; corpus_data, roundTrip_data, truncated_data and several slots list
    // or open files from it.
    QDir m_corpus;
};

// A picture run's image format, paired with the resource the document holds under the format's
// name. The resource is a QByteArray of encoded image bytes, or a QImage when a metafile was
// drawn, as the picture tests check by typeId.
struct Picture
{
    QTextImageFormat format;
    QVariant resource;
};
// Declared ahead because roundTrip and readReplacesContent use them before their definitions
// further down.
static QList<Picture> picturesOf(const QTextDocument &document);
static QList<QTextTable *> tablesOf(const QTextDocument &document);

static QStringList describeLists(const QTextDocument &document);

// The text with white space collapsed, and without the object replacement
// characters that stand for pictures (LibreOffice drops pictures).
static QString normalised(QString text)
{
    // Pictures leave one U+FFFC each in toPlainText; the reference text has none, so they are
    // removed before comparing.
    text.remove(QChar::ObjectReplacementCharacter);
    // simplified() collapses every run of white space, line breaks included, into one space and
    // trims both ends, so only the words and their order are compared.
    return text.simplified();
}

// Where this reader and LibreOffice's reference text differ on purpose.
static QString withKnownDifferences(const QString &file, QString expected)
{
    // LibreOffice exports hidden text (\v); the reader keeps it out of the
    // text, in an object (its object character is left out of the comparison).
    if (file == u"word2003-lists-table.rtf")
        expected.replace(u"a bit of hidden text"_s, u"a bit of  text"_s);
    // A footnote's mark travels with the footnote, in its object.
    if (file == u"word2003-lists-table.rtf")
        expected.replace(u"a 1footnote"_s, u"a footnote"_s);
    // The footnote's number that follows "appears here" in the reference travels inside the
    // footnote object, so it is removed from the expected text.
    if (file == u"word2010-lists-table-fields.rtf")
        expected.replace(u"appears here1"_s, u"appears here"_s);
    return expected;
}

// Where the clipboard's text differs from LibreOffice's text export: hidden
// text is left out, and what the export drops is there: a text box's text
// where the box stands, the notes' texts at the end after their marks.
static QString withKnownPlainTextDifferences(const QString &file, QString expected)
{
    // The hidden phrase is left out of the clipboard text, and the footnote's text is appended
    // after its mark at the end.
    if (file == u"word2003-lists-table.rtf") {
        expected.replace(u"a bit of hidden text"_s, u"a bit of  text"_s);
        expected += u"\n1 This is the actual content of the footnote."_s;
    }
    // The text box's text comes first, where the box stands at the document's start, and the
    // footnote follows the body.
    if (file == u"word2010-lists-table-fields.rtf")
        expected = u"Here is a text box\n"_s + expected + u"\n1 This is a footnote."_s;
    return expected;
}

// Where the bullets that LibreOffice's text export writes differ: it shows
// as "◦" second-level bullets that the file gives otherwise: a hyphen bullet
// ("⁃"), which the reader keeps, and a symbol font's private character,
// which the reader takes for a disc.
static QString withKnownBulletDifferences(const QString &file, QString expected)
{
    if (file == u"textedit-nested-list.rtf"_s)
        expected.replace(u"◦"_s, u"⁃"_s);
    if (file == u"openoffice32-japanese-lists.rtf"_s)
        expected.replace(u"◦"_s, u"•"_s);
    return expected;
}

// LibreOffice's text export writes list labels as text, indented by four
// spaces ("    • ", "    1. ", "    1) "); the reader keeps them as list
// formats, so they are dropped before comparing (four more spaces a level).
static QString withoutListLabels(QString text)
{
    // Matches at each line start (MultilineOption makes ^ match after every line break) one or
    // more groups of exactly four spaces, then a bullet, a number or a single letter closed by "."
    // or ")", then one space. For "        2) two" the whole prefix goes and "two" remains.
    // Static, so the pattern is compiled once for all rows.
    static const QRegularExpression label(u"^(?:    )+([•◦▪]|[0-9]+[.)]|[A-Za-z][.)]) "_s,
                                          QRegularExpression::MultilineOption);
    // A byte-order mark at the start would sit before the first line's spaces, and ^ would then
    // not reach them; it is removed first.
    text.remove(QChar(0xFEFF));
    text.remove(label);
    return text;
}

void tst_RtfReader::initTestCase()
{
    // rtfCorpusDirectory reports through the out-parameter; the path comes from the
    // FUSATO_RTF_CORPUS definition the build passes in.
    QString problem;
    m_corpus = QDir(test::rtfCorpusDirectory(QStringLiteral(FUSATO_RTF_CORPUS), &problem));
    // Failing here stops the whole test case before any corpus row is built from a wrong or empty
    // directory.
    if (!problem.isEmpty())
        QFAIL(qPrintable(problem));
}

// Rows pair raw bytes with their decoding. Without a mark the bytes are read as code page 1252.
// Line breaks: "\r\n" is one break, while "\n\r" gives two, as the "lf cr" and UTF-16 rows show
// (a, CR, CR LF, b gives "a\n\nb").
void tst_RtfReader::plainText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("cp1252") << QByteArray("Pr\xE9nom \x80\x0D\x0A" "fin") << QStringLiteral(u"Prénom €\nfin");
    QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBFPr\xC3\xA9nom\r") << QStringLiteral(u"Prénom\n");
    QTest::newRow("utf16le bom") << QByteArray("\xFF\xFE" "a\0\r\0\r\0\n\0b\0", 12) << QStringLiteral(u"a\n\nb");
    QTest::newRow("utf16be bom") << QByteArray("\xFE\xFF\0\xE9\0\n", 6) << QStringLiteral(u"é\n");
    // A mark with nothing after it decodes to an empty string: a value is present, so it is not a
    // failure.
    QTest::newRow("bom only") << QByteArray("\xEF\xBB\xBF") << QString();
    QTest::newRow("lf cr") << QByteArray("a\n\rb") << QStringLiteral(u"a\n\nb");
}

void tst_RtfReader::plainText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // decodePlainText returns std::optional; std::nullopt is the undecodable case that
    // plainTextUndecodable expects.
    const auto decoded = decodePlainText(bytes);
    QVERIFY(decoded.has_value());
    QCOMPARE(*decoded, text);
}

void tst_RtfReader::plainTextUndecodable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Five bytes after a two-byte UTF-16 mark leave one odd byte that cannot form a code unit.
    QTest::newRow("utf16 odd length") << QByteArray("\xFF\xFE" "a\0b", 5);
    // A UTF-8 lead byte followed by "(" instead of a continuation byte.
    QTest::newRow("utf8 bom, bad bytes") << QByteArray("\xEF\xBB\xBF" "a\xC3(");
}

void tst_RtfReader::plainTextUndecodable()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!decodePlainText(bytes).has_value());
}

void tst_RtfReader::corpus_data()
{
    QTest::addColumn<QString>("path");
    // Sorted by name so row order and row names are stable from run to run; each row is named
    // after its file.
    const QStringList files = m_corpus.entryList({ u"*.rtf"_s }, QDir::Files, QDir::Name);
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << m_corpus.filePath(file);
}

void tst_RtfReader::corpus()
{
    QFETCH(QString, path);
    // Both the file and its reference text must be non-empty, so a missing reference fails the row
    // instead of comparing against nothing.
    const QByteArray rtf = readBytes(path);
    QVERIFY(!rtf.isEmpty());
    const QByteArray expectedBytes = readBytes(path + u".expected.txt"_s);
    QVERIFY2(!expectedBytes.isEmpty(), "no .expected.txt beside the file");

    QTextDocument document;
    // RtfReadResult converts to bool for success; description() is printed when the read fails.
    const RtfReadResult result = readRtf(rtf, &document);
    QVERIFY2(result, qPrintable(result.description()));

    // Order matters: list labels are stripped from the raw reference first, because their pattern
    // needs the line starts and the four-space indents that normalised() would collapse; then the
    // known differences are applied, then white space is collapsed.
    const QString expected = normalised(withKnownDifferences(
        QFileInfo(path).fileName(), withoutListLabels(QString::fromUtf8(expectedBytes))));
    QCOMPARE(normalised(document.toPlainText()), expected);

    // Every character carries its font family and size, whatever the
    // editor's default font.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Walks every fragment of every block. Image fragments are skipped; every other fragment
        // must have a first font family that is not empty and a point size above 0, so that what
        // is shown does not hang on the editor's default font.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                continue;
            QVERIFY2(!format.fontFamilies().toStringList().value(0).isEmpty(), qPrintable(it.fragment().text()));
            QVERIFY2(format.fontPointSize() > 0, qPrintable(it.fragment().text()));
        }
    }
}

void tst_RtfReader::corpusPlainText_data()
{
    // The same rows as corpus, so each file is also checked through the clipboard's text.
    corpus_data();
}

// The clipboard's text is what LibreOffice extracts, list labels included;
// besides the known differences, only the white space differs (a table row is one line, its cells
// separated by tabs).
void tst_RtfReader::corpusPlainText()
{
    QFETCH(QString, path);
    QTextDocument document;
    QVERIFY(readRtf(readBytes(path), &document));
    QString expected = QString::fromUtf8(readBytes(path + u".expected.txt"_s));
    // Only the mark is removed here; list labels stay, because the clipboard's text includes them.
    expected.remove(QChar(0xFEFF));
    const QString file = QFileInfo(path).fileName();
    // The plain-text differences are applied first and the bullet differences second, then both
    // sides are collapsed by normalised().
    QCOMPARE(normalised(clipboardPlainText(document)),
             normalised(withKnownBulletDifferences(file, withKnownPlainTextDifferences(file, expected))));
}

// What the preview's copy does: write, then read back. What was read from
// any writer and written again must read back to the same bytes.
void tst_RtfReader::roundTrip_data()
{
    QTest::addColumn<QString>("path");
    const QStringList files = m_corpus.entryList({ u"*.rtf"_s }, QDir::Files, QDir::Name);
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << m_corpus.filePath(file);
    // Added beside the corpus so that picture groups go through the write-and-read pass too.
    QTest::newRow("pictures.rtf") << QFINDTESTDATA("data/rtf/pictures.rtf");
}

void tst_RtfReader::roundTrip()
{
    QFETCH(QString, path);
    QTextDocument original;
    QVERIFY(readRtf(readBytes(path), &original));
    // The first write may differ from the source file; the checks that follow compare read
    // results, and then require that writing the read-back copy reproduces the first write byte
    // for byte.
    const QByteArray written = writeRtf(original);

    QTextDocument copy;
    QVERIFY(readRtf(written, &copy));
    QCOMPARE(copy.toPlainText(), original.toPlainText());
    QCOMPARE(describeLists(copy), describeLists(original));
    QCOMPARE(picturesOf(copy).size(), picturesOf(original).size());
    QCOMPARE(tablesOf(copy).size(), tablesOf(original).size());
    // Once a document has been written and read, writing it again gives the same bytes, so a
    // second pass changes nothing.
    QCOMPARE(writeRtf(copy), written);
}

void tst_RtfReader::loadRichText_data()
{
    // formatted says whether readRtf itself accepts the bytes; paragraphs lists the block texts
    // left by loadRichText.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("paragraphs");
    QTest::addColumn<bool>("formatted");

    QTest::newRow("rtf") << QByteArray("{\\rtf1 {\\b Gras}\\par fin}") << QStringList{ u"Gras"_s, u"fin"_s } << true;
    // White space or a UTF-8 mark before "{\rtf1" still counts as RTF.
    QTest::newRow("rtf after white space") << QByteArray(" \r\n\t{\\rtf1 a}") << QStringList{ u"a"_s } << true;
    QTest::newRow("rtf after utf8 bom") << QByteArray("\xEF\xBB\xBF{\\rtf1 a}") << QStringList{ u"a"_s } << true;
    // Without a mark the bytes are read as code page 1252; the final "\n" leaves an empty last
    // paragraph.
    QTest::newRow("plain cp1252") << QByteArray("Pr\xE9nom\r\nNom\rfin\n") << QStringList{ u"Prénom"_s, u"Nom"_s, u"fin"_s, QString() } << false;
    QTest::newRow("plain utf8 bom") << QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9") << QStringList{ u"été"_s } << false;
    // A misspelt header word is not RTF, so the whole input is kept literally as one plain
    // paragraph.
    QTest::newRow("rtf word misspelt") << QByteArray("{\\rtfx a}") << QStringList{ u"{\\rtfx a}"_s } << false;
    QTest::newRow("empty") << QByteArray() << QStringList{ QString() } << false;
    // The NUL is dropped while 0x1F is kept as text.
    QTest::newRow("plain with NUL") << QByteArray("a\0b\x1f", 4) << QStringList{ u"ab\x1f"_s } << false;
}

void tst_RtfReader::loadRichText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, paragraphs);
    QFETCH(bool, formatted);

    QTextDocument document;
    // Content that must not survive: proves loadRichText replaces the document rather than
    // appending to it.
    document.setPlainText(u"previous content"_s);
    QVERIFY(fusato::loadRichText(bytes, &document));
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        blocks.append(block.text());
    QCOMPARE(blocks, paragraphs);
    // readRtf is called on the same document after the load; only its success is compared with the
    // formatted column.
    QCOMPARE(bool(readRtf(bytes, &document)), formatted);
    // After a load the document is unmodified and has nothing to undo, so loading is not an edit a
    // user can take back.
    QVERIFY(!document.isModified());
    QVERIFY(!document.isUndoAvailable());
}

// Bytes that name their encoding by a byte-order mark and break it: the
// offset is that of the byte by which decoding failed, counted from the
// first byte of the mark.
void tst_RtfReader::loadRichTextFailure_data()
{
    QTest::addColumn<QByteArray>("undecodable");
    QTest::addColumn<qsizetype>("offset");

    // Offsets count from the mark's first byte: mark at 0 to 2, "a" at 3, 0xC3 at 4, "(" at 5. The
    // "(" is where decoding fails, so the offset is 5.
    QTest::newRow("utf-8, a lead byte then no follower") << QByteArray("\xEF\xBB\xBF" "a\xC3(") << qsizetype(5);
    // A byte that no character begins with is known as such by the next.
    QTest::newRow("utf-8, far in") << QByteArray("\xEF\xBB\xBF" + QByteArray(5000, 'a') + "\xFF" "b")
                                   << qsizetype(5004);
    // Mark at 0 to 2, "ab" at 3 and 4, 0xE2 at 5 and 0x82 at 6; the input ends inside the
    // character, so the offset is 6, its last byte.
    QTest::newRow("utf-8, cut by the end") << QByteArray("\xEF\xBB\xBF" "ab\xE2\x82") << qsizetype(6);
    // Mark at 0 and 1, "a\0" at 2 and 3, a lone "b" at 4; that lone byte is the offset.
    QTest::newRow("utf-16, an odd byte") << QByteArray("\xFF\xFE" "a\0b", 5) << qsizetype(4);
}

void tst_RtfReader::loadRichTextFailure()
{
    QFETCH(QByteArray, undecodable);
    QFETCH(qsizetype, offset);

    // The fixed messages the user is shown, checked here so that a change to them is noticed.
    QCOMPARE(loadErrorMessage(), u"Erreur au chargement du flux"_s);
    QCOMPARE(saveErrorMessage(), u"Erreur à l'enregistrement du flux"_s);

    QTextDocument document;
    // Bold HTML, so the test can tell afterwards that both the text and its format survived the
    // failed load.
    document.setHtml(u"<b>kept</b>"_s);
    // readRtf sees no "{\rtf" header and answers NotRtf; only loadRichText attempts the plain-text
    // decoding and reports Undecodable with its offset.
    const RtfReadResult result = readRtf(undecodable, &document);
    QVERIFY(!result);
    QCOMPARE(result.status, RtfReadResult::Status::NotRtf);
    const RtfReadResult loaded = fusato::loadRichText(undecodable, &document);
    QVERIFY(!loaded);
    QCOMPARE(loaded.status, RtfReadResult::Status::Undecodable);
    QCOMPARE(loaded.offset, offset);
    QCOMPARE(document.toPlainText(), u"kept"_s);
    // The first fragment is still bold: the failed load left the formats as well as the text.
    QVERIFY(document.begin().begin().fragment().charFormat().fontWeight() >= QFont::Bold);
}

static QByteArray rtfDocument(const QByteArray &body)
{
    // A header with code page 1252, default font 0; font 0 is Arial, font 1 Courier New; colour 0
    // is automatic, 1 red and 2 blue. Bodies refer to \f1, \cf1, \cf2 and similar by these
    // indices.
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
           "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}" + body + "}";
}

static QStringList blockTexts(const QTextDocument &document)
{
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        texts.append(block.text());
    return texts;
}

// The format of the first character of the first occurrence of the text.
static QTextCharFormat formatOf(const QTextDocument &document, const QString &text)
{
    // Selects the first case-sensitive occurrence; when the text is absent the cursor is null and
    // an invalid format goes back, which callers check with isValid().
    QTextCursor cursor = document.find(text, 0, QTextDocument::FindCaseSensitively);
    if (cursor.isNull())
        return {};
    // QTextCursor::charFormat gives the format of the character before the position, so one past
    // the selection's start yields the matched text's first character.
    cursor.setPosition(cursor.selectionStart() + 1);
    return cursor.charFormat();
}

static QTextBlock blockOf(const QTextDocument &document, const QString &text)
{
    // When the text is absent the cursor is null and its block is invalid, which callers check.
    return document.find(text, 0, QTextDocument::FindCaseSensitively).block();
}

void tst_RtfReader::readReplacesContent()
{
    QTextDocument document;
    // A document holding a picture resource, plus a table added by hand, so the next read has both
    // kinds of content to replace.
    QVERIFY(readRtf(readBytes(QFINDTESTDATA("data/rtf/pictures.rtf")), &document));
    const QUrl picture(picturesOf(document).value(0).format.name());
    QVERIFY(document.resource(QTextDocument::ImageResource, picture).isValid());
    QTextCursor(&document).insertTable(2, 2);

    // Reading into the same document must leave only the new text, no table, and no image resource
    // under the old name.
    QVERIFY(readRtf("{\\rtf1 {\\b new}}", &document));
    QCOMPARE(blockTexts(document), QStringList{ u"new"_s });
    QVERIFY(tablesOf(document).isEmpty());
    QVERIFY(!document.resource(QTextDocument::ImageResource, picture).isValid());
    // The read is not undoable, yet undo remains enabled for the edits that follow it.
    QVERIFY(!document.isUndoAvailable());
    QVERIFY(document.isUndoRedoEnabled());
}

void tst_RtfReader::characterFormats_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("points");
    // Tags appear in the same order characterFormats appends them: b, i, underline kind, s,
    // capitals, spacing, super, sub; an empty string means none.
    QTest::addColumn<QString>("styles"); // b i u s, super, sub
    // An invalid QColor, as in none, means the brush property must be absent from the format.
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<QColor>("background");

    const QColor none;
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    // No \f before the text, so \deff1 selects Courier New; with no \fs the size is 12 pt.
    QTest::newRow("defaults: \\deff font, 12 pt")
        << QByteArray("{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}} x}") << u"Courier New"_s << 12.0 << QString() << none << none;
    // With no font table at all the family is Times New Roman.
    QTest::newRow("no font table") << QByteArray("{\\rtf1 x}") << u"Times New Roman"_s << 12.0 << QString() << none << none;
    // \fs counts half points: \fs17 is 8.5 pt.
    QTest::newRow("font and half-points") << rtfDocument("\\f1\\fs17 x") << u"Courier New"_s << 8.5 << QString() << none << none;
    // A font whose name is only control characters is not used; the text falls back to font 0,
    // Arial.
    QTest::newRow("font name of control characters")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 \\'01\\'02;}}\\f1 x}") << u"Arial"_s << 12.0 << QString() << QColor() << QColor();
    // An \f number that the table does not define falls back to the default font.
    QTest::newRow("unknown font number") << rtfDocument("\\f7 x") << u"Arial"_s << 12.0 << QString() << none << none;
    QTest::newRow("styles") << rtfDocument("{\\b\\i\\ul\\strike x}") << u"Arial"_s << 12.0 << u"b i u s"_s << none << none;
    QTest::newRow("styles off") << rtfDocument("\\b\\i\\ul\\strike{\\b0\\i0\\ul0\\strike0 x}") << u"Arial"_s << 12.0 << QString() << none << none;
    QTest::newRow("wave underline") << rtfDocument("{\\ulwave x}") << u"Arial"_s << 12.0 << u"u:wave"_s << none << none;
    QTest::newRow("double underline") << rtfDocument("{\\uldb x}") << u"Arial"_s << 12.0 << u"u:double"_s << none << none;
    QTest::newRow("thick dotted underline") << rtfDocument("{\\ulthd x}") << u"Arial"_s << 12.0 << u"u:thick dotted"_s << none << none;
    QTest::newRow("words underline, then off") << rtfDocument("\\ulw{\\ulw0 x}") << u"Arial"_s << 12.0 << QString() << none << none;
    QTest::newRow("capitals") << rtfDocument("{\\caps x}") << u"Arial"_s << 12.0 << u"caps"_s << none << none;
    QTest::newRow("small capitals") << rtfDocument("{\\scaps x}") << u"Arial"_s << 12.0 << u"small caps"_s << none << none;
    // \expndtw counts twips: 30 twips at 15 twips a pixel is letter spacing 2.
    QTest::newRow("spacing in twips") << rtfDocument("{\\expndtw30 x}") << u"Arial"_s << 12.0 << u"spacing 2"_s << none << none;
    // The later \expndtw0 replaces \expnd-3, and zero spacing sets no property at all.
    QTest::newRow("spacing in quarter points") << rtfDocument("{\\expnd-3\\expndtw0 x}") << u"Arial"_s << 12.0 << QString() << none << none;
    // \expnd counts quarter points: -3 is -0.75 pt, which is -1 pixel at 96 dpi.
    QTest::newRow("condensed") << rtfDocument("{\\expnd-3 x}") << u"Arial"_s << 12.0 << u"spacing -1"_s << none << none;
    QTest::newRow("ulnone") << rtfDocument("{\\uldb\\ulnone x}") << u"Arial"_s << 12.0 << QString() << none << none;
    QTest::newRow("group restores") << rtfDocument("{\\b\\fs40 a}x") << u"Arial"_s << 12.0 << QString() << none << none;
    // \plain drops the font, bold, size and colour that came before it on the same level.
    QTest::newRow("plain resets") << rtfDocument("\\f1\\b\\fs40\\cf1 \\plain x") << u"Arial"_s << 12.0 << QString() << none << none;
    // \highlight2 names blue in the colour table and becomes the background brush.
    QTest::newRow("colours") << rtfDocument("{\\cf1\\highlight2 x}") << u"Arial"_s << 12.0 << QString() << red << blue;
    QTest::newRow("cb as background") << rtfDocument("{\\cb1 x}") << u"Arial"_s << 12.0 << QString() << none << red;
    // \cf0 is the automatic colour, so no foreground brush is set even inside a red group.
    QTest::newRow("cf0 is automatic") << rtfDocument("{\\cf1{\\cf0 x}}") << u"Arial"_s << 12.0 << QString() << none << none;
    // An index past the colour table's end sets no brush.
    QTest::newRow("colour past the table") << rtfDocument("{\\cf9\\highlight9 x}") << u"Arial"_s << 12.0 << QString() << none << none;
    QTest::newRow("super") << rtfDocument("{\\super x}") << u"Arial"_s << 12.0 << u"super"_s << none << none;
    QTest::newRow("sub") << rtfDocument("{\\sub x}") << u"Arial"_s << 12.0 << u"sub"_s << none << none;
    QTest::newRow("nosupersub") << rtfDocument("{\\super\\nosupersub x}") << u"Arial"_s << 12.0 << QString() << none << none;
    // A font and colour table inside a picture group are not the document's; the text after it
    // keeps Arial.
    QTest::newRow("font table inside a picture")
        << rtfDocument("{\\pict\\wmetafile8 01{\\fonttbl{\\f0 Wrong;}}{\\colortbl;\\red0\\green9\\blue0;}02}x")
        << u"Arial"_s << 12.0 << QString() << none << none;
    // A font table met after text still redefines \f0 for what follows it.
    QTest::newRow("font table after text")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 a\\par{\\fonttbl{\\f0 Courier New;}}x}") << u"Courier New"_s << 12.0 << QString() << none << none;
    // The 30-digit \fs does not overflow; the test expects it held to 1638 pt.
    QTest::newRow("30-digit size") << rtfDocument("\\fs123456789012345678901234567890 x") << u"Arial"_s << 1638.0 << QString() << none << none;
}

void tst_RtfReader::characterFormats()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, family);
    QFETCH(qreal, points);
    QFETCH(QString, styles);
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);

    QTextDocument document;
    QVERIFY(readRtf(rtf, &document));
    const QTextCharFormat format = formatOf(document, u"x"_s);
    QVERIFY(format.isValid());
    QCOMPARE(format.fontFamilies().toStringList(), QStringList{ family });
    QCOMPARE(format.fontPointSize(), points);
    QStringList found;
    // Bold means a weight at or above QFont::Bold, not exactly Bold.
    if (format.fontWeight() >= QFont::Bold)
        found << u"b"_s;
    if (format.fontItalic())
        found << u"i"_s;
    // Maps the reader's underline kinds to tags; a kind missing from the map becomes "u:other", so
    // an unexpected kind fails the comparison instead of vanishing.
    static const QHash<RtfUnderline, QString> underlines = {
        {RtfUnderline::Single, u"u"_s}, {RtfUnderline::Wave, u"u:wave"_s}, {RtfUnderline::Double, u"u:double"_s},
        {RtfUnderline::ThickDotted, u"u:thick dotted"_s}};
    if (rtfUnderline(format) != RtfUnderline::None)
        found << underlines.value(rtfUnderline(format), u"u:other"_s);
    if (format.fontStrikeOut())
        found << u"s"_s;
    if (format.fontCapitalization() == QFont::AllUppercase)
        found << u"caps"_s;
    if (format.fontCapitalization() == QFont::SmallCaps)
        found << u"small caps"_s;
    // Only a present property is reported, so absent spacing and zero spacing are told apart.
    if (format.hasProperty(QTextFormat::FontLetterSpacing))
        found << u"spacing %1"_s.arg(format.fontLetterSpacing());
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        found << u"super"_s;
    if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        found << u"sub"_s;
    QCOMPARE(found.join(u' '), styles);
    // The presence of each brush must match the expectation, and when present its colour must
    // match too.
    QCOMPARE(format.hasProperty(QTextFormat::ForegroundBrush), foreground.isValid());
    if (foreground.isValid())
        QCOMPARE(format.foreground().color(), foreground);
    QCOMPARE(format.hasProperty(QTextFormat::BackgroundBrush), background.isValid());
    if (background.isValid())
        QCOMPARE(format.background().color(), background);
}

void tst_RtfReader::paragraphFormats_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("alignment");
    // ParagraphIndents holds left, first-line and right indents in twips, as the "indents" row
    // shows with 720, -360 and 144.
    QTest::addColumn<ParagraphIndents>("indents");
    QTest::addColumn<qreal>("top");
    QTest::addColumn<qreal>("bottom");

    // Alignment is compared as an int after masking to the horizontal flags.
    const int left = Qt::AlignLeft;
    QTest::newRow("default") << rtfDocument("x\\par") << left << ParagraphIndents{} << 0.0 << 0.0;
    QTest::newRow("centred") << rtfDocument("\\qc x\\par") << int(Qt::AlignHCenter) << ParagraphIndents{} << 0.0 << 0.0;
    QTest::newRow("right") << rtfDocument("\\qr x\\par") << int(Qt::AlignRight) << ParagraphIndents{} << 0.0 << 0.0;
    QTest::newRow("justified") << rtfDocument("\\qj x\\par") << int(Qt::AlignJustify) << ParagraphIndents{} << 0.0 << 0.0;
    QTest::newRow("indents") << rtfDocument("\\li720\\fi-360\\ri144 x\\par") << left << ParagraphIndents{ 720, -360, 144 } << 0.0 << 0.0;
    // Twips at 15 a pixel: \sb240 is a top margin of 16 and \sa120 a bottom margin of 8.
    QTest::newRow("spacing") << rtfDocument("\\sb240\\sa120 x\\par") << left << ParagraphIndents{} << 16.0 << 8.0;
    // \pard before the second paragraph drops the centring, indent and spacing set for the first.
    QTest::newRow("pard resets") << rtfDocument("\\qc\\li720\\sb240 a\\par\\pard x\\par") << left << ParagraphIndents{} << 0.0 << 0.0;
    // Without \pard, paragraph properties carry over from one paragraph to the next.
    QTest::newRow("kept to the next paragraph") << rtfDocument("\\qc\\li720 a\\par x\\par") << int(Qt::AlignHCenter) << ParagraphIndents{ 720, 0, 0 } << 0.0 << 0.0;
    // A paragraph property met after the text but before \par still applies to that paragraph.
    QTest::newRow("set mid-paragraph") << rtfDocument("x\\qr\\par") << int(Qt::AlignRight) << ParagraphIndents{} << 0.0 << 0.0;
    // The last paragraph, closed by the document's end instead of \par, keeps its properties.
    QTest::newRow("last paragraph without par") << rtfDocument("a\\par\\qc x") << int(Qt::AlignHCenter) << ParagraphIndents{} << 0.0 << 0.0;
    QTest::newRow("inside a group") << rtfDocument("{\\qr x\\par}") << int(Qt::AlignRight) << ParagraphIndents{} << 0.0 << 0.0;
}

void tst_RtfReader::paragraphFormats()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, alignment);
    QFETCH(ParagraphIndents, indents);
    QFETCH(qreal, top);
    QFETCH(qreal, bottom);

    QTextDocument document;
    QVERIFY(readRtf(rtf, &document));
    const QTextBlock block = blockOf(document, u"x"_s);
    QVERIFY(block.isValid());
    // Vertical flags are masked away so only the horizontal alignment is compared.
    QCOMPARE(int(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask), alignment);
    QCOMPARE(paragraphIndents(block), indents);
    QCOMPARE(block.blockFormat().topMargin(), top);
    QCOMPARE(block.blockFormat().bottomMargin(), bottom);
}

void tst_RtfReader::spacingTabsAndBreaks_data()
{
    QTest::addColumn<QByteArray>("rtf");
    // The block format of "x" as comma-joined parts in a fixed order: line height, tabs, page
    // break; an empty string means none of them.
    QTest::addColumn<QString>("format"); // of the paragraph of "x"

    QTest::newRow("single") << rtfDocument("x\\par") << QString();
    // With \slmult1, \sl counts 240ths of a line: 276/240 is 1.15, so proportional 115; \sl480
    // gives 200.
    QTest::newRow("1.15 lines, as the rich edit control writes it")
        << rtfDocument("\\sl276\\slmult1 x\\par") << u"line proportional 115"_s;
    QTest::newRow("double") << rtfDocument("\\sl480\\slmult1 x\\par") << u"line proportional 200"_s;
    // With \slmult0 a positive \sl is a minimum and a negative one exact: 300 twips is minimum 20,
    // -240 is fixed 16.
    QTest::newRow("at least 15 pt") << rtfDocument("\\sl300\\slmult0 x\\par") << u"line minimum 20"_s;
    QTest::newRow("exactly 12 pt") << rtfDocument("\\sl-240\\slmult0 x\\par") << u"line fixed 16"_s;
    QTest::newRow("reset by pard") << rtfDocument("\\sl276\\slmult1 a\\par\\pard x\\par") << QString();
    // Positions are twips/15: 720 gives 48, 5000 gives 333.33, 6000 gives 400, 7000 gives 466.67.
    // Types follow QTextOption::TabType (0 left, 1 right, 2 centre, 3 delimiter); the leaders
    // shown are "." for \tldot and "-" for \tlhyph.
    QTest::newRow("tab stops with kinds and leaders")
        << rtfDocument("\\tx720\\tqr\\tldot\\tx5000\\tqc\\tx6000\\tqdec\\tlhyph\\tx7000 x\\par")
        << u"tabs 48:0: 333.33:1:. 400:2: 466.67:3:-"_s;
    // The bar tab at 300 makes no stop, and the right alignment given before it is not carried to
    // the stop at 600, which is left at 40.
    QTest::newRow("a bar tab is no stop") << rtfDocument("\\tqr\\tb300\\tx600 x\\par") << u"tabs 40:0:"_s;
    QTest::newRow("tabs kept to the next paragraph") << rtfDocument("\\tx720 a\\par x\\par") << u"tabs 48:0:"_s;
    QTest::newRow("page break before") << rtfDocument("\\pagebb x\\par") << u"new page"_s;
    QTest::newRow("page break") << rtfDocument("a\\page x\\par") << u"new page"_s;
}

void tst_RtfReader::spacingTabsAndBreaks()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, format);
    QTextDocument document;
    QVERIFY(readRtf(rtf, &document));
    // Finds the block whose whole text is "x", which may follow other paragraphs.
    QTextBlock block = document.begin();
    while (block.isValid() && block.text() != u"x")
        block = block.next();
    QVERIFY(block.isValid());
    const QTextBlockFormat found = block.blockFormat();
    QStringList parts;
    // Indexed by lineHeightType(), in the order of QTextBlockFormat's line height types.
    static const char *const kHeights[] = {"single", "proportional", "fixed", "minimum", "distance"};
    if (found.hasProperty(QTextFormat::LineHeightType))
        parts << u"line %1 %2"_s.arg(QLatin1StringView(kHeights[found.lineHeightType()])).arg(found.lineHeight());
    if (!found.tabPositions().isEmpty()) {
        QStringList tabs;
        // The reader's TabLeaders property: one character for each tab stop, a space meaning no
        // leader.
        const QString leaders = found.stringProperty(TabLeaders);
        for (qsizetype i = 0; i < found.tabPositions().size(); ++i) {
            const QTextOption::Tab tab = found.tabPositions().at(i);
            // Each position is printed with two decimals, then a trailing point and zeros are
            // removed: 48.00 becomes 48, 333.33 stays.
            tabs << u"%1:%2:%3"_s.arg(QString::number(tab.position, 'f', 2).remove(QRegularExpression(u"\\.?0+$"_s)))
                        .arg(int(tab.type)).arg(i < leaders.size() && !leaders.at(i).isSpace() ? QString(leaders.at(i)) : QString());
        }
        parts << u"tabs "_s + tabs.join(u' ');
    }
    if (found.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        parts << u"new page"_s;
    QCOMPARE(parts.join(u", "), format);
}

void tst_RtfReader::text_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("blocks");

    // \par splits blocks, \line becomes U+2028 inside the block, \tab a tab character.
    QTest::newRow("par and line") << rtfDocument("a\\par b\\line c\\tab d") << QStringList{ u"a"_s, u"b\u2028c\td"_s };
    // A closing \par makes no empty trailing paragraph.
    QTest::newRow("final par makes no empty paragraph") << rtfDocument("a\\par") << QStringList{ u"a"_s };
    QTest::newRow("empty paragraphs") << rtfDocument("a\\par\\par\\par b") << QStringList{ u"a"_s, QString(), QString(), u"b"_s };
    // An empty body still gives one empty block, as every QTextDocument has.
    QTest::newRow("empty document") << rtfDocument("") << QStringList{ QString() };
    // A backslash directly before a line break counts as a paragraph break, with LF or CR LF.
    QTest::newRow("backslash newline") << rtfDocument("a\\\nb\\\r\nc") << QStringList{ u"a"_s, u"b"_s, u"c"_s };
    // Raw line breaks in the source are not text and join nothing.
    QTest::newRow("line ends are no text") << rtfDocument("a\r\nb\nc\rd") << QStringList{ u"abcd"_s };
    QTest::newRow("raw tab") << rtfDocument("a\tb") << QStringList{ u"a\tb"_s };
    QTest::newRow("escaped symbols") << rtfDocument("\\{\\}\\\\") << QStringList{ u"{}\\"_s };
    // \~ becomes a no-break space, \- a soft hyphen and \_ a non-breaking hyphen.
    QTest::newRow("symbols") << rtfDocument("\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~\\-\\_")
                             << QStringList{ u"—–•‘’“”\u00A0\u00AD\u2011"_s };
    // \page and \sect each start a new paragraph.
    QTest::newRow("page and sect") << rtfDocument("a\\page b\\sect c") << QStringList{ u"a"_s, u"b"_s, u"c"_s };
    // The hidden group becomes a single object character instead of its text.
    QTest::newRow("hidden text") << rtfDocument("a{\\v hidden}b") << QStringList{ u"a\uFFFCb"_s };
    // Information, generator, header, footer, style sheet, starred unknown and bookmark groups
    // leave no text, nested groups included.
    QTest::newRow("skipped destinations")
        << rtfDocument("{\\info{\\title T}}{\\*\\generator G;}{\\header H}{\\footer F}{\\stylesheet{\\s1 S;}}"
                       "{\\*\\unknown U{\\b nested}}{\\*\\bkmkstart B}x")
        << QStringList{ u"x"_s };
    // An unknown control word without the star is ignored, and the text of its group is kept.
    QTest::newRow("unknown words, their text kept") << rtfDocument("{\\madeupword x}\\madeup2 y") << QStringList{ u"xy"_s };
    // The footnote becomes one object character after "a"; the \chftn marks leave no digit in the
    // text.
    QTest::newRow("footnote mark") << rtfDocument("a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} note}") << QStringList{ u"a\uFFFC"_s };
    // The field's instruction is dropped and only its result is kept.
    QTest::newRow("field result") << rtfDocument("{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}") << QStringList{ u"3"_s };
    // List labels from \pntext are not paragraph text.
    QTest::newRow("label is no text") << rtfDocument("{\\pntext\\f0 1.\\tab}x") << QStringList{ u"x"_s };
    QTest::newRow("breaks and NUL escaped") << rtfDocument("a\\'0d\\'0a\\'00b\\u10?c\\u8233?d\\u-560?e") << QStringList{ u"abcde"_s };
    QTest::newRow("other control characters escaped") << rtfDocument("a\\'1fb\\u8?c") << QStringList{ u"a\x1f" "b\x08" "c"_s };
    // Text after the brace that closes the document is not read, whether more braces or letters
    // follow.
    QTest::newRow("extra closing brace ends") << QByteArray("{\\rtf1 a}}}b") << QStringList{ u"a"_s };
    QTest::newRow("text after the document") << QByteArray("{\\rtf1 a}\r\nb{c}") << QStringList{ u"a"_s };
    // Unclosed groups at the end still give their text.
    QTest::newRow("missing closing braces") << QByteArray("{\\rtf1 {\\b a{\\i b") << QStringList{ u"ab"_s };
    QTest::newRow("unicode") << rtfDocument("\\u233?t\\u233?") << QStringList{ u"été"_s };
    QTest::newRow("uc0") << rtfDocument("\\uc0\\u233 x") << QStringList{ u"éx"_s };
    QTest::newRow("uc2 skips two bytes") << rtfDocument("\\uc2\\u233\\'81\\'40x") << QStringList{ u"éx"_s };
    QTest::newRow("uc is group-scoped") << rtfDocument("{\\uc2 a}\\u233?x") << QStringList{ u"aéx"_s };
    // The skip count stops at the group's closing brace: "xy" after it is kept.
    QTest::newRow("skip stops at a group end") << rtfDocument("{\\uc3\\u233}xy") << QStringList{ u"éxy"_s };
    // An escaped byte counts as one fallback byte, so \'91 is skipped.
    QTest::newRow("fallback is a real byte") << rtfDocument("\\uc1\\u8216\\'91x") << QStringList{ u"‘x"_s };
    QTest::newRow("negative u") << rtfDocument("\\u-3913 ?") << QStringList{ u"\uF0B7"_s };
    QTest::newRow("surrogate pair") << rtfDocument("\\u-10179?\\u-9047?") << QStringList{ u"💩"_s };
    // A value beyond the 16-bit range is dropped; its "?" fallback is skipped too.
    QTest::newRow("u out of range") << rtfDocument("\\u-70000?x") << QStringList{ u"x"_s };
    QTest::newRow("ansicpg1251") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}") << QStringList{ u"При"_s };
    // The font's charset decides the code page for its text, over the \ansicpg given in the
    // header.
    QTest::newRow("fcharset wins over ansicpg")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset238 Arial CE;}}\\f0 \\'8a\\'e8}") << QStringList{ u"Šč"_s };
    // A double-byte code page joins a lead byte and a trail byte into one character.
    QTest::newRow("double-byte pair") << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}") << QStringList{ u"あ"_s };
    // The trail byte may come escaped or as a literal character in the source.
    QTest::newRow("double-byte, literal trail byte") << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'83\\'5c\\'83e}") << QStringList{ u"ソテ"_s };
    QTest::newRow("double-byte font charset")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 \\'d6\\'d0a}") << QStringList{ u"中a"_s };
    // A \ansicpg inside a picture group does not change the code page of the text after it.
    QTest::newRow("code page inside a picture")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\pict\\wmetafile8\\ansicpg1252 01}\\'cf}") << QStringList{ u"\uFFFCП"_s };
    QTest::newRow("korean") << QByteArray("{\\rtf1\\ansi\\ansicpg949 \\'c7\\'d1}") << QStringList{ u"한"_s };
    // A lead byte with no trail before \par becomes U+FFFD, and the next paragraph reads on
    // normally.
    QTest::newRow("lone lead byte") << QByteArray("{\\rtf1\\ansi\\ansicpg932 a\\'82\\par b}") << QStringList{ u"a\uFFFD"_s, u"b"_s };
    // Under a symbol charset each byte keeps its own value as the character code.
    QTest::newRow("symbol font keeps bytes")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset2 Symbol;}}\\f1 \\'b7a}") << QStringList{ u"\u00B7a"_s };
    // \bin3 skips exactly the three raw bytes after its delimiting space, the braces and backslash
    // included, so the next "b" is text.
    QTest::newRow("bin data skipped") << rtfDocument("a\\bin3 {}\\b") << QStringList{ u"ab"_s };
    {
        // The built-in Windows-1252 table against the system's converter.
        QByteArray escapes;
        // Escapes for every byte from 0x80 to 0xFF next to the same bytes raw, to compare the
        // reader's decoding with the converter's.
        QByteArray bytes;
        for (int b = 0x80; b < 0x100; ++b) {
            escapes += "\\'" + QByteArray::number(b, 16);
            bytes += char(b);
        }
        // The converter made by makeCodePageDecoder is the reference for the reader's own table;
        // QVERIFY in a data function stops building rows if none can be made.
        const auto cp1252 = rtf::makeCodePageDecoder(1252);
        QVERIFY(cp1252);
        QTest::newRow("every 8-bit byte of 1252") << rtfDocument(escapes) << QStringList{ cp1252->decode(bytes) };
    }
    // A \bin count past the input's end consumes the rest, so only "a" is left.
    QTest::newRow("bin past the end") << rtfDocument("a\\bin2000000000 xyz") << QStringList{ u"a"_s };
}

void tst_RtfReader::text()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, blocks);

    QTextDocument document;
    QVERIFY(readRtf(rtf, &document));
    QCOMPARE(blockTexts(document), blocks);
}

// Code pages of real files, through the text and the font names, which
// the plain-text comparison does not see.
void tst_RtfReader::codePages_data()
{
    // The corpus file, a text to find in it, and the family its first character must carry.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");

    QTest::newRow("czech, fcharset238 under ansicpg1252") << u"wordpad-msftedit-czech-charset238.rtf"_s << u"Článek týdne"_s << u"Calibri"_s;
    QTest::newRow("polish, ansicpg1250") << u"wordpad-msftedit-polish-cp1250.rtf"_s << u"ZAŻÓŁĆ GĘŚLĄ JAŹŃ"_s << u"Arial CE"_s;
    QTest::newRow("korean font name in cp949") << u"wordpad-riched20-korean-cp949.rtf"_s << u"MS Project Addin"_s << u"맑은 고딕"_s;
    QTest::newRow("chinese, fcharset134") << u"wordpad-msftedit-chinese-bullets.rtf"_s << u"新功能"_s << u"宋体"_s;
    QTest::newRow("japanese, fcharset128") << u"wordpad-riched20-cjk-font-charsets.rtf"_s << u"要やフぎば要立"_s << u"MS PGothic"_s;
    QTest::newRow("chinese beside japanese") << u"wordpad-riched20-cjk-font-charsets.rtf"_s << u"。惑"_s << u"SimSun"_s;
    QTest::newRow("japanese, openoffice") << u"openoffice32-japanese-lists.rtf"_s << u"ゾルゲと尾崎、淡々と最期"_s << u"Times New Roman"_s;
    QTest::newRow("gothic surrogate pairs") << u"word2010-lists-table-fields.rtf"_s << u"𐌲𐌿𐍄𐌹𐍃𐌺"_s << u"Arial"_s;
    QTest::newRow("emoji surrogate pair") << u"wordpad-riched20-emoji-surrogates.rtf"_s << u"💩"_s << u"Segoe UI Symbol"_s;
}

void tst_RtfReader::codePages()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(QString, family);

    QTextDocument document;
    QVERIFY(readRtf(readBytes(m_corpus.filePath(file)), &document));
    const QTextCharFormat format = formatOf(document, text);
    QVERIFY2(format.isValid(), qPrintable(document.toPlainText().left(300)));
    QCOMPARE(format.fontFamilies().toStringList(), QStringList{ family });
}

// One line per paragraph: its text, then its list's style, level, prefix,
// suffix and start, and a letter naming the list (A for the first).
static QStringList describeLists(const QTextDocument &document)
{
    // Lists are kept in the order first met, so a list's letter is its index there: A for the
    // first, B for the second.
    QStringList lines;
    QList<QTextList *> lists;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Empty paragraphs outside lists are skipped; empty list items are kept.
        if (block.text().isEmpty() && !block.textList())
            continue;
        QString line = block.text();
        if (QTextList *list = block.textList()) {
            if (!lists.contains(list))
                lists.append(list);
            const QTextListFormat format = list->format();
            // Style, ListLevel, prefix, suffix, start (1 when ListStart is absent) and the list's
            // letter, separated by single spaces.
            line += u" | %1 %2 '%3' '%4' %5 %6"_s
                        .arg(format.style())
                        .arg(format.intProperty(ListLevel))
                        .arg(format.numberPrefix(), format.numberSuffix())
                        .arg(format.hasProperty(ListStart) ? format.intProperty(ListStart) : 1)
                        .arg(QChar(char16_t(u'A' + lists.indexOf(list))));
        }
        lines.append(line);
    }
    return lines;
}

void tst_RtfReader::lists_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("lines");

    const int disc = QTextListFormat::ListDisc;
    const int square = QTextListFormat::ListSquare;
    const int decimal = QTextListFormat::ListDecimal;
    // Builds a line in exactly the shape describeLists writes, so rows read as the expected list.
    auto item = [](const QString &text, int style, int level, const QString &prefix, const QString &suffix, int start, char16_t list) {
        return u"%1 | %2 %3 '%4' '%5' %6 %7"_s.arg(text).arg(style).arg(level).arg(prefix, suffix).arg(start).arg(QChar(list));
    };

    // The legacy labels give a bullet list A and a separate numbered list B, with plain paragraphs
    // between.
    QTest::newRow("wordpad bullets and numbers")
        << readBytes(m_corpus.filePath(u"wordpad-riched20-bullets-pntext.rtf"_s))
        << QStringList{ u"Paragraph"_s, item(u"Bullet"_s, disc, 0, {}, {}, 1, u'A'), item(u"Bullet 2"_s, disc, 0, {}, {}, 1, u'A'),
                        u"Paragraph 2"_s, item(u"List 1"_s, decimal, 0, {}, u"."_s, 1, u'B'),
                        item(u"List 2"_s, decimal, 0, {}, u"."_s, 1, u'B') };
    QTest::newRow("word listtable")
        << readBytes(m_corpus.filePath(u"openoffice34-german-lists.rtf"_s))
        << QStringList{ u"A short ordered list:"_s, item(u"one"_s, decimal, 0, {}, u"."_s, 1, u'A'),
                        item(u"two"_s, decimal, 0, {}, u"."_s, 1, u'A'), item(u"three"_s, decimal, 0, {}, u"."_s, 1, u'A'),
                        u"A short unordered list:"_s, item(u"first"_s, disc, 0, {}, {}, 1, u'B'),
                        item(u"second"_s, disc, 0, {}, {}, 1, u'B'), item(u"third"_s, disc, 0, {}, {}, 1, u'B') };
    QTest::newRow("nested levels")
        << readBytes(m_corpus.filePath(u"textedit-nested-list.rtf"_s))
        << QStringList{ item(u"one"_s, disc, 0, {}, {}, 1, u'A'), item(u"two"_s, disc, 0, {}, {}, 1, u'A'),
                        item(u"sub"_s, disc, 1, {}, {}, 1, u'B'), item(u"new list"_s, disc, 0, {}, {}, 1, u'C') };
    // \pnucltr gives upper-case letters, \pntxtb the prefix "(", \pntxta the suffix ")"; \pard
    // before c ends the list.
    QTest::newRow("legacy letters and prefix")
        << rtfDocument("{\\pntext A)\\tab}{\\*\\pn\\pnlvlbody\\pnucltr\\pnstart1{\\pntxtb (}{\\pntxta )}}a\\par"
                       "{\\pntext B)\\tab}b\\par\\pard c\\par")
        << QStringList{ item(u"a"_s, QTextListFormat::ListUpperAlpha, 0, u"("_s, u")"_s, 1, u'A'),
                        item(u"b"_s, QTextListFormat::ListUpperAlpha, 0, u"("_s, u")"_s, 1, u'A'), u"c"_s };
    // Shared list table: list 5 has lower letters closed by ")" and a bullet second level; list 6
    // is decimal from 4 with "(" and "."; list 7 is decimal with "Chapter " and " :". As the rows
    // show, \leveltext holds a length byte and then text in which \'00 marks where the number
    // goes.
    const QByteArray listTable =
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'00);}{\\levelnumbers\\'01;}}"
        "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3929 ?;}}\\listid5}"
        "{\\list{\\listlevel\\levelnfc0\\levelstartat4{\\leveltext\\'03(\\'00.;}}\\listid6}"
        "{\\list{\\listlevel\\levelnfc0{\\leveltext\\'0bChapter \\'00 :;}}\\listid7}}"
        "{\\*\\listoverridetable{\\listoverride\\listid5\\ls1}{\\listoverride\\listid6\\ls2}{\\listoverride\\listid7\\ls3}}";
    // Level 1 becomes its own QTextList B, drawn as squares; c returns to list A at level 0.
    QTest::newRow("word levels and styles")
        << rtfDocument(listTable + "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1 c\\par\\pard\\ls2 d\\par")
        << QStringList{ item(u"a"_s, QTextListFormat::ListLowerAlpha, 0, {}, u")"_s, 1, u'A'), item(u"b"_s, square, 1, {}, {}, 1, u'B'),
                        item(u"c"_s, QTextListFormat::ListLowerAlpha, 0, {}, u")"_s, 1, u'A'),
                        item(u"d"_s, decimal, 0, u"("_s, u"."_s, 4, u'C') };
    // An escaped semicolon in the level text is part of the suffix, not the end of the text.
    QTest::newRow("semicolon suffix")
        << rtfDocument("{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00\\'3b;}}\\listid1}}"
                       "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1 a\\par")
        << QStringList{ item(u"a"_s, decimal, 0, {}, u";"_s, 1, u'A') };
    QTest::newRow("long level text")
        << rtfDocument(listTable + "\\pard\\ls3 a\\par")
        << QStringList{ item(u"a"_s, decimal, 0, u"Chapter "_s, u" :"_s, 1, u'A') };
    // A list from the table goes on after an ordinary paragraph: c is still in list A, starting at
    // 4.
    QTest::newRow("word list goes on after a paragraph")
        << rtfDocument(listTable + "\\pard\\ls2{\\listtext (4.\\tab}a\\par\\pard b\\par\\pard\\ls2{\\listtext (5.\\tab}c\\par")
        << QStringList{ item(u"a"_s, decimal, 0, u"("_s, u"."_s, 4, u'A'), u"b"_s, item(u"c"_s, decimal, 0, u"("_s, u"."_s, 4, u'A') };
    // A legacy list restarts after an ordinary paragraph: c opens a new list B.
    QTest::newRow("legacy list restarts after a paragraph")
        << rtfDocument("{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}a\\par\\pard b\\par"
                       "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}c\\par")
        << QStringList{ item(u"a"_s, decimal, 0, {}, u"."_s, 1, u'A'), u"b"_s, item(u"c"_s, decimal, 0, {}, u"."_s, 1, u'B') };
    // The same list style in another cell gives a new QTextList, B.
    QTest::newRow("lists in table cells")
        << rtfDocument(listTable + "\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\ls1 a\\par\\ls1 b\\cell\\pard\\intbl\\ls1 c\\cell\\row\\pard")
        << QStringList{ item(u"a"_s, QTextListFormat::ListLowerAlpha, 0, {}, u")"_s, 1, u'A'),
                        item(u"b"_s, QTextListFormat::ListLowerAlpha, 0, {}, u")"_s, 1, u'A'),
                        item(u"c"_s, QTextListFormat::ListLowerAlpha, 0, {}, u")"_s, 1, u'B') };
    // Without any definition the list is taken from the label: a round bullet gives a disc; "2)"
    // gives decimal with suffix ")" starting at 2.
    QTest::newRow("label without a list definition")
        << rtfDocument("{\\listtext\\u9679 \\tab}a\\par{\\listtext 2)\\tab}b\\par")
        << QStringList{ item(u"a"_s, disc, 0, {}, {}, 1, u'A'), item(u"b"_s, decimal, 0, {}, u")"_s, 2, u'B') };
    // The label "ix." of a roman list gives start 9.
    QTest::newRow("roman label read as roman")
        << rtfDocument("{\\pntext ix.\\tab}{\\*\\pn\\pnlvlbody\\pnlcrm{\\pntxta .}}a\\par{\\pntext x.\\tab}b\\par")
        << QStringList{ item(u"a"_s, QTextListFormat::ListLowerRoman, 0, {}, u"."_s, 9, u'A'),
                        item(u"b"_s, QTextListFormat::ListLowerRoman, 0, {}, u"."_s, 9, u'A') };
    // The prefix and suffix are cut from the label, leaving "6" as the number: "'60 2." minus "'"
    // and "0 2.".
    QTest::newRow("suffix starting with a digit")
        << rtfDocument("{\\pntext '60 2.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxtb '}{\\pntxta 0 2.}}a\\par")
        << QStringList{ item(u"a"_s, decimal, 0, u"'"_s, u"0 2."_s, 6, u'A') };
    // The letter label "(c)" gives start 3.
    QTest::newRow("letter label")
        << rtfDocument("{\\pntext (c)\\tab}{\\*\\pn\\pnlvlbody\\pnlcltr{\\pntxtb (}{\\pntxta )}}a\\par")
        << QStringList{ item(u"a"_s, QTextListFormat::ListLowerAlpha, 0, u"("_s, u")"_s, 3, u'A') };
    QTest::newRow("body level without a number type")
        << rtfDocument("{\\pntext 4.\\tab}{\\*\\pn\\pnlvlbody{\\pntxta .}}a\\par")
        << QStringList{ item(u"a"_s, decimal, 0, {}, u"."_s, 4, u'A') };
    // A start beyond the largest value is held at 32767.
    QTest::newRow("start past Word's count")
        << rtfDocument("{\\listtext 99999999.\\tab}a\\par")
        << QStringList{ item(u"a"_s, decimal, 0, {}, u"."_s, 32767, u'A') };
    // \ls9 names no definition and no label comes with it, so no list is made.
    QTest::newRow("no list without a label or definition") << rtfDocument("\\ls9 a\\par") << QStringList{ u"a"_s };
}

void tst_RtfReader::lists()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, lines);
    QVERIFY(!rtf.isEmpty());

    QTextDocument document;
    QVERIFY(readRtf(rtf, &document));
    QCOMPARE(describeLists(document), lines);
}

void tst_RtfReader::listIndents()
{
    QTextDocument document;
    // \li720 is a left margin of 48, and \fi-360 is kept in the ListFirstLineIndent property, not
    // as the block's text indent.
    QVERIFY(readRtf(rtfDocument("{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li720\\ri100 a\\par"), &document));
    const QTextBlock block = document.begin();
    QVERIFY(block.textList());
    // The list format's own indent is 0, so Qt adds no list indent on top of the left margin.
    QCOMPARE(block.textList()->format().indent(), 0);
    QCOMPARE(block.blockFormat().textIndent(), 0.0);
    QCOMPARE(block.blockFormat().leftMargin(), 48.0);
    QCOMPARE(block.blockFormat().intProperty(ListFirstLineIndent), -360);
    QCOMPARE(paragraphIndents(block), (ParagraphIndents{ 720, -360, 100 }));
}

static QList<QTextTable *> tablesOf(const QTextDocument &document)
{
    QList<QTextTable *> tables;
    // Only direct children of the root frame: tables nested inside cells are not listed.
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        if (auto table = qobject_cast<QTextTable *>(frame))
            tables.append(table);
    }
    return tables;
}

static QString cellText(QTextTable *table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    // Selects from the cell's first to last cursor position, covering all of its paragraphs.
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    // Paragraph breaks become "|" so a cell with several paragraphs compares as one string.
    return cursor.selectedText().replace(QChar::ParagraphSeparator, u'|');
}

void tst_RtfReader::tables_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("tableCount");
    // Each row's cells joined by " / ", padded cells included.
    QTest::addColumn<QStringList>("firstTable"); // rows, cells separated by " / "
    QTest::addColumn<QList<qreal>>("widths");
    QTest::addColumn<QStringList>("outside");    // the paragraphs around the tables

    // The word2003 row's second cell holds two paragraphs, joined by "|".
    QTest::newRow("word 2003")
        << readBytes(m_corpus.filePath(u"word2003-lists-table.rtf"_s)) << 1
        << QStringList{ u"Cell 1 / Cell 2|More in cell 2 / Cell 3"_s, u"Next row / Next row  / Next row"_s }
        << QList<qreal>{ 196.8, 196.8, 196.8 } << QStringList();
    QTest::newRow("wordpad")
        << readBytes(m_corpus.filePath(u"wordpad-msftedit-table.rtf"_s)) << 1
        << QStringList{ u"a / b"_s, u"c / d"_s, u"ä / ë"_s, u"ö / ü"_s } << QList<qreal>{ 319.2, 319.2 } << QStringList();
    // \trleft-108 with edges at 1392 and 2892: (1392 + 108)/15 = 100 and (2892 - 1392)/15 = 100.
    // The first row has two cells, so it is padded with an empty third.
    QTest::newRow("uneven rows")
        << rtfDocument("before\\par\\trowd\\trleft-108\\cellx1392\\cellx2892\\intbl a\\cell b\\cell\\row"
                       "\\trowd\\trleft-108\\cellx1392\\cellx2892\\cellx4392\\intbl c\\cell d\\cell e\\cell\\row\\pard after\\par")
        << 1 << QStringList{ u"a / b / "_s, u"c / d / e"_s } << QList<qreal>{ 100, 100, 100 }
        << QStringList{ u"before"_s, u"after"_s };
    // Two separate tables with a paragraph between them; the first is one column 1000/15 wide.
    QTest::newRow("two tables")
        << rtfDocument("\\trowd\\cellx1000\\intbl a\\cell\\row\\pard between\\par\\trowd\\cellx1000\\intbl b\\cell\\row\\pard")
        << 2 << QStringList{ u"a"_s } << QList<qreal>{ 1000 / 15.0 } << QStringList{ u"between"_s };
    // \trowd and \cellx inside the picture do not change the row: one cell, 1500/15 = 100 wide.
    QTest::newRow("row words inside a picture")
        << rtfDocument("\\trowd\\cellx1500\\intbl a{\\pict\\wmetafile8\\trowd\\cellx99 01}\\cell\\row\\pard")
        << 1 << QStringList{ u"a\uFFFC"_s } << QList<qreal>{ 100 } << QStringList();
    // Cells without \intbl still form a table; the widths are not checked.
    QTest::newRow("cell without intbl")
        << rtfDocument("a\\cell b\\cell\\row") << 1 << QStringList{ u"a / b"_s } << QList<qreal>() << QStringList();
}

void tst_RtfReader::tables()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, tableCount);
    QFETCH(QStringList, firstTable);
    QFETCH(QList<qreal>, widths);
    QFETCH(QStringList, outside);
    QVERIFY(!rtf.isEmpty());

    QTextDocument document;
    QVERIFY(readRtf(rtf, &document));
    const QList<QTextTable *> tables = tablesOf(document);
    QCOMPARE(tables.size(), tableCount);
    QTextTable *table = tables.first();
    QStringList rows;
    for (int row = 0; row < table->rows(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columns(); ++column)
            cells.append(cellText(table, row, column));
        rows.append(cells.join(u" / "));
    }
    QCOMPARE(rows, firstTable);
    QList<qreal> found;
    for (const QTextLength &length : table->format().columnWidthConstraints()) {
        // Every column width must be a fixed length, in pixels.
        QCOMPARE(length.type(), QTextLength::FixedLength);
        found.append(length.rawValue());
    }
    if (!widths.isEmpty())
        QCOMPARE(found, widths);
    if (!outside.isEmpty()) {
        QStringList paragraphs;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            // Paragraphs with text that are not inside a table.
            if (!block.text().isEmpty() && !QTextCursor(block).currentTable())
                paragraphs.append(block.text());
        }
        QCOMPARE(paragraphs, outside);
    }
}

// Word's nested tables: paragraphs that say how deep they stand (\itapN),
// cells that end with \nestcell, and each row's definition after its cells
// ({\*\nesttableprops ...\nestrow}), with the text for older readers
// ({\nonesttables ...}) beside it.
void tst_RtfReader::nestedTables_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QList<qreal>>("innerWidths"); // of the first nested table

    // One nested row: its paragraph at the given depth, its cells, then its definition in
    // \nesttableprops closed by \nestrow, then a \nonesttables paragraph for older readers, which
    // must leave no text.
    const auto nestedRow = [](int depth, const QByteArray &cells, const QByteArray &definition) -> QByteArray {
        const QByteArray itap = "\\pard\\intbl\\itap" + QByteArray::number(depth) + ' ';
        return itap + cells + "{\\*\\nesttableprops\\trowd" + definition + "\\nestrow}{\\nonesttables\\par}\r\n";
    };
    // Inner widths 1000/15 and (2500 - 1000)/15. In the expected strings brackets enclose tables,
    // " | " separates cells, " // " rows and ¶ paragraph breaks.
    QTest::newRow("two levels")
        << rtfDocument("\\trowd\\cellx3000\\cellx6000\\pard\\intbl a\\par\r\n"
                       + nestedRow(2, "n1\\nestcell n2\\nestcell", "\\cellx1000\\cellx2500")
                       + nestedRow(2, "n3\\nestcell n4\\nestcell", "\\cellx1000\\cellx2500")
                       + "\\pard\\intbl\\cell b\\cell\\row\\pard after\\par")
        << QStringList{u"[a¶[n1 | n2 // n3 | n4]¶ | b]"_s} << QList<qreal>{1000 / 15.0, 1500 / 15.0};
    // The first nested table found is the depth-2 one: edges 3000 and 5000 give 3000/15 and
    // 2000/15.
    QTest::newRow("three levels")
        << rtfDocument("\\trowd\\cellx6000\r\n"
                       + nestedRow(3, "x\\nestcell y\\nestcell", "\\cellx1000\\cellx2000")
                       + nestedRow(2, "\\nestcell z\\nestcell", "\\cellx3000\\cellx5000")
                       + "\\pard\\intbl\\cell\\row\\pard")
        << QStringList{u"[[[x | y]¶ | z]¶]"_s} << QList<qreal>{3000 / 15.0, 2000 / 15.0};
    // A one-cell row over a two-cell row: the heading spans both columns.
    QTest::newRow("rows of their own cells")
        << rtfDocument("\\trowd\\cellx6000\r\n" + nestedRow(2, "head\\nestcell", "\\cellx2000")
                       + nestedRow(2, "e\\nestcell f\\nestcell", "\\cellx1000\\cellx2000")
                       + "\\pard\\intbl\\cell\\row\\pard")
        << QStringList{u"[[head{2} // e | f]¶]"_s} << QList<qreal>{1000 / 15.0, 1000 / 15.0};
    // A nested table inside the first of two merged cells.
    QTest::newRow("in a merged cell")
        << rtfDocument("\\trowd\\clmgf\\cellx2000\\clmrg\\cellx4000\r\n" + nestedRow(2, "p\\nestcell q\\nestcell", "\\cellx1000\\cellx2000")
                       + "\\pard\\intbl\\cell\\pard\\intbl\\cell\\row\r\n"
                       + "\\trowd\\cellx2000\\cellx4000\\pard\\intbl c\\cell d\\cell\\row\\pard")
        << QStringList{u"[[p | q]¶{2} // c | d]"_s} << QList<qreal>{1000 / 15.0, 1000 / 15.0};
    QTest::newRow("after and before text in a cell, between tables")
        << rtfDocument("before\\par\\trowd\\cellx3000\\pard\\intbl avant\\par\r\n" + nestedRow(2, "n\\nestcell", "\\cellx1000")
                       + "\\pard\\intbl apr\\'e8s\\cell\\row\\pard between\\par"
                       + "\\trowd\\cellx3000\\pard\\intbl\\par\r\n" + nestedRow(2, "m\\nestcell", "\\cellx1500")
                       + "\\pard\\intbl\\cell\\row\\pard")
        << QStringList{u"[avant¶[n]¶après]"_s, u"[¶[m]¶]"_s} << QList<qreal>{1000 / 15.0};
    // Nested cells whose row is never defined still form a table.
    QTest::newRow("nested row never ended")
        << rtfDocument("\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\itap2 n1\\nestcell n2\\nestcell"
                       "\\pard\\intbl\\cell b\\cell\\row\\pard")
        << QStringList{u"[[n1 | n2]¶ | b]"_s} << QList<qreal>();
    // Input that ends inside a nested cell keeps what was read so far.
    QTest::newRow("input ending in a nested cell")
        << rtfDocument("\\trowd\\cellx3000\\pard\\intbl\\itap2 n1\\nestcell n2")
        << QStringList{u"[[n1 | n2]¶]"_s} << QList<qreal>();
    // \nestcell and \nestrow outside any table still build a nested table.
    QTest::newRow("a nested cell's end outside tables")
        << rtfDocument("a\\nestcell b\\nestrow c\\par") << QStringList{u"[[a | b // c | ]¶]"_s} << QList<qreal>();
    // Deeper than the deepest table, the rest is read into its cells.
    QByteArray deep = "\\trowd\\cellx9000";
    // The expected structure is built alongside the input.
    QString flattened = u"["_s;
    QStringList deepest;
    // Depths 2 to 40: up to kMaxTableDepth each level opens a table; deeper cells' text is
    // collected instead.
    for (int depth = 2; depth <= 40; ++depth) {
        deep += "\\pard\\intbl\\itap" + QByteArray::number(depth) + " d" + QByteArray::number(depth) + "\\nestcell ";
        if (depth <= kMaxTableDepth)
            flattened += u"[d%1 | "_s.arg(depth);
        else
            deepest.append(u"d%1"_s.arg(depth));
    }
    // The deeper texts, joined by ¶, end the deepest cell; then each nested level closes with
    // "]¶", and the outer table with "]".
    flattened += deepest.join(u'¶') + u"]¶"_s.repeated(kMaxTableDepth - 1) + u']';
    QTest::newRow("deeper than the deepest table")
        << rtfDocument(deep + "\\pard\\intbl\\cell\\row\\pard") << QStringList{flattened} << QList<qreal>();
}

void tst_RtfReader::nestedTables()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, tables);
    QFETCH(QList<qreal>, innerWidths);

    QTextDocument document;
    QVERIFY(readRtf(rtf, &document));
    QCOMPARE(test::tableStructure(document), tables);
    if (innerWidths.isEmpty())
        return;
    const QTextTable *outer = tablesOf(document).constFirst();
    const QTextTable *inner = nullptr;
    // The first nested table is the first table among the outer table's child frames.
    for (const QTextFrame *frame : outer->childFrames()) {
        if ((inner = qobject_cast<const QTextTable *>(frame)))
            break;
    }
    QVERIFY(inner);
    QList<qreal> widths;
    for (const QTextLength &length : inner->format().columnWidthConstraints())
        widths.append(length.rawValue());
    QCOMPARE(widths, innerWidths);
}

// Shading of cells, characters and paragraphs: Qt draws the blend of the
// pattern colour over the background; the rest is kept for writing back.
void tst_RtfReader::shading_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("drawn"); // the background's name, empty: none

    // One row with a single cell whose definition carries the shading words.
    const auto cell = [](const QByteArray &words) {
        return rtfDocument("\\trowd" + words + "\\cellx3000\\pard\\intbl x\\cell\\row\\pard after\\par");
    };
    // The pattern index 2 is blue in the colour table.
    QTest::newRow("cell background") << cell("\\clcbpat2") << u"cell"_s << u"#0000ff"_s;
    // Half red over blue: (127.5, 0, 127.5), drawn as #800080.
    QTest::newRow("cell, half red over blue") << cell("\\clcfpat1\\clcbpat2\\clshdng5000") << u"cell"_s << u"#800080"_s;
    // 20 % black over the white default: 255 × 0.8 = 204, or #cc.
    QTest::newRow("cell, 20 % black over white") << cell("\\clshdng2000") << u"cell"_s << u"#cccccc"_s;
    // The dark horizontal pattern is drawn as an even blend of red and white: #ff8080.
    QTest::newRow("cell, dark horizontal red pattern") << cell("\\clcfpat1\\clbgdkhor") << u"cell"_s << u"#ff8080"_s;
    // A pattern colour without shading or a background draws nothing.
    QTest::newRow("cell, pattern colour alone") << cell("\\clcfpat1") << u"cell"_s << QString();
    QTest::newRow("cell, automatic background") << cell("\\clcbpat0") << u"cell"_s << QString();
    QTest::newRow("characters") << rtfDocument("a{\\chcbpat2 x}b") << u"character"_s << u"#0000ff"_s;
    QTest::newRow("characters, half red") << rtfDocument("{\\chcfpat1\\chshdng5000 x}") << u"character"_s << u"#ff8080"_s;
    // The highlight colour is drawn over the character shading.
    QTest::newRow("characters, a highlight over shading")
        << rtfDocument("{\\chcbpat2\\highlight1 x}") << u"character"_s << u"#ff0000"_s;
    QTest::newRow("characters, plain resets") << rtfDocument("\\chcbpat2\\plain x") << u"character"_s << QString();
    QTest::newRow("paragraph") << rtfDocument("\\cbpat2 x\\par") << u"paragraph"_s << u"#0000ff"_s;
    // 10 %: 255 × 0.9 = 229.5, drawn as #e6.
    QTest::newRow("paragraph, 10 %") << rtfDocument("\\shading1000 x\\par") << u"paragraph"_s << u"#e6e6e6"_s;
    QTest::newRow("paragraph, pard resets") << rtfDocument("\\cbpat2 a\\par\\pard x\\par") << u"paragraph"_s << QString();
}

void tst_RtfReader::shading()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QString, drawn);

    QTextDocument document;
    QVERIFY(readRtf(rtf, &document));
    QTextFormat format;
    // The format comes from the first cell, the character "x" or its paragraph, as the text column
    // says.
    if (text == u"cell")
        format = tablesOf(document).constFirst()->cellAt(0, 0).format();
    else if (text == u"character")
        format = formatOf(document, u"x"_s);
    else
        format = blockOf(document, u"x"_s).blockFormat();
    // shadingOf reads the shading kept in the format; shadingColour computes the drawn blend or
    // nothing.
    const std::optional<Shading> shading = shadingOf(format);
    const std::optional<QColor> colour = shading ? shadingColour(*shading) : std::nullopt;
    QCOMPARE(colour ? colour->name() : QString(), drawn);
    // When a colour is drawn, the format's background brush must hold exactly that colour.
    if (colour)
        QCOMPARE(format.background().color().name(), drawn);
}

// A 3 x 3 table whose first cell spans two rows and two columns (as the
// writer writes it), and a Word-style vertical merge in the last column.
void tst_RtfReader::mergedCells()
{
    // Row 1: the first cell starts both a vertical and a horizontal merge, the second continues it
    // horizontally, the third starts a vertical merge.
    const QByteArray row1 = "\\trowd\\clvmgf\\clmgf\\cellx1000\\clvmgf\\clmrg\\cellx2000\\clvmgf\\cellx3000"
                            "\\pard\\intbl big\\cell\\pard\\intbl\\cell\\pard\\intbl tall\\cell\\row";
    // Row 2 continues every merge from row 1.
    const QByteArray row2 = "\\trowd\\clvmrg\\clmgf\\cellx1000\\clvmrg\\clmrg\\cellx2000\\clvmrg\\cellx3000"
                            "\\pard\\intbl\\cell\\pard\\intbl\\cell\\pard\\intbl\\cell\\row";
    const QByteArray row3 = "\\trowd\\cellx1000\\cellx2000\\cellx3000"
                            "\\pard\\intbl a\\cell\\pard\\intbl b\\cell\\pard\\intbl corner\\cell\\row\\pard";
    QTextDocument document;
    QVERIFY(readRtf(rtfDocument(row1 + row2 + row3), &document));
    const QList<QTextTable *> tables = tablesOf(document);
    QCOMPARE(tables.size(), 1);
    QTextTable *table = tables.first();
    QCOMPARE(table->rows(), 3);
    QCOMPARE(table->columns(), 3);
    // A position inside a span answers with the spanning cell, which starts at row 0, column 0.
    const QTextTableCell big = table->cellAt(1, 1);
    QCOMPARE(big.row(), 0);
    QCOMPARE(big.column(), 0);
    QCOMPARE(big.rowSpan(), 2);
    QCOMPARE(big.columnSpan(), 2);
    // Merged cells' paragraphs leave separators, so "|" is removed before comparing.
    QCOMPARE(cellText(table, 0, 0).remove(u'|'), u"big"_s);
    // The column-3 merge joins rows 0 and 1 into one cell one column wide.
    const QTextTableCell tall = table->cellAt(1, 2);
    QCOMPARE(tall.row(), 0);
    QCOMPARE(tall.rowSpan(), 2);
    QCOMPARE(tall.columnSpan(), 1);
    QCOMPARE(cellText(table, 2, 2), u"corner"_s);
    QCOMPARE(cellText(table, 2, 0), u"a"_s);
}

// A full-width heading row over three columns, then a shorter row: the
// table's columns are every row's edges, and each cell spans the columns
// between its own.
void tst_RtfReader::rowsWithTheirOwnCells()
{
    const QByteArray rtf = rtfDocument(
        "\\trowd\\trgaph108\\trleft-108\\cellx9000\\pard\\intbl Heading\\cell\\row"
        "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
        "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000\\pard\\intbl d\\cell e\\cell\\row\\pard after\\par");
    QTextDocument document;
    QVERIFY(readRtf(rtf, &document));
    const QList<QTextTable *> tables = tablesOf(document);
    QCOMPARE(tables.size(), 1);
    QTextTable *table = tables.first();
    QCOMPARE(table->rows(), 3);
    QCOMPARE(table->columns(), 3);
    // The heading's single edge at 9000 covers all three columns.
    QCOMPARE(table->cellAt(0, 0).columnSpan(), 3);
    QCOMPARE(cellText(table, 0, 0), u"Heading"_s);
    QCOMPARE(cellText(table, 1, 2), u"c"_s);
    QCOMPARE(cellText(table, 2, 1), u"e"_s);
    // A row with fewer cells is padded; the padding cell is marked CellAbsent, the cells of the
    // row are not.
    QVERIFY(table->cellAt(2, 2).format().boolProperty(CellAbsent));
    QVERIFY(!table->cellAt(2, 1).format().boolProperty(CellAbsent));
    // The row's left offset is kept in twips.
    QCOMPARE(table->format().intProperty(TableLeft), -108);
    QList<qreal> widths;
    for (const QTextLength &length : table->format().columnWidthConstraints())
        widths.append(length.rawValue());
    // The first column runs from -108 to 3000: 3108/15 = 207.2; the next two are 3000/15 = 200
    // each.
    QCOMPARE(widths, (QList<qreal>{3108 / 15.0, 200, 200}));
    // \trgaph108 becomes a left padding of 108/15 = 7.2.
    QCOMPARE(table->cellAt(1, 0).format().toTableCellFormat().leftPadding(), 7.2);
    // No empty paragraph before a table that opens the document.
    QVERIFY(!document.begin().blockFormat().boolProperty(KeptEmptyParagraph));
    // The document's second block is inside the table.
    QVERIFY(QTextCursor(document.begin().next()).currentTable());
}

void tst_RtfReader::cellBorders_data()
{
    QTest::addColumn<QByteArray>("row");
    // Each side as width in pixels, colour name and Qt border style number; "-" when the side has
    // no border.
    QTest::addColumn<QStringList>("sides"); // top, left, bottom, right of the cell: width colour Qt style

    const QString none = u"-"_s;
    QTest::newRow("none") << QByteArray("\\trowd\\cellx3000") << QStringList{none, none, none, none};
    // \brdrw10 is 10/15 = 0.67 pixels; style 3 is solid.
    QTest::newRow("black hairlines, as Word writes them")
        << QByteArray("\\trowd\\clbrdrt\\brdrs\\brdrw10 \\clbrdrl\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10 "
                      "\\clbrdrr\\brdrs\\brdrw10 \\cellx3000")
        << QStringList(4, u"0.67 #000000 3"_s);
    // Without \brdrw the width printed is 0.07, one twip at 15 a pixel; the colour is \brdrcf1,
    // style 4 double.
    QTest::newRow("coloured, double, without a width")
        << QByteArray("\\trowd\\clbrdrb\\brdrdb\\brdrcf1 \\cellx3000") << QStringList{none, none, u"0.07 #ff0000 4"_s, none};
    // \brdrnone sets no border property.
    QTest::newRow("explicitly none") << QByteArray("\\trowd\\clbrdrt\\brdrnone \\cellx3000") << QStringList{none, none, none, none};
    // The row's top border (15 twips, 1 pixel, solid) applies where the cell has none; the cell's
    // own dashed 30-twip left border (2 pixels, style 2) wins over the row's dotted one.
    QTest::newRow("the row's, where the cell has none")
        << QByteArray("\\trowd\\trbrdrt\\brdrs\\brdrw15 \\trbrdrl\\brdrdot\\brdrw15 \\clbrdrl\\brdrdash\\brdrw30 \\cellx3000")
        << QStringList{u"1 #000000 3"_s, u"2 #000000 2"_s, none, none};
    // A paragraph border inside a cell does not become a cell border.
    QTest::newRow("paragraph borders are not the cell's")
        << QByteArray("\\trowd\\cellx3000\\pard\\intbl\\brdrb\\brdrs\\brdrw10 ") << QStringList{none, none, none, none};
}

void tst_RtfReader::cellBorders()
{
    QFETCH(QByteArray, row);
    QFETCH(QStringList, sides);
    QTextDocument document;
    QVERIFY(readRtf(rtfDocument(row + "\\pard\\intbl a\\cell\\row\\pard\\par"), &document));
    const QList<QTextTable *> tables = tablesOf(document);
    QCOMPARE(tables.size(), 1);
    const QTextTableCellFormat cell = tables.first()->cellAt(0, 0).format().toTableCellFormat();
    // Borders are the cells' own: the table draws none of its own.
    QCOMPARE(tables.first()->format().border(), 0.0);
    // The property triples in the order top, left, bottom, right, matching the sides column.
    const struct { QTextFormat::Property width, brush, style; } kSides[] = {
        {QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellTopBorderStyle},
        {QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderBrush, QTextFormat::TableCellLeftBorderStyle},
        {QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderBrush, QTextFormat::TableCellBottomBorderStyle},
        {QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderBrush, QTextFormat::TableCellRightBorderStyle}};
    QStringList found;
    for (const auto &side : kSides) {
        if (!cell.hasProperty(side.width)) {
            found << u"-"_s;
            continue;
        }
        // Two decimals with trailing zeros removed: 1.00 becomes 1, 0.67 stays.
        found << u"%1 %2 %3"_s.arg(QString::number(cell.doubleProperty(side.width), 'f', 2).remove(QRegularExpression(u"\\.?0+$"_s)))
                     .arg(cell.brushProperty(side.brush).color().name())
                     .arg(cell.intProperty(side.style));
    }
    QCOMPARE(found, sides);
}

static QList<Picture> picturesOf(const QTextDocument &document)
{
    QList<Picture> pictures;
    // The resource is looked up under each run's image name.
    for (const PictureRun &run : pictureRuns(document))
        pictures.append({run.format, document.resource(QTextDocument::ImageResource, QUrl(run.format.name()))});
    return pictures;
}

void tst_RtfReader::pictures()
{
    const QByteArray rtf = readBytes(QFINDTESTDATA("data/rtf/pictures.rtf"));
    QVERIFY(!rtf.isEmpty());
    QTextDocument document;
    QVERIFY(readRtf(rtf, &document));
    // Four labelled paragraphs once the pictures' object characters are removed.
    QCOMPARE(blockTexts(document).join(u'\n').remove(QChar::ObjectReplacementCharacter), u"PNG:\nJPEG:\nEMF:\nnatural:"_s);

    const QList<Picture> pictures = picturesOf(document);
    QCOMPARE(pictures.size(), 4); // the {\nonshppict} one is skipped
    // Goal 450 x 300 twips is 30 x 20 pixels; at 200 % x 50 % that is 60 x 10, the first expected
    // size.
    struct Expected { QSize pixels; qreal width; qreal height; };
    // PNG: goal 450 x 300 twips at 200 % x 50 %; JPEG through \bin; natural: no size given.
    const Expected expected[] = { { QSize(3, 2), 60, 10 }, { QSize(4, 5), 40, 50 } };
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(pictures[i].resource.typeId(), QMetaType::QByteArray);
        const QImage image = QImage::fromData(pictures[i].resource.toByteArray());
        QCOMPARE(image.size(), expected[i].pixels);
        QCOMPARE(pictures[i].format.width(), expected[i].width);
        QCOMPARE(pictures[i].format.height(), expected[i].height);
        // Pictures that decode keep no raw group.
        QVERIFY(!pictures[i].format.hasProperty(RawPicture));
    }
    // The PNG's first pixel, to check the bytes were decoded.
    QCOMPARE(QImage::fromData(pictures[0].resource.toByteArray()).pixelColor(0, 0), QColor(Qt::red));

    const QByteArray raw = pictures[2].format.property(RawPicture).toByteArray();
    // The EMF keeps its whole group, \blipuid included; its goal 1500 x 750 twips gives 100 x 50.
    QCOMPARE(raw, QByteArray("{\\pict\\emfblip\\picw2000\\pich1000\\picwgoal1500\\pichgoal750 01000000{\\*\\blipuid 0123}6c000000}"));
    QCOMPARE(pictures[2].format.width(), 100.0);
    QCOMPARE(pictures[2].format.height(), 50.0);
    // What is shown for the EMF is a decodable image.
    QVERIFY(!QImage::fromData(pictures[2].resource.toByteArray()).isNull());

    // With no size given the picture shows at its own pixel size, 3 x 2.
    QCOMPARE(pictures[3].format.width(), 3.0);
    QCOMPARE(pictures[3].format.height(), 2.0);
    // Each picture is stored under its own resource name.
    QVERIFY(pictures[0].format.name() != pictures[1].format.name());
}

// WordPad's metafiles each wrap a bitmap: drawn, and kept as they came.
// Word's PNG with its WMF fallback: the PNG alone.
void tst_RtfReader::corpusMetafiles()
{
    const QByteArray wordpad = readBytes(m_corpus.filePath(u"wordpad-msftedit-wmf-pictures.rtf"_s));
    QTextDocument document;
    QVERIFY(readRtf(wordpad, &document));
    QList<Picture> pictures = picturesOf(document);
    QCOMPARE(pictures.size(), 3);
    for (const Picture &picture : std::as_const(pictures)) {
        const QByteArray raw = picture.format.property(RawPicture).toByteArray();
        // Each raw group is exactly as found in the file, from "{\pict" to its closing brace.
        QVERIFY(raw.startsWith("{\\pict\\wmetafile8"));
        QVERIFY(raw.endsWith('}'));
        QVERIFY(wordpad.contains(raw));
        // Each metafile is drawn to a QImage of 134 x 62.
        QCOMPARE(picture.resource.typeId(), QMetaType::QImage);
        QCOMPARE(picture.resource.value<QImage>().size(), QSize(134, 62));
        // The size is \picwgoal x \pichgoal, in pixels.
        const QRegularExpressionMatch goal = QRegularExpression(u"picwgoal(\\d+)\\\\pichgoal(\\d+)"_s).match(QString::fromLatin1(raw));
        QVERIFY(goal.hasMatch());
        // Goal sizes in twips divided by 15.
        QCOMPARE(picture.format.width(), goal.captured(1).toInt() / 15.0);
        QCOMPARE(picture.format.height(), goal.captured(2).toInt() / 15.0);
    }

    QVERIFY(readRtf(readBytes(m_corpus.filePath(u"word-png-picture-fields.rtf"_s)), &document));
    pictures = picturesOf(document);
    QCOMPARE(pictures.size(), 2);
    for (const Picture &picture : std::as_const(pictures)) {
        // The PNGs decode, so no raw group is kept, and the WMF fallbacks add no picture.
        QVERIFY(!picture.format.hasProperty(RawPicture));
        QVERIFY(!QImage::fromData(picture.resource.toByteArray(), "PNG").isNull());
    }

    // A PNG that Qt cannot read is stood in for too; the group is kept from
    // \pict on, whatever came before it in the group.
    QVERIFY(readRtf(rtfDocument("a{\\b0\\pict\\pngblip\\picwgoal300\\pichgoal150 0102}b"), &document));
    pictures = picturesOf(document);
    QCOMPARE(pictures.size(), 1);
    // The kept group starts at \pict; the \b0 before it in the group is left out. 300/15 gives 20,
    // 150/15 gives 10.
    QCOMPARE(pictures[0].format.property(RawPicture).toByteArray(),
             QByteArray("{\\pict\\pngblip\\picwgoal300\\pichgoal150 0102}"));
    QCOMPARE(pictures[0].format.width(), 20.0);
    QCOMPARE(pictures[0].format.height(), 10.0);

    // Other formats under \pngblip (here a GIF) are kept as they came too.
    QVERIFY(readRtf(rtfDocument("{\\pict\\pngblip\\picwgoal150\\pichgoal150 47494638396101000100800000000000ffffff"
                                "21f90401000000002c00000000010001000002024401003b}"), &document));
    // The picture's raw group is kept as it came.
    pictures = picturesOf(document);
    QCOMPARE(pictures.size(), 1);
    QVERIFY(pictures[0].format.property(RawPicture).toByteArray().startsWith("{\\pict\\pngblip"));
}

static QImage twoPixels()
{
    // Two pixels, red then blue, used as bitmap content and as the expected drawing.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    return image;
}

void tst_RtfReader::metafilePictures_data()
{
    QTest::addColumn<QByteArray>("pict");
    QTest::addColumn<QImage>("drawn"); // null: the grey stand-in

    const QImage two = twoPixels();
    // Goal 300 x 150 twips, shown at 20 x 10; the bytes go in as hex lines.
    const auto group = [](const QByteArray &kind, const QByteArray &bytes) -> QByteArray {
        return "{\\pict" + kind + "\\picwgoal300\\pichgoal150\r\n" + test::hexLines(bytes) + "}";
    };
    // The bitmap fills the window, so the drawing equals the bitmap.
    QTest::newRow("WMF, one bitmap filling the window")
        << group("\\wmetafile8\\picw3528\\pich1764", test::wmfWithBitmaps({0, 0, 200, 100}, {{two, {0, 0, 200, 100}}})) << two;
    // The bitmap covers the window's right half: columns 0 and 1 stay transparent, and columns 2
    // and 3 take its red and blue.
    QImage corner(4, 2, QImage::Format_ARGB32_Premultiplied);
    corner.fill(Qt::transparent);
    for (int y = 0; y < 2; ++y) {
        corner.setPixel(2, y, qRgb(255, 0, 0));
        corner.setPixel(3, y, qRgb(0, 0, 255));
    }
    QTest::newRow("WMF, a bitmap on the right half")
        << group("\\wmetafile8", test::wmfWithBitmaps({0, 0, 200, 100}, {{two, {100, 0, 100, 100}}})) << corner;
    QTest::newRow("EMF") << group("\\emfblip", test::emfWithBitmap(two)) << two;
    QTest::newRow("device-independent bitmap") << group("\\dibitmap0", test::packedDib(two)) << two;
    // The only record is WmfSetTextColor, which draws nothing.
    QTest::newRow("WMF with nothing drawable")
        << group("\\wmetafile8", WmfBuilder().record(0x0209, test::ints({0xFF})).bytes()) << QImage();
    // The last 20 bytes are cut off.
    QTest::newRow("WMF cut short")
        << group("\\wmetafile8", test::wmfWithBitmaps({0, 0, 200, 100}, {{two, {0, 0, 200, 100}}}).chopped(20)) << QImage();
    // This picture kind is not drawn.
    QTest::newRow("macintosh picture") << group("\\macpict", test::packedDib(two)) << QImage();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    two.save(&buffer, "PNG");
    // A bitmap header followed by PNG bytes is drawn as that PNG.
    QTest::newRow("bitmap whose bits are a PNG") << group("\\dibitmap0", test::dibHeader(2, 1, 0, 5) + png) << two;
    // Missing pixels are not drawn from whatever memory held.
    QTest::newRow("bitmap short of its pixels")
        << group("\\dibitmap0", test::dibHeader(16, 16, 24, 0) + QByteArray::fromHex("102030")) << QImage();
    // The bitmap's first stored line is its bottom row, so the blue pixel lands at (0, 1) and the
    // other three stay transparent.
    QImage gaps(2, 2, QImage::Format_ARGB32);
    gaps.fill(Qt::transparent);
    gaps.setPixel(0, 1, qRgb(0, 0, 255));
    QTest::newRow("run-length bitmap that skips pixels") // one blue pixel, the end of its line, the end
        << group("\\dibitmap0", test::dibHeader(2, 2, 8, 1, {qRgb(255, 0, 0), qRgb(0, 0, 255)})
                                   + QByteArray::fromHex("010100000001"))
        << gaps;
}

// What can be drawn of a metafile is shown, and the group is kept as it came.
void tst_RtfReader::metafilePictures()
{
    QFETCH(QByteArray, pict);
    QFETCH(QImage, drawn);

    QTextDocument document;
    // The picture sits between "a" and "b" so it is inline text.
    QVERIFY(readRtf(rtfDocument("a" + pict + "b"), &document));
    const QList<Picture> pictures = picturesOf(document);
    QCOMPARE(pictures.size(), 1);
    // The raw group must equal the given group byte for byte.
    QCOMPARE(pictures[0].format.property(RawPicture).toByteArray(), pict);
    QCOMPARE(pictures[0].format.width(), 20.0);
    QCOMPARE(pictures[0].format.height(), 10.0);
    if (drawn.isNull()) {
        // What is shown instead of an undrawable picture is an 8 x 8 image, grey #D0D0D0 at its
        // centre.
        const QImage standIn = QImage::fromData(pictures[0].resource.toByteArray());
        QCOMPARE(standIn.size(), QSize(8, 8));
        QCOMPARE(standIn.pixelColor(4, 4), QColor(0xD0, 0xD0, 0xD0));
        return;
    }
    QCOMPARE(pictures[0].resource.typeId(), QMetaType::QImage);
    // Both images are converted to ARGB32 before comparing pixels, so their storage formats cannot
    // make a difference.
    const QImage image = pictures[0].resource.value<QImage>().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), drawn.size());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixelColor(x, y), drawn.convertToFormat(QImage::Format_ARGB32).pixelColor(x, y));
    }
}

// The records of the small metafiles below.
enum : int {
    // Record numbers for the WMF and EMF builders below.
    WmfSaveDc = 0x001E, WmfSetBkMode = 0x0102, WmfSetPolyFillMode = 0x0106, WmfSelectObject = 0x012D,
    WmfRestoreDc = 0x0127, WmfSetTextAlign = 0x012E, WmfSetTextColor = 0x0209, WmfSetWindowOrg = 0x020B,
    WmfSetWindowExt = 0x020C, WmfLineTo = 0x0213, WmfMoveTo = 0x0214, WmfCreatePen = 0x02FA,
    WmfCreateFont = 0x02FB, WmfCreateBrush = 0x02FC, WmfRectangle = 0x041B, WmfEllipse = 0x0418,
    WmfTextOut = 0x0521, WmfPolyPolygon = 0x0538, WmfStretchDib = 0x0F43,
    EmfRectangle = 43, EmfSelectObject = 37, EmfCreateBrush = 39, EmfSetWorldTransform = 35, EmfPie = 47,
    EmfExtTextOutW = 84, EmfSetBkMode = 18, EmfPolygon16 = 86,
};

// A WMF whose window is 1000 x 1000 from the origin, with records after it.
static WmfBuilder wmfWindow(QSize extent = {1000, 1000})
{
    WmfBuilder wmf;
    // These records take y before x: the origin as (y, x), the extent as height then width.
    wmf.record(WmfSetWindowOrg, words({0, 0})).record(WmfSetWindowExt, words({extent.height(), extent.width()}));
    return wmf;
}

// A solid brush of the colour, and no pen, selected (slots 0 and 1).
static WmfBuilder &solidFill(WmfBuilder &wmf, QRgb rgb)
{
    // The colour is written with red in the low byte and blue in the third, as colourRef does; the
    // brush goes into slot 0 and the pen into slot 1.
    return wmf.record(WmfCreateBrush, words({0}) + ints({qBlue(rgb) << 16 | qGreen(rgb) << 8 | qRed(rgb)}) + words({0}))
        .record(WmfSelectObject, words({0}))
        .record(WmfCreatePen, words({5, 0, 0}) + ints({0}))
        .record(WmfSelectObject, words({1}));
}

static QByteArray colourRef(QRgb rgb)
{
    // Red in the low byte, green next, blue in the third.
    return ints({qBlue(rgb) << 16 | qGreen(rgb) << 8 | qRed(rgb)});
}

// A font 200 units high, black text on no background, aligned as told,
// and "HHHH" with its reference point at the middle of the window.
static QByteArray wmfText(int align)
{
    // Height -200, three zero words and weight 400, eight zero bytes, then the face name padded to
    // 32 bytes.
    QByteArray font = words({-200, 0, 0, 0, 400}) + QByteArray(8, '\0') + QByteArray("DejaVu Sans").leftJustified(32, '\0');
    WmfBuilder wmf = wmfWindow();
    wmf.record(WmfCreateFont, font).record(WmfSelectObject, words({0})).record(WmfSetBkMode, words({1}))
        .record(WmfSetTextColor, colourRef(qRgb(0, 0, 0))).record(WmfSetTextAlign, words({align}))
        .record(WmfTextOut, words({4}) + "HHHH" + words({500, 500}));
    return wmf.bytes();
}

void tst_RtfReader::vectorMetafiles_data()
{
    QTest::addColumn<QByteArray>("metafile");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QList<Probe>>("probes");

    const QColor red(Qt::red);
    const QColor blue(Qt::blue);
    // A single-pixel rectangle.
    const auto at = [](int x, int y) { return QRect(x, y, 1, 1); };
    WmfBuilder wmf = wmfWindow();
    // Rectangle words are bottom, right, top, left: 200 to 600 of a 1000-unit window on 100 pixels
    // is 20 to 60. The probes keep two pixels from each edge.
    QTest::newRow("WMF rectangle where the window puts it")
        << solidFill(wmf, qRgb(255, 0, 0)).record(WmfRectangle, words({600, 600, 200, 200})).bytes() << QSize(100, 100)
        << QList<Probe>{{Probe::Colour, QRect(22, 22, 36, 36), red}, {Probe::Empty, QRect(0, 0, 100, 18)},
                        {Probe::Empty, QRect(62, 0, 38, 100)}};
    wmf = wmfWindow();
    // The ellipse spans the whole window; its middle is filled and its corners stay empty.
    QTest::newRow("WMF ellipse") << solidFill(wmf, qRgb(0, 0, 255)).record(WmfEllipse, words({1000, 1000, 0, 0})).bytes()
                                 << QSize(100, 100)
                                 << QList<Probe>{{Probe::Colour, QRect(40, 40, 20, 20), blue}, {Probe::Empty, QRect(0, 0, 8, 8)},
                                                 {Probe::Empty, QRect(92, 92, 8, 8)}};
    // Points go y first: from (x 0, y 500) to (x 1000, y 500) is a horizontal line at pixel row
    // 50.
    QTest::newRow("WMF line of the default pen")
        << wmfWindow().record(WmfMoveTo, words({500, 0})).record(WmfLineTo, words({500, 1000})).bytes() << QSize(100, 100)
        << QList<Probe>{{Probe::Drawn, at(10, 50)}, {Probe::Drawn, at(90, 50)}, {Probe::Empty, QRect(0, 0, 100, 48)},
                        {Probe::Empty, QRect(0, 53, 100, 47)}};
    // The window's 2000 x 1000 units stretch to the canvas; then twice as
    // many units take the same room.
    wmf = wmfWindow({2000, 1000});
    // The first rectangle, x 0 to 1000 and y 0 to 500, fills the top-left quarter. After the
    // extent changes to 4000 wide and 2000 high, x 2000 to 4000 and y 1000 to 2000 fill the
    // bottom-right quarter.
    QTest::newRow("anisotropic window")
        << solidFill(wmf, qRgb(255, 0, 0)).record(WmfRectangle, words({500, 1000, 0, 0}))
               .record(WmfSetWindowExt, words({2000, 4000})).record(WmfRectangle, words({2000, 4000, 1000, 2000})).bytes()
        << QSize(200, 50)
        << QList<Probe>{{Probe::Colour, QRect(2, 2, 96, 20), red}, {Probe::Empty, QRect(102, 0, 98, 23)},
                        {Probe::Empty, QRect(0, 27, 98, 23)}, {Probe::Colour, QRect(102, 27, 96, 20), red}};
    // A window going up from its origin at the top: y grows upwards.
    WmfBuilder flipped;
    // The origin at y 1000 with an extent of -1000 makes y grow upwards.
    flipped.record(WmfSetWindowOrg, words({1000, 0})).record(WmfSetWindowExt, words({-1000, 1000}));
    // y 0 to 300 of the flipped window lands in pixel rows 70 to 100.
    QTest::newRow("negative extent flips")
        << solidFill(flipped, qRgb(255, 0, 0)).record(WmfRectangle, words({300, 1000, 0, 0})).bytes() << QSize(100, 100)
        << QList<Probe>{{Probe::Colour, QRect(2, 72, 96, 26), red}, {Probe::Empty, QRect(0, 0, 100, 68)}};
    // The placeable header's bounds, 100 to 300 on both axes, map the drawing; the rectangle from
    // 100 to 200 fills the top-left quarter, 0 to 50 pixels.
    QTest::newRow("placeable header without a window")
        << solidFill(wmf = WmfBuilder(), qRgb(0, 0, 255)).record(WmfRectangle, words({200, 200, 100, 100}))
               .bytes(16, QRect(100, 100, 200, 200))
        << QSize(100, 100)
        << QList<Probe>{{Probe::Colour, QRect(2, 2, 46, 46), blue}, {Probe::Empty, QRect(52, 52, 48, 48)}};
    // A red pen 100 units wide, saved; a blue one; restored: the line is red.
    QTest::newRow("RestoreDC gives the pen back")
        << wmfWindow().record(WmfCreatePen, words({0, 100, 0}) + colourRef(qRgb(255, 0, 0))).record(WmfSelectObject, words({0}))
               .record(WmfSaveDc).record(WmfCreatePen, words({0, 100, 0}) + colourRef(qRgb(0, 0, 255)))
               .record(WmfSelectObject, words({1})).record(WmfRestoreDc, words({-1}))
               .record(WmfMoveTo, words({500, 0})).record(WmfLineTo, words({500, 1000})).bytes()
        << QSize(100, 100) << QList<Probe>{{Probe::Colour, QRect(10, 47, 80, 6), red}};
    // Two squares, one inside the other, drawn the same way round.
    const QByteArray squares = words({2, 4, 4, 0, 0, 1000, 0, 1000, 1000, 0, 1000, 300, 300, 700, 300, 700, 700, 300, 700});
    wmf = wmfWindow();
    // The default alternate fill leaves the inner square empty.
    QTest::newRow("alternate fill leaves the hole")
        << solidFill(wmf, qRgb(255, 0, 0)).record(WmfPolyPolygon, squares).bytes() << QSize(100, 100)
        << QList<Probe>{{Probe::Colour, QRect(2, 2, 25, 25), red}, {Probe::Empty, QRect(32, 32, 36, 36)}};
    wmf = wmfWindow();
    // Fill mode 2, winding, fills the inner square as well.
    QTest::newRow("winding fill fills it")
        << solidFill(wmf, qRgb(255, 0, 0)).record(WmfSetPolyFillMode, words({2})).record(WmfPolyPolygon, squares).bytes()
        << QSize(100, 100) << QList<Probe>{{Probe::Colour, QRect(2, 2, 96, 96), red}};
    // TA_LEFT | TA_TOP, TA_RIGHT | TA_BASELINE, TA_CENTER | TA_BOTTOM.
    QTest::newRow("text, left and top")
        << wmfText(0) << QSize(100, 100)
        << QList<Probe>{{Probe::Drawn, QRect(50, 50, 50, 25)}, {Probe::Empty, QRect(0, 0, 49, 100)},
                        {Probe::Empty, QRect(0, 0, 100, 49)}};
    // Text anchored at the middle (50, 50): left and top put it to the right of and below the
    // point; right and baseline put it to the left of and above it.
    QTest::newRow("text, right and baseline")
        << wmfText(2 | 24) << QSize(100, 100)
        << QList<Probe>{{Probe::Drawn, QRect(0, 25, 50, 25)}, {Probe::Empty, QRect(52, 0, 48, 100)},
                        {Probe::Empty, QRect(0, 52, 100, 48)}};
    // Centred text draws on both sides of x 50; bottom alignment keeps it above y 50.
    QTest::newRow("text, centre and bottom")
        << wmfText(6 | 8) << QSize(100, 100)
        << QList<Probe>{{Probe::Drawn, QRect(20, 25, 29, 25)}, {Probe::Drawn, QRect(51, 25, 29, 25)},
                        {Probe::Empty, QRect(0, 52, 100, 48)}};
    // A bitmap among the lines lands where the window puts it.
    QImage two(2, 1, QImage::Format_RGB32);
    // A plain red bitmap, so any pixel of it compares as red.
    two.fill(Qt::red);
    // The bitmap is stretched onto 0 to 500 of the window, 0 to 50 pixels; the line runs along the
    // bottom edge, outside the probed areas.
    QTest::newRow("bitmap among lines")
        << wmfWindow().record(WmfStretchDib, ints({0x00CC0020}) + words({0, 1, 2, 0, 0, 500, 500, 0, 0}) + packedDib(two))
               .record(WmfMoveTo, words({1000, 0})).record(WmfLineTo, words({1000, 1000})).bytes()
        << QSize(100, 100)
        << QList<Probe>{{Probe::Colour, QRect(5, 5, 40, 40), red}, {Probe::Empty, QRect(55, 0, 45, 90)}};

    // EMF: its frame is the device's pixels 0 to 99.
    const QRect frame(0, 0, 100, 100);
    // The brush goes into slot 1 and is selected; the stock null pen is selected by its index with
    // the high bit set; the rectangle 10 to 50 is blue.
    QTest::newRow("EMF rectangle, stock pen")
        << EmfBuilder(frame).record(EmfCreateBrush, ints({1, 0}) + colourRef(qRgb(0, 0, 255)) + ints({0}))
               .record(EmfSelectObject, ints({1})).record(EmfSelectObject, ints({0x80000008})) // NULL_PEN
               .record(EmfRectangle, ints({10, 10, 50, 50})).bytes()
        << QSize(100, 100)
        << QList<Probe>{{Probe::Colour, QRect(12, 12, 36, 36), blue}, {Probe::Empty, QRect(52, 0, 48, 100)}};
    // A world transform scaling by 2 makes the rectangle 0 to 25 fill 0 to 50.
    QTest::newRow("EMF world transform")
        << EmfBuilder(frame).record(EmfSelectObject, ints({0x80000004})).record(EmfSelectObject, ints({0x80000008}))
               .record(EmfSetWorldTransform, ints({0x40000000, 0, 0, 0x40000000, 0, 0})) // scale 2
               .record(EmfRectangle, ints({0, 0, 25, 25})).bytes()
        << QSize(100, 100)
        << QList<Probe>{{Probe::Colour, QRect(2, 2, 46, 46), QColor(Qt::black)}, {Probe::Empty, QRect(52, 52, 48, 48)}};
    // A pie over the whole frame from (100, 50) to (50, 0), drawn anticlockwise: only the
    // upper-right quarter is filled.
    QTest::newRow("EMF pie, anticlockwise")
        << EmfBuilder(frame).record(EmfSelectObject, ints({0x80000004})).record(EmfPie, ints({0, 0, 100, 100, 100, 50, 50, 0})).bytes()
        << QSize(100, 100)
        << QList<Probe>{{Probe::Colour, QRect(60, 20, 20, 20), QColor(Qt::black)}, {Probe::Empty, QRect(10, 55, 35, 35)},
                        {Probe::Empty, QRect(10, 10, 35, 35)}, {Probe::Empty, QRect(55, 55, 35, 35)}};
    // A triangle with corners at (0, 0), (99, 0) and (0, 99) fills the top-left half.
    QTest::newRow("EMF polygon, 16-bit points")
        << EmfBuilder(frame).record(EmfSelectObject, ints({0x80000004}))
               .record(EmfPolygon16, ints({0, 0, 0, 0, 3}) + words({0, 0, 99, 0, 0, 99})).bytes()
        << QSize(100, 100)
        << QList<Probe>{{Probe::Colour, QRect(5, 5, 30, 30), QColor(Qt::black)}, {Probe::Empty, QRect(70, 70, 30, 30)}};
    // "Hé" in the default font at (10, 40), on the default white background.
    QByteArray text = ints({0, 0, 0, 0, 1, 0, 0, 10, 40, 2, 76, 0, 0, 0, 0, 0, 0}) + QByteArray::fromHex("4800e900");
    // The text is drawn near (10, 40), with nothing above or left of it.
    QTest::newRow("EMF UTF-16 text on its background")
        << EmfBuilder(frame).record(EmfExtTextOutW, text).bytes() << QSize(100, 100)
        << QList<Probe>{{Probe::Drawn, QRect(10, 40, 12, 12)}, {Probe::Empty, QRect(0, 0, 100, 38)},
                        {Probe::Empty, QRect(0, 0, 8, 100)}};
}

// Lines, shapes and text are drawn where the mapping puts them, in their
// pens, brushes and fonts, at the size the picture is shown at.
void tst_RtfReader::vectorMetafiles()
{
    QFETCH(QByteArray, metafile);
    QFETCH(QSize, shown);
    QFETCH(QList<Probe>, probes);

    PixelBudget budget;
    // Drawn at the row's size with a fresh budget, then converted so pixel colours compare in one
    // format.
    const QImage image = drawMetafile(metafile, budget, shown).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), shown);
    // Each drawing is saved in the working directory, named after its row, so a failure can be
    // looked at.
    image.save(QDir::current().filePath(u"vector-%1.png"_s.arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))));
    for (const Probe &probe : probes) {
        bool drawn = false;
        for (int y = probe.area.top(); y <= probe.area.bottom(); ++y) {
            for (int x = probe.area.left(); x <= probe.area.right(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                const QString where = u"(%1, %2) is %3"_s.arg(x).arg(y).arg(colour.name(QColor::HexArgb));
                if (probe.kind == Probe::Colour)
                    QVERIFY2(colour == probe.colour, qPrintable(where));
                else if (probe.kind == Probe::Empty)
                    QVERIFY2(colour.alpha() == 0, qPrintable(where));
                // Collected for every probe, but only checked for Drawn ones after the area is
                // scanned.
                drawn = drawn || colour.alpha() > 0;
            }
        }
        if (probe.kind == Probe::Drawn)
            QVERIFY2(drawn, qPrintable(u"nothing in (%1, %2, %3 x %4)"_s.arg(probe.area.x()).arg(probe.area.y())
                                           .arg(probe.area.width()).arg(probe.area.height())));
    }
}

// A template's vector logo is drawn at the size the group shows it, and one
// that gives no size shows at the size of its drawing.
void tst_RtfReader::vectorMetafileInDocument()
{
    WmfBuilder wmf = wmfWindow();
    // A rectangle over the left half of a 1000-unit window.
    const QByteArray logo = solidFill(wmf, qRgb(255, 0, 0)).record(WmfRectangle, words({1000, 500, 0, 0})).bytes();
    QTextDocument document;
    QVERIFY(readRtf(rtfDocument("{\\pict\\wmetafile8\\picw3528\\pich1764\\picwgoal1500\\pichgoal750\r\n" + hexLines(logo) + "}"),
                    &document));
    QList<Picture> pictures = picturesOf(document);
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pictures[0].resource.typeId(), QMetaType::QImage);
    QImage image = pictures[0].resource.value<QImage>();
    // Goal 1500 x 750 twips is 100 x 50 pixels; the left half is red and the right half
    // transparent.
    QCOMPARE(image.size(), QSize(100, 50));
    QCOMPARE(image.pixelColor(25, 25), QColor(Qt::red));
    QCOMPARE(image.pixelColor(75, 25).alpha(), 0);

    // One inch by half an inch, by its placeable header alone.
    const QByteArray placeable = solidFill(wmf = WmfBuilder(), qRgb(255, 0, 0)).record(WmfRectangle, words({720, 1440, 0, 0}))
                                     .bytes(16, QRect(0, 0, 1440, 720), 1440);
    // Bounds of 1440 x 720 units at 1440 units an inch is one inch by half an inch, 96 x 48 pixels
    // at 96 dpi.
    QVERIFY(readRtf(rtfDocument("{\\pict\\wmetafile8\r\n" + hexLines(placeable) + "}"), &document));
    pictures = picturesOf(document);
    QCOMPARE(pictures.size(), 1);
    image = pictures[0].resource.value<QImage>();
    QCOMPARE(image.size(), QSize(96, 48));
    QCOMPARE(pictures[0].format.width(), 96.0);
    QCOMPARE(pictures[0].format.height(), 48.0);
}

// What drawing a template's pictures costs is bounded: a picture that
// announces more pixels than its bytes pay for is stood in for, and so are
// those that come once the template's allowance is spent; a page scanned
// with all its bits is drawn.
void tst_RtfReader::pictureBudget_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QList<bool>>("drawn"); // each picture's: drawn, else the stand-in

    const auto group = [](const QByteArray &kind, const QByteArray &bytes) -> QByteArray {
        return "{\\pict" + kind + "\\picwgoal300\\pichgoal150\r\n" + test::hexLines(bytes) + "}";
    };
    const QList<QRgb> blackAndWhite{qRgb(0, 0, 0), qRgb(255, 255, 255)};
    // One-bit rows padded to 32 bits: (1654 + 31)/32 × 4 = 52 × 4 = 208 bytes a row, 486 512 bytes
    // for 2339 rows, so the bytes pay for every pixel.
    const int stride = (1654 + 31) / 32 * 4;
    QTest::newRow("a page at 200 dpi, one bit a pixel")
        << rtfDocument(group("\\dibitmap0", test::dibHeader(1654, 2339, 1, 0, blackAndWhite)
                                                + QByteArray(stride * 2339, '\x55')))
        << QList<bool>{true};
    // A header of 5000 x 5000 at 24 bits followed by only three bytes of pixels.
    const QByteArray huge = test::dibHeader(5000, 5000, 24, 0) + QByteArray::fromHex("102030");
    QTest::newRow("bitmaps of 5000 x 5000 with 3 bytes of pixels")
        << rtfDocument(group("\\wmetafile8", test::wmfWithBitmaps({0, 0, 300, 100}, {{{}, {0, 0, 100, 100}, huge},
                                                                                    {{}, {100, 0, 100, 100}, huge},
                                                                                    {{}, {200, 0, 100, 100}, huge}})))
        << QList<bool>{false};
    // Run-length bitmaps of 2000 x 2000 that end at once: a few bytes each.
    const QByteArray empty = group("\\dibitmap0", test::dibHeader(2000, 2000, 8, 1, blackAndWhite) + QByteArray::fromHex("0001"));
    // Each bitmap costs the whole allowance: the first is drawn, the next two are not.
    QTest::newRow("pictures that each cost the template's allowance")
        << rtfDocument(empty + empty + empty) << QList<bool>{true, false, false};
}

void tst_RtfReader::pictureBudget()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QList<bool>, drawn);

    QTextDocument document;
    QVERIFY(readRtf(rtf, &document));
    QList<bool> found;
    for (const Picture &picture : picturesOf(document))
        found << (picture.resource.typeId() == QMetaType::QImage && !picture.resource.value<QImage>().isNull());
    QCOMPARE(found, drawn);
}

// Hidden text stays, in objects that nothing draws, in the format it had.
void tst_RtfReader::hiddenText()
{
    QTextDocument document;
    QVERIFY(readRtf(rtfDocument("a{\\v hidden {\\b bold}}b{\\v\\pict\\pngblip 00}\\par"), &document));
    // Two objects: "hidden " and the bold "bold"; the hidden picture leaves no character.
    QCOMPARE(document.begin().text(), u"a\uFFFC\uFFFCb"_s);
    QStringList found;
    for (auto it = document.begin().begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (format.objectType() == HiddenTextObject)
            found << format.stringProperty(HiddenText) + (format.fontWeight() == QFont::Bold ? u" (bold)"_s : QString());
    }
    QCOMPARE(found, (QStringList{u"hidden "_s, u"bold (bold)"_s}));
    // The paragraph mark is not hidden.
    QCOMPARE(document.begin().charFormat().objectType(), int(QTextFormat::NoObject));
}

void tst_RtfReader::hyperlinks_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("href");

    QTest::newRow("word") << readBytes(m_corpus.filePath(u"word-png-picture-fields.rtf"_s))
                          << u"Text here with hyperlink"_s << u"https://www.uva.nl/"_s;
    QTest::newRow("wordpad") << readBytes(m_corpus.filePath(u"wordpad-msftedit-hyperlink-line.rtf"_s))
                             << u"pro"_s << u"https://github.com/tbluemel/rtf.js"_s;
    // \\l adds its bookmark after "#" to the address.
    QTest::newRow("bookmark") << rtfDocument("{\\field{\\*\\fldinst HYPERLINK \"http://a.b/c\" \\\\l \"top\"}{\\fldrslt link}} after")
                              << u"link"_s << u"http://a.b/c#top"_s;
    // A bookmark alone gives "#sec".
    QTest::newRow("bookmark only") << rtfDocument("{\\field{\\*\\fldinst {HYPERLINK \\\\l \"sec\"}}{\\fldrslt link}}")
                                   << u"link"_s << u"#sec"_s;
    // The text after the field is not part of the link.
    QTest::newRow("not after the field") << rtfDocument("{\\field{\\*\\fldinst HYPERLINK \"http://a\"}{\\fldrslt link}} after")
                                         << u"after"_s << QString();
    // A field that is not a hyperlink adds no anchor.
    QTest::newRow("other field") << rtfDocument("{\\field{\\*\\fldinst PAGE}{\\fldrslt link}}") << u"link"_s << QString();
}

void tst_RtfReader::hyperlinks()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QString, href);
    QVERIFY(!rtf.isEmpty());

    QTextDocument document;
    QVERIFY(readRtf(rtf, &document));
    const QTextCharFormat format = formatOf(document, text);
    QVERIFY(format.isValid());
    // The format is an anchor exactly when a link is expected.
    QCOMPARE(format.isAnchor(), !href.isEmpty());
    QCOMPARE(format.anchorHref(), href);
}

static QByteArray repeated(const QByteArray &piece, qsizetype count)
{
    return piece.repeated(count);
}

// The carried-group objects of a document, in order, each as
// "kind|mark|text" (kinds by CarriedGroupKind: 0 other, 1 text box,
// 2 footnote, 3 endnote).
static QStringList describeCarried(const QTextDocument &document, QList<QTextCharFormat> *formats = nullptr)
{
    QStringList found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.objectType() != CarriedGroupObject)
                continue;
            // Adjacent objects with the same format share one fragment, so each character of the
            // fragment is counted as its own object.
            for (qsizetype i = 0; i < it.fragment().length(); ++i) {
                found << u"%1|%2|%3"_s.arg(format.intProperty(CarriedKind))
                             .arg(format.stringProperty(CarriedMark), format.stringProperty(CarriedText));
                if (formats)
                    formats->append(format);
            }
        }
    }
    return found;
}

void tst_RtfReader::carriedGroups_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("carried");
    // The CarriedGroup bytes of the first object; when empty they are not checked.
    QTest::addColumn<QByteArray>("firstGroup"); // the first one's bytes

    // The group holding the mark is kept from \chftn on; its mark is numbered 1.
    QTest::newRow("footnote, its mark before it")
        << rtfDocument("a{\\super\\chftn {\\footnote\\pard{\\super\\chftn} note\\par two}}b")
        << u"a\uFFFCb"_s << QStringList{u"2|1|note\ntwo"_s}
        << QByteArray("\\chftn {\\footnote\\pard{\\super\\chftn} note\\par two}");
    // The mark's group and the footnote's group are kept together.
    QTest::newRow("footnote, its mark in a group of its own")
        << rtfDocument("a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} note}")
        << u"a\uFFFC"_s << QStringList{u"2|1|note"_s}
        << QByteArray("{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} note}");
    // \ftnalt makes an endnote, kind 3; footnotes are numbered 1 then 2, and the endnote 1 on its
    // own.
    QTest::newRow("numbered in order, endnotes apart")
        << rtfDocument("a\\chftn{\\footnote x}b\\chftn{\\footnote\\ftnalt y}c\\chftn{\\footnote z}")
        << u"a\uFFFCb\uFFFCc\uFFFC"_s << QStringList{u"2|1|x"_s, u"3|1|y"_s, u"2|2|z"_s}
        << QByteArray("\\chftn{\\footnote x}");
    // A mark written as text stays in the text, and the object has no mark.
    QTest::newRow("footnote with a mark of its own")
        << rtfDocument("a{\\super *}{\\footnote\\pard{\\super *} note}")
        << u"a*\uFFFC"_s << QStringList{u"2||* note"_s} << QByteArray("{\\footnote\\pard{\\super *} note}");
    // Text before \chftn in its group makes the mark a plain "1" in the text.
    QTest::newRow("a mark with text before it is text")
        << rtfDocument("{\\super x\\chftn}{\\footnote n}") << u"x1\uFFFC"_s << QStringList{u"2||n"_s}
        << QByteArray("{\\footnote n}");
    // A text box is kind 1; its \shprslt is not read as text.
    QTest::newRow("text box, its result left out")
        << rtfDocument("a{\\shp{\\*\\shpinst\\shpleft1{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\f1 Jean\\par Paris\\par}}"
                       "{\\shprslt{\\*\\do\\dptxbx{\\dptxbxtext Jean\\par Paris\\par}}}}b")
        << u"a\uFFFCb"_s << QStringList{u"1||Jean\nParis"_s} << QByteArray();
    QTest::newRow("shape without text")
        << rtfDocument("a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 20}}}}b") << u"a\uFFFCb"_s
        << QStringList{u"0||"_s} << QByteArray("{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 20}}}}");
    // A shape whose result is a picture gives a picture and no carried object.
    QTest::newRow("shape that is a picture stays a picture")
        << rtfDocument("a{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict\\wmetafile8 0100}}}}{\\shprslt{\\pict\\wmetafile8 0100}}}b")
        << u"a\uFFFCb"_s << QStringList() << QByteArray();
    // The old drawing object's text is decoded through the code page.
    QTest::newRow("old drawing object")
        << rtfDocument("a{\\*\\do\\dobxcolumn\\dptxbx{\\dptxbxtext \\'e9t\\'e9\\par}\\dpx10}b") << u"a\uFFFCb"_s
        << QStringList{u"1||été"_s} << QByteArray("{\\*\\do\\dobxcolumn\\dptxbx{\\dptxbxtext \\'e9t\\'e9\\par}\\dpx10}");
    // The cell's object stays inside the table; the plain text starts with the break before the
    // table.
    QTest::newRow("in a table cell")
        << rtfDocument("\\trowd\\cellx1000\\cellx2000\\intbl a{\\footnote n}\\cell b\\cell\\row\\pard c")
        << u"\na\uFFFC\nb\nc"_s << QStringList{u"2||n"_s} << QByteArray("{\\footnote n}");
    QTest::newRow("in a list paragraph")
        << rtfDocument("{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec}a\\chftn{\\footnote n}\\par b")
        << u"a\uFFFC\nb"_s << QStringList{u"2|1|n"_s} << QByteArray("\\chftn{\\footnote n}");
    // A footnote inside a field result is still carried.
    QTest::newRow("in a field result")
        << rtfDocument("{\\field{\\*\\fldinst PAGE}{\\fldrslt 3{\\footnote n}}}x") << u"3\uFFFCx"_s
        << QStringList{u"2||n"_s} << QByteArray("{\\footnote n}");
    // An inner shape belongs to the footnote; its text is not in the footnote's text.
    QTest::newRow("one inside another is part of it")
        << rtfDocument("a{\\footnote n{\\shp{\\*\\shpinst{\\shptxt t}}}m}b") << u"a\uFFFCb"_s
        << QStringList{u"2||nm"_s} << QByteArray("{\\footnote n{\\shp{\\*\\shpinst{\\shptxt t}}}m}");
    // A group with text before its control word is read as ordinary text.
    QTest::newRow("a group with text before its word is not carried")
        << rtfDocument("a{\\b x\\footnote n}{y\\shp{\\*\\shpinst{\\shptxt t}}}b") << u"axyb"_s << QStringList() << QByteArray();
    // A note cut off by the end of input is not carried.
    QTest::newRow("cut short by the end") << QByteArray("{\\rtf1 a\\chftn{\\footnote note") << u"a"_s
                                          << QStringList() << QByteArray();
    // Inside the note, pictures, field instructions, list labels and hidden text leave nothing,
    // while the field's result "r" is kept.
    QTest::newRow("pictures, fields and labels inside are no text")
        << rtfDocument("{\\footnote{\\pict\\pngblip 00}{\\field{\\*\\fldinst X}{\\fldrslt r}}{\\listtext 1.}{\\v h}n}")
        << u"\uFFFC"_s << QStringList{u"2||rn"_s} << QByteArray();
}

void tst_RtfReader::carriedGroups()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QStringList, carried);
    QFETCH(QByteArray, firstGroup);

    QTextDocument document;
    QVERIFY(readRtf(rtf, &document));
    QCOMPARE(document.toPlainText(), text);
    QList<QTextCharFormat> formats;
    QCOMPARE(describeCarried(document, &formats), carried);
    if (!firstGroup.isEmpty())
        QCOMPARE(formats.constFirst().property(CarriedGroup).toByteArray(), firstGroup);
    // What the writer makes of it reads back to the same groups.
    const QByteArray written = writeRtf(document);
    // The written document read back must give the same carried groups, and writing it again the
    // same bytes.
    QTextDocument copy;
    QVERIFY(readRtf(written, &copy));
    QCOMPARE(describeCarried(copy), carried);
    QCOMPARE(writeRtf(copy), written);
}

// A letter made in Word: each group it carries is its bytes as they are in
// the file, and the footnote's object keeps the mark's format.
void tst_RtfReader::carriedTemplate()
{
    const QByteArray rtf = readBytes(QFINDTESTDATA("data/rtf/letter-carried.rtf"));
    QTextDocument document;
    QVERIFY(readRtf(rtf, &document));
    QCOMPARE(document.toPlainText(), u"Madame,\nVeuillez trouver \uFFFCla prescription\uFFFC."_s);
    QList<QTextCharFormat> formats;
    QCOMPARE(describeCarried(document, &formats),
             (QStringList{u"1||Monsieur Jean DUPONT\n12 rue des Roses"_s, u"2|1|A prendre le matin."_s}));
    // Every carried group's bytes appear verbatim in the source file.
    for (const QTextCharFormat &format : std::as_const(formats))
        QVERIFY(rtf.contains(format.property(CarriedGroup).toByteArray()));
    QVERIFY(formats.at(1).property(CarriedGroup).toByteArray().startsWith("\\chftn {\\footnote"));
    QCOMPARE(formats.at(1).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    QCOMPARE(formats.at(0).verticalAlignment(), QTextCharFormat::AlignNormal);

    // The root frame's DocumentGroups property keeps the file's header groups for writing back.
    const QByteArray groups = document.rootFrame()->frameFormat().property(DocumentGroups).toByteArray();
    const qsizetype styles = rtf.indexOf("{\\stylesheet");
    const qsizetype body = rtf.indexOf("\\pard\\plain\\f0\\fs24 Madame");
    // Everything between the colour table and the first paragraph, but the line ends.
    QByteArray expected = rtf.sliced(styles, body - styles);
    // The kept bytes are the file's bytes with line ends removed.
    expected.replace("\r\n", "");
    QCOMPARE(groups, expected);
    // carriedTables yields the font and colour tables read back from the kept groups.
    const std::optional<FileTables> tables = carriedTables(document);
    QVERIFY(tables);
    QCOMPARE(tables->fonts.value(2).name, u"Courier New"_s);
    QCOMPARE(tables->colours.value(3), std::optional<QColor>(QColor(192, 0, 0)));

    // A document without them leaves none behind.
    QVERIFY(readRtf(rtfDocument("x"), &document));
    // A document read without such groups leaves no property and no tables behind.
    QVERIFY(!document.rootFrame()->frameFormat().hasProperty(DocumentGroups));
    QVERIFY(!carriedTables(document));
}

// Whatever Word and WordPad files hold of headers, footers, notes and
// shapes is there again once read and written, in the first section.
void tst_RtfReader::carriedCorpus_data()
{
    corpus_data();
}

static QMap<QByteArray, int> carriedGroupCounts(const QByteArray &rtf)
{
    // Counts groups opened by one of these words, starred or not; "(?![a-z])" keeps longer words
    // such as \shpinst from counting as \shp.
    static const QRegularExpression group(
        u"\\{\\\\(?:\\*\\\\)?(header[lrf]?|footer[lrf]?|footnote|shp|do|stylesheet)(?![a-z])"_s);
    QMap<QByteArray, int> counts;
    const QString text = QString::fromLatin1(rtf);
    for (auto it = group.globalMatch(text); it.hasNext();)
        ++counts[it.next().captured(1).toLatin1()];
    return counts;
}

void tst_RtfReader::carriedCorpus()
{
    QFETCH(QString, path);
    const QByteArray rtf = readBytes(path);
    QTextDocument document;
    QVERIFY(readRtf(rtf, &document));
    const QByteArray written = writeRtf(document);
    const QMap<QByteArray, int> before = carriedGroupCounts(rtf);
    const QMap<QByteArray, int> after = carriedGroupCounts(written);
    // Each kind of group appears as many times after writing as in the source.
    QCOMPARE(after, before);
}

void tst_RtfReader::hostile_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("contains"); // some text the document keeps

    // 100 000 nested groups must not exhaust the stack; the text on both sides survives.
    QTest::newRow("100 000 nested braces")
        << "{\\rtf1 a" + repeated("{", 100000) + "x" + repeated("}", 100000) + "b}" << u"ab"_s;
    QTest::newRow("100 000 unclosed braces") << "{\\rtf1 a" + repeated("{\\b ", 100000) << u"a"_s;
    QTest::newRow("nested under a skipped destination")
        << "{\\rtf1 a{\\*\\x" + repeated("{", 100000) + repeated("}", 100000) + "}b}" << u"ab"_s;
    // A \bin count far beyond the input's size.
    QTest::newRow("bin2000000000") << QByteArray("{\\rtf1 a\\bin2000000000 xyz}") << u"a"_s;
    QTest::newRow("bin in a skipped group") << QByteArray("{\\rtf1 a{\\*\\x\\bin2000000000 }}") << u"a"_s;
    QTest::newRow("u-70000") << QByteArray("{\\rtf1 a\\u-70000?b}") << u"ab"_s;
    QTest::newRow("30-digit parameters")
        << QByteArray("{\\rtf1 \\fs123456789012345678901234567890\\li-123456789012345678901234567890"
                      "\\fi999999999999999999999999999999\\sb99999999999999999999{\\uc99999999999999\\u233 ab\\par}\\cf99999999999999999 c}")
        << u"c"_s;
    // A control word a million letters long.
    QTest::newRow("long control word") << "{\\rtf1 \\" + repeated("a", 1000000) + "1234 x}" << u"x"_s;
    QTest::newRow("100 000 fonts")
        << "{\\rtf1{\\fonttbl" + repeated("{\\f7\\fcharset128 F;}{\\f99999999999 G;}", 50000) + "}\\f7 x}" << u"x"_s;
    QTest::newRow("100 000 colours") << "{\\rtf1{\\colortbl" + repeated("\\red1\\green2\\blue3;", 100000) + "}\\cf99999 x}" << u"x"_s;
    // 10 000 cells in one row: table size is not limited by this count.
    QTest::newRow("10 000 cells in a row")
        << "{\\rtf1\\trowd" + repeated("\\cellx100", 10000) + "\\intbl " + repeated("x\\cell ", 10000) + "\\row}" << u"x"_s;
    QTest::newRow("20 000 rows") << "{\\rtf1 " + repeated("\\trowd\\cellx100\\cellx200\\intbl a\\cell b\\cell\\row ", 20000) + "}" << u"a"_s;
    QTest::newRow("20 000-item list")
        << "{\\rtf1 " + repeated("{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}x\\par ", 20000) + "}" << u"x"_s;
    // Levels 0, 1, 2, 8 and 99999, each repeated 5000 times.
    QTest::newRow("nested lists, 9 levels")
        << "{\\rtf1 " + repeated("{\\listtext 1.}\\ls1\\ilvl0 a\\par\\ilvl1 b\\par\\ilvl2 c\\par\\ilvl8 d\\par\\ilvl99999 e\\par", 5000) + "}" << u"e"_s;
    // 10 000 pictures with absurd goal sizes and scales.
    QTest::newRow("10 000 pictures")
        << "{\\rtf1 " + repeated("{\\pict\\wmetafile8\\picwgoal2000000000\\pichgoal-5\\picscalex99999 0100}", 10000) + "}" << QString();
    QTest::newRow("picture cut short") << QByteArray("{\\rtf1 a{\\pict\\emfblip\\picw10 0102") << u"a"_s;
    QTest::newRow("closing braces alone") << "{\\rtf1 a" + repeated("}{", 100000) << u"a"_s;
    QTest::newRow("table and lists mixed")
        << "{\\rtf1 " + repeated("\\pard\\intbl{\\listtext 1.}\\ls1 a\\cell\\nestcell\\row\\pard\\ls1{\\listtext 2.} b\\par\\page\\nestrow\\sect ", 10000) + "}" << u"b"_s;
    // \itap99999 repeated 50 000 times is held to the deepest table allowed.
    QTest::newRow("nested tables 100 000 deep")
        << "{\\rtf1\\trowd\\cellx9000 " + repeated("\\pard\\intbl\\itap99999 x{\\*\\nesttableprops\\trowd\\cellx1\\nestrow}\\nestcell", 50000)
               + "\\pard\\intbl\\cell\\row}" << u"x"_s;
    // Levels 1 to 2000 opened one after another, repeated 20 times.
    QByteArray levels;
    for (int depth = 1; depth <= 2000; ++depth)
        levels += "\\pard\\intbl\\itap" + QByteArray::number(depth) + " x" + QByteArray::number(depth) + "\\nestcell ";
    QTest::newRow("2000 levels, one after the other") << "{\\rtf1\\trowd\\cellx9000 " + levels.repeated(20) + "}" << u"x2000"_s;
    QTest::newRow("in and out of a nested table 20 000 times")
        << "{\\rtf1\\trowd\\cellx9000 " + repeated("\\pard\\intbl\\itap2 a\\nestcell\\pard\\intbl b", 20000) + "\\cell\\row}" << u"b"_s;
    QTest::newRow("nested table rows undefined, 20 000 times")
        << "{\\rtf1\\trowd\\cellx9000\\intbl\\itap2 " + repeated("a\\nestcell\\nestrow ", 20000) + "}" << u"a"_s;
    // About 17 MB of footnote text; the text around it must survive.
    QTest::newRow("footnote over the carried size")
        << "{\\rtf1 a{\\footnote " + repeated("note ", 17 * 1024 * 1024 / 5) + "}b}" << u"ab"_s;
    // Each footnote is one object, so the text ends with "a", an object and "b".
    QTest::newRow("100 000 footnotes") << "{\\rtf1 " + repeated("a\\chftn{\\footnote n}", 100000) + "b}" << u"a\uFFFCb"_s;
    // 145 pairs of shape groups, 290 levels, around a picture of 4 MB of hex.
    QTest::newRow("shapes in a picture's shape, 290 deep")
        << "{\\rtf1 a" + repeated("{\\shp{\\shprslt ", 145) + "{\\pict\\wmetafile8 " + repeated("0", 4 * 1024 * 1024) + "}"
               + repeated("}}", 145) + "b}" << u"a\uFFFCb"_s;
    QTest::newRow("50 MB in one group") << "{\\rtf1 {" + repeated("abcdefgh\\'e9 ", 50 * 1024 * 1024 / 13) + "}}" << u"abcdefgh"_s;
}

void tst_RtfReader::hostile()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, contains);

    QElapsedTimer timer;
    timer.start();
    QTextDocument document;
    const RtfReadResult result = readRtf(rtf, &document);
    QVERIFY2(result, qPrintable(result.description()));
    // Each input must be read in under 15 seconds.
    QVERIFY2(timer.elapsed() < 15000, qPrintable(u"%1 ms"_s.arg(timer.elapsed())));
    QVERIFY(document.toPlainText().contains(contains));
}

// Every corpus file cut at several points: a document (or, below the RTF
// header, plain text), never a crash.
void tst_RtfReader::truncated_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QStringList files = m_corpus.entryList({ u"*.rtf"_s }, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const QByteArray rtf = readBytes(m_corpus.filePath(file));
        // The generator's seed comes from the file name, so each file's random cuts are the same
        // on every run.
        QRandomGenerator random(uint(qHash(file)));
        // Cuts at 1, 5 and 6 bytes fall inside or just past "{\rtf"; the rest are fractions of the
        // file, two bytes from its end, and two random points.
        const qsizetype cuts[] = { 1, 5, 6, rtf.size() / 7, rtf.size() / 3, rtf.size() / 2,
                                   rtf.size() - 2, qsizetype(random.bounded(int(rtf.size()))),
                                   qsizetype(random.bounded(int(rtf.size()))) };
        for (qsizetype cut : cuts)
            QTest::addRow("%s at %lld", qPrintable(file), qlonglong(cut)) << rtf.left(cut);
    }
}

void tst_RtfReader::truncated()
{
    QFETCH(QByteArray, bytes);
    QTextDocument document;
    // loadRichText must accept every cut, falling back to plain text; readRtf succeeds exactly
    // when the bytes begin with "{\rtf".
    QVERIFY(fusato::loadRichText(bytes, &document));
    QCOMPARE(bool(readRtf(bytes, &document)), bytes.startsWith("{\\rtf"));
    // The fuzzing entry point returns 0 for each cut.
    QCOMPARE(fuzzRtfReader(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())), 0);
}

// Seeded, so that a failure can be replayed: RTF-like token soup, then raw bytes.
void tst_RtfReader::randomBytes()
{
    static const char *const tokens[] = {
        "{", "}", "{\\*", "\\par ", "\\pard", "\\plain", "\\b", "\\i0", "\\ul", "\\f1", "\\fs-3", "\\cf2",
        "\\u-10179?", "\\uc2", "\\'82", "\\'a0", "\\bin3 ", "\\tab", "\\line", "\\cell", "\\row", "\\trowd",
        "\\cellx500", "\\intbl", "\\nestcell", "\\ls1", "\\ilvl3", "{\\pntext 1.}", "{\\*\\pn\\pnlvlbody\\pndec}",
        "{\\pict\\pngblip ", "{\\pict\\wmetafile8 ", "0a", "{\\field{\\*\\fldinst HYPERLINK \"x\"}", "{\\fldrslt ",
        "{\\fonttbl{\\f1\\fcharset128 A;}", "{\\colortbl;\\red9;", "\\ansicpg936", "text ", "\xE9", "\\", ";",
    };
    // A fixed seed, so every run reads the same inputs.
    QRandomGenerator random(20251216);
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < 400; ++round) {
        // Every fourth round is raw bytes without a header; the others are tokens after "{\rtf1 ".
        QByteArray bytes = round % 4 == 3 ? QByteArray() : QByteArray("{\\rtf1 ");
        // 1 to 299 pieces each round.
        const int length = random.bounded(1, 300);
        for (int i = 0; i < length; ++i) {
            if (round % 4 == 3)
                bytes.append(char(random.bounded(256)));
            else
                bytes.append(tokens[random.bounded(int(std::size(tokens)))]);
        }
        // A failing round prints its bytes percent-encoded, apart from the listed characters, so
        // the input can be rebuilt.
        QVERIFY2(fuzzRtfReader(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())) == 0,
                 qPrintable(u"round %1: %2"_s.arg(round).arg(QString::fromLatin1(bytes.toPercentEncoding("{}\\ ;?\"()")))));
    }
    // All 400 rounds together must finish in under 60 seconds.
    QVERIFY2(timer.elapsed() < 60000, qPrintable(u"%1 ms"_s.arg(timer.elapsed())));
}

// The fuzzer's seeds and every input it found a fault with, replayed.
void tst_RtfReader::fuzzRegressions_data()
{
    QTest::addColumn<QString>("path");
    const QDir directory(QFINDTESTDATA("data/fuzz-rtf"));
    const QStringList files = directory.entryList({ u"*.rtf"_s }, QDir::Files, QDir::Name);
    // An empty directory fails the row list instead of passing with no rows.
    QVERIFY2(!files.isEmpty(), "no files in tests/data/fuzz-rtf");
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << directory.filePath(file);
}

void tst_RtfReader::fuzzRegressions()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(fuzzRtfReader(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())), 0);
}

QTEST_MAIN(tst_RtfReader)
#include "tst_rtfreader.moc"
