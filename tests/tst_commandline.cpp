#include "commandlinetools.h"

#include <QTest>

using namespace fusato;
using namespace Qt::StringLiterals;

class tst_CommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rework_data();
    void rework();
    void standardLines();
};

void tst_CommandLine::rework_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("reworked");
    QTest::addColumn<QString>("result");

    QTest::newRow("fields apart") << u"£NOM# £PRENOM#"_s << true << u"\"£NOM# £PRENOM#\""_s;
    QTest::newRow("blank field") << u"£ #"_s << true << u"\"£;#\""_s;
    QTest::newRow("empty fields") << u"£#£#"_s << true << u"\"£;#£;#\""_s;
    QTest::newRow("hash then pound untouched") << u"a#£b"_s << true << u"\"a#£b\""_s;
    QTest::newRow("both patterns") << u"£ #;£#"_s << true << u"\"£;#;£;#\""_s;
    QTest::newRow("already quoted") << u"\"£NOM#;£PRENOM#"_s << true << u"\"£NOM#;£PRENOM#"_s;
    QTest::newRow("quoted, pattern reworked") << u"\"£#\""_s << true << u"\"£;#\""_s;
    QTest::newRow("no pound") << u"NOM;PRENOM"_s << false << QString();
    QTest::newRow("empty") << QString() << false << QString();
}

void tst_CommandLine::rework()
{
    QFETCH(QString, clipboard);
    QFETCH(bool, reworked);
    QFETCH(QString, result);
    const auto text = reworkCommandLine(clipboard);
    QCOMPARE(text.has_value(), reworked);
    if (reworked)
        QCOMPARE(*text, result);
}

void tst_CommandLine::standardLines()
{
    const QStringList lines = standardCommandLines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), u"\"£[SG:civilité]#;£[SG:nom]#;£[SG:prénom]#;£[SG:adresse]#;"
                          "£[SG:code postal]#;£[SG:ville]#;£[SG:téléphone 1]#\""_s);
    // Seven and seventeen fields, each a "£…#" between the outer quotes.
    QCOMPARE(lines.at(0).count(u';') + 1, 7);
    QCOMPARE(lines.at(1).count(u';') + 1, 17);
    for (const QString &line : lines) {
        QVERIFY(line.startsWith(u"\"£["_s));
        QVERIFY(line.endsWith(u"]#\""_s));
    }
    QVERIFY(lines.at(1).contains(u";£[SG : no securite sociale]#;"_s));
}

QTEST_APPLESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
