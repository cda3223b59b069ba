#include "plaintext.h"

#include <QTest>

using namespace fusato;

class tst_RtfReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void plainText_data();
    void plainText();
    void plainTextUndecodable_data();
    void plainTextUndecodable();
};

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

QTEST_GUILESS_MAIN(tst_RtfReader)
#include "tst_rtfreader.moc"
