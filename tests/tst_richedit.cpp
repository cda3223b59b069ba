#include "richedit.h"
#include "rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QtMath>

#include <memory>
#include <optional>

using namespace fusato;
using namespace Qt::StringLiterals;

// The editors' list labels: what the letter says, drawn where and as Qt
// draws its own.
class tst_RichEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void listLabels_data();
    void listLabels();
    void labelsFollowEditing();

public:
    enum class Selection { None, Focused, Unfocused };

private:
    QTextBlock referenceItem(int levelNfc, int indent, int number, const QByteArray &mark, bool inCell);
    QImage labelColumn(RichEdit *editor, const QTextBlock &block, Selection selection);

    std::unique_ptr<QWidget> m_window;
    RichEdit *m_editor = nullptr;    // the template, lists.rtf
    RichEdit *m_reference = nullptr; // lists whose labels Qt draws right
    QLineEdit *m_elsewhere = nullptr;
};

Q_DECLARE_METATYPE(tst_RichEdit::Selection)

static QByteArray readFixture()
{
    QFile file(QFINDTESTDATA("data/rtf/lists.rtf"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A list that Qt numbers right, from 1, as far as a number: its last item
// shows that number as Qt draws it. In the template's font, at an indent,
// its items' paragraph marks formatted with `mark`, in a table's cell when
// asked.
static QByteArray referenceList(int levelNfc, int indent, int items, const QByteArray &mark, bool inCell)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}"
                     "{\\colortbl;\\red192\\green0\\blue0;}{\\*\\listtable{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc"
                     + QByteArray::number(levelNfc) + "\\levelstartat1{\\leveltext"
                     + (levelNfc == 23 ? QByteArray("\\'01\\u-3913 ?;}{\\levelnumbers;}\\f1") : QByteArray("\\'02\\'00.;}{\\levelnumbers\\'01;}"))
                     + "\\fi-360\\li" + QByteArray::number(indent) + "}\\listid1}}"
                     "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\r\n"
                     "\\pard\\plain\\f0\\fs24 Ordonnance\\par\r\n";
    if (inCell)
        rtf += "\\trowd\\trgaph108\\cellx6000\r\n";
    for (int i = 0; i < items; ++i) {
        rtf += "\\pard" + QByteArray(inCell ? "\\intbl" : "") + "\\ls1\\ilvl0\\fi-360\\li" + QByteArray::number(indent)
               + "\\f0\\fs24 item" + mark + QByteArray(inCell && i == items - 1 ? "\\cell\\row" : "\\par") + "\r\n";
    }
    return rtf + "\\pard\\plain\\f0\\fs24 Fin\\par}";
}

static QTextBlock blockStarting(const QTextDocument &document, const QString &text)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().startsWith(text))
            return block;
    }
    return {};
}

static std::optional<RichEdit::ListLabel> drawnLabel(const RichEdit *editor, const QTextBlock &block)
{
    for (const RichEdit::ListLabel &label : editor->ownListLabels(QRectF(QPointF(0, 0), editor->document()->size()))) {
        if (label.block == block)
            return label;
    }
    return std::nullopt;
}

// A grey cell, as the shading of a template's table gives it.
static void shadeCells(QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (QTextTable *table = QTextCursor(block).currentTable()) {
            QTextTableCell cell = table->cellAt(block.position());
            QTextTableCellFormat format = cell.format().toTableCellFormat();
            format.setBackground(QColor(0xD9, 0xD9, 0xD9));
            cell.setFormat(format);
        }
    }
}

void tst_RichEdit::init()
{
    m_window = std::make_unique<QWidget>();
    auto *row = new QHBoxLayout(m_window.get());
    m_editor = new RichEdit;
    m_reference = new RichEdit;
    for (RichEdit *editor : {m_editor, m_reference}) {
        // Short enough that the last items need a scroll.
        editor->setFixedSize(360, 120);
        row->addWidget(editor);
    }
    m_elsewhere = new QLineEdit;
    row->addWidget(m_elsewhere);
    QVERIFY(readRtf(readFixture(), m_editor->document()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void tst_RichEdit::cleanup()
{
    m_window.reset();
}

// Loads a list that Qt numbers right into the reference editor, and gives
// its item at a number.
QTextBlock tst_RichEdit::referenceItem(int levelNfc, int indent, int number, const QByteArray &mark, bool inCell)
{
    m_reference->clear();
    if (!readRtf(referenceList(levelNfc, indent, number, mark, inCell), m_reference->document()))
        return {};
    if (inCell)
        shadeCells(*m_reference->document());
    QTextBlock item = m_reference->document()->lastBlock();
    while (item.isValid() && !item.text().startsWith(u"item"_s))
        item = item.previous();
    return item;
}

// The strip left of a block's first line, where its label hangs, as the
// editor shows it once the block is scrolled into view, with its text
// selected or not, focused or not.
QImage tst_RichEdit::labelColumn(RichEdit *editor, const QTextBlock &block, Selection selection)
{
    if (selection != Selection::None)
        editor->selectAll();
    if (selection == Selection::Focused)
        editor->setFocus();
    else
        m_elsewhere->setFocus();
    const QRectF bounds = editor->document()->documentLayout()->blockBoundingRect(block);
    editor->verticalScrollBar()->setValue(int(bounds.top()) - 10);
    // Its last row may hold the edge of the next item's selected label.
    const QRect line = editor->cursorRect(QTextCursor(block));
    return editor->viewport()->grab().toImage().copy(QRect(0, line.top(), line.left(), line.height() - 1));
}

void tst_RichEdit::listLabels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("levelNfc");   // Qt's list that shows the label right
    QTest::addColumn<int>("indent");
    QTest::addColumn<int>("number");     // its item that shows it
    QTest::addColumn<int>("qtNumber");   // the item whose label Qt would show instead
    QTest::addColumn<QByteArray>("mark"); // the format of the item's paragraph mark
    QTest::addColumn<Selection>("selection");

    const struct
    {
        const char *name;
        QString text, label;
        int levelNfc, indent, number, qtNumber;
        QByteArray mark;
    } items[] = {
        {"starting at 3", u"Doliprane"_s, u"3."_s, 0, 720, 3, 1, {}},
        {"4.", u"Spasfon"_s, u"4."_s, 0, 720, 4, 2, {}},
        {"roman from III", u"matin"_s, u"III."_s, 1, 1440, 3, 1, {}},
        {"IV.", u"soir"_s, u"IV."_s, 1, 1440, 4, 2, {}},
        {"after a sub-list, bold and red", u"Smecta"_s, u"5."_s, 0, 720, 5, 3, "\\b\\cf1 "},
        {"in a shaded cell", u"Cellule"_s, u"3."_s, 0, 720, 3, 1, {}},
        // No Qt list draws a hyphen bullet: it is told by its text, and by
        // its pixels from the disc that Qt would draw.
        {"hyphen bullet", u"au lit"_s, u"⁃"_s, 23, 1440, 0, 1, {}},
    };
    const std::pair<Selection, const char *> selections[] = {
        {Selection::None, ""}, {Selection::Focused, ", selected"}, {Selection::Unfocused, ", selected unfocused"}};
    for (const auto &item : items) {
        for (const auto &[selection, name] : selections) {
            QTest::addRow("%s%s", item.name, name) << item.text << item.label << item.levelNfc << item.indent
                                                   << item.number << item.qtNumber << item.mark << selection;
        }
    }
}

// Qt 6.4 numbers every list from 1 and knows three bullets; the editor shows
// the letter's labels, in pixels as Qt draws its own.
void tst_RichEdit::listLabels()
{
    QFETCH(QString, text);
    QFETCH(QString, label);
    QFETCH(int, levelNfc);
    QFETCH(int, indent);
    QFETCH(int, number);
    QFETCH(int, qtNumber);
    QFETCH(QByteArray, mark);
    QFETCH(Selection, selection);

    const bool inCell = text == u"Cellule"_s;
    if (inCell)
        shadeCells(*m_editor->document());
    const QTextBlock block = blockStarting(*m_editor->document(), text);
    QVERIFY(block.textList());
    const std::optional<RichEdit::ListLabel> drawn = drawnLabel(m_editor, block);
    QVERIFY(drawn);
    QCOMPARE(drawn->text, label);
    const QImage shown = labelColumn(m_editor, block, selection);
    QVERIFY(!shown.isNull());

    // What Qt would have shown there is another picture.
    const QTextBlock qtItem = referenceItem(levelNfc, indent, qtNumber, mark, inCell);
    QVERIFY(qtItem.isValid());
    const QImage qtShown = labelColumn(m_reference, qtItem, selection);
    QCOMPARE(shown.size(), qtShown.size());
    QVERIFY(shown != qtShown);

    if (number == 0) {
        // Its ink lies where it is drawn, right-aligned a space before the text.
        const QRgb background = shown.pixel(0, shown.height() - 1);
        int inkLeft = shown.width(), inkRight = -1;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixel(x, y) != background) {
                    inkLeft = qMin(inkLeft, x);
                    inkRight = qMax(inkRight, x);
                }
            }
        }
        QVERIFY2(inkRight >= 0, "no label drawn");
        QVERIFY(inkLeft >= qFloor(drawn->rect.left()) - 1);
        QVERIFY(inkRight <= qCeil(drawn->rect.right()) + 1);
        return;
    }
    const QTextBlock item = referenceItem(levelNfc, indent, number, mark, inCell);
    QVERIFY(item.isValid());
    // The reference holds only lists that Qt draws right.
    QVERIFY(m_reference->ownListLabels(QRectF(QPointF(0, 0), m_reference->document()->size())).isEmpty());
    const QImage expected = labelColumn(m_reference, item, selection);
    QCOMPARE(expected, shown);
}

// Enter in an item makes the next number, the ones after it follow, and an
// undo takes them back.
void tst_RichEdit::labelsFollowEditing()
{
    const auto labels = [this] {
        QStringList texts;
        for (const auto &text : {u"Doliprane"_s, u"Nouveau"_s, u"Spasfon"_s, u"Smecta"_s}) {
            const QTextBlock block = blockStarting(*m_editor->document(), text);
            if (block.isValid()) {
                const std::optional<RichEdit::ListLabel> label = drawnLabel(m_editor, block);
                texts.append(label ? label->text : u"Qt's"_s);
            }
        }
        return texts;
    };
    QCOMPARE(labels(), (QStringList{u"3."_s, u"4."_s, u"5."_s}));
    QTextCursor cursor(blockStarting(*m_editor->document(), u"Doliprane"_s));
    cursor.movePosition(QTextCursor::EndOfBlock);
    m_editor->setTextCursor(cursor);
    m_editor->setFocus();
    QTest::keyClick(m_editor, Qt::Key_Return);
    QTest::keyClicks(m_editor, u"Nouveau"_s);
    QCOMPARE(labels(), (QStringList{u"3."_s, u"4."_s, u"5."_s, u"6."_s}));
    m_editor->undo();
    m_editor->undo();
    QCOMPARE(labels(), (QStringList{u"3."_s, u"4."_s, u"5."_s}));
}

QTEST_MAIN(tst_RichEdit)
#include "tst_richedit.moc"
