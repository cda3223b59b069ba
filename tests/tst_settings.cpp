#include "integertext.h"
#include "splitstring.h"

#include <QTest>

using namespace fusato;
using namespace Qt::StringLiterals;

class tst_Settings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void integerSyntax_data();
    void integerSyntax();
    void splitString_data();
    void splitString();
};

void tst_Settings::integerSyntax_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("decimal") << u"100"_s << true << 100;
    QTest::newRow("leading blanks, sign") << u"  -42"_s << true << -42;
    QTest::newRow("plus") << u"+7"_s << true << 7;
    QTest::newRow("0x") << u"0x64"_s << true << 100;
    QTest::newRow("dollar") << u"$64"_s << true << 100;
    QTest::newRow("x, capitals") << u"X6A"_s << true << 106;
    QTest::newRow("hex pattern") << u"$FFFFFFFF"_s << true << -1;
    QTest::newRow("negative hex") << u"-$10"_s << true << -16;
    QTest::newRow("hex leading zeros") << u"0x000000001"_s << true << 1;
    QTest::newRow("int max") << u"2147483647"_s << true << 2147483647;
    QTest::newRow("int min") << u"-2147483648"_s << true << int(-2147483648LL);
    QTest::newRow("overflow") << u"2147483648"_s << false << 0;
    QTest::newRow("nine hex digits") << u"$100000000"_s << false << 0;
    QTest::newRow("unit") << u"12px"_s << false << 0;
    QTest::newRow("trailing blank") << u"12 "_s << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("sign only") << u"-"_s << false << 0;
    QTest::newRow("prefix only") << u"0x"_s << false << 0;
    QTest::newRow("letter") << u"a"_s << false << 0;
}

void tst_Settings::integerSyntax()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const auto parsed = parseInteger(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

void tst_Settings::splitString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("empty middle") << u"a::b"_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("empty tail dropped") << u"a:b:"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("empty head kept") << u":a"_s << QStringList{QString(), u"a"_s};
    QTest::newRow("no separator") << u"abc"_s << QStringList{u"abc"_s};
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("geometry") << u"120:80:1117:585"_s << QStringList{u"120"_s, u"80"_s, u"1117"_s, u"585"_s};
}

void tst_Settings::splitString()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QCOMPARE(SplitString(text, u":"_s), parts);
}

QTEST_APPLESS_MAIN(tst_Settings)
#include "tst_settings.moc"
