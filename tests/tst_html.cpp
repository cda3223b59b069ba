// The clipboard's HTML as web software receives it, drawn by a real browser
// engine (Chromium, headless): lists with their numbers, levels and
// spacing, paragraphs between them, raised text, fonts with their fallback,
// tables with their borders or none, pictures.

#include "clipboardpayload.h"
#include "rtfreader.h"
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
#include <QTextDocument>
#include <QUrl>

#include <memory>

using namespace fusato;
using namespace Qt::StringLiterals;

// A template as the practice writes them: Word's lists, a WordPad picture,
// two tables, spacing and raised text.
static QByteArray letterTemplate()
{
    const auto level = [](int nfc, int start, const QByteArray &text, int indent) -> QByteArray {
        return "{\\listlevel\\levelnfc" + QByteArray::number(nfc) + "\\levelstartat" + QByteArray::number(start)
               + "{\\leveltext" + text + ";}\\fi-360\\li" + QByteArray::number(indent) + "}";
    };
    const auto list = [](int id, const QByteArray &levels) -> QByteArray {
        return "{\\list\\listtemplateid" + QByteArray::number(id) + levels + "\\listid" + QByteArray::number(id) + "}";
    };
    const auto item = [](int ls, int ilvl, const QByteArray &text) -> QByteArray {
        return "\\pard\\ls" + QByteArray::number(ls) + "\\ilvl" + QByteArray::number(ilvl) + "\\fi-360\\li"
               + QByteArray::number(720 * (ilvl + 1)) + "\\sa120 " + text + "\\par\r\n";
    };
    const auto link = [](const QByteArray &target, const QByteArray &text) -> QByteArray {
        return "{\\field{\\*\\fldinst HYPERLINK \"" + target + "\"}{\\fldrslt " + text + "}} ";
    };
    QImage logo(6, 4, QImage::Format_RGB32);
    logo.fill(QColor(0, 96, 160));
    const QByteArray wmf = test::wmfWithBitmaps({0, 0, 600, 400}, {{logo, {0, 0, 600, 400}}});
    QImage png(3, 2, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray pngBytes;
    {
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
    }
    const QByteArray black = "\\brdrs\\brdrw10\\brdrcf1 ";
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}{\\f1\\froman\\fcharset0 Times New Roman;}"
           "{\\f2\\fmodern\\fcharset0 Courier New;}{\\f3\\fnil X&#39&#59background-image:url(http://127.0.0.1:9/x.png)&#59&#39\\\\\\'5c;}}{\\colortbl;\\red0\\green0\\blue0;}\r\n{\\*\\listtable"
           + list(1, level(0, 1, "\\'02\\'00.", 720) + level(4, 1, "\\'02\\'01)", 1440)) + list(2, level(23, 1, "\\'01\\u8226 ?", 720))
           + list(3, level(0, 4, "\\'02\\'00.", 720)) + list(4, level(0, 1, "\\'02\\'00)", 720))
           + list(5, level(4, 1, "\\'02\\'00)", 720)) + "}{\\*\\listoverridetable"
           + "{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}{\\listoverride\\listid3\\ls3}"
             "{\\listoverride\\listid4\\ls4}{\\listoverride\\listid5\\ls5}}\r\n\\f0\\fs22 "
           + item(1, 0, "un") + item(1, 0, "deux") + item(1, 1, "sous a") + item(1, 1, "sous b") + item(1, 0, "trois")
           + item(2, 0, "puce") + "\\pard\\sa200 entre\\par\r\n" + item(3, 0, "quatre") + item(3, 0, "cinq")
           + "\\pard pause\\par\r\n" + item(3, 0, "six") + item(4, 0, "paren un") + item(5, 0, "lettre a")
           + "\\pard\\sl276\\slmult1\\sa200 Interligne et espace apr\\'e8s\\par\r\n"
           + "\\pard x{\\super exposant} y{\\sub indice} {\\f1 romain} {\\f2 machine}{\\v cach\\'e9}\\par\r\n"
           + "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl sans bord\\cell rien\\cell\\row\r\n"
           + "\\trowd\\trgaph70\\clbrdrt" + black + "\\clbrdrl" + black + "\\clbrdrb" + black + "\\clbrdrr" + black
           + "\\cellx3000\\pard\\intbl bord noir\\cell\\row\r\n"
           + "\\pard {\\f3 steered} " + link("javascript:alert(1)", "script") + link(" JavaScript:alert(2)", "script2")
           + link("data:text/html,x", "data") + link("HTTPS://example.org/a?b=1&c=2", "web") + link("mailto:a@example.org", "mail")
           + "\\par\r\n"
           + "\\pard logo {\\pict\\wmetafile8\\picwgoal900\\pichgoal600\r\n" + test::hexLines(wmf) + "} photo "
           + "{\\pict\\pngblip\\picw3\\pich2\\picwgoal450\\pichgoal300\r\n" + test::hexLines(pngBytes) + "}\\par\r\n}";
}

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
    void pictures();
    void templateStylesStayNames();
    void linkSchemes();

private:
    QJsonObject m_report;
    QString m_html;
};

void tst_Html::initTestCase()
{
    QTextDocument document;
    QVERIFY(readRtf(letterTemplate(), &document));
    const std::unique_ptr<QMimeData> payload(createClipboardPayload(document));
    m_html = payload->html();

    const QString chromium = QStandardPaths::findExecutable(u"chromium"_s);
    QVERIFY2(!chromium.isEmpty(), "Chromium is not on the PATH; scripts/install-deps --test installs it.");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString page = folder.filePath(u"letter.html"_s);
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QFile probe(QStringLiteral(FUSATO_TEST_DATA) + u"/html/probe.js"_s);
    QVERIFY(probe.open(QIODevice::ReadOnly));
    QString probed = m_html;
    probed.insert(probed.lastIndexOf(u"</body>"_s), u"<script>"_s + QString::fromUtf8(probe.readAll()) + u"</script>"_s);
    file.write(probed.toUtf8());
    file.close();

    const QStringList common = {u"--headless"_s, u"--no-sandbox"_s, u"--disable-gpu"_s, u"--disable-quic"_s,
                                u"--no-first-run"_s, u"--disable-background-networking"_s,
                                u"--disable-component-update"_s, u"--disable-sync"_s,
                                u"--user-data-dir="_s + folder.filePath(u"profile"_s)};
    QProcess browser;
    browser.start(chromium, common + QStringList{u"--dump-dom"_s, QUrl::fromLocalFile(page).toString()});
    QVERIFY2(browser.waitForFinished(120000), "Chromium did not finish");
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    const QRegularExpressionMatch report = QRegularExpression(u"<pre id=\"report\">(.*)</pre>"_s).match(dom);
    QVERIFY2(report.hasMatch(), qPrintable(QString::fromUtf8(browser.readAllStandardError())));
    QString json = report.captured(1);
    json.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s).replace(u"&amp;"_s, u"&"_s);
    QJsonParseError error;
    m_report = QJsonDocument::fromJson(json.toUtf8(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));

    // A picture of the letter beside the other tests' pictures, for review.
    const QString letter = folder.filePath(u"letter-only.html"_s);
    QFile plain(letter);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write(m_html.toUtf8());
    plain.close();
    QProcess shot;
    shot.start(chromium, common + QStringList{u"--window-size=800,600"_s,
                                              u"--screenshot="_s + QDir(QCoreApplication::applicationDirPath()).filePath(u"html-paste.png"_s),
                                              QUrl::fromLocalFile(letter).toString()});
    shot.waitForFinished(120000);
}

void tst_Html::listLabels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("level");

    QTest::newRow("1.") << u"un"_s << u"1."_s << 0;
    QTest::newRow("2.") << u"deux"_s << u"2."_s << 0;
    QTest::newRow("a) below") << u"sous a"_s << u"a)"_s << 1;
    QTest::newRow("b) below") << u"sous b"_s << u"b)"_s << 1;
    QTest::newRow("3. after the level below") << u"trois"_s << u"3."_s << 0;
    QTest::newRow("bullet") << u"puce"_s << u"disc"_s << 0;
    QTest::newRow("starting at 4") << u"quatre"_s << u"4."_s << 0;
    QTest::newRow("5.") << u"cinq"_s << u"5."_s << 0;
    QTest::newRow("6. after a paragraph") << u"six"_s << u"6."_s << 0;
    QTest::newRow("1)") << u"paren un"_s << u"1)"_s << 0;
    QTest::newRow("a)") << u"lettre a"_s << u"a)"_s << 0;
}

void tst_Html::listLabels()
{
    QFETCH(QString, text);
    QFETCH(QString, label);
    QFETCH(int, level);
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
    QCOMPARE(blocks[u"entre"_s].toObject()[u"marginBottom"_s].toString(), u"13.33px"_s);
    QCOMPARE(blocks[u"pause"_s].toObject()[u"marginTop"_s].toString(), u"0px"_s);
    // 1.15 lines: larger than the single spacing of the paragraph before.
    const QJsonObject spaced = blocks[u"Interligne et espace après"_s].toObject();
    QCOMPARE(spaced[u"marginBottom"_s].toString(), u"13.33px"_s);
    const double fontSize = spaced[u"fontSize"_s].toString().chopped(2).toDouble();
    QCOMPARE(qRound(spaced[u"lineHeight"_s].toString().chopped(2).toDouble() * 100 / fontSize), 115);
}

// Raised and lowered text is smaller than the text around it.
void tst_Html::raisedText()
{
    const QJsonObject runs = m_report[u"runs"_s].toObject();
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
    QVERIFY(!m_html.contains(u"caché"_s));
    QVERIFY(!m_html.contains(QChar::ObjectReplacementCharacter));
}

void tst_Html::tableBorders_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("top");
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
    QCOMPARE(found[u"top"_s].toString(), top);
    QCOMPARE(found[u"left"_s].toString(), top);
}

// The metafile shows the bitmap it wraps, and the PNG itself, at their sizes.
void tst_Html::pictures()
{
    const QJsonArray images = m_report[u"images"_s].toArray();
    QCOMPARE(images.size(), 2);
    const struct { int naturalWidth, naturalHeight, width, height; } expected[] = {{6, 4, 60, 40}, {3, 2, 30, 20}};
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QJsonObject image = images.at(i).toObject();
        QVERIFY(image[u"complete"_s].toBool());
        QCOMPARE(image[u"naturalWidth"_s].toInt(), expected[i].naturalWidth);
        QCOMPARE(image[u"naturalHeight"_s].toInt(), expected[i].naturalHeight);
        QCOMPARE(image[u"width"_s].toInt(), expected[i].width);
        QCOMPARE(image[u"height"_s].toInt(), expected[i].height);
    }
}

// A font name made of entities, which the browser decodes in the style
// attribute, stays a name: the template sets no style of its own choosing.
void tst_Html::templateStylesStayNames()
{
    const QJsonObject run = m_report[u"runs"_s].toObject()[u"steered"_s].toObject();
    QCOMPARE(run[u"backgroundImage"_s].toString(), u"none"_s);
    QCOMPARE(run[u"fontFamily"_s].toString(), u"\"X&#39&#59background-image:url(http://127.0.0.1:9/x.png)&#59&#39\", sans-serif"_s);
}

// Links to the web and to mail stay links; the others are text.
void tst_Html::linkSchemes()
{
    QCOMPARE(m_report[u"links"_s].toArray(), (QJsonArray{u"https://example.org/a?b=1&c=2"_s, u"mailto:a@example.org"_s}));
    QVERIFY(m_report[u"blocks"_s].toObject().contains(u"steered script script2 data web mail"_s));
}

QTEST_MAIN(tst_Html)
#include "tst_html.moc"
