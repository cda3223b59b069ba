#include "fieldtable.h"
#include "fieldtableui.h"
#include "platform.h"
#include "testdialogs.h"
#include "valuelisteditor.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace fusato;
using namespace Qt::StringLiterals;

static const QString kSevenFields = u"M.;DUPONT;Jean;12 rue des Lilas;75001;Paris;0102030405"_s;

class tst_Fields : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandLine_data();
    void commandLine();
    void commandLineArguments();
    void argumentBytes_data();
    void argumentBytes();
    void entries_data();
    void entries();
    void lookup();
    void emptyTableModel();
    void buildFieldTable_data();
    void buildFieldTable();

    void gridLayout();
    void gridTyping();
    void gridEscape();
    void gridInsertAndLeave();
    void gridDownOnLastRow();
    void gridCtrlDelete();
    void gridEmptyTable();
    void gridMouse();

private:
    struct Grid
    {
        QWidget window;
        ValueListEditor *editor = nullptr;
    };
    static std::unique_ptr<Grid> showGrid(const QStringList &entries);
    static void type(ValueListEditor *grid, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static void type(ValueListEditor *grid, const QString &text);
    static QPoint cellCentre(ValueListEditor *grid, int row, int column);
};

void tst_Fields::commandLine_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("argument");
    QTest::newRow("quoted field list")
        << u"C:\\FUSATO\\FUSATO.EXE \"M.;DUPONT;Jean;12 rue des Lilas;75001;Paris;0102030405\""_s << kSevenFields;
    QTest::newRow("quoted program path")
        << u"\"C:\\Program Files\\Fusato\\fusato.exe\" \"a;b\""_s << u"a;b"_s;
    QTest::newRow("unquoted list ends at its first blank")
        << u"fusato.exe M.;DUPONT;Jean;12 rue des Lilas"_s << u"M.;DUPONT;Jean;12"_s;
    QTest::newRow("no argument") << u"fusato.exe"_s << QString();
    QTest::newRow("only blanks") << u"fusato.exe   \t "_s << QString();
    QTest::newRow("only a pair of quotes") << u"fusato.exe \"\""_s << QString();
    QTest::newRow("pairs of quotes before the argument") << u"fusato.exe \"\" \"\"\"a;b\""_s << u"a;b"_s;
    QTest::newRow("blanks around fields kept") << u"fusato.exe \" M. ; DUPONT \""_s << u" M. ; DUPONT "_s;
    QTest::newRow("doubled quotes vanish")
        << u"fusato.exe \"Jean \"\"Jo\"\" Dupont;Paris\""_s << u"Jean Jo Dupont;Paris"_s;
    QTest::newRow("second argument ignored") << u"fusato.exe \"a;b\" \"c;d\""_s << u"a;b"_s;
    QTest::newRow("missing closing quote") << u"fusato.exe \"a;b c"_s << u"a;b c"_s;
    QTest::newRow("backslash is ordinary") << u"fusato.exe \"a\\\"b\\"_s << u"a\\b\\"_s;
    QTest::newRow("control characters inside quotes") << u"fusato.exe \"a\tb;c\""_s << u"a\tb;c"_s;
    QTest::newRow("leading blanks") << u"  fusato.exe x;y"_s << u"x;y"_s;
    QTest::newRow("quotes join pieces") << u"fusato.exe a\"b c\"d e"_s << u"ab cd"_s;
}

void tst_Fields::commandLine()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, argument);
    QCOMPARE(fieldArgumentFromCommandLine(commandLine), argument);
}

// Every argument, as the merge tool reads its own command line on Windows.
void tst_Fields::commandLineArguments()
{
    QCOMPARE(fusato::commandLineArguments(
                 u"fusato-merge.exe --to text \"C:\\Mes modèles\\\" \"Jean \"\"Jo\"\" Dupont;Paris\" \"\""_s),
             (QStringList{u"fusato-merge.exe"_s, u"--to"_s, u"text"_s, u"C:\\Mes modèles\\"_s,
                          u"Jean Jo Dupont;Paris"_s}));
    QCOMPARE(fusato::commandLineArguments(u"  "_s), QStringList());
}

// Elsewhere than on Windows the field argument comes as bytes: UTF-8, or
// Windows-1252 from a host that does not speak UTF-8.
void tst_Fields::argumentBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("argument");
    QTest::newRow("UTF-8") << QByteArray("H\xc3\xa9l\xc3\xa8ne;C\xc5\x93ur") << u"Hélène;Cœur"_s;
    QTest::newRow("Windows-1252") << QByteArray("\xe9t\xe9;Ren\xe9" "e \x80 \x9c") << u"été;Renée € œ"_s;
    QTest::newRow("cut UTF-8 sequence") << QByteArray("a\xc3") << u"aÃ"_s;
    QTest::newRow("ASCII") << QByteArray("M.;DUPONT") << u"M.;DUPONT"_s;
    QTest::newRow("quotes as written") << QByteArray("Jean \"Jo\";x") << u"Jean \"Jo\";x"_s;
}

void tst_Fields::argumentBytes()
{
#ifdef Q_OS_WIN
    QSKIP("Windows hands the program its command line as UTF-16");
#else
    QFETCH(QByteArray, bytes);
    QFETCH(QString, argument);
    char program[] = "fusato";
    char *argv[] = {program, bytes.data(), nullptr};
    QCOMPARE(platform::fieldArgument(2, argv), argument);
    QCOMPARE(platform::fieldArgument(1, argv), QString());
#endif
}

void tst_Fields::entries_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("seven fields")
        << kSevenFields
        << QStringList{u"0=M."_s, u"1=DUPONT"_s, u"2=Jean"_s, u"3=12 rue des Lilas"_s, u"4=75001"_s,
                       u"5=Paris"_s, u"6=0102030405"_s};
    QTest::newRow("empty piece") << u"a;;b"_s << QStringList{u"0=a"_s, u"1="_s, u"2=b"_s};
    QTest::newRow("one semicolon") << u";"_s << QStringList{u"0="_s, u"1="_s};
    QTest::newRow("trailing semicolon") << u"a;"_s << QStringList{u"0=a"_s, u"1="_s};
    QTest::newRow("leading semicolon") << u";a"_s << QStringList{u"0="_s, u"1=a"_s};
    QTest::newRow("blanks kept") << u" M. ; DUPONT "_s << QStringList{u"0= M. "_s, u"1= DUPONT "_s};
    QTest::newRow("only blanks") << u"   "_s << QStringList{u"0=   "_s};
    QTest::newRow("tab and line feed kept") << u"a\tb;c\nd"_s << QStringList{u"0=a\tb"_s, u"1=c\nd"_s};
    QTest::newRow("value holding =") << u"a=b;c"_s << QStringList{u"0=a=b"_s, u"1=c"_s};
    QTest::newRow("markup kept as text") << u"<b>x</b>;{\\b y}"_s << QStringList{u"0=<b>x</b>"_s, u"1={\\b y}"_s};
    // The caller has unquoted the argument: what quotes are left are text.
    QTest::newRow("quotes inside a field")
        << u"Jean \"Jo\" Dupont;Paris;75001"_s << QStringList{u"0=Jean \"Jo\" Dupont"_s, u"1=Paris"_s, u"2=75001"_s};
    QTest::newRow("quoted field") << u"\"Les Pins\";b"_s << QStringList{u"0=\"Les Pins\""_s, u"1=b"_s};
    QTest::newRow("quotes around semicolons")
        << u"\"a;b\";\"\""_s << QStringList{u"0=\"a"_s, u"1=b\""_s, u"2=\"\""_s};
}

void tst_Fields::entries()
{
    QFETCH(QString, argument);
    QFETCH(QStringList, entries);
    QCOMPARE(fieldEntries(argument), entries);
}

void tst_Fields::lookup()
{
    FieldTable table;
    table.setEntries(fieldEntries(kSevenFields));
    QCOMPARE(table.FieldCount(), 7);
    QCOMPARE(table.FieldValue(0), u"M."_s);
    QCOMPARE(table.FieldValue(2), u"Jean"_s);
    QCOMPARE(table.FieldValue(7), QString());
    QCOMPARE(table.FieldValue(-1), QString());

    // An inserted entry shifts positions but not keys.
    table.insertEntry(2);
    QCOMPARE(table.FieldCount(), 8);
    QCOMPARE(table.key(2), QString());
    QCOMPARE(table.key(3), u"2"_s);
    QCOMPARE(table.FieldValue(2), u"Jean"_s);
    table.setValue(2, u"typed"_s);
    QCOMPARE(table.entries().at(2), u"=typed"_s);
    QCOMPARE(table.FieldValue(2), u"Jean"_s);

    table.removeEntry(5); // key 4
    QCOMPARE(table.FieldValue(4), QString());
    QCOMPARE(table.FieldValue(5), u"Paris"_s);

    table.setEntries({u"0=a"_s, u"0=b"_s, u"1=x=y"_s, u"2"_s, u"=z"_s});
    QCOMPARE(table.FieldValue(0), u"a"_s);
    QCOMPARE(table.FieldValue(1), u"x=y"_s);
    QCOMPARE(table.FieldValue(2), QString());
}

void tst_Fields::emptyTableModel()
{
    FieldTable table;
    QCOMPARE(table.FieldCount(), 0);
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.headerData(0, Qt::Horizontal).toString(), u"Clé"_s);
    QCOMPARE(table.headerData(1, Qt::Horizontal).toString(), u"Valeur"_s);
    QVERIFY(!(table.flags(table.index(0, 0)) & (Qt::ItemIsEditable | Qt::ItemIsSelectable)));
    QVERIFY(table.flags(table.index(0, 1)) & Qt::ItemIsEditable);
    QVERIFY(!table.setData(table.index(0, 0), u"k"_s));

    QVERIFY(table.setData(table.index(0, 1), u"v"_s));
    QCOMPARE(table.entries(), QStringList{u"=v"_s});
    QCOMPARE(table.rowCount(), 1);
    table.removeEntry(0);
    QCOMPARE(table.FieldCount(), 0);
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.data(table.index(0, 1)).toString(), QString());
}

void tst_Fields::buildFieldTable_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("usage");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("no argument") << QString() << true << defaultFieldEntries();
    QTest::newRow("argument") << u"a;b"_s << false << QStringList{u"0=a"_s, u"1=b"_s};
}

void tst_Fields::buildFieldTable()
{
    QFETCH(QString, argument);
    QFETCH(bool, usage);
    QFETCH(QStringList, entries);

    FieldTable table;
    const QList<test::Box> boxes = test::boxesDuring([&] { BuildFieldTable(table, argument); });
    QCOMPARE(table.entries(), entries);
    if (usage) {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().caption, u"Informations"_s);
        QCOMPARE(boxes.first().text, fieldUsageMessage());
        QCOMPARE(boxes.first().buttons, QStringList{u"OK"_s});
        QCOMPARE(table.FieldValue(0), u"Titre"_s);
        QCOMPARE(table.FieldValue(5), u"Ville"_s);
    } else {
        QVERIFY(boxes.isEmpty());
    }
}

std::unique_ptr<tst_Fields::Grid> tst_Fields::showGrid(const QStringList &entries)
{
    auto grid = std::make_unique<Grid>();
    auto *layout = new QVBoxLayout(&grid->window);
    auto *editor = new ValueListEditor;
    editor->setObjectName(u"ValueListEditor1"_s);
    editor->fieldTable().setEntries(entries);
    layout->addWidget(editor);
    grid->window.resize(161, 300);
    grid->window.show();
    grid->window.activateWindow();
    if (!QTest::qWaitForWindowActive(&grid->window))
        qWarning("window not active");
    grid->editor = grid->window.findChild<ValueListEditor *>(u"ValueListEditor1"_s);
    grid->editor->setFocus();
    return grid;
}

// Keys go where a user's would: to the cell's line edit while it is open.
void tst_Fields::type(ValueListEditor *grid, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = grid->window()->focusWidget();
    QTest::keyClick(target ? target : grid, key, modifiers);
}

void tst_Fields::type(ValueListEditor *grid, const QString &text)
{
    for (const QChar c : text) {
        QWidget *target = grid->window()->focusWidget();
        QTest::keyClicks(target ? target : grid, QString(c));
    }
}

QPoint tst_Fields::cellCentre(ValueListEditor *grid, int row, int column)
{
    return grid->visualRect(grid->model()->index(row, column)).center();
}

void tst_Fields::gridLayout()
{
    auto grid = showGrid(fieldEntries(kSevenFields));
    ValueListEditor *editor = grid->editor;
    QCOMPARE(editor->model()->headerData(0, Qt::Horizontal).toString(), u"Clé"_s);
    QCOMPARE(editor->model()->headerData(1, Qt::Horizontal).toString(), u"Valeur"_s);
    QVERIFY(editor->horizontalHeader()->isVisible());
    QVERIFY(!editor->verticalHeader()->isVisible());
    QCOMPARE(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(editor->CurrentFieldNumber(), 0);
    QCOMPARE(editor->currentIndex().column(), 1);
    QCOMPARE(editor->model()->index(2, 1).data().toString(), u"Jean"_s);
    QCOMPARE(editor->columnWidth(0), 29);
    QCOMPARE(editor->columnWidth(1), 126);
    grid->window.resize(400, 500);
    QTest::qWait(20);
    QCOMPARE(editor->columnWidth(0), 29);
    QCOMPARE(editor->columnWidth(1), 126);
    QCOMPARE(editor->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);

    // Left, Home and the like never reach the key column.
    type(editor, Qt::Key_Left);
    type(editor, Qt::Key_Home);
    QCOMPARE(editor->currentIndex().column(), 1);
    type(editor, Qt::Key_Down);
    type(editor, Qt::Key_Down);
    QCOMPARE(editor->CurrentFieldNumber(), 2);
}

void tst_Fields::gridTyping()
{
    auto grid = showGrid(fieldEntries(kSevenFields));
    ValueListEditor *editor = grid->editor;
    const FieldTable &table = editor->fieldTable();
    type(editor, Qt::Key_Down);
    type(editor, u"D"_s);
    QCOMPARE(table.FieldValue(1), u"D"_s); // the typed key replaced the value, at once
    type(editor, u"u"_s);
    QCOMPARE(table.FieldValue(1), u"Du"_s);
    type(editor, u"rand"_s);
    QCOMPARE(table.FieldValue(1), u"Durand"_s);
    type(editor, Qt::Key_Left);
    type(editor, Qt::Key_Backspace);
    QCOMPARE(table.FieldValue(1), u"Durad"_s); // the caret stayed where the user put it
    type(editor, Qt::Key_Return);
    QCOMPARE(table.FieldValue(1), u"Durad"_s);
    QCOMPARE(table.FieldCount(), 7);
    QCOMPARE(editor->CurrentFieldNumber(), 1);
}

void tst_Fields::gridEscape()
{
    auto grid = showGrid(fieldEntries(kSevenFields));
    ValueListEditor *editor = grid->editor;
    const FieldTable &table = editor->fieldTable();
    type(editor, u"Mme"_s);
    QCOMPARE(table.FieldValue(0), u"Mme"_s);
    type(editor, Qt::Key_Escape);
    QCOMPARE(table.FieldValue(0), u"M."_s);
    QCOMPARE(table.FieldCount(), 7);
    // An Escape with nothing to restore leaves a filled entry alone.
    type(editor, Qt::Key_Escape);
    QCOMPARE(table.FieldCount(), 7);

    // A value emptied by hand is an edit: Escape restores it.
    type(editor, Qt::Key_F2);
    type(editor, Qt::Key_Backspace);
    type(editor, Qt::Key_Backspace);
    QCOMPARE(table.FieldValue(0), QString());
    type(editor, Qt::Key_Escape);
    QCOMPARE(table.FieldValue(0), u"M."_s);
}

void tst_Fields::gridInsertAndLeave()
{
    auto grid = showGrid(fieldEntries(kSevenFields));
    ValueListEditor *editor = grid->editor;
    const FieldTable &table = editor->fieldTable();
    type(editor, Qt::Key_Down);
    type(editor, Qt::Key_Down);
    type(editor, Qt::Key_Insert);
    QCOMPARE(table.FieldCount(), 8);
    QCOMPARE(editor->CurrentFieldNumber(), 2);
    QCOMPARE(table.key(2), QString());
    QCOMPARE(table.key(3), u"2"_s); // row 4 shows key 2, field number 3

    // Insert on an entry without a key does nothing.
    type(editor, Qt::Key_Insert);
    QCOMPARE(table.FieldCount(), 8);

    // Escape on the untouched new entry removes it.
    type(editor, Qt::Key_Escape);
    QCOMPARE(table.FieldCount(), 7);
    QCOMPARE(table.key(2), u"2"_s);

    // Leaving an empty entry removes it too.
    type(editor, Qt::Key_Insert);
    QCOMPARE(table.FieldCount(), 8);
    type(editor, Qt::Key_Down);
    QCOMPARE(table.FieldCount(), 7);
    QCOMPARE(editor->CurrentFieldNumber(), 2);
    QCOMPARE(table.key(2), u"2"_s);

    // A filled one stays, with its empty key: no lookup finds it.
    type(editor, Qt::Key_Insert);
    type(editor, u"note"_s);
    type(editor, Qt::Key_Up);
    QCOMPARE(table.FieldCount(), 8);
    QCOMPARE(table.entries().at(2), u"=note"_s);
    QCOMPARE(table.FieldValue(2), u"Jean"_s);
    QCOMPARE(editor->CurrentFieldNumber(), 1);
}

void tst_Fields::gridDownOnLastRow()
{
    auto grid = showGrid({u"0=a"_s, u"1=b"_s});
    ValueListEditor *editor = grid->editor;
    const FieldTable &table = editor->fieldTable();
    type(editor, Qt::Key_Down);
    type(editor, Qt::Key_Down);
    QCOMPARE(table.entries(), (QStringList{u"0=a"_s, u"1=b"_s, u"="_s}));
    QCOMPARE(editor->CurrentFieldNumber(), 2);
    // The new last row has no key: Down again adds nothing.
    type(editor, Qt::Key_Down);
    QCOMPARE(table.FieldCount(), 3);
    type(editor, Qt::Key_Up);
    QCOMPARE(table.entries(), (QStringList{u"0=a"_s, u"1=b"_s}));

    // Typed into, the appended entry stays; Down while typing works the same.
    type(editor, Qt::Key_Down);
    type(editor, u"c"_s);
    type(editor, Qt::Key_Up);
    QCOMPARE(table.entries(), (QStringList{u"0=a"_s, u"1=b"_s, u"=c"_s}));
    type(editor, u"B"_s);
    type(editor, Qt::Key_Down);
    QCOMPARE(table.entries(), (QStringList{u"0=a"_s, u"1=B"_s, u"=c"_s}));
    QCOMPARE(editor->CurrentFieldNumber(), 2);
}

void tst_Fields::gridCtrlDelete()
{
    auto grid = showGrid({u"0=a"_s, u"1=b"_s, u"2=c"_s});
    ValueListEditor *editor = grid->editor;
    const FieldTable &table = editor->fieldTable();
    type(editor, Qt::Key_Down);
    type(editor, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(table.entries(), (QStringList{u"0=a"_s, u"2=c"_s}));
    QCOMPARE(table.FieldValue(1), QString());
    QCOMPARE(editor->CurrentFieldNumber(), 1);
    QCOMPARE(editor->currentIndex().column(), 1);
    // While typing, Ctrl+Delete still removes the entry.
    type(editor, u"x"_s);
    type(editor, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(table.entries(), QStringList{u"0=a"_s});
    type(editor, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(table.FieldCount(), 0);
    QCOMPARE(editor->model()->rowCount(), 1);
    type(editor, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(table.FieldCount(), 0);
    QCOMPARE(editor->CurrentFieldNumber(), 0);
}

void tst_Fields::gridEmptyTable()
{
    auto grid = showGrid({});
    ValueListEditor *editor = grid->editor;
    const FieldTable &table = editor->fieldTable();
    QCOMPARE(editor->model()->rowCount(), 1);
    type(editor, Qt::Key_Insert);
    type(editor, Qt::Key_Down);
    QCOMPARE(table.FieldCount(), 0);

    type(editor, u"Zo"_s);
    QCOMPARE(table.entries(), QStringList{u"=Zo"_s});
    type(editor, Qt::Key_Escape);
    QCOMPARE(table.FieldCount(), 0);

    type(editor, u"Zo"_s);
    type(editor, Qt::Key_Return);
    QCOMPARE(table.entries(), QStringList{u"=Zo"_s});
    QCOMPARE(editor->model()->rowCount(), 1);
}

void tst_Fields::gridMouse()
{
    auto grid = showGrid(fieldEntries(kSevenFields));
    ValueListEditor *editor = grid->editor;
    QSignalSpy dblClicks(editor, &ValueListEditor::dblClick);
    QWidget *cells = editor->viewport();

    QTest::mouseClick(cells, Qt::LeftButton, {}, cellCentre(editor, 4, 1));
    QCOMPARE(editor->CurrentFieldNumber(), 4);
    QTest::mouseClick(cells, Qt::LeftButton, {}, cellCentre(editor, 2, 0));
    QCOMPARE(editor->CurrentFieldNumber(), 4);
    QCOMPARE(editor->currentIndex().column(), 1);
    QTest::mouseClick(editor->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(60, 5));
    QCOMPARE(editor->CurrentFieldNumber(), 4);

    // A double-click on a key cell or on the title row keeps the current row.
    QTest::mouseDClick(cells, Qt::LeftButton, {}, cellCentre(editor, 1, 0));
    QCOMPARE(dblClicks.count(), 1);
    QCOMPARE(editor->CurrentFieldNumber(), 4);
    QTest::mouseDClick(editor->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    QCOMPARE(dblClicks.count(), 2);
    QCOMPARE(editor->CurrentFieldNumber(), 4);

    // On a value cell, the press makes the row current first.
    QTest::mousePress(cells, Qt::LeftButton, {}, cellCentre(editor, 5, 1));
    QTest::mouseRelease(cells, Qt::LeftButton, {}, cellCentre(editor, 5, 1));
    QTest::mouseDClick(cells, Qt::LeftButton, {}, cellCentre(editor, 5, 1));
    QCOMPARE(dblClicks.count(), 3);
    QCOMPARE(editor->CurrentFieldNumber(), 5);
    QCOMPARE(editor->fieldTable().FieldCount(), 7);

    // The keys held go with the double-click, wherever it lands.
    QCOMPARE(dblClicks.at(2).at(0).value<Qt::KeyboardModifiers>(), Qt::NoModifier);
    QTest::mouseDClick(cells, Qt::LeftButton, Qt::ControlModifier, cellCentre(editor, 5, 1));
    QTest::mouseDClick(cells, Qt::LeftButton, Qt::ControlModifier, cellCentre(editor, 2, 0));
    QTest::mouseDClick(editor->horizontalHeader()->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 5));
    QCOMPARE(dblClicks.count(), 6);
    for (qsizetype i = 3; i < 6; ++i)
        QCOMPARE(dblClicks.at(i).at(0).value<Qt::KeyboardModifiers>(), Qt::ControlModifier);
    QCOMPARE(editor->CurrentFieldNumber(), 5);
}

QTEST_MAIN(tst_Fields)
#include "tst_fields.moc"
