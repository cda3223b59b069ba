#include "plaintext.h"
#include "richtextio.h"
#include "rtfreader.h"
#include "textmodel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

using namespace fusato;
using namespace Qt::StringLiterals;

class tst_RtfReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void plainText_data();
    void plainText();
    void plainTextUndecodable_data();
    void plainTextUndecodable();

    void corpus_data();
    void corpus();

    void loadRichText_data();
    void loadRichText();
    void loadRichTextFailure();

private:
    QDir m_corpus;
};

static QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The text with white space collapsed, and without the object replacement
// characters that stand for pictures (LibreOffice drops pictures).
static QString normalised(QString text)
{
    text.remove(QChar::ObjectReplacementCharacter);
    return text.simplified();
}

// Where this reader and LibreOffice's reference text differ on purpose.
static QString withKnownDifferences(const QString &file, QString expected)
{
    // LibreOffice exports hidden text (\v); the reader drops it.
    if (file == u"word2003-lists-table.rtf")
        expected.replace(u"a bit of hidden text"_s, u"a bit of  text"_s);
    return expected;
}

// LibreOffice's text export writes list labels as text, indented by four
// spaces ("    • ", "    1. ", "    1) "); the reader keeps them as list
// formats, so they are dropped before comparing (four more spaces a level).
static QString withoutListLabels(QString text)
{
    static const QRegularExpression label(u"^(?:    )+([•◦▪]|[0-9]+[.)]|[A-Za-z][.)]) "_s,
                                          QRegularExpression::MultilineOption);
    text.remove(QChar(0xFEFF));
    text.remove(label);
    return text;
}

void tst_RtfReader::initTestCase()
{
    const QByteArray fromEnvironment = qgetenv("FUSATO_RTF_CORPUS");
    const QString path = fromEnvironment.isEmpty() ? QStringLiteral(FUSATO_RTF_CORPUS)
                                                   : QString::fromLocal8Bit(fromEnvironment);
    m_corpus = QDir(path);
    if (!m_corpus.exists() || m_corpus.entryList({ u"*.rtf"_s }, QDir::Files).isEmpty()) {
        QFAIL(qPrintable(u"No RTF corpus in \"%1\" (%2). Set the environment variable "
                         "FUSATO_RTF_CORPUS, or the CMake cache variable of that name, to the "
                         "folder of the real-world RTF files and their .expected.txt."_s
                             .arg(m_corpus.absolutePath(),
                                  fromEnvironment.isEmpty() ? u"built-in path"_s
                                                            : u"from FUSATO_RTF_CORPUS"_s)));
    }
}

void tst_RtfReader::plainText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("cp1252") << QByteArray("Pr\xE9nom \x80\x0D\x0A" "fin") << QStringLiteral(u"Prénom €\nfin");
    QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBFPr\xC3\xA9nom\r") << QStringLiteral(u"Prénom\n");
    QTest::newRow("utf16le bom") << QByteArray("\xFF\xFE" "a\0\r\0\r\0\n\0b\0", 12) << QStringLiteral(u"a\n\nb");
    QTest::newRow("utf16be bom") << QByteArray("\xFE\xFF\0\xE9\0\n", 6) << QStringLiteral(u"é\n");
    QTest::newRow("bom only") << QByteArray("\xEF\xBB\xBF") << QString();
    QTest::newRow("lf cr") << QByteArray("a\n\rb") << QStringLiteral(u"a\n\nb");
}

void tst_RtfReader::plainText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const auto decoded = decodePlainText(bytes);
    QVERIFY(decoded.has_value());
    QCOMPARE(*decoded, text);
}

void tst_RtfReader::plainTextUndecodable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("utf16 odd length") << QByteArray("\xFF\xFE" "a\0b", 5);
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
    const QStringList files = m_corpus.entryList({ u"*.rtf"_s }, QDir::Files, QDir::Name);
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << m_corpus.filePath(file);
}

void tst_RtfReader::corpus()
{
    QFETCH(QString, path);
    const QByteArray rtf = readFile(path);
    QVERIFY(!rtf.isEmpty());
    const QByteArray expectedBytes = readFile(path + u".expected.txt"_s);
    QVERIFY2(!expectedBytes.isEmpty(), "no .expected.txt beside the file");

    QTextDocument document;
    const RtfReadResult result = readRtf(rtf, &document);
    QVERIFY2(result, qPrintable(result.description()));

    const QString expected = normalised(withKnownDifferences(
        QFileInfo(path).fileName(), withoutListLabels(QString::fromUtf8(expectedBytes))));
    QCOMPARE(normalised(document.toPlainText()), expected);
}

void tst_RtfReader::loadRichText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("paragraphs");
    QTest::addColumn<bool>("formatted");

    QTest::newRow("rtf") << QByteArray("{\\rtf1 {\\b Gras}\\par fin}") << QStringList{ u"Gras"_s, u"fin"_s } << true;
    QTest::newRow("rtf after white space") << QByteArray(" \r\n\t{\\rtf1 a}") << QStringList{ u"a"_s } << true;
    QTest::newRow("rtf after utf8 bom") << QByteArray("\xEF\xBB\xBF{\\rtf1 a}") << QStringList{ u"a"_s } << true;
    QTest::newRow("plain cp1252") << QByteArray("Pr\xE9nom\r\nNom\rfin\n") << QStringList{ u"Prénom"_s, u"Nom"_s, u"fin"_s, QString() } << false;
    QTest::newRow("plain utf8 bom") << QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9") << QStringList{ u"été"_s } << false;
    QTest::newRow("rtf word misspelt") << QByteArray("{\\rtfx a}") << QStringList{ u"{\\rtfx a}"_s } << false;
    QTest::newRow("empty") << QByteArray() << QStringList{ QString() } << false;
}

void tst_RtfReader::loadRichText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, paragraphs);
    QFETCH(bool, formatted);

    QTextDocument document;
    document.setPlainText(u"previous content"_s);
    QVERIFY(fusato::loadRichText(bytes, &document));
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        blocks.append(block.text());
    QCOMPARE(blocks, paragraphs);
    QCOMPARE(bool(readRtf(bytes, &document)), formatted);
    QVERIFY(!document.isModified());
    QVERIFY(!document.isUndoAvailable());
}

void tst_RtfReader::loadRichTextFailure()
{
    QCOMPARE(loadErrorMessage(), u"Erreur au chargement du flux"_s);
    QCOMPARE(saveErrorMessage(), u"Erreur à l'enregistrement du flux"_s);

    QTextDocument document;
    document.setHtml(u"<b>kept</b>"_s);
    const QByteArray undecodable("\xEF\xBB\xBF" "a\xC3(");
    const RtfReadResult result = readRtf(undecodable, &document);
    QVERIFY(!result);
    QCOMPARE(result.status, RtfReadResult::Status::NotRtf);
    QVERIFY(!fusato::loadRichText(undecodable, &document));
    QCOMPARE(document.toPlainText(), u"kept"_s);
    QVERIFY(document.begin().begin().fragment().charFormat().fontWeight() >= QFont::Bold);
}

QTEST_MAIN(tst_RtfReader)
#include "tst_rtfreader.moc"
