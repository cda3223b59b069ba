/*
 * Tests the mail merge that replaces placeholders such as "£n#", "£n?#" and the date placeholders
 * in a QTextDocument with values from a FieldTable, in place through mergeFields or into a new
 * letter through mergeLetter. previewPage copies the template editor's document into the read-only
 * preview through RTF, merges it there, selects it whole, focuses it and puts it on the clipboard
 * as plain text, HTML and RTF. Data-driven slots take their rows from the matching _data slot
 * through QTest columns and QFETCH. Several tests set the letter date, and cleanup puts it back to
 * the clock's. Groups held only as RTF bytes in format properties (text boxes, footnotes, headers,
 * footers) are checked to be merged inside those bytes too.
 */
#include "clipboardpayload.h"
#include "fieldtable.h"
#include "htmlwriter.h"
#include "merge.h"
#include "preview.h"
#include "richedit.h"
#include "richtextio.h"
#include "rtfwriter.h"
#include "testcarriedgroups.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

using namespace fusato;
using namespace fusato::test;
using namespace Qt::StringLiterals;

// Qt Test runs each private slot as a test function: a slot ending in _data adds the rows that the
// slot of the same stem reads back with QFETCH, and cleanup runs after each test.
class tst_Merge : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void mergeResults_data();
    void mergeResults();
    void valueTakesFormatOfPound_data();
    void valueTakesFormatOfPound();
    void optionalLines_data();
    void optionalLines();
    void dates_data();
    void dates();
    void valueCharactersAsTheyCame();
    void placeholdersAmongObjects();
    void mergeCannotBeUndone();
    void refusedBeforeFirstReplacement();
    void carriedGroups_data();
    void carriedGroups();
    void documentGroups();

    void previewMergesAndCopies();
    void previewOptionalLinesAndDate();
    void previewFocus_data();
    void previewFocus();
    void previewOfHiddenPage_data();
    void previewOfHiddenPage();
    void markupValuesStayText();
    void copyPreviewChangesNothingElse();
    void longPreviewLaidOutAsShown();
    void longPreviewFocusedWithoutWaiting();
    void copyThroughRtfIsExact();
};

namespace {

// A page as the window builds it: a template editor and a read-only preview.
struct Page
{
    // Owns the layout. Both editors are created with new and are reparented to this window when
    // the layout takes them, so the window deletes them with itself.
    QWidget window;
    QTextEdit *templateEditor = new QTextEdit;
    QTextEdit *preview = new QTextEdit;

    // With shown false the window stays hidden and cannot take the focus, which
    // previewOfHiddenPage relies on. Otherwise the focus is put in the template editor, so a test
    // can see whether previewPage moved it to the preview.
    explicit Page(const QString &templateHtml, bool shown = true)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(templateEditor);
        layout->addWidget(preview);
        preview->setReadOnly(true);
        templateEditor->setHtml(templateHtml);
        if (shown) {
            window.show();
            window.activateWindow();
            // A window that never becomes active only gives a warning here; tests that need the
            // focus then fail on their own checks.
            if (!QTest::qWaitForWindowActive(&window))
                qWarning("page not active");
            templateEditor->setFocus();
        }
    }
    // True when the preview's selection runs from 0 to characterCount() - 1. characterCount counts
    // the last paragraph separator, which no cursor can pass: for "ab" it is 3, and a whole
    // selection spans 0 to 2.
    bool previewWhollySelected() const
    {
        const QTextCursor cursor = preview->textCursor();
        return cursor.selectionStart() == 0 && cursor.selectionEnd() == preview->document()->characterCount() - 1;
    }
};

} // namespace

// A table made by fieldEntries from one semicolon-separated line. The tests read its values as
// fields 0 to 6, so £6# gives the last of the seven values.
struct SevenFields : FieldTable
{
    SevenFields() { setEntries(fieldEntries(u"M.;DUPONT;Jean;12 rue des Lilas;75001;Paris;0102030405"_s)); }
};

// Turns values into "index=value" entries. For example, {"a", "b"} gives {"0=a", "1=b"}, so the
// keys follow the list's order from 0.
static QStringList numbered(const QStringList &values)
{
    QStringList entries;
    for (qsizetype i = 0; i < values.size(); ++i)
        entries.append(QString::number(i) + u'=' + values.at(i));
    return entries;
}

// Each row gives a plain-text template, the table's entries, the text expected after the merge and
// how many placeholders the merge must count.
void tst_Merge::mergeResults_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<int>("replacements");

    const QStringList seven = numbered({u"M."_s, u"DUPONT"_s, u"Jean"_s, u"v3"_s, u"v4"_s, u"v5"_s, u"v6"_s});
    // Fields 7 to 10 are added so that a two-digit field number exists in one table and not in the
    // other.
    QStringList eleven = seven;
    for (int n = 7; n <= 10; ++n)
        eleven.append(QString::number(n) + u"=v"_s + QString::number(n));

    QTest::newRow("greeting") << u"Bonjour £0# £1#,"_s << seven << u"Bonjour M. DUPONT,"_s << 2;
    QTest::newRow("three times") << u"£2#, £2# et £2#"_s << seven << u"Jean, Jean et Jean"_s << 3;
    // A two-digit number is read whole. With eleven entries £10# is field 10, not field 1 followed
    // by "0#".
    QTest::newRow("field 10 of eleven") << u"£10# £1#"_s << eleven << u"v10 DUPONT"_s << 2;
    // With only seven entries £10# is beyond the count and stays as typed, so only £1# is counted.
    QTest::newRow("field 10 of seven stays") << u"£10# £1#"_s << seven << u"£10# DUPONT"_s << 1;
    // None of these are placeholders: a number beyond the count, a leading zero, a sign, or a
    // space after the pound sign.
    QTest::newRow("beyond the count, leading zero") << u"£99# £01# £-1# £ 1#"_s << seven
                                                    << u"£99# £01# £-1# £ 1#"_s << 0;
    // An empty value is still a replacement. The text on either side joins with nothing between.
    QTest::newRow("empty value joins") << u"A£2# B"_s << numbered({u"x"_s, u"y"_s, QString()}) << u"A B"_s << 1;
    // Field 0's value "£3#" is inserted before field 3 is handled, so it is merged again into "X"
    // and the row counts two replacements.
    QTest::newRow("value names a later field") << u"[£0#]"_s << numbered({u"£3#"_s, u"a"_s, u"b"_s, u"X"_s})
                                               << u"[X]"_s << 2;
    // Field 3's value names field 0, which was handled before it, so "£0#" stays as literal text.
    QTest::newRow("value names an earlier field") << u"[£3#]"_s << numbered({u"Z"_s, u"a"_s, u"b"_s, u"£0#"_s})
                                                  << u"[£0#]"_s << 1;
    // A value that holds its own placeholder is inserted as it is each time and is not expanded
    // again.
    QTest::newRow("value names its own field") << u"[£1#][£1#]"_s << numbered({u"Z"_s, u"a£1#b"_s})
                                               << u"[a£1#b][a£1#b]"_s << 2;
    // Only the inner "£1#" is a placeholder. The outer pound sign and hash stay around its value.
    QTest::newRow("nested pounds") << u"££1##"_s << seven << u"£DUPONT#"_s << 1;
    // Two entries give a count of two fields. The missing key 1 reads as an empty value, and £2#
    // is beyond the count even though key 2 is given.
    QTest::newRow("entry removed below the count") << u"£0#|£1#|£2#"_s << QStringList{u"0=a"_s, u"2=c"_s}
                                                   << u"a||£2#"_s << 2;
    // Entries with no key still raise the count to three. Fields 1 and 2 come out empty, and all
    // three placeholders are counted.
    QTest::newRow("entries added without key") << u"£0#|£1#|£2#"_s << QStringList{u"0=a"_s, u"=x"_s, u"=y"_s}
                                               << u"a||"_s << 3;
    // A paragraph break inside the placeholder keeps it from matching; only the whole "£1#" after
    // it is replaced.
    QTest::newRow("paragraph break cuts") << u"£1\n# £1#"_s << seven << u"£1\n# DUPONT"_s << 1;
    // U+2028 is the line separator that a QTextDocument uses for a line break. It cuts a
    // placeholder just as a paragraph break does.
    QTest::newRow("line break cuts") << u"£1\u2028# £1#"_s << seven << u"£1\u2028# DUPONT"_s << 1;
    QTest::newRow("across paragraphs") << u"£0#\n£1#\n\n£2#"_s << seven << u"M.\nDUPONT\n\nJean"_s << 3;
    QTest::newRow("no placeholder") << u"Rien à remplacer"_s << seven << u"Rien à remplacer"_s << 0;
    // An empty template and an empty table both give a successful merge with nothing replaced.
    QTest::newRow("empty template") << QString() << seven << QString() << 0;
    QTest::newRow("empty table") << u"£0# £1#"_s << QStringList() << u"£0# £1#"_s << 0;
    // Values that look like HTML or RTF are inserted as literal characters.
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
    // MergeResult tests true on success and carries the number of placeholders replaced.
    const MergeResult result = mergeFields(&document, fields);
    QVERIFY(result);
    QTextDocument expected; // toPlainText() shows line breaks as \n too
    // Building the expected text through setPlainText as well means U+2028 in both texts comes
    // back out the same way.
    expected.setPlainText(merged);
    QCOMPARE(document.toPlainText(), expected.toPlainText());
    QCOMPARE(result.replacements, replacements);
}

void tst_Merge::cleanup()
{
    // An invalid date hands the letter date back to the current day, which the "today" row of
    // dates relies on. Without this, a date set by one test would carry over into the next.
    setLetterDate(QDate());
}

// wholePlaceholderFormatted false leaves everything after the pound sign plain. The value must
// still take the bold red of the pound sign alone.
void tst_Merge::valueTakesFormatOfPound_data()
{
    QTest::addColumn<QString>("afterPound");
    QTest::addColumn<bool>("wholePlaceholderFormatted");
    QTest::addColumn<QString>("value");
    QTest::newRow("bold red placeholder") << u"1#"_s << true << u"DUPONT"_s;
    QTest::newRow("only the pound bold red") << u"1#"_s << false << u"DUPONT"_s;
    QTest::newRow("optional, bold red") << u"1?#"_s << true << u"DUPONT"_s;
    QTest::newRow("optional, only the pound bold red") << u"1?#"_s << false << u"DUPONT"_s;
    // A date placeholder follows the same rule as a field placeholder. The letter date is fixed
    // below, so the long form is known.
    QTest::newRow("date, only the pound bold red") << u"date longue#"_s << false << u"16 décembre 2026"_s;
}

void tst_Merge::valueTakesFormatOfPound()
{
    QFETCH(QString, afterPound);
    QFETCH(bool, wholePlaceholderFormatted);
    QFETCH(QString, value);
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    QTextCharFormat boldRed;
    boldRed.setFontWeight(QFont::Bold);
    boldRed.setForeground(Qt::red);
    cursor.insertText(u"Nom : "_s, plain);
    cursor.insertText(u"£"_s, boldRed);
    // With the format split, the placeholder covers two fragments of different formats, and it
    // must still be found as one.
    cursor.insertText(afterPound, wholePlaceholderFormatted ? boldRed : plain);
    cursor.insertText(u" fin"_s, plain);

    FieldTable fields;
    fields.setEntries(numbered({u"a"_s, u"DUPONT"_s}));
    // Only the date row reads this. cleanup resets it afterwards.
    setLetterDate(QDate(2026, 12, 16));
    QCOMPARE(mergeFields(&document, fields).replacements, 1);
    QCOMPARE(document.toPlainText(), u"Nom : "_s + value + u" fin"_s);

    const QTextBlock block = document.firstBlock();
    QStringList runs;
    // Each fragment is a run of text with one character format. Bold and red are written next to
    // its text so that a format boundary shows up in the list.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        runs.append(fragment.text() + (format.fontWeight() == QFont::Bold ? u"/bold"_s : QString())
                    + (format.foreground().color() == Qt::red ? u"/red"_s : QString()));
    }
    // Exactly three runs: the value forms one bold red run, and the text on each side keeps its
    // plain format.
    QCOMPARE(runs, (QStringList{u"Nom : "_s, value + u"/bold/red"_s, u" fin"_s}));
}

// One line per paragraph: where it stands (table cell, list), its alignment
// when it has one, and its text, each picture shown as [img].
static QStringList paragraphs(const QTextDocument &document)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line;
        // A cursor at the block tells whether the block lies in a table. cellAt with the block's
        // position gives the cell's row and column.
        if (const QTextTable *table = QTextCursor(block).currentTable()) {
            const QTextTableCell cell = table->cellAt(block.position());
            line += u"cell %1,%2 "_s.arg(cell.row()).arg(cell.column());
        }
        if (const QTextList *list = block.textList())
            line += u"item %1 "_s.arg(list->itemNumber(block) + 1);
        // The alignment is shown only when the block sets it, so an inherited alignment and an
        // explicit one show differently.
        if (block.blockFormat().hasProperty(QTextFormat::BlockAlignment))
            line += u"align %1 "_s.arg(int(block.blockFormat().alignment()));
        // Each picture sits in the text as U+FFFC. Showing it as [img] lets a removed or kept
        // picture show in the comparison.
        lines.append(line + u"| "_s + block.text().replace(QChar::ObjectReplacementCharacter, u"[img]"_s));
    }
    return lines;
}

// Each row gives a template in HTML and the HTML of the letter expected after mergeLetter. Both
// are read through RTF before they are compared.
void tst_Merge::optionalLines_data()
{
    QTest::addColumn<QString>("templateHtml");
    QTest::addColumn<QString>("mergedHtml");

    const QString table = u"<table><tr><td>c</td></tr></table>"_s;
    const QString img = u"<img src=\"picture.png\">"_s;
    // Field 3 is empty, so its optional paragraph goes with its break and the two neighbours
    // become adjacent.
    QTest::newRow("empty value: the line goes") << u"<p>M. DUPONT</p><p>£3?#</p><p>Paris</p>"_s
                                                << u"<p>M. DUPONT</p><p>Paris</p>"_s;
    // Field 4 holds only spaces, a tab and a no-break space. A blank value counts as empty, so the
    // whole paragraph goes, other words included.
    QTest::newRow("blank value: the sentence goes") << u"<p>a</p><p>Né(e) le £4?#</p><p>b</p>"_s
                                                    << u"<p>a</p><p>b</p>"_s;
    QTest::newRow("value: the line stays") << u"<p>a</p><p>£2?#</p><p>b</p>"_s << u"<p>a</p><p>Bât. B</p><p>b</p>"_s;
    // One empty optional placeholder is enough to remove the line, even with a value beside it.
    QTest::newRow("any empty one takes the line") << u"<p>a</p><p>£2?# £3?#</p><p>b</p>"_s
                                                  << u"<p>a</p><p>b</p>"_s;
    // A plain £3# only becomes empty. The optional one removes its own paragraph, and £2# in that
    // paragraph goes with it.
    QTest::newRow("plain placeholder of the field") << u"<p>[£3#]</p><p>£3?# £2#</p>"_s << u"<p>[]</p>"_s;
    QTest::newRow("two optional lines in a row") << u"<p>a</p><p>£3?#</p><p>£4?#</p><p>b</p>"_s
                                                 << u"<p>a</p><p>b</p>"_s;
    QTest::newRow("first paragraph") << u"<p>£3?#</p><p>b</p>"_s << u"<p>b</p>"_s;
    QTest::newRow("last paragraph") << u"<p>a</p><p>Tél : £3?#</p>"_s << u"<p>a</p>"_s;
    QTest::newRow("only paragraph") << u"<p>Tél : £3?#</p>"_s << QString();
    QTest::newRow("inside a bold run") << u"<p>a</p><p>Tél : <b>£3?#</b> (fixe)</p><p>b</p>"_s
                                       << u"<p>a</p><p>b</p>"_s;
    QTest::newRow("list item") << u"<ol><li>a</li><li>£3?#</li><li>c</li></ol>"_s
                               << u"<ol><li>a</li><li>c</li></ol>"_s;
    QTest::newRow("last list item") << u"<ul><li>a</li><li>£3?#</li></ul><p>z</p>"_s
                                    << u"<ul><li>a</li></ul><p>z</p>"_s;
    // A cell is never removed: its only paragraph is emptied, and the table keeps its shape.
    QTest::newRow("alone in a table cell") << u"<table><tr><td>£3?#</td><td>b</td></tr></table>"_s
                                           << u"<table><tr><td></td><td>b</td></tr></table>"_s;
    QTest::newRow("list item alone in a cell") << u"<table><tr><td><ul><li>£3?#</li></ul></td></tr></table>"_s
                                               << u"<table><tr><td></td></tr></table>"_s;
    QTest::newRow("last of a cell") << u"<table><tr><td><p>x</p><p>£3?#</p></td><td>b</td></tr></table>"_s
                                    << u"<table><tr><td>x</td><td>b</td></tr></table>"_s;
    QTest::newRow("first of a cell") << u"<table><tr><td>b</td><td><p>£3?#</p><p>x</p></td></tr></table>"_s
                                     << u"<table><tr><td>b</td><td>x</td></tr></table>"_s;
    // A paragraph between text and a table goes completely.
    QTest::newRow("just before a table") << u"<p>a</p><p>£3?#</p>"_s + table << u"<p>a</p>"_s + table;
    // Here the row expects an empty paragraph to stay before the table, not the paragraph to be
    // removed.
    QTest::newRow("alone before a table") << u"<p>£3?#</p>"_s + table << u"<p></p>"_s + table;
    QTest::newRow("just after a table") << table + u"<p>£3?#</p><p>z</p>"_s << table + u"<p>z</p>"_s;
    QTest::newRow("last, after a table") << table + u"<p>£3?#</p>"_s << table;
    // A picture in the same paragraph is removed with the line.
    QTest::newRow("beside a picture, it goes too") << u"<p>a</p><p>"_s + img + u" £3?#</p><p>b</p>"_s
                                                   << u"<p>a</p><p>b</p>"_s;
    QTest::newRow("between pictures") << u"<p>"_s + img + u"</p><p>£3?#</p><p>"_s + img + u"</p>"_s
                                      << u"<p>"_s + img + u"</p><p>"_s + img + u"</p>"_s;
    // A line break is no paragraph break. The text before it is in the same paragraph and goes
    // too.
    QTest::newRow("a line break is no paragraph break") << u"<p>a<br>£3?#</p><p>b</p>"_s << u"<p>b</p>"_s;
    // Removing a paragraph must not pass its alignment to the paragraph that moves into its place.
    QTest::newRow("neighbours keep their alignment")
        << u"<p align=\"center\">a</p><p align=\"right\">£3?#</p><p align=\"justify\">b</p>"
           u"<p align=\"right\">£4?#</p>"_s
        << u"<p align=\"center\">a</p><p align=\"justify\">b</p>"_s;
    // Field 5's value "£7?#" names a later, empty field, so once merged again it takes its
    // paragraph away.
    QTest::newRow("value names a later field") << u"<p>a</p><p>£5#</p><p>b</p>"_s << u"<p>a</p><p>b</p>"_s;
    // Field 6's value names field 2, which is earlier, so it stays as literal text and the
    // paragraph stays.
    QTest::newRow("value names an earlier field") << u"<p>£6#</p>"_s << u"<p>£2?#</p>"_s;
    // The table has eight entries, so £9 is beyond the count. A leading zero, a space, a missing
    // hash or a paragraph break also keep these from being optional placeholders.
    QTest::newRow("not optional placeholders") << u"<p>£9?# £03?# £3 ?# £3?</p><p>#</p>"_s
                                               << u"<p>£9?# £03?# £3 ?# £3?</p><p>#</p>"_s;
}

// "£n?#" is field n's value; a blank value takes its whole paragraph away,
// break included, and never a cell, a table or a neighbour's format. What
// is left writes and reads back as it is.
void tst_Merge::optionalLines()
{
    QFETCH(QString, templateHtml);
    QFETCH(QString, mergedHtml);

    // As the window holds them: read from RTF.
    const auto fromHtml = [](const QString &html, QTextDocument *document) {
        QTextDocument source;
        QByteArray png;
        QBuffer buffer(&png);
        // A 4 by 4 PNG is registered under the name the rows' img tags use, so the pictures load
        // as images.
        QImage(4, 4, QImage::Format_RGB32).save(&buffer, "PNG");
        source.addResource(QTextDocument::ImageResource, QUrl(u"picture.png"_s), png);
        source.setHtml(html);
        // The template, and the expected letter too, are held as they would be after an RTF load,
        // so both sides went through the same reader.
        return bool(copyThroughRtf(source, document));
    };
    QTextDocument templateDocument;
    QVERIFY(fromHtml(templateHtml, &templateDocument));
    FieldTable fields;
    // Field 2 has a value, field 3 is empty, field 4 is blank, fields 5 and 6 name later and
    // earlier optional placeholders, and field 7 is empty.
    fields.setEntries(numbered({u"M."_s, u"DUPONT"_s, u"Bât. B"_s, QString(), u" \t\u00a0"_s, u"£7?#"_s,
                                u"£2?#"_s, QString()}));
    QTextDocument letter;
    // mergeLetter writes the merged letter into its own document and leaves the template as it
    // was.
    QVERIFY(mergeLetter(templateDocument, &letter, fields));
    QTextDocument expected;
    QVERIFY(fromHtml(mergedHtml, &expected));
    QCOMPARE(paragraphs(letter), paragraphs(expected));

    QTextDocument reread;
    // A letter with removed paragraphs must write to RTF and read back with the same paragraphs,
    // cells, list items and alignments.
    QVERIFY(copyThroughRtf(letter, &reread));
    QCOMPARE(paragraphs(reread), paragraphs(letter));
}

void tst_Merge::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: the clock's
    QTest::addColumn<QString>("merged");

    // Each row fixes the letter date, except "today", where an invalid date makes the merge use
    // the current day.
    const QDate day(2026, 12, 16);
    QTest::newRow("short") << u"Le £DATE#."_s << day << u"Le 16/12/2026."_s;
    QTest::newRow("long") << u"Paris, le £DATE LONGUE#"_s << day << u"Paris, le 16 décembre 2026"_s;
    // The first day of a month is written "1er" in the long form. The short form always has two
    // digits for day and month.
    QTest::newRow("first of the month") << u"£DATE LONGUE# £DATE#"_s << QDate(2027, 1, 1)
                                        << u"1er janvier 2027 01/01/2027"_s;
    QTest::newRow("day below ten") << u"£DATE LONGUE# £DATE#"_s << QDate(2026, 8, 5) << u"5 août 2026 05/08/2026"_s;
    // The date keywords match in any letter case. Field placeholders are checked elsewhere.
    QTest::newRow("letter case ignored") << u"£date# £Date Longue#"_s << QDate(2027, 2, 1)
                                         << u"01/02/2027 1er février 2027"_s;
    QTest::newRow("among fields") << u"£1# £DATE# £1#"_s << day << u"DUPONT 16/12/2026 DUPONT"_s;
    // Field 0's value "le £DATE#" is merged as a date after it is inserted.
    QTest::newRow("value holds the date") << u"Fait £0#"_s << day << u"Fait le 16/12/2026"_s;
    // A question mark, a doubled space, an extra letter, a space after the pound sign or a
    // paragraph break each keep these from being dates.
    QTest::newRow("not date placeholders") << u"£DATE?# £DATE  LONGUE# £DATES# £ DATE# £DATE\n#"_s << day
                                           << u"£DATE?# £DATE  LONGUE# £DATES# £ DATE# £DATE\n#"_s;
    // The expected text is built from the current date in the same dd/MM/yyyy form as the short
    // date.
    QTest::newRow("today") << u"£DATE#"_s << QDate() << QDate::currentDate().toString(u"dd/MM/yyyy"_s);
}

void tst_Merge::dates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(QString, merged);

    QTextDocument document;
    document.setPlainText(text);
    FieldTable fields;
    fields.setEntries(numbered({u"le £DATE#"_s, u"DUPONT"_s}));
    setLetterDate(date);
    QVERIFY(mergeFields(&document, fields));
    QCOMPARE(document.toPlainText(), merged);
}

// Characters that Qt takes for its frame marks (U+FDD0, U+FDD1) or for an
// object (U+FFFC) cannot be text of a document: in a value they come as the
// replacement character, in their place, and never split the paragraph.
void tst_Merge::valueCharactersAsTheyCame()
{
    QTextDocument document;
    document.setPlainText(u"[£0#]"_s);
    FieldTable fields;
    // The entry is given already keyed, so the value reaches the merge with these code points
    // unchanged.
    fields.setEntries({u"0=a\ufffcb\ufdd0c\ufdd1d"_s});
    QCOMPARE(mergeFields(&document, fields).replacements, 1);
    const QString letter = u"[a\ufffdb\ufffdc\ufffdd]"_s;
    // One block shows that neither frame mark started a new paragraph or frame.
    QCOMPARE(document.blockCount(), 1);
    QCOMPARE(document.firstBlock().text(), letter);

    // The same text must come back from the plain clipboard text, from RTF written and read again,
    // and from HTML.
    QCOMPARE(clipboardPlainText(document), letter);
    QTextDocument fromRtf;
    QVERIFY(loadRichText(fusato::writeRtf(document), &fromRtf));
    QCOMPARE(fromRtf.toPlainText(), letter);
    QTextDocument fromHtml;
    fromHtml.setHtml(writeHtml(document));
    QCOMPARE(fromHtml.toPlainText().trimmed(), letter);
}

// Tables and pictures take positions of their own in a document: placeholders
// inside, beside and after them are all found and replaced where they are.
void tst_Merge::placeholdersAmongObjects()
{
    QTextDocument document;
    document.setHtml(u"<p>£0#</p><table><tr><td>£1#</td><td>x£2#</td></tr><tr><td></td><td>£1#y</td></tr></table>"
                     "<p><img src=\"absent.png\">£2#<img src=\"absent.png\"></p><p>£0# £1#</p>"_s);
    FieldTable fields;
    fields.setEntries(numbered({u"M."_s, u"DUPONT"_s, u"Jean"_s}));
    // Seven placeholders in all: two in the first and last paragraphs plus one more in the last,
    // three in the table's cells, and one between the pictures.
    QCOMPARE(mergeFields(&document, fields).replacements, 7);
    QTextDocument expected;
    expected.setHtml(u"<p>M.</p><table><tr><td>DUPONT</td><td>xJean</td></tr><tr><td></td><td>DUPONTy</td></tr></table>"
                     "<p><img src=\"absent.png\">Jean<img src=\"absent.png\"></p><p>M. DUPONT</p>"_s);
    // toRawText keeps the table's frame marks and the pictures' U+FFFC, so each replacement is
    // checked at its place among them and not just in the flattened text.
    QCOMPARE(document.toRawText(), expected.toRawText());
}

void tst_Merge::mergeCannotBeUndone()
{
    QTextDocument document;
    document.setPlainText(u"£0# et £1#"_s);
    // An edit before the merge leaves something on the undo stack.
    QTextCursor(&document).insertText(u"."_s); // something to undo
    FieldTable fields;
    fields.setEntries(numbered({u"a"_s, u"b"_s}));
    QCOMPARE(mergeFields(&document, fields).replacements, 2);
    QCOMPARE(document.toPlainText(), u".a et b"_s);
    // After the merge nothing can be undone, not even the earlier edit, and undo() changes
    // nothing.
    QVERIFY(!document.isUndoAvailable());
    document.undo();
    QCOMPARE(document.toPlainText(), u".a et b"_s);
    // Undo and redo stay enabled, so later edits to the document can still be undone.
    QVERIFY(document.isUndoRedoEnabled());
}

void tst_Merge::refusedBeforeFirstReplacement()
{
    FieldTable fields;
    fields.setEntries(numbered({u"a"_s, u"b"_s, u"c"_s}));
    QTextDocument document;
    int asked = 0;
    // This callback is asked before the first replacement. Returning false stops the merge before
    // anything changes.
    auto refuse = [&] {
        ++asked;
        return false;
    };

    // £9# is beyond the three fields, so there is nothing to replace, the callback is never asked
    // and the merge succeeds.
    document.setPlainText(u"sans champ £9#"_s);
    QVERIFY(mergeFields(&document, fields, refuse));
    QCOMPARE(asked, 0);

    document.setPlainText(u"x £2# £1#"_s);
    // A refusal makes the result false with no replacements, and the text stays as it was.
    const MergeResult result = mergeFields(&document, fields, refuse);
    QVERIFY(!result);
    QCOMPARE(asked, 1);
    QCOMPARE(result.replacements, 0);
    QCOMPARE(document.toPlainText(), u"x £2# £1#"_s);

    int allowed = 0;
    // The callback is asked only once, even though two placeholders are then replaced.
    QVERIFY(mergeFields(&document, fields, [&] { return ++allowed > 0; }));
    QCOMPARE(allowed, 1);
    QCOMPARE(document.toPlainText(), u"x c b"_s);

    // A placeholder in a text box alone is asked for the same way.
    document.setPlainText(u"x "_s);
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // A Carried is made from its kind, its RTF bytes and the text it shows. The document's own
    // text here has no placeholder at all.
    const Carried box{CarriedGroupKind::TextBox, "{\\shptxt \\'a31#}", u"£1#"_s, {}};
    insertCarried(cursor, box);
    asked = 0;
    QVERIFY(!mergeFields(&document, fields, refuse));
    QCOMPARE(asked, 1);
    // After the refusal, the group's RTF bytes are left exactly as they were inserted.
    QCOMPARE(carriedFormats(document).value(0).property(CarriedGroup).toByteArray(), box.rtf);
    allowed = 0;
    QCOMPARE(mergeFields(&document, fields, [&] { return ++allowed > 0; }).replacements, 1);
    QCOMPARE(allowed, 1);
    // Once allowed, the carried text shows the value of field 1.
    QCOMPARE(carriedFormats(document).value(0).stringProperty(CarriedText), u"b"_s);
}

// What the model only carries (a text box, a footnote) is merged in its RTF:
// each value written as the RTF writer writes text, where the placeholder's
// bytes were, and the carried text along.
void tst_Merge::carriedGroups_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QByteArray>("merged");
    QTest::addColumn<QString>("mergedText");
    QTest::addColumn<int>("replacements");

    // Field 4 is empty, so an optional placeholder in a carried group can be shown to give
    // nothing.
    const QStringList seven = numbered({u"M."_s, u"DUPONT"_s, u"Jean"_s, u"12 rue des Lilas"_s, QString(), u"Paris"_s,
                                        u"0102030405"_s});
    QStringList eleven = seven;
    for (int n = 7; n <= 10; ++n)
        eleven.append(QString::number(n) + u"=v"_s + QString::number(n));

    // Word's text box: its text in the shape, again in the result for
    // readers without shapes; the shape's properties are no text.
    QTest::newRow("addressee in a text box")
        << QByteArray("{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn wzDescription}{\\sv \\'a31#}}{\\shptxt \\pard\\plain "
                      "\\'a30# \\'a32# \\'a31#\\par \\'a33#\\par}}{\\shprslt{\\pard\\plain \\'a30# \\'a32# \\'a31#\\par}}}")
        << u"£0# £2# £1#\n£3#"_s << seven
        << QByteArray("{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn wzDescription}{\\sv \\'a31#}}{\\shptxt \\pard\\plain "
                      "M. Jean DUPONT\\par 12 rue des Lilas\\par}}{\\shprslt{\\pard\\plain M. Jean DUPONT\\par}}}")
        << u"M. Jean DUPONT\n12 rue des Lilas"_s << 7;
    // In a carried group an optional placeholder is merged like a plain one. Its empty value
    // removes no paragraph, and all four placeholders are counted.
    QTest::newRow("footnote, optional as plain")
        << QByteArray("\\chftn {\\footnote \\pard\\plain {\\super \\chftn }\\'a32# \\'a31#, t\\'e9l. \\'a36?#\\'a34?#}")
        << u"£2# £1#, tél. £6?#£4?#"_s << seven
        << QByteArray("\\chftn {\\footnote \\pard\\plain {\\super \\chftn }Jean DUPONT, t\\'e9l. 0102030405}")
        << u"Jean DUPONT, tél. 0102030405"_s << 4;
    // Braces and backslashes escaped, code page 1252 as \'xx, the rest as
    // \uN, with its one fallback character even where \uc says otherwise;
    // a control word before the placeholder keeps its delimiter.
    QTest::newRow("value escaped")
        << QByteArray("{\\shptxt {\\b\\'a30#}{\\uc0 \\'a30#}}") << u"£0#£0#"_s
        << numbered({u"{x}\\y Ωé😀"_s, u"DUPONT"_s})
        << QByteArray("{\\shptxt {\\b \\{x\\}\\\\y \\u937?\\'e9\\u-10179?\\u-8704?}"
                      "{\\uc0 {\\uc1 \\{x\\}\\\\y \\u937?\\'e9\\u-10179?\\u-8704?}}}")
        << u"{x}\\y Ωé😀{x}\\y Ωé😀"_s << 2;
    QTest::newRow("pound as \\u")
        << QByteArray("{\\shptxt \\u163 ?0# \\u163\\'a31#}") << u"£0# £1#"_s << seven
        << QByteArray("{\\shptxt M. DUPONT}") << u"M. DUPONT"_s << 2;
    // A group that opens and closes inside the placeholder does not cut it. The emptied group
    // stays after the value.
    QTest::newRow("format change within")
        << QByteArray("{\\shptxt \\'a3{\\i 1}#}") << u"£1#"_s << seven
        << QByteArray("{\\shptxt DUPONT{\\i }}") << u"DUPONT"_s << 1;
    // These rows match the ones of mergeResults: the same rules hold inside the RTF bytes as in
    // the document's text.
    QTest::newRow("paragraph break cuts")
        << QByteArray("{\\shptxt \\'a31\\par # \\'a31#}") << u"£1\n# £1#"_s << seven
        << QByteArray("{\\shptxt \\'a31\\par # DUPONT}") << u"£1\n# DUPONT"_s << 1;
    QTest::newRow("field 10 of eleven")
        << QByteArray("{\\shptxt \\'a310# \\'a31#}") << u"£10# £1#"_s << eleven
        << QByteArray("{\\shptxt v10 DUPONT}") << u"v10 DUPONT"_s << 2;
    QTest::newRow("field 10 of seven stays")
        << QByteArray("{\\shptxt \\'a310# \\'a31#}") << u"£10# £1#"_s << seven
        << QByteArray("{\\shptxt \\'a310# DUPONT}") << u"£10# DUPONT"_s << 1;
    QTest::newRow("value names a later field")
        << QByteArray("{\\shptxt [\\'a30#]}") << u"[£0#]"_s << numbered({u"£3#"_s, u"a"_s, u"b"_s, u"X"_s})
        << QByteArray("{\\shptxt [X]}") << u"[X]"_s << 2;
    // carriedGroups fixes the letter date, so both date forms are known here.
    QTest::newRow("dates")
        << QByteArray("{\\shptxt \\'a3DATE LONGUE# \\'a3date#}") << u"£DATE LONGUE# £date#"_s << seven
        << QByteArray("{\\shptxt 16 d\\'e9cembre 2026 16/12/2026}") << u"16 décembre 2026 16/12/2026"_s << 2;
    // The field instruction is no text and stays. Only the field's shown result is merged.
    QTest::newRow("field code stays")
        << QByteArray("{\\shptxt {\\field{\\*\\fldinst HYPERLINK \"mailto:\\'a31#\"}{\\fldrslt \\'a31#}}}") << u"£1#"_s
        << seven << QByteArray("{\\shptxt {\\field{\\*\\fldinst HYPERLINK \"mailto:\\'a31#\"}{\\fldrslt DUPONT}}}")
        << u"DUPONT"_s << 1;
    QTest::newRow("none") << QByteArray("{\\shptxt \\'a3 1#}") << u"£ 1#"_s << seven
                          << QByteArray("{\\shptxt \\'a3 1#}") << u"£ 1#"_s << 0;
}

void tst_Merge::carriedGroups()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, merged);
    QFETCH(QString, mergedText);
    QFETCH(int, replacements);

    QTextDocument document;
    // A plain £1# stands before and after two copies of the same carried group. This shows that
    // the document's text and the groups are merged together.
    document.setPlainText(u"£1# "_s);
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    const Carried group{CarriedGroupKind::TextBox, rtf, text, {}};
    insertCarried(cursor, group);
    insertCarried(cursor, group);
    cursor.insertText(u" £1#"_s);
    FieldTable fields;
    fields.setEntries(entries);
    setLetterDate(QDate(2026, 12, 16));
    const MergeResult result = mergeFields(&document, fields);
    QVERIFY(result);
    const QString value = fields.FieldValue(1);
    // Each carried group stays as one U+FFFC in the text, between the two replaced plain
    // placeholders.
    QCOMPARE(document.toPlainText(), value + u" \ufffc\ufffc "_s + value);
    // The two plain placeholders are counted with the row's count added just once, although the
    // group was inserted twice.
    QCOMPARE(result.replacements, 2 + replacements);
    const QList<QTextCharFormat> formats = carriedFormats(document);
    // Both carried objects must show the merged bytes, the merged text and their kind.
    QCOMPARE(formats.size(), 2);
    for (const QTextCharFormat &format : formats) {
        QCOMPARE(format.property(CarriedGroup).toByteArray(), merged);
        QCOMPARE(format.stringProperty(CarriedText), mergedText);
        QCOMPARE(format.intProperty(CarriedKind), int(CarriedGroupKind::TextBox));
    }
}

// Headers and footers are merged too; the style sheet's names are no text.
void tst_Merge::documentGroups()
{
    QTextDocument document;
    document.setPlainText(u"£0#"_s);
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    // The root frame's DocumentGroups property holds RTF for the style sheet, header, footer and
    // page settings.
    root.setProperty(DocumentGroups, QByteArray("{\\stylesheet{\\s0 \\'a31# Normal;}}{\\header \\pard\\plain \\'a30# "
                                                "\\'a31#\\par}{\\footer \\pard \\'a32#\\par}\\paperw11906\\margl1417 "));
    document.rootFrame()->setFrameFormat(root);
    const MergeResult result = mergeFields(&document, SevenFields());
    // Four replacements: £0# in the text, £0# and £1# in the header, and £2# in the footer. The
    // style sheet's £1# is neither replaced nor counted.
    QCOMPARE(result.replacements, 4);
    QCOMPARE(document.toPlainText(), u"M."_s);
    QCOMPARE(document.rootFrame()->frameFormat().property(DocumentGroups).toByteArray(),
             QByteArray("{\\stylesheet{\\s0 \\'a31# Normal;}}{\\header \\pard\\plain M. DUPONT\\par}{\\footer \\pard "
                        "Jean\\par}\\paperw11906\\margl1417 "));
}

void tst_Merge::previewMergesAndCopies()
{
    // The first value must take the bold red of its span. The second line keeps £10# and £01# and
    // has a bold pound sign alone before "2#".
    Page page(u"<p>Bonjour <span style='font-weight:700; color:#ff0000'>£0#</span> £1#,</p>"
              u"<p>£10# £01# <b>£</b>2#</p>"_s);
    // The template's RTF is kept to show that previewPage does not change the template.
    const QByteArray templateBefore = fusato::writeRtf(*page.templateEditor->document());
    // Older clipboard text, which the preview must replace.
    QGuiApplication::clipboard()->setText(u"avant"_s);

    const PreviewResult result = previewPage(*page.templateEditor, page.preview, SevenFields());
    QVERIFY(result);
    // Three replacements: £0#, £1# and £2#. £10# and £01# stay as typed.
    QCOMPARE(result.replacements, 3);
    QCOMPARE(page.preview->toPlainText(), u"Bonjour M. DUPONT,\n£10# £01# Jean"_s);
    QCOMPARE(fusato::writeRtf(*page.templateEditor->document()), templateBefore);
    // No busy cursor may be left overriding the application's cursor after the preview.
    QVERIFY(!QGuiApplication::overrideCursor());

    // The value took the format of the pound sign, through the RTF copy.
    QTextCursor cursor(page.preview->document());
    // A cursor's charFormat is that of the character before it, so position + 1 reads the first
    // character of the value.
    cursor.setPosition(page.preview->toPlainText().indexOf(u"M."_s) + 1);
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::red));
    cursor.setPosition(page.preview->toPlainText().indexOf(u"Jean"_s) + 1);
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));

    // The clipboard holds RTF, HTML and plain text, and all three carry the merged letter.
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied->hasFormat(u"text/rtf"_s));
    QVERIFY(copied->data(u"text/rtf"_s).contains("DUPONT"));
    QVERIFY(copied->html().contains(u"DUPONT"_s));
    QCOMPARE(copied->text().trimmed(), page.preview->toPlainText());
    // After a successful preview the preview is selected whole.
    QVERIFY(page.previewWhollySelected());

    // The preview is rebuilt from the template, not merged again.
    const QByteArray first = fusato::writeRtf(*page.preview->document());
    QVERIFY(previewPage(*page.templateEditor, page.preview, SevenFields()));
    // The second preview's RTF is byte for byte the first's.
    QCOMPARE(fusato::writeRtf(*page.preview->document()), first);
}

// The clipboard's three flavours, each read as a program pasting it would,
// say the same text.
static void clipboardSays(const QString &text)
{
    // The plain text is compared trimmed, since the clipboard text may end with a paragraph break.
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(copied->text().trimmed(), text);
    QTextDocument fromHtml;
    fromHtml.setHtml(copied->html());
    QCOMPARE(fromHtml.toPlainText().trimmed(), text);
    QTextDocument fromRtf;
    // loadRichText reads the RTF flavour as a pasting program would, with the project's own
    // reader.
    QVERIFY(loadRichText(copied->data(u"text/rtf"_s), &fromRtf));
    QCOMPARE(fromRtf.toPlainText().trimmed(), text);
}

// The preview and the clipboard's three flavours carry the date and lose the
// lines of blank fields alike.
void tst_Merge::previewOptionalLinesAndDate()
{
    Page page(u"<p>Le £DATE LONGUE#</p><p>£0# £1#</p><p>£3#</p><p>£4?#</p><p>£5#</p><p>Tél : £6?#</p>"_s);
    FieldTable fields;
    // The doubled semicolon leaves field 4 empty, and the trailing one leaves field 6 empty.
    fields.setEntries(fieldEntries(u"M.;DUPONT;Jean;12 rue des Lilas;;75001 Paris;"_s));
    setLetterDate(QDate(2026, 12, 1));
    QVERIFY(previewPage(*page.templateEditor, page.preview, fields));
    // The lines of £4?# and "Tél : £6?#" are gone, and the first of the month shows as "1er" in
    // the long date.
    const QString letter = u"Le 1er décembre 2026\nM. DUPONT\n12 rue des Lilas\n75001 Paris"_s;
    QCOMPARE(page.preview->toPlainText(), letter);

    clipboardSays(letter);
}

void tst_Merge::previewFocus_data()
{
    QTest::addColumn<QString>("templateHtml");
    QTest::addColumn<bool>("focusInPreview");
    // The focus moves to the preview only when at least one placeholder was replaced.
    QTest::newRow("placeholder replaced") << u"<p>x £6#</p>"_s << true;
    QTest::newRow("no placeholder") << u"<p>rien</p>"_s << false;
    // £7# is beyond seven fields and £01# has a leading zero, so nothing is replaced and the focus
    // stays put.
    QTest::newRow("only unknown placeholders") << u"<p>£7# £01#</p>"_s << false;
    QTest::newRow("empty template") << QString() << false;
}

void tst_Merge::previewFocus()
{
    QFETCH(QString, templateHtml);
    QFETCH(bool, focusInPreview);
    Page page(templateHtml);
    // Page gave the template editor the focus, so any change afterwards comes from previewPage.
    QCOMPARE(page.window.focusWidget(), page.templateEditor);
    QVERIFY(previewPage(*page.templateEditor, page.preview, SevenFields()));
    QCOMPARE(page.window.focusWidget(), focusInPreview ? page.preview : page.templateEditor);
    // The preview's text is the template's with field 6's value in place of £6#.
    QCOMPARE(page.preview->toPlainText(), page.templateEditor->toPlainText().replace(u"£6#"_s, u"0102030405"_s));
}

void tst_Merge::previewOfHiddenPage_data()
{
    QTest::addColumn<QString>("templateHtml");
    QTest::addColumn<bool>("fails");
    QTest::newRow("placeholder: needs the focus") << u"<p>Bonjour £1#</p>"_s << true;
    QTest::newRow("no placeholder: no focus needed") << u"<p>Bonjour</p>"_s << false;
}

// A hidden window cannot take the focus: the preview fails with the
// system's message, leaves nothing that could be copied, and puts back the
// clipboard and the cursor as they were.
void tst_Merge::previewOfHiddenPage()
{
    QFETCH(QString, templateHtml);
    QFETCH(bool, fails);
    Page page(templateHtml, false);
    // A previous preview, which a failed preview must not leave behind.
    page.preview->setPlainText(u"aperçu précédent"_s);
    QGuiApplication::clipboard()->setText(u"avant"_s);
    // Any cursor set before the preview must be the one found after it.
    QGuiApplication::setOverrideCursor(Qt::IBeamCursor);
    const PreviewResult result = previewPage(*page.templateEditor, page.preview, SevenFields());
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::IBeamCursor);
    // Removes the cursor set above, so none is left for the tests that follow.
    QGuiApplication::restoreOverrideCursor();
    QVERIFY(!QGuiApplication::overrideCursor());

    QCOMPARE(bool(result), !fails);
    if (fails) {
        QCOMPARE(result.errorMessage, u"Impossible de focaliser une fenêtre désactivée ou invisible"_s);
        QCOMPARE(result.replacements, 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"avant"_s);
        // The old preview is emptied, so nothing is left there to copy, and the template keeps its
        // placeholder.
        QVERIFY(page.preview->document()->isEmpty());
        QCOMPARE(page.templateEditor->toPlainText(), u"Bonjour £1#"_s);
    } else {
        // With nothing to replace, the preview needs no focus. It succeeds even hidden and is
        // copied.
        QCOMPARE(QGuiApplication::clipboard()->text().trimmed(), u"Bonjour"_s);
        QCOMPARE(page.preview->toPlainText(), u"Bonjour"_s);
    }
}

// Values typed in the grid may hold anything; on the clipboard they are text
// in every format.
void tst_Merge::markupValuesStayText()
{
    Page page(u"<p>£0#|£1#|£2#|£3#</p>"_s);
    FieldTable fields;
    // The values are given already keyed, so the braces, backslashes and HTML tags reach the merge
    // as typed.
    fields.setEntries({u"0={\\b x}"_s, u"1=\\par"_s, u"2=<b>y</b>"_s, u"3=&amp;"_s});
    QVERIFY(previewPage(*page.templateEditor, page.preview, fields));
    const QString literal = u"{\\b x}|\\par|<b>y</b>|&amp;"_s;
    QCOMPARE(page.preview->toPlainText(), literal);

    clipboardSays(literal);
}

void tst_Merge::copyPreviewChangesNothingElse()
{
    Page page(u"<p>£2# <i>£1#</i></p>"_s);
    QVERIFY(previewPage(*page.templateEditor, page.preview, SevenFields()));
    // After the preview the template changes, the clipboard gets other text and the preview's
    // cursor moves. copyPreview must copy the preview as it now stands, not merge again.
    page.templateEditor->setFocus();
    page.templateEditor->insertPlainText(u"ajout "_s);
    QGuiApplication::clipboard()->setText(u"autre"_s);
    page.preview->moveCursor(QTextCursor::Start);

    copyPreview(page.preview);
    QCOMPARE(QGuiApplication::clipboard()->text().trimmed(), u"Jean DUPONT"_s); // the preview as it stands
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(u"text/rtf"_s));
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasHtml());
    QVERIFY(page.previewWhollySelected());
    // Copying selects the preview whole but leaves the focus where it was.
    QCOMPARE(page.window.focusWidget(), page.templateEditor);
    QCOMPARE(page.preview->toPlainText(), u"Jean DUPONT"_s);
}

// A long letter is selected and copied whole without being laid out beyond
// what shows, and shows from its top.
void tst_Merge::longPreviewLaidOutAsShown()
{
    QString html;
    // 3000 paragraphs, far more than the preview shows at once.
    for (int i = 0; i < 3000; ++i)
        html += u"<p>Ligne %1 : £1#</p>"_s.arg(i);
    Page page(html);
    QVERIFY(previewPage(*page.templateEditor, page.preview, SevenFields()));
    QCOMPARE(page.window.focusWidget(), page.preview);
    QVERIFY(page.previewWhollySelected());
    // The preview shows from the top, even though the whole letter is selected.
    QCOMPARE(page.preview->verticalScrollBar()->value(), 0);
    // A line count of zero in the last block means the layout never reached the end of the
    // document.
    QCOMPARE(page.preview->document()->lastBlock().layout()->lineCount(), 0);
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY(copied.startsWith(u"Ligne 0 : DUPONT"_s));
    // The clipboard still holds every paragraph, first to last.
    QVERIFY(copied.trimmed().endsWith(u"Ligne 2999 : DUPONT"_s));

    // Copying again selects the whole preview again without laying out the rest.
    copyPreview(page.preview);
    QVERIFY(page.previewWhollySelected());
    QCOMPARE(page.preview->document()->lastBlock().layout()->lineCount(), 0);
}

// Returns true at the first pixel of exactly this colour, and false after scanning every pixel of
// the image.
static bool showsColour(const QImage &image, QColor colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

// A long preview selected whole takes the focus without being laid out to its
// end first; its selection shows as focused once the layout has got there.
void tst_Merge::longPreviewFocusedWithoutWaiting()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Both editors are RichEdit. The other one holds the focus first, so the preview has to take
    // it.
    auto *other = new RichEdit;
    auto *preview = new RichEdit;
    preview->setReadOnly(true);
    layout->addWidget(other);
    layout->addWidget(preview);
    // A small window leaves most of the 6000 lines outside the view.
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();

    QString text;
    for (int i = 0; i < 6000; ++i)
        text += u"Ligne %1 : le texte de la lettre\n"_s.arg(i);
    preview->setPlainText(text);
    // The selection is made before the preview takes the focus.
    selectWholePreview(preview);
    preview->setFocus();
    QCOMPARE(window.focusWidget(), preview);
    // The preview has the focus while its last block is not yet laid out, so taking the focus did
    // not wait for the layout.
    QCOMPARE(preview->document()->lastBlock().layout()->lineCount(), 0);

    // The active palette's highlight colour is what a focused selection shows in.
    const QColor highlight = preview->palette().color(QPalette::Active, QPalette::Highlight);
    // Up to a minute is allowed for the layout to reach the last of 6000 lines.
    QTRY_VERIFY_WITH_TIMEOUT(preview->document()->lastBlock().layout()->lineCount() > 0, 60000);
    // After the layout gets there, the selection must show in the active highlight colour.
    QTRY_VERIFY(showsColour(preview->viewport()->grab().toImage(), highlight));
    QVERIFY(preview->textCursor().hasSelection());

    // Laid out, the focus goes and comes back at once.
    other->setFocus();
    // With the focus gone, the active highlight colour must leave the view.
    QTRY_VERIFY(!showsColour(preview->viewport()->grab().toImage(), highlight));
    preview->setFocus();
    // No waiting this time: once laid out, the highlight must show as soon as the focus comes
    // back.
    QVERIFY(showsColour(preview->viewport()->grab().toImage(), highlight));
}

// The copy the preview starts from: the template's every property, into a
// document that keeps its own settings.
void tst_Merge::copyThroughRtfIsExact()
{
    QTextDocument source;
    source.setHtml(u"<p align='center'>Un <b>deux</b> <span style='color:#0000ff'>trois</span></p>"
                   u"<ul><li>quatre £0#</li></ul>"_s);
    const QByteArray before = fusato::writeRtf(source);
    QTextDocument copy;
    // The target starts with other text and a margin of its own. The copy replaces the text but
    // must keep the margin.
    copy.setPlainText(u"ancien"_s);
    copy.setDocumentMargin(7);
    QVERIFY(copyThroughRtf(source, &copy));
    // The copy writes the same RTF as the source, so every property the writer sees came across.
    QCOMPARE(fusato::writeRtf(copy), before);
    // Copying leaves the source as it was.
    QCOMPARE(fusato::writeRtf(source), before);
    QCOMPARE(copy.documentMargin(), 7);
}

// Creates the application object that the widgets and the clipboard need, then runs every test
// slot in order.
QTEST_MAIN(tst_Merge)
#include "tst_merge.moc"
