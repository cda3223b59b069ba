#include "fieldtable.h"
#include "merge.h"

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace fusato;
using namespace Qt::StringLiterals;

class tst_Merge : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mergeResults_data();
    void mergeResults();
    void valueTakesFormatOfPound_data();
    void valueTakesFormatOfPound();
    void replaceAll();
    void refusedBeforeFirstReplacement();
};

static QStringList numbered(const QStringList &values)
{
    QStringList entries;
    for (qsizetype i = 0; i < values.size(); ++i)
        entries.append(QString::number(i) + u'=' + values.at(i));
    return entries;
}

void tst_Merge::mergeResults_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<int>("replacements");

    const QStringList seven = numbered({u"M."_s, u"DUPONT"_s, u"Jean"_s, u"v3"_s, u"v4"_s, u"v5"_s, u"v6"_s});
    QStringList eleven = seven;
    for (int n = 7; n <= 10; ++n)
        eleven.append(QString::number(n) + u"=v"_s + QString::number(n));

    QTest::newRow("greeting") << u"Bonjour £0# £1#,"_s << seven << u"Bonjour M. DUPONT,"_s << 2;
    QTest::newRow("three times") << u"£2#, £2# et £2#"_s << seven << u"Jean, Jean et Jean"_s << 3;
    QTest::newRow("field 10 of eleven") << u"£10# £1#"_s << eleven << u"v10 DUPONT"_s << 2;
    QTest::newRow("field 10 of seven stays") << u"£10# £1#"_s << seven << u"£10# DUPONT"_s << 1;
    QTest::newRow("beyond the count, leading zero") << u"£99# £01# £-1# £ 1#"_s << seven
                                                    << u"£99# £01# £-1# £ 1#"_s << 0;
    QTest::newRow("empty value joins") << u"A£2# B"_s << numbered({u"x"_s, u"y"_s, QString()}) << u"A B"_s << 1;
    QTest::newRow("value names a later field") << u"[£0#]"_s << numbered({u"£3#"_s, u"a"_s, u"b"_s, u"X"_s})
                                               << u"[X]"_s << 2;
    QTest::newRow("value names an earlier field") << u"[£3#]"_s << numbered({u"Z"_s, u"a"_s, u"b"_s, u"£0#"_s})
                                                  << u"[£0#]"_s << 1;
    QTest::newRow("value names its own field") << u"[£1#][£1#]"_s << numbered({u"Z"_s, u"a£1#b"_s})
                                               << u"[a£1#b][a£1#b]"_s << 2;
    QTest::newRow("nested pounds") << u"££1##"_s << seven << u"£DUPONT#"_s << 1;
    QTest::newRow("entry removed below the count") << u"£0#|£1#|£2#"_s << QStringList{u"0=a"_s, u"2=c"_s}
                                                   << u"a||£2#"_s << 2;
    QTest::newRow("entries added without key") << u"£0#|£1#|£2#"_s << QStringList{u"0=a"_s, u"=x"_s, u"=y"_s}
                                               << u"a||"_s << 3;
    QTest::newRow("paragraph break cuts") << u"£1\n# £1#"_s << seven << u"£1\n# DUPONT"_s << 1;
    QTest::newRow("line break cuts") << u"£1\u2028# £1#"_s << seven << u"£1\u2028# DUPONT"_s << 1;
    QTest::newRow("across paragraphs") << u"£0#\n£1#\n\n£2#"_s << seven << u"M.\nDUPONT\n\nJean"_s << 3;
    QTest::newRow("no placeholder") << u"Rien à remplacer"_s << seven << u"Rien à remplacer"_s << 0;
    QTest::newRow("empty template") << QString() << seven << QString() << 0;
    QTest::newRow("empty table") << u"£0# £1#"_s << QStringList() << u"£0# £1#"_s << 0;
    QTest::newRow("markup values stay text") << u"£0#£1#"_s << numbered({u"<b>x</b>"_s, u"{\\b y}\\par"_s})
                                             << u"<b>x</b>{\\b y}\\par"_s << 2;
}

void tst_Merge::mergeResults()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QFETCH(QString, merged);
    QFETCH(int, replacements);

    QTextDocument document;
    document.setPlainText(text);
    FieldTable fields;
    fields.setEntries(entries);
    const MergeResult result = mergeFields(&document, fields);
    QVERIFY(result);
    QTextDocument expected; // toPlainText() shows line breaks as \n too
    expected.setPlainText(merged);
    QCOMPARE(document.toPlainText(), expected.toPlainText());
    QCOMPARE(result.replacements, replacements);
}

void tst_Merge::valueTakesFormatOfPound_data()
{
    QTest::addColumn<bool>("wholePlaceholderFormatted");
    QTest::newRow("bold red placeholder") << true;
    QTest::newRow("only the pound bold red") << false;
}

void tst_Merge::valueTakesFormatOfPound()
{
    QFETCH(bool, wholePlaceholderFormatted);
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    QTextCharFormat boldRed;
    boldRed.setFontWeight(QFont::Bold);
    boldRed.setForeground(Qt::red);
    cursor.insertText(u"Nom : "_s, plain);
    cursor.insertText(u"£"_s, boldRed);
    cursor.insertText(u"1#"_s, wholePlaceholderFormatted ? boldRed : plain);
    cursor.insertText(u" fin"_s, plain);

    FieldTable fields;
    fields.setEntries(numbered({u"a"_s, u"DUPONT"_s}));
    QCOMPARE(mergeFields(&document, fields).replacements, 1);
    QCOMPARE(document.toPlainText(), u"Nom : DUPONT fin"_s);

    const QTextBlock block = document.firstBlock();
    QStringList runs;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        runs.append(fragment.text() + (format.fontWeight() == QFont::Bold ? u"/bold"_s : QString())
                    + (format.foreground().color() == Qt::red ? u"/red"_s : QString()));
    }
    QCOMPARE(runs, (QStringList{u"Nom : "_s, u"DUPONT/bold/red"_s, u" fin"_s}));
}

void tst_Merge::replaceAll()
{
    QTextDocument document;
    document.setPlainText(u"xABCx abc aBc\nab\nc"_s);
    QTextCursor(&document).insertText(u"."_s); // something to undo
    QCOMPARE(fusato::replaceAll(&document, u"abc"_s, u"abcabc"_s).replacements, 3);
    QCOMPARE(document.toPlainText(), u".xabcabcx abcabc abcabc\nab\nc"_s);
    // The replacements cannot be undone.
    document.undo();
    QCOMPARE(document.toPlainText(), u".xabcabcx abcabc abcabc\nab\nc"_s);
    QCOMPARE(fusato::replaceAll(&document, u"zz"_s, u"y"_s).replacements, 0);
    QCOMPARE(fusato::replaceAll(&document, QString(), u"y"_s).replacements, 0);
    QVERIFY(!fusato::replaceAll(&document, u"ABC"_s, u"y"_s, [] { return false; }));
    QCOMPARE(document.toPlainText(), u".xabcabcx abcabc abcabc\nab\nc"_s);
}

void tst_Merge::refusedBeforeFirstReplacement()
{
    FieldTable fields;
    fields.setEntries(numbered({u"a"_s, u"b"_s, u"c"_s}));
    QTextDocument document;
    int asked = 0;
    auto refuse = [&] {
        ++asked;
        return false;
    };

    document.setPlainText(u"sans champ £9#"_s);
    QVERIFY(mergeFields(&document, fields, refuse));
    QCOMPARE(asked, 0);

    document.setPlainText(u"x £2# £1#"_s);
    const MergeResult result = mergeFields(&document, fields, refuse);
    QVERIFY(!result);
    QCOMPARE(asked, 1);
    QCOMPARE(result.replacements, 0);
    QCOMPARE(document.toPlainText(), u"x £2# £1#"_s);

    int allowed = 0;
    QVERIFY(mergeFields(&document, fields, [&] { return ++allowed > 0; }));
    QCOMPARE(allowed, 1);
    QCOMPARE(document.toPlainText(), u"x c b"_s);
}

QTEST_MAIN(tst_Merge)
#include "tst_merge.moc"
