// The clipboard's HTML as web software receives it, drawn by a real browser
// engine (Chromium, headless): lists with their numbers, levels and
// spacing, paragraphs between them, raised text, fonts with their fallback,
// tables with their borders or none, pictures, lines on their tab stops, the
// formats that a web editor's paste filter lets through, and the text boxes
// and footnotes that the model carries.

#include "clipboardpayload.h"
#include "htmlwriter.h"
#include "rtfreader.h"
#include "testcarriedgroups.h"
#include "testmetafiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <memory>

using namespace fusato;
using namespace Qt::StringLiterals;

// A template as the practice writes them: Word's lists, a WordPad picture,
// tables (a grey header row, one nested in another), shading, spacing and
// raised text.
static QByteArray letterTemplate()
{
    // Builds one list level group: nfc goes to \levelnfc, start to \levelstartat, text to
    // \leveltext, and indent to the left indent in twips. The fixed \fi-360 hangs the label a
    // quarter inch left of the text. An indent of 720 twips is half an inch, or 48 px at 15 twips
    // a pixel, which listLabels checks.
    const auto level = [](int nfc, int start, const QByteArray &text, int indent) -> QByteArray {
        return "{\\listlevel\\levelnfc" + QByteArray::number(nfc) + "\\levelstartat" + QByteArray::number(start)
               + "{\\leveltext" + text + ";}\\fi-360\\li" + QByteArray::number(indent) + "}";
    };
    // Wraps the levels in a \list group whose template id and list id are both id, so that the
    // override table below can map \lsN to \listidN.
    const auto list = [](int id, const QByteArray &levels) -> QByteArray {
        return "{\\list\\listtemplateid" + QByteArray::number(id) + levels + "\\listid" + QByteArray::number(id) + "}";
    };
    // Writes one list paragraph in override ls at level ilvl, indented 720 twips per level plus
    // one (level 0 gives 720, level 1 gives 1440), to match the level definitions. \sa120 gives
    // 120 twips after, which spacing expects as 8 px (120 / 15).
    const auto item = [](int ls, int ilvl, const QByteArray &text) -> QByteArray {
        return "\\pard\\ls" + QByteArray::number(ls) + "\\ilvl" + QByteArray::number(ilvl) + "\\fi-360\\li"
               + QByteArray::number(720 * (ilvl + 1)) + "\\sa120 " + text + "\\par\r\n";
    };
    // Writes a HYPERLINK field whose result is the visible text. The trailing space keeps the link
    // words apart, so linkSchemes finds them joined by spaces in one block.
    const auto link = [](const QByteArray &target, const QByteArray &text) -> QByteArray {
        return "{\\field{\\*\\fldinst HYPERLINK \"" + target + "\"}{\\fldrslt " + text + "}} ";
    };
    // A 6 by 4 bitmap wrapped in a metafile. pictures expects its natural size to stay 6 by 4 and
    // its middle pixel to be (0, 96, 160), shown at 900 / 15 = 60 by 600 / 15 = 40 px.
    QImage logo(6, 4, QImage::Format_RGB32);
    logo.fill(QColor(0, 96, 160));
    const QByteArray wmf = test::wmfWithBitmaps({0, 0, 600, 400}, {{logo, {0, 0, 600, 400}}});
    // A 3 by 2 red PNG, shown at 450 / 15 = 30 by 300 / 15 = 20 px.
    QImage png(3, 2, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray pngBytes;
    {
        // The inner scope ends the buffer before pngBytes is hex-encoded below; the PNG bytes land
        // directly in pngBytes.
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
    }
    // A vector logo: a red disc on a blue band.
    test::WmfBuilder drawing;
    // Each record's number and words are passed as they stand. The result is checked only through
    // vectorMetafileDataUrl and pictures: 80 by 40 px (1200 / 15 by 600 / 15), red at the centre,
    // blue at (4, 20), transparent at (4, 2).
    const auto colour = [](int rgb) { return test::ints({rgb}); };
    drawing.record(0x020B, test::words({0, 0})).record(0x020C, test::words({500, 1000}))
        .record(0x02FC, test::words({0}) + colour(0xFF0000) + test::words({0})).record(0x012D, test::words({0}))
        .record(0x02FA, test::words({5, 0, 0}) + colour(0)).record(0x012D, test::words({1}))
        .record(0x041B, test::words({400, 1000, 100, 0}))
        .record(0x02FC, test::words({0}) + colour(0x0000FF) + test::words({0})).record(0x012D, test::words({2}))
        .record(0x0418, test::words({500, 750, 0, 250}));
    // A single-line border of width 10 twips (half a point) in colour 1, black, which tableBorders
    // expects drawn as 1px solid black.
    const QByteArray black = "\\brdrs\\brdrw10\\brdrcf1 ";
    // Font 0 has no family kind, while fonts 1 and 2 are roman and modern; fontFallbacks expects
    // sans-serif, serif and monospace after them. Font 3's name is entities and escapes, for
    // templateStylesStayNames. Colour 2 is the grey 217. Lists 3 and 7 start at 4 and 3, and list
    // 6 has two bullet levels. "six" reuses ls3 after a plain paragraph, so its number continues.
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}{\\f1\\froman\\fcharset0 Times New Roman;}"
           "{\\f2\\fmodern\\fcharset0 Courier New;}{\\f3\\fnil X&#39&#59background-image:url(http://127.0.0.1:9/x.png)&#59&#39\\\\\\'5c;}}{\\colortbl;\\red0\\green0\\blue0;\\red217\\green217\\blue217;}\r\n{\\*\\listtable"
           + list(1, level(0, 1, "\\'02\\'00.", 720) + level(4, 1, "\\'02\\'01)", 1440)) + list(2, level(23, 1, "\\'01\\u8226 ?", 720))
           + list(3, level(0, 4, "\\'02\\'00.", 720)) + list(4, level(0, 1, "\\'02\\'00)", 720))
           + list(5, level(4, 1, "\\'02\\'00)", 720))
           + list(6, level(23, 1, "\\'01\\u8226 ?", 720) + level(23, 1, "\\'01\\u8259 ?", 1440))
           + list(7, level(1, 3, "\\'02\\'00.", 720)) + "}{\\*\\listoverridetable"
           + "{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}{\\listoverride\\listid3\\ls3}"
             "{\\listoverride\\listid4\\ls4}{\\listoverride\\listid5\\ls5}{\\listoverride\\listid6\\ls6}"
             "{\\listoverride\\listid7\\ls7}}\r\n\\f0\\fs22 "
           + item(1, 0, "un") + item(1, 0, "deux") + item(1, 1, "sous a") + item(1, 1, "sous b") + item(1, 0, "trois")
           + item(2, 0, "puce") + "\\pard\\sa200 entre\\par\r\n" + item(3, 0, "quatre") + item(3, 0, "cinq")
           + "\\pard pause\\par\r\n" + item(3, 0, "six") + item(4, 0, "paren un") + item(5, 0, "lettre a")
           + item(6, 0, "puce haut") + item(6, 1, "tiret") + item(7, 0, "romain trois") + item(7, 0, "romain quatre")
           + "\\pard\\sl276\\slmult1\\sa200 Interligne et espace apr\\'e8s\\par\r\n"
           + "\\pard x{\\super exposant} y{\\sub indice} {\\f1 romain} {\\f2 machine}{\\v cach\\'e9}\\par\r\n"
           + "\\pard {\\b gras} {\\i italique} {\\ul soulign\\'e9} {\\uldb double} {\\strike barr\\'e9} {\\b\\i\\ul\\super tout}\\par\r\n"
           + "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl sans bord\\cell rien\\cell\\row\r\n"
           + "\\trowd\\trgaph70\\clbrdrt" + black + "\\clbrdrl" + black + "\\clbrdrb" + black + "\\clbrdrr" + black
           + "\\cellx3000\\pard\\intbl bord noir\\cell\\row\r\n"
           + "\\pard\\cbpat2 fond gris {\\chcbpat2 surlign\\'e9} {\\chcfpat1\\chshdng5000 ombr\\'e9}\\par\r\n"
           + "\\trowd\\trgaph70\\clcbpat2\\cellx3000\\clcfpat1\\clshdng2000\\cellx6000\\pard\\intbl ent\\'eate gris\\cell ombre\\cell\\row\r\n"
           + "\\trowd\\trgaph70\\cellx3000\\cellx6000\\pard\\intbl\\itap2 dedans\\nestcell"
             "{\\*\\nesttableprops\\trowd\\cellx1500\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\cell blanc\\cell\\row\r\n"
           + "\\pard {\\f3 steered} " + link("javascript:alert(1)", "script") + link(" JavaScript:alert(2)", "script2")
           + link("data:text/html,x", "data") + link("HTTPS://example.org/a?b=1&c=2", "web") + link("mailto:a@example.org", "mail")
           + "\\par\r\n"
           + "\\pard logo {\\pict\\wmetafile8\\picwgoal900\\pichgoal600\r\n" + test::hexLines(wmf) + "} photo "
           + "{\\pict\\pngblip\\picw3\\pich2\\picwgoal450\\pichgoal300\r\n" + test::hexLines(pngBytes) + "} dessin "
           + "{\\pict\\wmetafile8\\picwgoal1200\\pichgoal600\r\n" + test::hexLines(drawing.bytes()) + "}\\par\r\n}";
}

// Lines on tab stops, in 11 pt Arial: stops at 1 inch (1440 twips, 96
// pixels), 2 inches and so on.
static QByteArray tabbedLetter()
{
    // Tab stops in twips, 15 to a pixel: a right stop with dot leader at 7200 (480 px), centre at
    // 4320 (288 px), decimal at 7200. \li720 and \fi720 (48 px) come with a stop at 2880 (192 px),
    // and \tx1440 is 96 px. The last two paragraphs have no stop left, or none at all, for the
    // half-inch default.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs22\r\n"
           "\\pard\\tqr\\tldot\\tx7200 Consultation\\tab 25.00\\par\r\n"
           "\\pard\\tqc\\tx4320\\tqdec\\tx7200 Acte\\tab centr\\'e9\\tab 1234.75\\par\r\n"
           "\\pard\\tqdec\\tx7200 Forfait\\tab 99\\par\r\n"
           "\\pard\\li720\\tx2880 Retrait\\tab apr\\'e8s\\line Ligne deux\\tab suite\\par\r\n"
           "\\pard\\fi720\\tx2880 Alin\\'e9a\\tab colonne\\par\r\n"
           "\\pard\\tx1440 Sans\\tab arr\\'eat\\tab {\\i natif}\\par\r\n"
           "\\pard Nom\\tab {\\b DUPONT}\\par\r\n"
           "\\pard\\tx1440\\tx2880 Anticonstitutionnellement\\tab B\\par\r\n}";
}

// A letter with what the model only carries: the addressee in a text box,
// a footnote under a prescription, an endnote, a footnote whose mark is not
// raised in its run, and a group of nothing to show.
static void carriedLetter(QTextDocument &document)
{
    using test::Carried;
    // The cursor writes the letter in order; each carried group goes in at the cursor with its
    // kind, raw group, shown text and mark.
    QTextCursor cursor(&document);
    cursor.insertText(u"Adresse "_s);
    // The text box sits mid-line between "Adresse " and " suite". Its two lines are split by a
    // newline, which carriedGroups expects to come out as two lines with the same left edge.
    test::insertCarried(cursor, {CarriedGroupKind::TextBox, "{\\shp}", u"Madame Jeanne MARTIN\n12 rue des Lilas"_s, {}});
    cursor.insertText(u" suite"_s);
    cursor.insertBlock();
    cursor.insertText(u"Paracétamol"_s);
    // Only the first footnote and the endnote get this raised format. The second footnote gets
    // none, yet carriedGroups still expects its mark "2" to be raised.
    QTextCharFormat raised;
    raised.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    test::insertCarried(cursor, {CarriedGroupKind::Footnote, "\\chftn", u"Trois fois par jour.\nPendant cinq jours."_s, u"1"_s},
                        raised);
    cursor.insertText(u" 500 mg"_s);
    test::insertCarried(cursor, {CarriedGroupKind::Endnote, "\\chftn", u"Fin de traitement."_s, u"i"_s}, raised);
    cursor.insertBlock();
    cursor.insertText(u"Conclusion"_s);
    test::insertCarried(cursor, {CarriedGroupKind::Footnote, "\\chftn", u"Seconde note."_s, u"2"_s});
    // A group of the Other kind, whose text carriedGroups requires to be absent from the HTML.
    test::insertCarried(cursor, {CarriedGroupKind::Other, "{\\*\\unknown x}", u"Invisible"_s, {}});
}

// What a web editor's paste filter keeps of HTML: the basic elements,
// without their attributes; the others go, and their text stays.
static QString basicTagsOnly(const QString &html)
{
    // Element names the filter lets through. Any other element is dropped, tag and attributes,
    // while its text stays.
    static const QStringList kept = {u"b"_s, u"i"_s, u"u"_s, u"s"_s, u"strong"_s, u"em"_s, u"sup"_s, u"sub"_s, u"p"_s,
                                     u"br"_s, u"ul"_s, u"ol"_s, u"li"_s, u"table"_s, u"tr"_s, u"td"_s};
    // Group 1 is the slash of a closing tag, if any, and group 2 is the name. The [^>]* part
    // swallows every attribute up to the next >. A markup declaration such as <!DOCTYPE html> does
    // not match, since a letter must follow < or </, so it passes through as text.
    static const QRegularExpression tag(uR"(<(/?)([A-Za-z][A-Za-z0-9]*)\b[^>]*>)"_s);
    QString out;
    qsizetype done = 0;
    // Copies the text between tags verbatim and rebuilds each kept tag bare and lower-case: <P
    // style="x"> becomes <p>, and <span class="a"> vanishes.
    for (const QRegularExpressionMatch &match : tag.globalMatch(html)) {
        out += html.mid(done, match.capturedStart() - done);
        const QString name = match.captured(2).toLower();
        if (kept.contains(name))
            out += u'<' + match.captured(1) + name + u'>';
        done = match.capturedEnd();
    }
    // Appends what follows the last tag; input with no tags comes back unchanged.
    return out + html.mid(done);
}

// Flags shared by every Chromium run here. Each run adds its own --user-data-dir in a temporary
// folder, so runs do not share a profile.
static const QStringList kChromiumOptions = {u"--headless"_s, u"--no-sandbox"_s, u"--disable-gpu"_s,
                                             u"--disable-quic"_s, u"--no-first-run"_s,
                                             u"--disable-background-networking"_s,
                                             u"--disable-component-update"_s, u"--disable-sync"_s};

// Draws a page in Chromium and gives what probe.js reports of it, or why not.
static QString probeInChromium(const QString &html, QJsonObject *report)
{
    // Returns an empty string on success and a reason otherwise. report is written only after
    // Chromium has printed a report, and on a JSON error it gets an empty object.
    const QString chromium = QStandardPaths::findExecutable(u"chromium"_s);
    if (chromium.isEmpty())
        return u"Chromium is not on the PATH; scripts/install-deps --test installs it."_s;
    QTemporaryDir folder;
    if (!folder.isValid())
        return u"no temporary folder"_s;
    const QString page = folder.filePath(u"page.html"_s);
    QFile file(page);
    QFile probe(QStringLiteral(FUSATO_TEST_DATA) + u"/html/probe.js"_s);
    if (!file.open(QIODevice::WriteOnly) || !probe.open(QIODevice::ReadOnly))
        return u"cannot write the page or read the probe"_s;
    // The probe goes just before the last </body>, or at the very end if there is none, so it runs
    // after the page's content is parsed.
    QString probed = html;
    const qsizetype end = probed.lastIndexOf(u"</body>"_s);
    probed.insert(end < 0 ? probed.size() : end, u"<script>"_s + QString::fromUtf8(probe.readAll()) + u"</script>"_s);
    file.write(probed.toUtf8());
    file.close();

    QProcess browser;
    // --dump-dom prints the DOM after loading to stdout. The probe must leave its JSON in a <pre
    // id="report"> element for the match below.
    browser.start(chromium, kChromiumOptions + QStringList{u"--user-data-dir="_s + folder.filePath(u"profile"_s),
                                                           u"--dump-dom"_s, QUrl::fromLocalFile(page).toString()});
    // Two minutes at most; a hung browser is reported as a problem.
    if (!browser.waitForFinished(120000))
        return u"Chromium did not finish"_s;
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    // By default . stops at a newline, so the report must fit on one line of the dumped DOM. (.*)
    // is greedy and runs to the last </pre> on that line.
    const QRegularExpressionMatch found = QRegularExpression(u"<pre id=\"report\">(.*)</pre>"_s).match(dom);
    if (!found.hasMatch())
        return QString::fromUtf8(browser.readAllStandardError());
    QString json = found.captured(1);
    // Undoes the escaping of the element's text. &amp; comes last, so a JSON string holding "&lt;"
    // (dumped as &amp;lt;) turns back into "&lt;" and not into "<".
    json.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s).replace(u"&amp;"_s, u"&"_s);
    QJsonParseError error;
    *report = QJsonDocument::fromJson(json.toUtf8(), &error).object();
    return error.error == QJsonParseError::NoError ? QString() : error.errorString();
}

// QtTest runs initTestCase first and then the slots in declaration order. Every check below reads
// reports that initTestCase stored, apart from carriedGroups, which probes its own document.
class tst_Html : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void listLabels_data();
    void listLabels();
    void paragraphsBetweenItems();
    void spacing();
    void raisedText();
    void fontFallbacks_data();
    void fontFallbacks();
    void hiddenTextLeftOut();
    void tableBorders_data();
    void tableBorders();
    void shading_data();
    void shading();
    void nestedTable();
    void pictures();
    void vectorMetafileDataUrl();
    void tabStops_data();
    void tabStops();
    void textLongerThanItsColumn();
    void basicTagFilter_data();
    void basicTagFilter();
    void templateStylesStayNames();
    void linkSchemes();
    void carriedGroups();

private:
    // Chromium's report on the template's clipboard HTML.
    QJsonObject m_report;
    // The report on the tabbed letter's clipboard HTML.
    QJsonObject m_tabs;
    // The report on the template's HTML after basicTagsOnly.
    QJsonObject m_filtered;
    // The template's clipboard HTML as text, for checks on the markup itself.
    QString m_html;
};

// If any check here fails, QtTest skips every test of the class, since they all need these
// reports.
void tst_Html::initTestCase()
{
    QTextDocument document;
    QVERIFY(readRtf(letterTemplate(), &document));
    // The unique_ptr takes the QMimeData that createClipboardPayload returns and deletes it at the
    // end of the function.
    const std::unique_ptr<QMimeData> payload(createClipboardPayload(document));
    m_html = payload->html();
    QString problem = probeInChromium(m_html, &m_report);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The same HTML through the paste filter, for basicTagFilter's second pass.
    problem = probeInChromium(basicTagsOnly(m_html), &m_filtered);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QTextDocument tabbed;
    QVERIFY(readRtf(tabbedLetter(), &tabbed));
    const std::unique_ptr<QMimeData> tabbedPayload(createClipboardPayload(tabbed));
    problem = probeInChromium(tabbedPayload->html(), &m_tabs);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // A picture of the letter beside the other tests' pictures, for review.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString letter = folder.filePath(u"letter-only.html"_s);
    QFile plain(letter);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write(m_html.toUtf8());
    plain.close();
    // A screenshot beside the test executable, named html-paste.png. Its outcome is not checked
    // and fails no test.
    QProcess shot;
    shot.start(QStandardPaths::findExecutable(u"chromium"_s),
               kChromiumOptions + QStringList{u"--user-data-dir="_s + folder.filePath(u"profile"_s), u"--window-size=800,600"_s,
                                              u"--screenshot="_s + QDir(QCoreApplication::applicationDirPath()).filePath(u"html-paste.png"_s),
                                              QUrl::fromLocalFile(letter).toString()});
    shot.waitForFinished(120000);
}

void tst_Html::listLabels_data()
{
    // text finds the item by its content. label is the marker the probe reports, a number with its
    // punctuation or a bullet's name or character, and level is the nesting depth.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("level");

    QTest::newRow("1.") << u"un"_s << u"1."_s << 0;
    QTest::newRow("2.") << u"deux"_s << u"2."_s << 0;
    QTest::newRow("a) below") << u"sous a"_s << u"a)"_s << 1;
    QTest::newRow("b) below") << u"sous b"_s << u"b)"_s << 1;
    // Numbering at level 0 goes on from 2 to 3 after the level-1 items.
    QTest::newRow("3. after the level below") << u"trois"_s << u"3."_s << 0;
    QTest::newRow("bullet") << u"puce"_s << u"disc"_s << 0;
    // List 3 starts at 4.
    QTest::newRow("starting at 4") << u"quatre"_s << u"4."_s << 0;
    QTest::newRow("5.") << u"cinq"_s << u"5."_s << 0;
    // "six" is still ls3 after the plain "pause" paragraph, so it counts on to 6.
    QTest::newRow("6. after a paragraph") << u"six"_s << u"6."_s << 0;
    QTest::newRow("1)") << u"paren un"_s << u"1)"_s << 0;
    QTest::newRow("a)") << u"lettre a"_s << u"a)"_s << 0;
    // The second level of list 6.
    QTest::newRow("hyphen bullet below") << u"tiret"_s << u"⁃"_s << 1;
    // List 7 starts at 3 with its own numbering kind, so its first item is III.
    QTest::newRow("roman from III") << u"romain trois"_s << u"III."_s << 0;
    QTest::newRow("IV.") << u"romain quatre"_s << u"IV."_s << 0;
}

void tst_Html::listLabels()
{
    QFETCH(QString, text);
    QFETCH(QString, label);
    QFETCH(int, level);
    // A missing text gives an empty object, so the tag check fails on an empty string instead of
    // crashing.
    const QJsonObject block = m_report[u"blocks"_s].toObject()[text].toObject();
    QCOMPARE(block[u"tag"_s].toString(), u"li"_s);
    QCOMPARE(block[u"label"_s].toString(), label);
    QCOMPARE(block[u"level"_s].toInt(), level);
    // The text stands where the template puts it: 0.5 inch a level.
    QCOMPARE(block[u"left"_s].toInt(), 48 * (level + 1));
}

// A paragraph between a list's items is a paragraph at the margin.
void tst_Html::paragraphsBetweenItems()
{
    // "entre" stands between lists 2 and 3; "pause" stands inside list 3.
    for (const QString &text : {u"entre"_s, u"pause"_s}) {
        const QJsonObject block = m_report[u"blocks"_s].toObject()[text].toObject();
        QCOMPARE(block[u"tag"_s].toString(), u"p"_s);
        QCOMPARE(block[u"level"_s].toInt(), 0);
        QCOMPARE(block[u"left"_s].toInt(), 0);
    }
}

void tst_Html::spacing()
{
    const QJsonObject blocks = m_report[u"blocks"_s].toObject();
    // Items keep their space after (\sa120 = 8 px), paragraphs theirs.
    QCOMPARE(blocks[u"un"_s].toObject()[u"marginBottom"_s].toString(), u"8px"_s);
    // \sa200 is 200 / 15 = 13.33 px.
    QCOMPARE(blocks[u"entre"_s].toObject()[u"marginBottom"_s].toString(), u"13.33px"_s);
    // "pause" sets no space before, so nothing is inherited from the list items around it.
    QCOMPARE(blocks[u"pause"_s].toObject()[u"marginTop"_s].toString(), u"0px"_s);
    // 1.15 lines: larger than the single spacing of the paragraph before.
    const QJsonObject spaced = blocks[u"Interligne et espace après"_s].toObject();
    QCOMPARE(spaced[u"marginBottom"_s].toString(), u"13.33px"_s);
    // chopped(2) drops "px". \sl276\slmult1 is 276 / 240 = 1.15 lines, so line height over font
    // size, times 100 and rounded, gives 115.
    const double fontSize = spaced[u"fontSize"_s].toString().chopped(2).toDouble();
    QCOMPARE(qRound(spaced[u"lineHeight"_s].toString().chopped(2).toDouble() * 100 / fontSize), 115);
}

// Raised and lowered text is smaller than the text around it.
void tst_Html::raisedText()
{
    const QJsonObject runs = m_report[u"runs"_s].toObject();
    // "x" is a normal run at \fs22, the reference size; the raised runs must fall below three
    // quarters of it.
    const double normal = runs[u"x"_s].toObject()[u"fontSize"_s].toString().chopped(2).toDouble();
    for (const auto &[text, position] : {std::pair{u"exposant"_s, u"super"_s}, {u"indice"_s, u"sub"_s}}) {
        const QJsonObject run = runs[text].toObject();
        QCOMPARE(run[u"verticalAlign"_s].toString(), position);
        QVERIFY(run[u"fontSize"_s].toString().chopped(2).toDouble() < normal * 0.75);
    }
}

void tst_Html::fontFallbacks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    // Calibri has \fnil in the font table, yet a sans-serif fallback is expected.
    QTest::newRow("Calibri, of no kind in the font table") << u"x"_s << u"Calibri, sans-serif"_s;
    QTest::newRow("a roman font") << u"romain"_s << u"\"Times New Roman\", serif"_s;
    QTest::newRow("a modern font") << u"machine"_s << u"\"Courier New\", monospace"_s;
}

void tst_Html::fontFallbacks()
{
    QFETCH(QString, text);
    QFETCH(QString, family);
    QCOMPARE(m_report[u"runs"_s].toObject()[text].toObject()[u"fontFamily"_s].toString(), family);
}

void tst_Html::hiddenTextLeftOut()
{
    // "caché" was hidden with \v. No object replacement character, which QTextDocument uses for
    // embedded objects, may leak into the HTML either.
    QVERIFY(!m_html.contains(u"caché"_s));
    QVERIFY(!m_html.contains(QChar::ObjectReplacementCharacter));
}

void tst_Html::tableBorders_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("top");
    // The computed style of a cell without borders: zero width, none, and the default black
    // colour.
    QTest::newRow("borderless") << u"sans bord"_s << u"0px none rgb(0, 0, 0)"_s;
    QTest::newRow("borderless too") << u"rien"_s << u"0px none rgb(0, 0, 0)"_s;
    // Half a point: the thinnest line the screen draws, in black.
    QTest::newRow("black hairline") << u"bord noir"_s << u"1px solid rgb(0, 0, 0)"_s;
}

void tst_Html::tableBorders()
{
    QFETCH(QString, cell);
    QFETCH(QString, top);
    const QJsonObject found = m_report[u"cells"_s].toObject()[cell].toObject();
    // Top and left edges must show the same border.
    QCOMPARE(found[u"top"_s].toString(), top);
    QCOMPARE(found[u"left"_s].toString(), top);
}

// A grey header row pastes grey: cells, paragraphs and characters show the
// colour of their shading.
void tst_Html::shading_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("background");
    QTest::newRow("grey cell") << u"cells"_s << u"entête gris"_s << u"rgb(217, 217, 217)"_s;
    // \clshdng2000 is 20 % of colour 1, black, over white: 255 × 0.8 = 204.
    QTest::newRow("20 % cell") << u"cells"_s << u"ombre"_s << u"rgb(204, 204, 204)"_s;
    // rgba(0, 0, 0, 0) is the transparent computed background of an element with none set.
    QTest::newRow("cell without shading") << u"cells"_s << u"blanc"_s << u"rgba(0, 0, 0, 0)"_s;
    // A block's key is its runs' text joined with spaces.
    QTest::newRow("grey paragraph") << u"blocks"_s << u"fond gris surligné ombré"_s << u"rgb(217, 217, 217)"_s;
    QTest::newRow("paragraph without shading") << u"blocks"_s << u"entre"_s << u"rgba(0, 0, 0, 0)"_s;
    QTest::newRow("grey characters") << u"runs"_s << u"surligné"_s << u"rgb(217, 217, 217)"_s;
    // \chshdng5000 is 50 % black: 255 × 0.5 = 127.5, shown as 128.
    QTest::newRow("half black characters") << u"runs"_s << u"ombré"_s << u"rgb(128, 128, 128)"_s;
}

void tst_Html::shading()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, background);
    const QJsonObject found = m_report[kind].toObject()[text].toObject();
    // A missing key fails with the text's name rather than with a comparison of empty strings.
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    QCOMPARE(found[u"background"_s].toString(), background);
}

// A table nested in a cell stays inside the cell.
void tst_Html::nestedTable()
{
    // The probe counts one table inside another, and the outer row's "blanc" cell gets no border
    // from the nested table.
    QCOMPARE(m_report[u"nestedTables"_s].toInt(), 1);
    QCOMPARE(m_report[u"cells"_s].toObject()[u"blanc"_s].toObject()[u"top"_s].toString(), u"0px none rgb(0, 0, 0)"_s);
}

// The metafile shows the bitmap it wraps, the PNG itself, and the vector
// metafile its drawing (a red disc in the middle), at their sizes.
void tst_Html::pictures()
{
    const QJsonArray images = m_report[u"images"_s].toArray();
    // Three images in document order: the wrapped bitmap, the PNG and the vector drawing.
    QCOMPARE(images.size(), 3);
    const struct { int naturalWidth, naturalHeight, width, height; QList<int> middle; } expected[] = {
        {6, 4, 60, 40, {0, 96, 160, 255}}, {3, 2, 30, 20, {255, 0, 0, 255}}, {80, 40, 80, 40, {255, 0, 0, 255}}};
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QJsonObject image = images.at(i).toObject();
        QVERIFY(image[u"complete"_s].toBool());
        QCOMPARE(image[u"naturalWidth"_s].toInt(), expected[i].naturalWidth);
        QCOMPARE(image[u"naturalHeight"_s].toInt(), expected[i].naturalHeight);
        QCOMPARE(image[u"width"_s].toInt(), expected[i].width);
        QCOMPARE(image[u"height"_s].toInt(), expected[i].height);
        QList<int> middle;
        for (const QJsonValue value : image[u"middle"_s].toArray())
            middle << value.toInt();
        QCOMPARE(middle, expected[i].middle);
    }
}

// The clipboard's HTML carries the drawing of a vector metafile, not a
// stand-in: its data URL decodes to the picture, red in the middle, blue at
// the band's end, clear above it.
void tst_Html::vectorMetafileDataUrl()
{
    // All three pictures must be PNG data URLs for the count to be 3, so both metafiles reach the
    // HTML as PNG.
    static const QRegularExpression images(u"<img src=\"data:image/png;base64,([^\"]+)\""_s);
    QList<QImage> decoded;
    for (const QRegularExpressionMatch &match : images.globalMatch(m_html))
        decoded << QImage::fromData(QByteArray::fromBase64(match.captured(1).toLatin1()), "PNG");
    QCOMPARE(decoded.size(), 3);
    // Converts to ARGB32 so that transparency can be read from pixelColor.
    const QImage drawing = decoded[2].convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(drawing.size(), QSize(80, 40));
    QCOMPARE(drawing.pixelColor(40, 20), QColor(Qt::red));
    QCOMPARE(drawing.pixelColor(4, 20), QColor(Qt::blue));
    // The corner above the band is transparent, not white.
    QCOMPARE(drawing.pixelColor(4, 2).alpha(), 0);
}

void tst_Html::tabStops_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("edge");
    // left is the text's left edge, right its right edge, and centre their midpoint.
    QTest::addColumn<int>("position"); // pixels from the margin

    QTest::newRow("right tab") << u"25.00"_s << u"right"_s << 480;
    // 4320 twips / 15 = 288 px.
    QTest::newRow("centre tab") << u"centré"_s << u"centre"_s << 288;
    // On a decimal tab the units end at the stop and the decimals start there, both at 7200 / 15 =
    // 480.
    QTest::newRow("decimal tab, units") << u"1234"_s << u"right"_s << 480;
    QTest::newRow("decimal tab, decimals") << u".75"_s << u"left"_s << 480;
    QTest::newRow("decimal tab, no decimals") << u"99"_s << u"right"_s << 480;
    // Stops count from the margin, not from the paragraph's indent.
    QTest::newRow("indented paragraph") << u"après"_s << u"left"_s << 192;
    QTest::newRow("after a line break") << u"suite"_s << u"left"_s << 192;
    QTest::newRow("first-line indent") << u"Alinéa"_s << u"left"_s << 48;
    QTest::newRow("after a first-line indent") << u"colonne"_s << u"left"_s << 192;
    QTest::newRow("left tab") << u"arrêt"_s << u"left"_s << 96;
    // Beyond the paragraph's stops, and without any: every half inch.
    QTest::newRow("beyond the stops") << u"natif"_s << u"left"_s << 144;
    // Without any stop, the first tab goes to 720 twips, 48 px.
    QTest::newRow("no stops") << u"DUPONT"_s << u"left"_s << 48;
}

void tst_Html::tabStops()
{
    QFETCH(QString, text);
    QFETCH(QString, edge);
    QFETCH(int, position);
    const QJsonObject found = m_tabs[u"texts"_s].toObject()[text].toObject();
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    const int left = found[u"left"_s].toInt();
    const int right = found[u"right"_s].toInt();
    // The centre is the integer midpoint; every position may be off by one pixel.
    const int at = edge == u"left"_s ? left : edge == u"right"_s ? right : (left + right) / 2;
    QVERIFY2(qAbs(at - position) <= 1, qPrintable(u"%1 at %2 to %3"_s.arg(text).arg(left).arg(right)));
}

// Text longer than its column pushes the next one on rather than run into it.
void tst_Html::textLongerThanItsColumn()
{
    const QJsonObject texts = m_tabs[u"texts"_s].toObject();
    const QJsonObject longText = texts[u"Anticonstitutionnellement"_s].toObject();
    const QJsonObject next = texts[u"B"_s].toObject();
    // The word passes the 96 px stop, and "B" must not start before the word ends.
    QVERIFY(longText[u"right"_s].toInt() > 96);
    QVERIFY(next[u"left"_s].toInt() >= longText[u"right"_s].toInt());
}

void tst_Html::basicTagFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("raised");

    // lines is the reported text decoration line and raised the vertical alignment; an empty
    // QString means no line.
    QTest::newRow("plain") << u"romain"_s << false << false << QString() << u"baseline"_s;
    QTest::newRow("bold") << u"gras"_s << true << false << QString() << u"baseline"_s;
    QTest::newRow("italic") << u"italique"_s << false << true << QString() << u"baseline"_s;
    QTest::newRow("underline") << u"souligné"_s << false << false << u"underline"_s << u"baseline"_s;
    // Double underline is expected as a plain underline, both styled and filtered.
    QTest::newRow("double underline") << u"double"_s << false << false << u"underline"_s << u"baseline"_s;
    QTest::newRow("strike-out") << u"barré"_s << false << false << u"line-through"_s << u"baseline"_s;
    QTest::newRow("raised") << u"exposant"_s << false << false << QString() << u"super"_s;
    QTest::newRow("lowered") << u"indice"_s << false << false << QString() << u"sub"_s;
    QTest::newRow("all at once") << u"tout"_s << true << true << u"underline"_s << u"super"_s;
}

// A web editor that keeps basic tags and drops every style still shows the
// letter's bold, italic, underline, strike-out, raised and lowered text, as
// the letter with its styles does.
void tst_Html::basicTagFilter()
{
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QString, lines);
    QFETCH(QString, raised);
    // The same expectations hold for the styled HTML and for what remains after the filter.
    for (const QJsonObject &report : {m_report, m_filtered}) {
        const QJsonObject found = report[u"texts"_s].toObject()[text].toObject();
        QVERIFY2(!found.isEmpty(), qPrintable(text));
        QCOMPARE(found[u"bold"_s].toBool(), bold);
        QCOMPARE(found[u"italic"_s].toBool(), italic);
        QCOMPARE(found[u"lines"_s].toString(), lines);
        QCOMPARE(found[u"raised"_s].toString(), raised);
    }
    // "style" anywhere in the filtered HTML fails this, in an attribute name or in text.
    QVERIFY(!basicTagsOnly(m_html).contains(u"style"_s));
}

// A font name made of entities, which the browser decodes in the style
// attribute, stays a name: the template sets no style of its own choosing.
void tst_Html::templateStylesStayNames()
{
    // The run in font 3. A background image there would mean the decoded name had become a style
    // of its own.
    const QJsonObject run = m_report[u"runs"_s].toObject()[u"steered"_s].toObject();
    QCOMPARE(run[u"backgroundImage"_s].toString(), u"none"_s);
    // The whole entity string comes back as one quoted family name, followed by the sans-serif
    // fallback of a font with no kind.
    QCOMPARE(run[u"fontFamily"_s].toString(), u"\"X&#39&#59background-image:url(http://127.0.0.1:9/x.png)&#59&#39\", sans-serif"_s);
}

// Links to the web and to mail stay links; the others are text.
void tst_Html::linkSchemes()
{
    // Only the https and mailto links stay links. The expected address has its scheme in lower
    // case, though the template writes HTTPS.
    QCOMPARE(m_report[u"links"_s].toArray(), (QJsonArray{u"https://example.org/a?b=1&c=2"_s, u"mailto:a@example.org"_s}));
    // The dropped links keep their text, so all six words still make one block.
    QVERIFY(m_report[u"blocks"_s].toObject().contains(u"steered script script2 data web mail"_s));
}

// A text box's text stands where the box does, in a frame, one line a
// paragraph; the notes come at the end, after their raised marks, endnotes
// last; all of it through a paste filter too, the frame aside.
void tst_Html::carriedGroups()
{
    QTextDocument document;
    carriedLetter(document);
    // writeHtml is called directly on the document, without going through the clipboard payload.
    const QString html = writeHtml(document);
    // The Other group's text must not appear at all.
    QVERIFY(!html.contains(u"Invisible"_s));
    QJsonObject report;
    QString problem = probeInChromium(html, &report);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QJsonObject filtered;
    problem = probeInChromium(basicTagsOnly(html), &filtered);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    const QJsonObject texts = report[u"texts"_s].toObject();
    const auto left = [&](const QString &word) { return texts[word].toObject()[u"left"_s].toInt(); };
    // The box stands inline, to the right of "Adresse", and its second line starts under its
    // first.
    QVERIFY(left(u"Madame"_s) > texts[u"Adresse"_s].toObject()[u"right"_s].toInt());
    QCOMPARE(left(u"12"_s), left(u"Madame"_s));
    // The framed run's text joins the box's two lines with no separator.
    QCOMPARE(report[u"runs"_s].toObject()[u"Madame Jeanne MARTIN12 rue des Lilas"_s].toObject()[u"border"_s].toString(),
             u"1px solid"_s);
    for (const QJsonObject &shown : {report, filtered}) {
        const QJsonObject words = shown[u"texts"_s].toObject();
        const auto top = [&](const QString &word) {
            const QJsonObject found = words[word].toObject();
            // A missing word gives -1, which makes the ordering checks below fail.
            return found.isEmpty() ? -1 : found[u"top"_s].toInt();
        };
        // Box lines come first, then the body; after "Conclusion" come the first footnote's two
        // lines, then the second footnote, and the endnote last.
        QVERIFY(top(u"12"_s) > top(u"Jeanne"_s));
        QVERIFY(top(u"Paracétamol"_s) > top(u"12"_s));
        QVERIFY(top(u"Trois"_s) > top(u"Conclusion"_s));
        QVERIFY(top(u"Pendant"_s) > top(u"Trois"_s));
        QVERIFY(top(u"Seconde"_s) > top(u"Pendant"_s));
        QVERIFY(top(u"Fin"_s) > top(u"Seconde"_s));
        // All three marks must be raised, "2" included, though it was inserted without a raised
        // format.
        for (const QString &mark : {u"1"_s, u"2"_s, u"i"_s})
            QCOMPARE(words[mark].toObject()[u"raised"_s].toString(), u"super"_s);
    }
}

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(tst_Html)
#include "tst_html.moc"
