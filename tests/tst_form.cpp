#include "amethyststyle.h"
#include "collapsiblesplitter.h"
#include "commandbutton.h"
#include "commandlinetools.h"
#include "completingcombobox.h"
#include "formatting.h"
#include "fieldtable.h"
#include "imagelist.h"
#include "mainwindow.h"
#include "pagecontrol.h"
#include "picturedata.h"
#include "richedit.h"
#include "rtfreader.h"
#include "settings.h"
#include "stylemanager.h"
#include "templates.h"
#include "testdialogs.h"
#include "textmodel.h"
#include "translations.h"
#include "valuelisteditor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextList>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <functional>
#include <memory>

using namespace fusato;
using namespace Qt::StringLiterals;

class tst_Form : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void controlTree_data();
    void controlTree();
    void layout();
    void toolBarHeight();
    void pageSettings_data();
    void pageSettings();
    void tabOrder_data();
    void tabOrder();
    void manyFieldsKeepKeys();
    void actions_data();
    void actions();
    void images();
    void menus();
    void standardLinesFit();
    void enabledRules_data();
    void enabledRules();
    void checkedRules_data();
    void checkedRules();
    void shortcuts_data();
    void shortcuts();
    void copyCarriesRtf();
    void paste_data();
    void paste();
    void pastedPicturesKeepTheirOwn();
    void previewAction();
    void previewFailure();
    void copyAction();
    void fontChoicePreviews();
    void saveAction();
    void quit_data();
    void quit();
    void tabKey();
    void keyboardFocusChain();
    void focusShows_data();
    void focusShows();
    void selectionKeptUnfocused_data();
    void selectionKeptUnfocused();
    void rightClick_data();
    void rightClick();
    void tooltipsNeverShow();
    void tabsWrap();
    void tabCaptions_data();
    void tabCaptions();
    void splitterCollapse();
    void splitterDrag_data();
    void splitterDrag();
    void splitterCursor();
    void sizeBoxErrors_data();
    void sizeBoxErrors();
    void sizeBoxCompletion_data();
    void sizeBoxCompletion();
    void sizeBoxFromList();
    void editorClickShowsOwnSize();
    void completionKeepsTypedCase();
    void boxHintsWithoutEntries();
    void fontList();
    void fontFamilyNames_data();
    void fontFamilyNames();
    void fontNameCut();
    void formattingActions_data();
    void formattingActions();
    void ctrlBAtCaret();
    void boldOverMixedItalic_data();
    void boldOverMixedItalic();
    void bullets_data();
    void bullets();
    void styleManager_data();
    void styleManager();
    void frenchTranslations();

private:
    // A page's controls are made when the page first shows: each page not
    // shown yet is shown once, as a click on its tab does, before a control
    // is looked for.
    template<typename T>
    T *find(const QString &name) const
    {
        visitPages();
        return m_window->findChild<T *>(name);
    }
    void visitPages() const;
    RichEdit *edit(const QString &name) const { return find<RichEdit>(name); }
    // Builds and shows the window afresh, as a start does.
    void startWindow();
    void showPage(int index);
    void focus(QWidget *widget);
    QLineEdit *openCellEditor(const QString &text);
    void focusTarget(const QString &setup);
    QWidget *openedMenuAfterRightClick(QWidget *widget, QPoint pos = {});

    std::unique_ptr<QTemporaryDir> m_dir; // the program directory: settings and templates
    std::unique_ptr<TForm1> m_window;
};

// Lets the program fall idle once, as the event loop does between inputs.
static void fallIdle()
{
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

// The texts of the message boxes that open while action runs, each closed
// with its "OK".
static QStringList boxesDuring(const std::function<void()> &action)
{
    return test::texts(test::boxesDuring(action));
}

static QTextCharFormat formatAt(QTextEdit *editor, int position)
{
    QTextCursor cursor(editor->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

static void selectRange(QTextEdit *editor, int start, int end)
{
    QTextCursor cursor(editor->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

void tst_Form::initTestCase()
{
    QVERIFY(installQtTranslations(*qApp));
}

void tst_Form::init()
{
    QGuiApplication::clipboard()->clear();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    startWindow();
}

void tst_Form::startWindow()
{
    m_window.reset();
    TForm1::Startup startup;
    startup.fieldArgument = u"M.;DUPONT;Jean"_s;
    startup.settingsFile = m_dir->filePath(u"fusato.INI"_s);
    startup.templateDirectory = m_dir->path();
    m_window = std::make_unique<TForm1>(startup);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void tst_Form::cleanup()
{
    m_window.reset();
    m_dir.reset();
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    qApp->setPalette(QApplication::style()->standardPalette());
}

void tst_Form::visitPages() const
{
    QTabWidget *pages = m_window->PageControl1;
    const int shown = pages->currentIndex();
    for (int i = 0; i < pages->count(); ++i) {
        if (!pages->widget(i)->findChild<QWidget *>())
            pages->setCurrentIndex(i);
    }
    pages->setCurrentIndex(shown);
}

void tst_Form::showPage(int index)
{
    m_window->PageControl1->setCurrentIndex(index);
    QCoreApplication::processEvents();
}

void tst_Form::focus(QWidget *widget)
{
    widget->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(widget->hasFocus());
}

QLineEdit *tst_Form::openCellEditor(const QString &text)
{
    ValueListEditor *grid = m_window->ValueListEditor1;
    grid->fieldTable().setEntries({u"0="_s + text, u"1=Paris"_s});
    focus(grid);
    QTest::keyClick(grid, Qt::Key_F2);
    auto *line = grid->findChild<QLineEdit *>();
    if (line)
        focus(line);
    return line;
}

// Puts the focus where a row of a table says.
void tst_Form::focusTarget(const QString &setup)
{
    showPage(3);
    RichEdit *editor = edit(u"RichEdit4"_s);
    RichEdit *preview = edit(u"RichEdit44"_s);
    if (setup.startsWith(u"template")) {
        focus(editor);
        if (setup != u"template, empty")
            QTest::keyClicks(editor, u"abc"_s);
        if (setup == u"template, selection")
            editor->selectAll();
    } else if (setup == u"preview, selection") {
        preview->setPlainText(u"abc"_s);
        focus(preview);
        preview->selectAll();
    } else if (setup == u"cell editor, selection") {
        QLineEdit *line = openCellEditor(u"DUPONT"_s);
        QVERIFY(line);
        line->selectAll();
    } else if (setup == u"size box") {
        focus(m_window->ComboBox1);
        m_window->ComboBox1->lineEdit()->selectAll();
    } else if (setup == u"field list") {
        focus(m_window->ValueListEditor1);
    }
}

void tst_Form::controlTree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("ancestor");

    QTest::newRow("field list") << u"ValueListEditor1"_s << u"fusato::ValueListEditor"_s << u"Form1"_s;
    QTest::newRow("client panel") << u"Panel_Client"_s << u"QWidget"_s << u"Form1"_s;
    QTest::newRow("toolbar") << u"ToolBar1"_s << u"QToolBar"_s << u"Panel_Client"_s;
    QTest::newRow("pages") << u"PageControl1"_s << u"QTabWidget"_s << u"Panel_Client"_s;
    QTest::newRow("button panel") << u"Panel4"_s << u"QWidget"_s << u"Panel_Client"_s;
    for (int n = 1; n <= 4; ++n) {
        const QString sheet = u"TabSheet%1"_s.arg(n);
        QTest::addRow("sheet %d", n) << sheet << u"QWidget"_s << u"PageControl1"_s;
        QTest::addRow("template %d", n) << u"RichEdit%1"_s.arg(n) << u"fusato::RichEdit"_s << sheet;
        QTest::addRow("preview %d", n) << u"RichEdit%1%1"_s.arg(n) << u"fusato::RichEdit"_s << sheet;
        QTest::addRow("splitter %d", n) << u"JvNetscapeSplitter%1"_s.arg(n == 1 ? 2 : n == 4 ? 1 : n + 1)
                                        << u"fusato::CollapsibleSplitter"_s << sheet;
    }
    for (const QString &name : {u"btn_save"_s, u"btn_visu"_s, u"btn_copy"_s, u"Button2"_s})
        QTest::newRow(qPrintable(name)) << name << u"QAbstractButton"_s << u"Panel4"_s;
    for (const QString &name : {u"ToolButton4"_s, u"ToolButton5"_s, u"ToolButton6"_s, u"ToolButton11"_s,
                                u"ToolButton7"_s, u"ToolButton8"_s, u"ToolButton9"_s, u"ToolButton10"_s}) {
        QTest::newRow(qPrintable(name)) << name << u"QToolButton"_s << u"ToolBar1"_s;
    }
    QTest::newRow("separator") << u"ToolButton1"_s << u"QWidget"_s << u"ToolBar1"_s;
    QTest::newRow("size box") << u"ComboBox1"_s << u"QComboBox"_s << u"ToolBar1"_s;
    QTest::newRow("font box") << u"Polices"_s << u"QComboBox"_s << u"ToolBar1"_s;
    QTest::newRow("menu bar") << u"MainMenu1"_s << u"QMenuBar"_s << u"Form1"_s;
}

void tst_Form::controlTree()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, ancestor);

    QWidget *widget = find<QWidget>(name);
    QVERIFY2(widget, qPrintable(name));
    QVERIFY2(widget->inherits(className.toLatin1()), widget->metaObject()->className());
    QWidget *parent = widget->parentWidget();
    while (parent && parent->objectName() != ancestor)
        parent = parent->parentWidget();
    QVERIFY2(parent, qPrintable(name + u" is not inside "_s + ancestor));
}

// The rows of the button's picture that change when change() is applied.
static QPair<int, int> rowsChangedBy(QToolButton *button, const std::function<void()> &change)
{
    const QImage before = button->grab().toImage();
    change();
    const QImage after = button->grab().toImage();
    int first = -1;
    int last = -1;
    for (int y = 0; y < qMin(before.height(), after.height()); ++y) {
        for (int x = 0; x < qMin(before.width(), after.width()); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y)) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

// Whether the button draws its image below its caption, both visible.
static bool imageBelowCaption(QToolButton *button)
{
    const QIcon icon = button->icon();
    const QString text = button->text();
    QAction *action = button->defaultAction();
    const auto setIcon = [&](const QIcon &i) { action ? action->setIcon(i) : button->setIcon(i); };
    const auto setText = [&](const QString &t) { button->setText(t); };
    const QPair<int, int> image = rowsChangedBy(button, [&] { setIcon(QIcon()); });
    setIcon(icon);
    const QPair<int, int> caption = rowsChangedBy(button, [&] { setText(QString()); });
    setText(text);
    return image.first >= 0 && caption.first >= 0 && caption.second < image.first;
}

void tst_Form::layout()
{
    QCOMPARE(m_window->objectName(), u"Form1"_s);
    QCOMPARE(m_window->windowTitle(), u"Fusato 1.0 pour Kerbalo - Lunabel 2015 ***{:-"_s);
    QCOMPARE(m_window->centralWidget()->size(), QSize(1101, 511));
    QCOMPARE(m_window->font().family(), u"Tahoma"_s);
    QCOMPARE(m_window->font().pointSize(), 8);

    const QRect grid = m_window->ValueListEditor1->geometry();
    QCOMPARE(grid, QRect(0, 0, 161, 511));
    const QRect client = m_window->Panel_Client->geometry();
    QCOMPARE(client, QRect(161, 0, 940, 511));
    QCOMPARE(m_window->ToolBar1->y(), 0);
    QCOMPARE(m_window->Panel4->geometry(), QRect(0, 511 - 43, 940, 43));
    QCOMPARE(m_window->PageControl1->geometry().top(), m_window->ToolBar1->geometry().bottom() + 1);
    QCOMPARE(m_window->PageControl1->geometry().bottom() + 1, m_window->Panel4->y());

    // Buttons: 41 high; "Enregistrer" and "Aperçu" on the left, "Quitter"
    // on the right, "Copier" taking the rest.
    QCOMPARE(m_window->btn_save->geometry(), QRect(1, 1, 100, 41));
    QCOMPARE(m_window->btn_visu->geometry(), QRect(101, 1, 100, 41));
    QCOMPARE(m_window->Button2->geometry(), QRect(940 - 1 - 100, 1, 100, 41));
    QCOMPARE(m_window->btn_copy->geometry(), QRect(201, 1, 940 - 1 - 100 - 201, 41));
    for (QToolButton *button : {m_window->btn_save, m_window->btn_visu, m_window->btn_copy, m_window->Button2})
        QVERIFY2(imageBelowCaption(button), qPrintable(button->objectName()));
    QCOMPARE(m_window->btn_save->text(), u"Enregistrer"_s);
    QCOMPARE(m_window->btn_visu->text(), u"Aperçu"_s);
    QCOMPARE(m_window->btn_copy->text(), u"Copier"_s);
    QCOMPARE(m_window->Button2->defaultAction(), m_window->FichierFileExit1);
    QCOMPARE(m_window->Button2->text(), u"&Quitter"_s);
    QCOMPARE(m_window->btn_save->toolTip(), u"Enregister le modèle"_s);
    QCOMPARE(m_window->btn_visu->toolTip(), u"Voir le résultat"_s);
    QCOMPARE(m_window->btn_copy->toolTip(), u"copier le texte dans le presse papier"_s);

    // Toolbar: image-only buttons 23 wide, then the 25-pixel separator and
    // the two boxes.
    QCOMPARE(find<QWidget>(u"ToolButton4"_s)->width(), 23);
    QCOMPARE(find<QWidget>(u"ToolButton1"_s)->width(), 25);
    QCOMPARE(m_window->ComboBox1->width(), 41);
    QCOMPARE(m_window->Polices->width(), 63);
    QVERIFY(m_window->ComboBox1->isEditable());
    QVERIFY(m_window->Polices->isEditable());

    // Pages: page 1 on show (page 4 as built gives way to the stored page,
    // page 1 by default), tabs "1" to "4" in blue Tahoma 10.
    QCOMPARE(m_window->PageControl1->count(), 4);
    QCOMPARE(m_window->PageControl1->currentIndex(), 0);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(m_window->PageControl1->tabText(i), QString::number(i + 1));
    QTabBar *tabs = m_window->PageControl1->tabBar();
    QCOMPARE(tabs->font().family(), u"Tahoma"_s);
    QCOMPARE(tabs->font().pointSize(), 10);
    QCOMPARE(tabs->palette().color(QPalette::WindowText), QColor(Qt::blue));
}

// With more fields than the grid shows, the key column stays in view
// wherever the user goes, and only the vertical scroll bar shows.
void tst_Form::manyFieldsKeepKeys()
{
    QVERIFY(applyStyle(*qApp, QString::fromUtf16(kDefaultStyleName)));
    ValueListEditor *grid = m_window->ValueListEditor1;
    QStringList entries;
    for (int i = 0; i < 30; ++i)
        entries << u"%1=valeur du champ numéro %1"_s.arg(i);
    grid->fieldTable().setEntries(entries);
    focus(grid);
    QTRY_VERIFY(grid->verticalScrollBar()->isVisible());
    QVERIFY(!grid->horizontalScrollBar()->isVisible());

    const auto keysInView = [grid] {
        return grid->horizontalScrollBar()->value() == 0 && grid->columnViewportPosition(0) == 0;
    };
    for (int i = 0; i < 29; ++i)
        QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->CurrentFieldNumber(), 29);
    QVERIFY(keysInView());

    const QModelIndex value = grid->model()->index(12, 1);
    grid->scrollTo(value);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(value).center());
    QCOMPARE(grid->CurrentFieldNumber(), 12);
    QVERIFY(keysInView());

    QTest::keyClick(grid, Qt::Key_F2);
    auto *line = grid->findChild<QLineEdit *>();
    QVERIFY(line);
    QTest::keyClicks(line, u" et la suite de la valeur"_s);
    QVERIFY(keysInView());
    // The cell editor stays within the grid's view.
    QVERIFY(grid->viewport()->rect().contains(line->geometry()));
    QVERIFY(!grid->horizontalScrollBar()->isVisible());
}

// In its style, applied before the window is built as at start-up, the
// formatting toolbar is 21 pixels high, as designed, and shows each of its
// items whole.
void tst_Form::toolBarHeight()
{
    QVERIFY(applyStyle(*qApp, QString::fromUtf16(kDefaultStyleName)));
    startWindow();
    QToolBar *bar = m_window->ToolBar1;
    const QList<QWidget *> items =
        bar->findChildren<QWidget *>(QRegularExpression(u"^(ToolButton\\d+|ComboBox1|Polices)$"_s));
    QCOMPARE(items.size(), 11);
    // The first item not whole within the bar, once the bar is laid out again.
    const auto cut = [bar, &items] {
        for (const QWidget *item : items) {
            if (!item->isVisible() || !bar->rect().contains(item->geometry()))
                return item->objectName();
        }
        return QString();
    };
    QTRY_COMPARE(cut(), QString());
    QCOMPARE(bar->height(), 21);
    QCOMPARE(m_window->PageControl1->y(), 21);
    const auto *bold = find<QToolButton>(u"ToolButton4"_s);
    QVERIFY(bold->height() >= bold->iconSize().height() + 2);
}

void tst_Form::pageSettings_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("splitter");
    QTest::addColumn<int>("editorWidth");
    QTest::addColumn<int>("editorMinimum");
    QTest::addColumn<int>("splitterWidth");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<bool>("previewHorizontalBar");

    QTest::newRow("page 1") << 1 << u"JvNetscapeSplitter2"_s << 198 << 1 << 9 << false << true;
    QTest::newRow("page 2") << 2 << u"JvNetscapeSplitter3"_s << 204 << 3 << 10 << true << false;
    QTest::newRow("page 3") << 3 << u"JvNetscapeSplitter4"_s << 204 << 3 << 10 << true << false;
    QTest::newRow("page 4") << 4 << u"JvNetscapeSplitter1"_s << 204 << 3 << 10 << true << false;
}

void tst_Form::pageSettings()
{
    QFETCH(int, page);
    QFETCH(QString, splitter);
    QFETCH(int, editorWidth);
    QFETCH(int, editorMinimum);
    QFETCH(int, splitterWidth);
    QFETCH(bool, wrap);
    QFETCH(bool, previewHorizontalBar);

    showPage(page - 1);
    RichEdit *editor = edit(u"RichEdit%1"_s.arg(page));
    RichEdit *preview = edit(u"RichEdit%1%1"_s.arg(page));
    auto *bar = find<CollapsibleSplitter>(splitter);
    QVERIFY(editor && preview && bar);

    // Template on the left, the bar, the preview filling the rest.
    QTRY_COMPARE(editor->width(), editorWidth);
    QCOMPARE(editor->minimumWidth(), editorMinimum);
    QCOMPARE(editor->x(), 0);
    QCOMPARE(bar->width(), splitterWidth);
    QCOMPARE(bar->x(), editorWidth);
    QCOMPARE(preview->x(), editorWidth + splitterWidth);
    QCOMPARE(preview->geometry().right(), editor->parentWidget()->width() - 1);

    for (RichEdit *e : {editor, preview}) {
        QCOMPARE(e->font().family(), u"Tahoma"_s);
        QCOMPARE(e->font().pointSize(), 8);
        QVERIFY(!e->tabChangesFocus());
        QCOMPARE(e->lineWrapMode(), wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
        QCOMPARE(e->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    }
    QVERIFY(!editor->isReadOnly());
    QVERIFY(preview->isReadOnly());
    QCOMPARE(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(preview->horizontalScrollBarPolicy(),
             previewHorizontalBar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    QCOMPARE(editor->toolTip(), u"Composez le texte ici"_s);
    QCOMPARE(preview->toolTip(), u"Aperçu"_s);
}

void tst_Form::tabOrder_data()
{
    QTest::addColumn<QList<int>>("shown"); // the order in which the pages first show
    QTest::newRow("page order") << QList<int>{0, 1, 2, 3};
    QTest::newRow("page 3 first") << QList<int>{2, 0, 3, 1};
}

// Within the pages, each template comes before its preview, page after
// page, whichever page was shown first.
void tst_Form::tabOrder()
{
    QFETCH(QList<int>, shown);
    QVERIFY(WriteSettingInteger(u"OPTIONS"_s, u"TAB"_s, shown.first(), m_dir->filePath(u"fusato.INI"_s)));
    startWindow();
    for (int index : shown)
        showPage(index);

    const QStringList expected{u"ValueListEditor1"_s, u"RichEdit1"_s, u"RichEdit11"_s, u"RichEdit2"_s,
                               u"RichEdit22"_s, u"RichEdit3"_s, u"RichEdit33"_s, u"RichEdit4"_s,
                               u"RichEdit44"_s, u"btn_copy"_s, u"btn_save"_s, u"btn_visu"_s,
                               u"Button2"_s, u"ComboBox1"_s, u"Polices"_s};
    QStringList seen;
    QWidget *w = m_window->ValueListEditor1;
    for (int i = 0; i < 200 && seen.size() < expected.size(); ++i) {
        if (expected.contains(w->objectName()) && !seen.contains(w->objectName()))
            seen << w->objectName();
        w = w->nextInFocusChain();
    }
    QCOMPARE(seen, expected);
}

void tst_Form::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("hasImage");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<QString>("shortHint");
    QTest::addColumn<QString>("longHint");

    const QKeySequence none;
    QTest::newRow("copy") << u"EditionEditCopy1"_s << u"Edition"_s << u"C&opier"_s << true
                          << QKeySequence(u"Ctrl+C"_s) << false << u"Copier"_s
                          << u"Copie la sélection et la place dans le Presse-papiers"_s;
    QTest::newRow("cut") << u"EditionEditCut1"_s << u"Edition"_s << u"Co&uper"_s << true
                         << QKeySequence(u"Ctrl+X"_s) << false << u"Couper"_s
                         << u"Coupe la sélection et la place dans le Presse-papiers"_s;
    QTest::newRow("paste") << u"EditionEditPaste1"_s << u"Edition"_s << u"Co&ller"_s << true
                           << QKeySequence(u"Ctrl+V"_s) << false << u"Coller"_s
                           << u"Insère le contenu du Presse-papiers"_s;
    QTest::newRow("select all") << u"EditionEditSelectAll1"_s << u"Edition"_s << u"&Tout sélectionner"_s
                                << false << QKeySequence(u"Ctrl+A"_s) << false << u"Tout sélectionner"_s
                                << u"Sélectionne l'intégralité du document"_s;
    QTest::newRow("undo") << u"EditionEditUndo1"_s << u"Edition"_s << u"&Annuler"_s << true
                          << QKeySequence(u"Ctrl+Z"_s) << false << u"Annuler"_s
                          << u"Annuler la dernière action"_s;
    QTest::newRow("delete") << u"EditionEditDelete1"_s << u"Edition"_s << u"&Supprimer"_s << true
                            << QKeySequence(Qt::Key_Delete) << false << u"Supprimer"_s << u"Efface la sélection"_s;
    QTest::newRow("quit") << u"FichierFileExit1"_s << u"Fichier"_s << u"&Quitter"_s << true
                          << QKeySequence(u"Ctrl+Q"_s) << false << u"Quitter"_s << u"Quitte l'application"_s;
    QTest::newRow("bold") << u"FormatRichEditBold1"_s << u"Format"_s << u"&Gras"_s << true
                          << QKeySequence(u"Ctrl+B"_s) << true << u"Gras"_s << u"Gras"_s;
    QTest::newRow("italic") << u"FormatRichEditItalic1"_s << u"Format"_s << u"Itali&que"_s << true
                            << QKeySequence(u"Ctrl+I"_s) << true << u"Italique"_s << u"Italique"_s;
    QTest::newRow("underline") << u"FormatRichEditUnderline1"_s << u"Format"_s << u"Sou&ligné"_s << true
                               << QKeySequence(u"Ctrl+U"_s) << true << u"Souligné"_s << u"Souligné"_s;
    QTest::newRow("strike-out") << u"FormatRichEditStrikeOut1"_s << u"Format"_s << u"&Barré"_s << true << none
                                << true << u"Barré"_s << u"Barré"_s;
    QTest::newRow("bullets") << u"FormatRichEditBullets1"_s << u"Format"_s << u"&Puces"_s << true << none << true
                             << u"Puces"_s << u"Insère une puce sur la ligne en cours"_s;
    QTest::newRow("left") << u"FormatRichEditAlignLeft1"_s << u"Format"_s << u"Aligner à gauc&he"_s << true
                          << none << true << u"Aligner à gauche"_s << u"Aligne le texte sur l'indentation de gauche"_s;
    QTest::newRow("centre") << u"FormatRichEditAlignCenter1"_s << u"Format"_s << u"Ce&ntrer"_s << true << none
                            << true << u"Centrer"_s << u"Centrer le texte entre les marges"_s;
    QTest::newRow("right") << u"FormatRichEditAlignRight1"_s << u"Format"_s << u"Aligner à &droite"_s << true
                           << none << true << u"Aligner à droite"_s << u"Aligne le texte sur l'indentation de droite"_s;
    for (const char *kind : {"visu", "Save", "Copy"}) {
        for (int n = 1; n <= 4; ++n) {
            const QString name = QString::fromLatin1(kind) + QString::number(n);
            QTest::newRow(qPrintable(name)) << name << u"Fichier"_s << name << false << none << false << QString()
                                            << QString();
        }
    }
}

void tst_Form::actions()
{
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QString, caption);
    QFETCH(bool, hasImage);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, checkable);
    QFETCH(QString, shortHint);
    QFETCH(QString, longHint);

    QAction *action = find<QAction>(name);
    QVERIFY2(action, qPrintable(name));
    QVERIFY(m_window->actions().contains(action));
    QCOMPARE(action->property("category").toString(), category);
    QCOMPARE(action->text(), caption);
    QCOMPARE(!action->icon().isNull(), hasImage);
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(action->isCheckable(), checkable);
    if (!shortHint.isEmpty())
        QCOMPARE(action->toolTip(), shortHint);
    QCOMPARE(action->statusTip(), longHint);
    QVERIFY(!action->isIconVisibleInMenu());
}

// Every role draws something at 16 x 16.
// Each image is its SVG picture, as QIcon draws it, at the sizes of the
// usual screen scales: the rasters the window carries are up to date.
void tst_Form::images()
{
    const struct
    {
        Image role;
        const char *picture;
    } roles[] = {{Image::Copy, "copy"},         {Image::Quit, "quit"},
                 {Image::Bold, "bold"},         {Image::Italic, "italic"},
                 {Image::Underline, "underline"}, {Image::Bullets, "bullets"},
                 {Image::AlignLeft, "alignleft"}, {Image::AlignRight, "alignright"},
                 {Image::StrikeOut, "strikeout"}, {Image::AlignCenter, "aligncenter"},
                 {Image::Cut, "cut"},           {Image::Paste, "paste"},
                 {Image::Undo, "undo"},         {Image::Delete, "delete"},
                 {Image::Save, "save"},         {Image::Preview, "preview"}};
    for (const auto &[role, picture] : roles) {
        const QString svg = QFINDTESTDATA(u"../resources/icons/"_s + QLatin1StringView(picture) + u".svg"_s);
        QVERIFY2(!svg.isEmpty(), picture);
        const QIcon drawing(svg);
        const QIcon icon = imageListIcon(role);
        for (qreal scale : {1.0, 1.5, 2.0}) {
            const QImage image = icon.pixmap(QSize(16, 16), scale).toImage();
            QCOMPARE(image.size(), QSize(16, 16) * scale);
            QCOMPARE(image.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     drawing.pixmap(QSize(16, 16), scale).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
            int painted = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    painted += qAlpha(image.pixel(x, y)) > 0;
            }
            QVERIFY2(painted > 20, picture);
        }
    }
}

void tst_Form::menus()
{
    QMenuBar *bar = m_window->MainMenu1;
    QCOMPARE(m_window->menuBar(), bar);
    const QList<QAction *> top = bar->actions();
    QCOMPARE(top.size(), 3);
    QCOMPARE(top[0]->text(), u"Fichier"_s);
    QCOMPARE(top[0]->menu(), m_window->Fichier1);
    QCOMPARE(top[1]->text(), u"Outils"_s);
    QCOMPARE(top[1]->menu(), m_window->oUTILS1);
    QCOMPARE(top[2], m_window->N1);
    QCOMPARE(top[2]->text(), u"?"_s);
    QVERIFY(!top[2]->menu());

    QCOMPARE(m_window->Fichier1->actions(), QList<QAction *>{m_window->FichierFileExit1});

    const QList<QAction *> tools = m_window->oUTILS1->actions();
    QCOMPARE(tools.size(), 2);
    QCOMPARE(tools[0]->objectName(), u"Miseenformedelalignedecommande1"_s);
    QCOMPARE(tools[0]->text(), u"Mise en forme de la ligne de commande"_s);
    QCOMPARE(tools[1]->menu(), m_window->Lignedecommandestandard1);
    QCOMPARE(tools[1]->text(), u"Lignes de commandes standards"_s);
    const QList<QAction *> lines = m_window->Lignedecommandestandard1->actions();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0]->objectName(), u"NM1"_s);
    for (int i = 0; i < 2; ++i) {
        // The caption is the command line itself; no mnemonic may eat a character.
        QCOMPARE(lines[i]->text(), standardCommandLines().at(i));
        QVERIFY(!lines[i]->text().contains(u'&'));
    }

    const struct
    {
        const char16_t *menu;
        const char16_t *title;
        const char16_t *titleName;
        const char16_t *save;
        const char16_t *separator;
    } contextMenus[] = {
        {u"PopupMenu1", u"Titre", u"itre1", u"Sauver1", u"N5"},
        {u"PopupMenu2", u"TITRE", u"ITRE2", u"Sauver2", u"N2"},
        {u"PopupMenu3", u"TITRE", u"ITRE3", u"Sauver3", u"N3"},
        {u"PopupMenu4", u"TITRE", u"ITRE4", u"Sauver4", u"N4"},
    };
    for (const auto &expected : contextMenus) {
        auto *menu = find<QMenu>(QString::fromUtf16(expected.menu));
        QVERIFY(menu);
        const QList<QAction *> entries = menu->actions();
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[0]->text(), QString::fromUtf16(expected.title));
        QCOMPARE(entries[0]->objectName(), QString::fromUtf16(expected.titleName));
        QCOMPARE(entries[1]->text(), u"Sauver"_s);
        QCOMPARE(entries[1]->objectName(), QString::fromUtf16(expected.save));
        QVERIFY(entries[2]->isSeparator());
        QCOMPARE(entries[2]->objectName(), QString::fromUtf16(expected.separator));
        QCOMPARE(entries[3], m_window->EditionEditCopy1);
    }

    // Menus show no images.
    for (QMenu *menu : m_window->findChildren<QMenu *>()) {
        for (QAction *action : menu->actions())
            QVERIFY(action->icon().isNull() || !action->isIconVisibleInMenu());
    }

    // "?" and "Sauver" do nothing.
    m_window->N1->trigger();
    find<QAction>(u"Sauver2"_s)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(m_window->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!QApplication::activePopupWidget());
}

// The standard command lines are longer than a screen is wide: each entry
// shows its line elided in the middle, so that the submenu fits beside
// "Outils" on the screen, and the whole line as its tooltip and status tip.
void tst_Form::standardLinesFit()
{
    QVERIFY(applyStyle(*qApp, QString::fromUtf16(kDefaultStyleName)));
    QMenu *tools = m_window->oUTILS1;
    QMenu *lines = m_window->Lignedecommandestandard1;
    tools->popup(m_window->MainMenu1->mapToGlobal(QPoint(0, m_window->MainMenu1->height())));
    QTRY_VERIFY(tools->isVisible());
    tools->setActiveAction(lines->menuAction());
    QTRY_VERIFY(lines->isVisible());
    // Beside "Outils", not pushed back over it.
    QVERIFY(m_window->screen()->availableGeometry().contains(lines->geometry()));
    QVERIFY(lines->geometry().left() > tools->geometry().center().x());
    for (int i = 0; i < 2; ++i) {
        const QString line = standardCommandLines().at(i);
        QAction *entry = lines->actions().at(i);
        QCOMPARE(entry->toolTip(), line);
        QCOMPARE(entry->statusTip(), line);
        if (entry->text() != line) {
            QVERIFY2(entry->text().startsWith(line.left(10)) && entry->text().endsWith(line.right(10))
                         && entry->text().contains(u'…'),
                     qPrintable(entry->text()));
        }
    }
    QVERIFY(lines->actions().at(1)->text() != standardCommandLines().at(1));

    // Over the elided entry, the whole line shows.
    const QPoint over = lines->actionGeometry(lines->actions().at(1)).center();
    QHelpEvent help(QEvent::ToolTip, over, lines->mapToGlobal(over));
    QApplication::sendEvent(lines, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), standardCommandLines().at(1));
    QToolTip::hideText();
    lines->hide();
    tools->hide();
}

void tst_Form::enabledRules_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("clipboardText");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<bool>("undo");
    QTest::addColumn<bool>("del");
    QTest::addColumn<bool>("format");

    //                                                     clip   copy   cut    paste  all    undo   del    format
    QTest::newRow("template, selection") << u"template, selection"_s << true << true << true << true << true << true << true << true;
    QTest::newRow("template, caret") << u"template, caret"_s << true << false << false << true << true << true << false << true;
    QTest::newRow("template, no text on clipboard") << u"template, caret"_s << false << false << false << false << true << true << false << true;
    QTest::newRow("template, empty") << u"template, empty"_s << true << false << false << true << false << false << false << true;
    QTest::newRow("preview, selection") << u"preview, selection"_s << true << true << false << false << true << false << false << true;
    QTest::newRow("cell editor") << u"cell editor, selection"_s << true << true << true << true << true << false << true << false;
    QTest::newRow("size box") << u"size box"_s << true << false << false << false << false << false << false << false;
    QTest::newRow("field list") << u"field list"_s << true << false << false << false << false << false << false << false;
}

void tst_Form::enabledRules()
{
    QFETCH(QString, setup);
    QFETCH(bool, clipboardText);

    if (clipboardText)
        QGuiApplication::clipboard()->setText(u"presse"_s);
    focusTarget(setup);
    fallIdle();

    QFETCH(bool, copy);
    QFETCH(bool, cut);
    QFETCH(bool, paste);
    QFETCH(bool, selectAll);
    QFETCH(bool, undo);
    QFETCH(bool, del);
    QCOMPARE(m_window->EditionEditCopy1->isEnabled(), copy);
    QCOMPARE(m_window->EditionEditCut1->isEnabled(), cut);
    QCOMPARE(m_window->EditionEditPaste1->isEnabled(), paste);
    QCOMPARE(m_window->EditionEditSelectAll1->isEnabled(), selectAll);
    QCOMPARE(m_window->EditionEditUndo1->isEnabled(), undo);
    QCOMPARE(m_window->EditionEditDelete1->isEnabled(), del);
    QFETCH(bool, format);
    for (QAction *action : {m_window->FormatRichEditBold1, m_window->FormatRichEditItalic1,
                            m_window->FormatRichEditUnderline1, m_window->FormatRichEditStrikeOut1,
                            m_window->FormatRichEditBullets1, m_window->FormatRichEditAlignLeft1,
                            m_window->FormatRichEditAlignCenter1, m_window->FormatRichEditAlignRight1}) {
        QVERIFY2(action->isEnabled() == format, qPrintable(action->objectName()));
        QCOMPARE(m_window->ToolBar1->widgetForAction(action)->isEnabled(), format);
    }
    QVERIFY(m_window->FichierFileExit1->isEnabled());
}

void tst_Form::checkedRules_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("checked");

    QTest::newRow("plain") << u"<p>abc</p>"_s << 1 << QStringList{u"FormatRichEditAlignLeft1"_s};
    QTest::newRow("bold, italic") << u"<p><b><i>abc</i></b></p>"_s << 2
                                  << QStringList{u"FormatRichEditBold1"_s, u"FormatRichEditItalic1"_s,
                                                 u"FormatRichEditAlignLeft1"_s};
    QTest::newRow("underline, strike-out, centred")
        << u"<p align=\"center\"><u><s>abc</s></u></p>"_s << 2
        << QStringList{u"FormatRichEditUnderline1"_s, u"FormatRichEditStrikeOut1"_s, u"FormatRichEditAlignCenter1"_s};
    QTest::newRow("bullets, right") << u"<ul><li align=\"right\">abc</li></ul>"_s << 1
                                    << QStringList{u"FormatRichEditBullets1"_s, u"FormatRichEditAlignRight1"_s};
    QTest::newRow("justified") << u"<p align=\"justify\">abc</p>"_s << 1 << QStringList{};
}

void tst_Form::checkedRules()
{
    QFETCH(QString, html);
    QFETCH(int, position);
    QFETCH(QStringList, checked);

    RichEdit *preview = edit(u"RichEdit44"_s);
    preview->setHtml(html);
    focus(preview);
    QTextCursor cursor(preview->document());
    cursor.setPosition(position);
    preview->setTextCursor(cursor);
    fallIdle();
    for (const QString &name : {u"FormatRichEditBold1"_s, u"FormatRichEditItalic1"_s, u"FormatRichEditUnderline1"_s,
                                u"FormatRichEditStrikeOut1"_s, u"FormatRichEditBullets1"_s,
                                u"FormatRichEditAlignLeft1"_s, u"FormatRichEditAlignCenter1"_s,
                                u"FormatRichEditAlignRight1"_s}) {
        QAction *action = find<QAction>(name);
        QVERIFY2(action->isChecked() == checked.contains(name), qPrintable(name));
        auto *button = qobject_cast<QToolButton *>(m_window->ToolBar1->widgetForAction(action));
        QCOMPARE(button->isChecked(), action->isChecked());
    }
}

void tst_Form::shortcuts_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionEnd");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("action"); // the action the key ran, if any

    const QKeySequence del(Qt::Key_Delete);
    QTest::newRow("delete at the caret") << u"RichEdit4"_s << 1 << 1 << del << u"acd"_s << QString() << u"garde"_s
                                         << QString();
    QTest::newRow("delete a selection") << u"RichEdit4"_s << 1 << 3 << del << u"ad"_s << QString() << u"garde"_s
                                        << u"EditionEditDelete1"_s;
    QTest::newRow("template, ctrl+c") << u"RichEdit4"_s << 1 << 3 << QKeySequence(u"Ctrl+C"_s) << u"abcd"_s
                                      << u"bc"_s << u"bc"_s << u"EditionEditCopy1"_s;
    QTest::newRow("template, ctrl+x") << u"RichEdit4"_s << 1 << 3 << QKeySequence(u"Ctrl+X"_s) << u"ad"_s
                                      << QString() << u"bc"_s << u"EditionEditCut1"_s;
    QTest::newRow("template, ctrl+v") << u"RichEdit4"_s << 1 << 3 << QKeySequence(u"Ctrl+V"_s) << u"agarded"_s
                                      << QString() << u"garde"_s << u"EditionEditPaste1"_s;
    QTest::newRow("preview, ctrl+x") << u"RichEdit44"_s << 0 << 4 << QKeySequence(u"Ctrl+X"_s) << u"abcd"_s
                                     << u"abcd"_s << u"garde"_s << QString();
    QTest::newRow("preview, ctrl+v") << u"RichEdit44"_s << 1 << 3 << QKeySequence(u"Ctrl+V"_s) << u"abcd"_s
                                     << u"bc"_s << u"garde"_s << QString();
    QTest::newRow("preview, ctrl+z") << u"RichEdit44"_s << 4 << 4 << QKeySequence(u"Ctrl+Z"_s) << u"abcd"_s
                                     << QString() << u"garde"_s << QString();
    QTest::newRow("preview, delete") << u"RichEdit44"_s << 1 << 3 << del << u"abcd"_s << u"bc"_s << u"garde"_s
                                     << QString();
    QTest::newRow("preview, ctrl+c") << u"RichEdit44"_s << 1 << 3 << QKeySequence(u"Ctrl+C"_s) << u"abcd"_s
                                     << u"bc"_s << u"bc"_s << u"EditionEditCopy1"_s;
    QTest::newRow("preview, ctrl+a") << u"RichEdit44"_s << 1 << 1 << QKeySequence(u"Ctrl+A"_s) << u"abcd"_s
                                     << u"abcd"_s << u"garde"_s << u"EditionEditSelectAll1"_s;
    QTest::newRow("cell editor, ctrl+c") << u"cell"_s << 1 << 4 << QKeySequence(u"Ctrl+C"_s) << u"abcd"_s
                                         << u"bcd"_s << u"bcd"_s << u"EditionEditCopy1"_s;
    QTest::newRow("size box, ctrl+c") << u"ComboBox1"_s << 0 << 2 << QKeySequence(u"Ctrl+C"_s) << u"16"_s
                                      << u"16"_s << u"16"_s << QString();
    QTest::newRow("size box, delete") << u"ComboBox1"_s << 0 << 0 << del << u"6"_s << QString() << u"garde"_s
                                      << QString();
}

void tst_Form::shortcuts()
{
    QFETCH(QString, target);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionEnd);
    QFETCH(QKeySequence, key);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(QString, clipboard);
    QFETCH(QString, action);

    QGuiApplication::clipboard()->setText(u"garde"_s);
    QWidget *widget = nullptr;
    std::function<QString()> currentText;
    std::function<QString()> selectedText;
    if (target == u"cell") {
        QLineEdit *line = openCellEditor(u"abcd"_s);
        QVERIFY(line);
        line->setSelection(selectionStart, selectionEnd - selectionStart);
        widget = line;
        currentText = [line] { return line->text(); };
        selectedText = [line] { return line->selectedText(); };
    } else if (target == u"ComboBox1") {
        CompletingComboBox *box = m_window->ComboBox1;
        box->setTextSilently(u"16"_s);
        focus(box);
        box->lineEdit()->setSelection(selectionStart, selectionEnd - selectionStart);
        widget = box;
        currentText = [box] { return box->currentText(); };
        selectedText = [box] { return box->lineEdit()->selectedText(); };
    } else {
        RichEdit *editor = edit(target);
        showPage(3);
        editor->setPlainText(u"ab"_s);
        // An undo step the read-only preview must not take back.
        QTextCursor end(editor->document());
        end.movePosition(QTextCursor::End);
        end.insertText(u"cd"_s);
        focus(editor);
        selectRange(editor, selectionStart, selectionEnd);
        widget = editor;
        currentText = [editor] { return editor->toPlainText(); };
        selectedText = [editor] { return editor->textCursor().selectedText(); };
    }
    QHash<QString, QSignalSpy *> spies;
    for (QAction *a : m_window->actions()) {
        if (!a->shortcut().isEmpty())
            spies.insert(a->objectName(), new QSignalSpy(a, &QAction::triggered));
    }
    auto deleteSpies = qScopeGuard([&] { qDeleteAll(spies); });

    QTest::keySequence(widget, key);
    QCoreApplication::processEvents();

    QCOMPARE(currentText(), text);
    QCOMPARE(selectedText(), selected);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    for (auto it = spies.cbegin(); it != spies.cend(); ++it)
        QVERIFY2(it.value()->count() == (it.key() == action ? 1 : 0), qPrintable(it.key()));
}

void tst_Form::copyCarriesRtf()
{
    RichEdit *editor = edit(u"RichEdit4"_s);
    editor->setHtml(u"ab<b>cd</b>ef"_s);
    focus(editor);
    selectRange(editor, 1, 4);
    fallIdle();
    m_window->EditionEditCopy1->trigger();

    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), u"bcd"_s);
    const QByteArray rtf = data->data(u"text/rtf"_s);
    QVERIFY2(rtf.startsWith("{\\rtf"), rtf.constData());
    QTextDocument back;
    QVERIFY(readRtf(rtf, &back));
    QCOMPARE(back.toPlainText(), u"bcd"_s);
    QTextCursor c(&back);
    c.setPosition(1);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Normal));
    c.setPosition(2);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
}

void tst_Form::paste_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("boldAfter"); // the first pasted character

    QTest::newRow("rtf first") << QByteArray("{\\rtf1\\ansi {\\b gras} normal}") << QString() << u"autre"_s
                               << u"[gras normal]"_s << true;
    QTest::newRow("html is not taken") << QByteArray() << u"<b>gras</b>"_s << u"gras"_s << u"[gras]"_s << false;
    QTest::newRow("plain text") << QByteArray() << QString() << u"texte"_s << u"[texte]"_s << false;
}

void tst_Form::paste()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, html);
    QFETCH(QString, text);
    QFETCH(QString, result);
    QFETCH(bool, boldAfter);

    auto *data = new QMimeData;
    if (!rtf.isEmpty())
        data->setData(u"text/rtf"_s, rtf);
    if (!html.isEmpty())
        data->setHtml(html);
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);

    RichEdit *editor = edit(u"RichEdit4"_s);
    editor->setPlainText(u"[xx]"_s);
    focus(editor);
    selectRange(editor, 1, 3);
    fallIdle();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->toPlainText(), result);
    QCOMPARE(formatAt(editor, 1).fontWeight() == QFont::Bold, boldAfter);
}

static QByteArray pictureRtf(const QColor &colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "{\\rtf1\\ansi {\\pict\\pngblip\\picw8\\pich8 " + png.toHex() + "}}";
}

static QImage pictureOf(const QTextDocument &document, int position)
{
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    cursor.setPosition(position + 1);
    const QString name = cursor.charFormat().toImageFormat().name();
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(name));
    return QImage::fromData(resource.toByteArray());
}

// A template read from RTF names its pictures as the reader numbers them; a
// pasted picture read the same way must not take the place of the first.
void tst_Form::pastedPicturesKeepTheirOwn()
{
    RichEdit *editor = edit(u"RichEdit4"_s);
    QVERIFY(readRtf(pictureRtf(Qt::red), editor->document()));
    QCOMPARE(pictureOf(*editor->document(), 0).pixelColor(1, 1), QColor(Qt::red));

    auto *data = new QMimeData;
    data->setData(u"text/rtf"_s, pictureRtf(Qt::blue));
    data->setText(QString());
    QGuiApplication::clipboard()->setMimeData(data);
    focus(editor);
    editor->moveCursor(QTextCursor::End);
    fallIdle();
    m_window->EditionEditPaste1->trigger();

    QList<QColor> colours;
    for (const PictureRun &run : pictureRuns(*editor->document()))
        colours << pictureOf(*editor->document(), run.position).pixelColor(1, 1);
    QCOMPARE(colours, (QList<QColor>{Qt::red, Qt::blue}));
}

// The preview of a page shows that page, merges the fields into its preview
// and leaves the result on the clipboard; the template keeps its placeholders.
void tst_Form::previewAction()
{
    m_window->ValueListEditor1->fieldTable().setEntries(fieldEntries(u"M.;DUPONT"_s));
    showPage(0);
    edit(u"RichEdit3"_s)->setHtml(u"Bonjour <b>£0# £1#</b>,"_s);

    find<QAction>(u"visu3"_s)->trigger();
    QCOMPARE(m_window->PageControl1->currentIndex(), 2);
    QCOMPARE(edit(u"RichEdit33"_s)->toPlainText(), u"Bonjour M. DUPONT,"_s);
    QCOMPARE(formatAt(edit(u"RichEdit33"_s), 9).fontWeight(), int(QFont::Bold));
    QCOMPARE(edit(u"RichEdit3"_s)->toPlainText(), u"Bonjour £0# £1#,"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"Bonjour M. DUPONT,"_s);
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(u"text/rtf"_s));
}

void tst_Form::previewFailure()
{
    m_window->ValueListEditor1->fieldTable().setEntries(fieldEntries(u"M."_s));
    edit(u"RichEdit1"_s)->setPlainText(u"£0#"_s);
    QGuiApplication::clipboard()->setText(u"garde"_s);
    m_window->hide();

    const QStringList shown = boxesDuring([&] { find<QAction>(u"visu1"_s)->trigger(); });
    QCOMPARE(shown, QStringList{u"visu1Execute > Impossible de focaliser une fenêtre désactivée ou invisible"_s});
    QCOMPARE(QGuiApplication::clipboard()->text(), u"garde"_s);
}

// The copy takes the preview as it stands, without merging again.
void tst_Form::copyAction()
{
    RichEdit *preview = edit(u"RichEdit22"_s);
    preview->setPlainText(u"déjà fusionné £0#"_s);
    find<QAction>(u"Copy2"_s)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"déjà fusionné £0#"_s);
    QCOMPARE(preview->textCursor().selectedText(), u"déjà fusionné £0#"_s);
}

void tst_Form::fontChoicePreviews()
{
    m_window->ValueListEditor1->fieldTable().setEntries(fieldEntries(u"DUPONT"_s));
    showPage(1);
    RichEdit *editor = edit(u"RichEdit2"_s);
    editor->setPlainText(u"Nom : £0#"_s);
    editor->selectAll();

    CompletingComboBox *box = m_window->Polices;
    QVERIFY(box->count() > 1);
    box->showPopup();
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex entry = view->model()->index(1, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry).center());
    QTRY_VERIFY(!view->isVisible());

    const QString family = box->itemText(1);
    QCOMPARE(box->currentText(), family);
    QCOMPARE(formatAt(editor, 0).fontFamilies().toStringList(), QStringList{family.left(31)});
    QCOMPARE(edit(u"RichEdit22"_s)->toPlainText(), u"Nom : DUPONT"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"Nom : DUPONT"_s);
    QCOMPARE(box->minimumPopupWidth(), 400);
}

// The save of a page writes its template file, and that file alone.
void tst_Form::saveAction()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_window->setTemplateDirectory(dir.path());
    edit(u"RichEdit3"_s)->setHtml(u"Cher <b>£1#</b>"_s);

    const QStringList shown = boxesDuring([&] { find<QAction>(u"Save3"_s)->trigger(); });
    QCOMPARE(shown, QStringList{u"Modèle FUSATO.RTF 3 enregistré"_s});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"fusato_3.rtf"_s});
    QTextDocument saved;
    QVERIFY(LoadTemplateFile(3, &saved, dir.path()));
    QCOMPARE(saved.toPlainText(), u"Cher £1#"_s);
}

void tst_Form::quit_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("focused");
    QTest::newRow("ctrl+q, size box") << u"ctrl+q"_s << u"ComboBox1"_s;
    QTest::newRow("ctrl+q, field list") << u"ctrl+q"_s << u"ValueListEditor1"_s;
    QTest::newRow("ctrl+q, preview") << u"ctrl+q"_s << u"RichEdit44"_s;
    QTest::newRow("button") << u"button"_s << u"RichEdit4"_s;
    QTest::newRow("alt+q, the button's mnemonic, template") << u"alt+q"_s << u"RichEdit4"_s;
    QTest::newRow("alt+q, the button's mnemonic, field list") << u"alt+q"_s << u"ValueListEditor1"_s;
    QTest::newRow("menu") << u"menu"_s << u"RichEdit4"_s;
}

void tst_Form::quit()
{
    QFETCH(QString, how);
    QFETCH(QString, focused);

    QWidget *widget = find<QWidget>(focused);
    focus(widget);
    if (how == u"ctrl+q") {
        QTest::keyClick(widget, Qt::Key_Q, Qt::ControlModifier);
    } else if (how == u"alt+q") {
        QTest::keyClick(widget, Qt::Key_Q, Qt::AltModifier);
    } else if (how == u"button") {
        QTest::mouseClick(m_window->Button2, Qt::LeftButton);
    } else {
        // The "Quitter" entry of "Fichier" is the quit action itself.
        QAction *entry = m_window->Fichier1->actions().value(0);
        QCOMPARE(entry->text(), u"&Quitter"_s);
        entry->trigger();
    }
    QTRY_VERIFY(!m_window->isVisible());
}

void tst_Form::tabKey()
{
    RichEdit *editor = edit(u"RichEdit4"_s);
    RichEdit *preview = edit(u"RichEdit44"_s);
    preview->setPlainText(u"ab"_s);

    focus(editor);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(editor->toPlainText(), u"\t"_s);
    QVERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(editor->hasFocus());

    focus(preview);
    QTest::keyClick(preview, Qt::Key_Tab);
    QCOMPARE(preview->toPlainText(), u"ab"_s);
}

// The name of the control of the window that has the focus: a box's line
// edit stands for its box.
static QString focusedControl(const QStringList &names)
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (names.contains(w->objectName()))
            return w->objectName();
    }
    const QWidget *focused = QApplication::focusWidget();
    return focused ? QString::fromLatin1(focused->metaObject()->className()) : u"nothing"_s;
}

// From every control, Tab goes on to the next of the field list, the page's
// template and preview, the buttons and the tool bar's boxes, and Shift+Tab
// back, round and round; the template editor keeps Tab for its text and is
// left with Escape and Shift+Escape.
void tst_Form::keyboardFocusChain()
{
    showPage(2);
    const QStringList chain{u"ValueListEditor1"_s, u"RichEdit3"_s, u"RichEdit33"_s, u"btn_copy"_s, u"btn_save"_s,
                            u"btn_visu"_s, u"Button2"_s, u"ComboBox1"_s, u"Polices"_s};
    for (qsizetype i = 0; i < chain.size(); ++i) {
        for (const bool forward : {true, false}) {
            focus(find<QWidget>(chain.at(i)));
            const bool editor = chain.at(i) == u"RichEdit3";
            const Qt::Key key = editor ? Qt::Key_Escape : forward ? Qt::Key_Tab : Qt::Key_Backtab;
            QTest::keyClick(QApplication::focusWidget(), key, forward ? Qt::NoModifier : Qt::ShiftModifier);
            const QString expected = chain.at((i + (forward ? 1 : chain.size() - 1)) % chain.size());
            QVERIFY2(focusedControl(chain) == expected,
                     qPrintable(u"%1 from %2 went to %3"_s.arg(forward ? u"forward"_s : u"back"_s, chain.at(i),
                                                               focusedControl(chain))));
        }
    }
    // Ctrl+Tab and Ctrl+Shift+Tab still change the page from the page's own.
    for (const QString &name : {u"RichEdit3"_s, u"RichEdit33"_s}) {
        showPage(2);
        focus(find<QWidget>(name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(m_window->PageControl1->currentIndex(), 3);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_window->PageControl1->currentIndex(), 2);
    }

    // Escape typed nothing, Tab still types its character.
    RichEdit *editor = edit(u"RichEdit3"_s);
    QCOMPARE(editor->toPlainText(), QString());
    focus(editor);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(editor->toPlainText(), u"\t"_s);
    QVERIFY(editor->hasFocus());
}

// In the program's style, each stop of Tab shows that it has the focus: the
// frame of the field list and of the editors darkens, the border of a button
// darkens and grows to two pixels, a box selects its text.
void tst_Form::focusShows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("darkerRows"); // of the top edge, in its middle
    QTest::newRow("field list") << u"ValueListEditor1"_s << 1;
    QTest::newRow("template") << u"RichEdit3"_s << 1;
    QTest::newRow("preview") << u"RichEdit33"_s << 1;
    QTest::newRow("button") << u"btn_visu"_s << 2;
    QTest::newRow("quit button") << u"Button2"_s << 2;
    QTest::newRow("size box") << u"ComboBox1"_s << 0;
}

void tst_Form::focusShows()
{
    QFETCH(QString, name);
    QFETCH(int, darkerRows);
    QVERIFY(applyStyle(*qApp, QString::fromUtf16(kDefaultStyleName)));
    showPage(2);
    QWidget *control = find<QWidget>(name);
    focus(name == u"Button2" ? m_window->btn_copy : m_window->Button2);
    const QImage unfocused = control->grab().toImage();
    focus(control);
    const QImage focused = control->grab().toImage();
    QVERIFY(focused != unfocused);
    for (int y = 0; y < darkerRows; ++y) {
        const QColor before = unfocused.pixelColor(unfocused.width() / 2, y);
        const QColor after = focused.pixelColor(focused.width() / 2, y);
        QVERIFY2(after.lightness() + 40 < before.lightness(),
                 qPrintable(u"row %1: %2 unfocused, %3 focused"_s.arg(y).arg(before.name(), after.name())));
    }
}

// Unfocused, an editor keeps its selection but draws it as the rest of its
// text, the text's own colours and backgrounds included: the template and
// the preview never show two selections at once.
void tst_Form::selectionKeptUnfocused_data()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("coloured text") << u"<p>abcd <span style=\"color:#ff0000\">rouge</span> efgh</p>"_s;
    QTest::newRow("highlighted text") << u"<p>abcd <span style=\"background:#ffff00\">jaune</span> efgh</p>"_s;
    QTest::newRow("white on blue") << u"<p>abcd <span style=\"color:#ffffff;background:#1e40c8\">blanc</span> efgh</p>"_s;
}

void tst_Form::selectionKeptUnfocused()
{
    QFETCH(QString, html);
    QVERIFY(applyStyle(*qApp, QString::fromUtf16(kDefaultStyleName)));
    showPage(3);
    RichEdit *editor = edit(u"RichEdit4"_s);
    RichEdit *preview = edit(u"RichEdit44"_s);
    editor->setHtml(html);
    preview->setHtml(html);
    const auto picture = [](RichEdit *edit) { return edit->viewport()->grab().toImage(); };
    focus(m_window->ComboBox1);
    const QImage plainEditor = picture(editor);
    const QImage plainPreview = picture(preview);

    selectRange(editor, 2, 12);
    preview->selectAll(); // as a copy of the page does
    QCOMPARE(editor->textCursor().selectedText(), u"cd "_s + editor->toPlainText().mid(5, 7));
    QCOMPARE(picture(editor), plainEditor);
    QCOMPARE(picture(preview), plainPreview);

    focus(editor);
    QCOMPARE(editor->textCursor().selectedText().size(), 10);
    QVERIFY(picture(editor) != plainEditor);
    QCOMPARE(picture(preview), plainPreview);
}

QWidget *tst_Form::openedMenuAfterRightClick(QWidget *widget, QPoint pos)
{
    if (pos.isNull())
        pos = widget->rect().center();
    QWindow *window = m_window->windowHandle();
    const QPoint inWindow = window->mapFromGlobal(widget->mapToGlobal(pos));
    QTest::mouseClick(window, Qt::RightButton, {}, inWindow);
    QCoreApplication::processEvents();
    QWidget *popup = QApplication::activePopupWidget();
    if (popup)
        popup->close();
    return popup;
}

void tst_Form::rightClick_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("menu");

    QTest::newRow("page 1, preview") << 0 << u"RichEdit11"_s << u"PopupMenu1"_s;
    QTest::newRow("page 1, template") << 0 << u"RichEdit1"_s << u"PopupMenu1"_s;
    QTest::newRow("page 1, splitter") << 0 << u"JvNetscapeSplitter2"_s << u"PopupMenu1"_s;
    QTest::newRow("page 2, preview") << 1 << u"RichEdit22"_s << QString();
    QTest::newRow("page 2, template") << 1 << u"RichEdit2"_s << u"PopupMenu2"_s;
    QTest::newRow("page 3, template") << 2 << u"RichEdit3"_s << u"PopupMenu3"_s;
    QTest::newRow("page 4, preview") << 3 << u"RichEdit44"_s << QString();
    QTest::newRow("page 4, template") << 3 << u"RichEdit4"_s << u"PopupMenu4"_s;
    QTest::newRow("toolbar") << 0 << u"ToolBar1"_s << QString();
    QTest::newRow("field list") << 0 << u"ValueListEditor1"_s << QString();
    QTest::newRow("tabs") << 0 << u"PageControl1"_s << QString();
    QTest::newRow("buttons") << 0 << u"Panel4"_s << QString();
}

void tst_Form::rightClick()
{
    QFETCH(int, page);
    QFETCH(QString, widget);
    QFETCH(QString, menu);

    showPage(page);
    QWidget *target = find<QWidget>(widget);
    QVERIFY(target);
    QPoint pos;
    if (widget == u"PageControl1")
        pos = QPoint(2, 2);
    else if (widget == u"ToolBar1")
        pos = QPoint(target->width() - 5, target->height() / 2);
    QWidget *opened = openedMenuAfterRightClick(target, pos);
    QCOMPARE(opened ? opened->objectName() : QString(), menu);
    if (widget == u"RichEdit11")
        QCOMPARE(static_cast<QMenu *>(opened)->actions().value(0)->text(), u"Titre"_s);
}

void tst_Form::tooltipsNeverShow()
{
    for (QWidget *widget : {static_cast<QWidget *>(m_window->btn_copy), find<QWidget>(u"ToolButton4"_s),
                            static_cast<QWidget *>(m_window->ComboBox1), static_cast<QWidget *>(edit(u"RichEdit4"_s))}) {
        const QPoint pos = widget->rect().center();
        QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
        QApplication::sendEvent(widget, &event);
        QCoreApplication::processEvents();
        QVERIFY2(!QToolTip::isVisible(), qPrintable(widget->objectName()));
    }
    QCOMPARE(m_window->ComboBox1->toolTip(), u"Taille"_s);
    QCOMPARE(m_window->Polices->toolTip(), u"polices"_s);
}

void tst_Form::tabsWrap()
{
    auto *tabs = static_cast<MultiRowTabBar *>(m_window->PageControl1->tabBar());
    QCOMPARE(tabs->rowCount(), 1);

    for (int i = 0; i < 4; ++i)
        m_window->PageControl1->setTabText(i, u"Courrier au confrère numéro %1"_s.arg(i + 1));
    m_window->resize(700, m_window->height());
    QTRY_VERIFY(tabs->rowCount() >= 2);

    // Every tab whole, none over another, all above the pages.
    for (int i = 0; i < 4; ++i) {
        const QRect r = tabs->wrappedTabRect(i);
        QVERIFY(tabs->rect().contains(r));
        for (int j = i + 1; j < 4; ++j)
            QVERIFY(!r.intersects(tabs->wrappedTabRect(j)));
    }
    QVERIFY(tabs->geometry().bottom() <= m_window->PageControl1->currentWidget()->mapTo(
                                             m_window->PageControl1, QPoint(0, 0)).y());

    // A click on a tab of the upper row selects it and brings its row down.
    int upper = -1;
    for (int i = 0; i < 4; ++i) {
        if (tabs->wrappedTabRect(i).top() == 0 && tabs->wrappedTabRect(i).bottom() < tabs->height() - 1)
            upper = i;
    }
    QVERIFY(upper >= 0);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->wrappedTabRect(upper).center());
    QCOMPARE(m_window->PageControl1->currentIndex(), upper);
    QCOMPARE(tabs->wrappedTabRect(upper).bottom(), tabs->height() - 1);
}

void tst_Form::tabCaptions_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("width");
    QTest::newRow("titles of about 30 characters, normal size")
        << QStringList{u"Compte rendu de consultation ORL"_s, u"Courrier au médecin traitant, suivi"_s,
                       u"Certificat médical d'aptitude au sport"_s, u"Ordonnance de kinésithérapie, bilan"_s}
        << 0;
    QTest::newRow("titles of 16 characters, 600 pixels wide")
        << QStringList{u"Compte rendu ORL"_s, u"Lettre confrère"_s, u"Certificat sport"_s, u"Ordonnance kiné"_s}
        << 600;
}

// With the tabs on several rows, each caption is drawn whole in the middle
// of its own tab, those of the current row included.
void tst_Form::tabCaptions()
{
    QFETCH(QStringList, titles);
    QFETCH(int, width);
    QVERIFY(applyStyle(*qApp, QString::fromUtf16(kDefaultStyleName)));
    for (int i = 0; i < 4; ++i)
        m_window->PageControl1->setTabText(i, titles.at(i));
    if (width > 0)
        m_window->resize(width, m_window->height());
    showPage(1);
    auto *tabs = static_cast<MultiRowTabBar *>(m_window->PageControl1->tabBar());
    QTRY_COMPARE(tabs->rowCount(), 2);

    // The captions are blue; nothing else on the tabs is.
    const QImage picture = tabs->grab().toImage();
    const auto isCaption = [&picture](int x, int y) {
        const QColor colour = picture.pixelColor(x, y);
        return colour.blue() > 150 && colour.red() < 90 && colour.green() < 90;
    };
    QList<QRect> ink(4);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (!isCaption(x, y))
                continue;
            const int tab = tabs->wrappedTabAt(QPoint(x, y));
            QVERIFY2(tab >= 0, qPrintable(u"caption outside the tabs at %1,%2"_s.arg(x).arg(y)));
            ink[tab] |= QRect(x, y, 1, 1);
        }
    }
    for (int i = 0; i < 4; ++i) {
        const QRect tab = tabs->wrappedTabRect(i);
        QVERIFY2(!ink[i].isEmpty(), qPrintable(titles.at(i)));
        QVERIFY2(tab.adjusted(2, 2, -2, -2).contains(ink[i]), qPrintable(titles.at(i)));
        QVERIFY2(qAbs(ink[i].center().x() - tab.center().x()) <= 3, qPrintable(titles.at(i)));
        // Not cut: taller than a capital, as every title has an ascender,
        // an accent or a descender too.
        QVERIFY2(ink[i].height() > tabs->fontMetrics().capHeight(), qPrintable(titles.at(i)));
    }
}

void tst_Form::splitterCollapse()
{
    showPage(1);
    RichEdit *editor = edit(u"RichEdit2"_s);
    auto *bar = find<CollapsibleSplitter>(u"JvNetscapeSplitter3"_s);
    QTRY_COMPARE(editor->width(), 204);
    const QPoint button = bar->buttonRect().center();

    QTest::mouseClick(bar, Qt::LeftButton, {}, button);
    QTRY_COMPARE(editor->width(), CollapsibleSplitter::CollapsedWidth);
    QVERIFY(bar->isCollapsed());

    QTest::mouseClick(bar, Qt::LeftButton, {}, button);
    QTRY_COMPARE(editor->width(), 204);
    QVERIFY(!bar->isCollapsed());

    // Moving 6 pixels or more between press and release is a drag, not a click.
    QTest::mousePress(bar, Qt::LeftButton, {}, button);
    QTest::mouseMove(bar, button + QPoint(6, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, button + QPoint(6, 0));
    QTRY_COMPARE(editor->width(), 210);
    QVERIFY(!bar->isCollapsed());

    // A press on the button released elsewhere does nothing.
    QTest::mousePress(bar, Qt::LeftButton, {}, button);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(button.x(), 2));
    QCoreApplication::processEvents();
    QCOMPARE(editor->width(), 210);
    QVERIFY(!bar->isCollapsed());
}

void tst_Form::splitterDrag_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<int>("expected"); // -1: as wide as the preview allows

    QTest::newRow("wider") << 50 << false << 254;
    QTest::newRow("narrower") << -100 << false << 104;
    QTest::newRow("not below 30") << -500 << false << 30;
    QTest::newRow("preview keeps 30") << 5000 << false << -1;
    QTest::newRow("escape cancels") << 80 << true << 204;
}

void tst_Form::splitterDrag()
{
    QFETCH(int, dx);
    QFETCH(bool, escape);
    QFETCH(int, expected);

    showPage(1);
    RichEdit *editor = edit(u"RichEdit2"_s);
    auto *bar = find<CollapsibleSplitter>(u"JvNetscapeSplitter3"_s);
    QTRY_COMPARE(editor->width(), 204);
    const int sheetWidth = editor->parentWidget()->width();
    if (expected < 0)
        expected = sheetWidth - bar->width() - CollapsibleSplitter::SmallestRestWidth;

    const QPoint start(bar->width() / 2, 5);
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    QVERIFY(bar->isDragging());
    QTest::mouseMove(bar, start + QPoint(dx, 0));
    // While the button is held, only the landing line moves.
    auto *line = find<QWidget>(u"JvNetscapeSplitter3_line"_s);
    QVERIFY(line && line->isVisible());
    QCOMPARE(editor->width(), 204);
    if (escape)
        QTest::keyClick(bar, Qt::Key_Escape);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(dx, 0));
    QTRY_COMPARE(editor->width(), expected);
    QVERIFY(!line->isVisible());
    QVERIFY(!bar->isDragging());
}

void tst_Form::splitterCursor()
{
    auto *bar = find<CollapsibleSplitter>(u"JvNetscapeSplitter1"_s);
    auto move = [bar](const QPoint &pos) {
        QMouseEvent event(QEvent::MouseMove, pos, bar->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(bar, &event);
    };
    move(QPoint(bar->width() / 2, 3));
    QCOMPARE(bar->cursor().shape(), Qt::SizeHorCursor);
    move(bar->buttonRect().center());
    QCOMPARE(bar->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(bar->buttonRect().height(), 100);
}

void tst_Form::sizeBoxErrors_data()
{
    QTest::addColumn<QString>("typed"); // empty: the box is emptied
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("size"); // left on the template by the keys before; 0: none

    QTest::newRow("letter") << u"a"_s
                            << u"ComboBox1Change >''a'' n'est pas une valeur entière valide\r\nTABINDEX=0"_s << 0;
    QTest::newRow("emptied") << QString()
                             << u"ComboBox1Change >'''' n'est pas une valeur entière valide\r\nTABINDEX=0"_s << 0;
    // Sizes no font can have: said, never written into the template.
    QTest::newRow("zero") << u"0"_s
                          << u"ComboBox1Change >''0'' n'est pas une taille valide : elle doit être comprise "
                             u"entre 1 et 1638\r\nTABINDEX=0"_s
                          << 0;
    // "2" completes to "20", "0" over the completion keeps it, then "200".
    QTest::newRow("too large") << u"2000"_s
                               << u"ComboBox1Change >''2000'' n'est pas une taille valide : elle doit être "
                                  u"comprise entre 1 et 1638\r\nTABINDEX=0"_s
                               << 200;
}

void tst_Form::sizeBoxErrors()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, size);

    showPage(0);
    RichEdit *editor = edit(u"RichEdit1"_s);
    editor->setPlainText(u"abc"_s);
    editor->selectAll();
    const QString before = editor->toHtml();

    CompletingComboBox *box = m_window->ComboBox1;
    focus(box);
    box->lineEdit()->selectAll();
    const QStringList shown = boxesDuring([&] {
        if (typed.isEmpty())
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClicks(box, typed);
    });
    QCOMPARE(shown, QStringList{message});
    if (size == 0)
        QCOMPARE(editor->toHtml(), before);
    for (int i = 0; size > 0 && i < 3; ++i)
        QCOMPARE(formatAt(editor, i).fontPointSize(), qreal(size));
}

void tst_Form::sizeBoxCompletion_data()
{
    QTest::addColumn<int>("chosen"); // the entry chosen before typing, -1 for none
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("changes");
    QTest::addColumn<int>("size"); // applied to the template; 0: untouched

    QTest::newRow("1 over 8") << -1 << u"1"_s << u"10"_s << u"0"_s << 1 << 10;
    QTest::newRow("1 then 6") << -1 << u"16"_s << u"16"_s << QString() << 2 << 16;
    QTest::newRow("no entry") << -1 << u"7"_s << u"7"_s << QString() << 1 << 7;
    // 10 points from choosing "10" beforehand; typing over it changes nothing.
    QTest::newRow("entry already chosen") << 1 << u"1"_s << u"10"_s << u"0"_s << 0 << 10;
}

void tst_Form::sizeBoxCompletion()
{
    QFETCH(int, chosen);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(int, changes);
    QFETCH(int, size);

    showPage(0);
    RichEdit *editor = edit(u"RichEdit1"_s);
    editor->setPlainText(u"abc"_s);
    editor->selectAll();
    const QString before = editor->toHtml();

    CompletingComboBox *box = m_window->ComboBox1;
    if (chosen >= 0) {
        box->setCurrentIndex(chosen);
        QMetaObject::invokeMethod(box, "activated", Q_ARG(int, chosen));
    }
    QSignalSpy spy(box, &CompletingComboBox::changed);
    focus(box);
    box->lineEdit()->selectAll();
    QStringList shown = boxesDuring([&] { QTest::keyClicks(box, keys); });
    QVERIFY(shown.isEmpty());
    QCOMPARE(box->currentText(), text);
    QCOMPARE(box->lineEdit()->selectedText(), selected);
    QCOMPARE(spy.count(), changes);
    for (int i = 0; i < 3; ++i) {
        if (size > 0)
            QCOMPARE(formatAt(editor, i).fontPointSize(), qreal(size));
        else
            QVERIFY(!formatAt(editor, i).hasProperty(QTextFormat::FontPointSize));
    }
}

void tst_Form::sizeBoxFromList()
{
    showPage(2);
    RichEdit *editor = edit(u"RichEdit3"_s);
    RichEdit *preview = edit(u"RichEdit33"_s);
    editor->setPlainText(u"abc"_s);
    editor->selectAll();
    preview->setPlainText(u"aperçu"_s);
    const QString previewBefore = preview->toHtml();
    QGuiApplication::clipboard()->setText(u"garde"_s);

    CompletingComboBox *box = m_window->ComboBox1;
    box->showPopup();
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex entry = view->model()->index(box->findText(u"24"_s), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry).center());
    QTRY_VERIFY(!view->isVisible());

    QCOMPARE(box->currentText(), u"24"_s);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(formatAt(editor, i).fontPointSize(), 24.0);
    QCOMPARE(preview->toHtml(), previewBefore);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"garde"_s);
}

void tst_Form::editorClickShowsOwnSize()
{
    showPage(2);
    RichEdit *editor = edit(u"RichEdit3"_s);
    editor->setPlainText(u"abc"_s);
    editor->selectAll();
    QTextCharFormat big;
    big.setFontPointSize(24);
    editor->mergeCurrentCharFormat(big);
    m_window->ComboBox1->setTextSilently(u"24"_s);

    QSignalSpy spy(m_window->ComboBox1, &CompletingComboBox::changed);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(m_window->ComboBox1->currentText(), u"8"_s);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(formatAt(editor, 0).fontPointSize(), 24.0);
}

void tst_Form::completionKeepsTypedCase()
{
    CompletingComboBox box;
    box.addItems({u"Arial"_s, u"Arial Black"_s, u"Times"_s});
    box.setTextSilently(u"x"_s);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy spy(&box, &CompletingComboBox::changed);
    box.lineEdit()->selectAll();

    QTest::keyClicks(&box, u"ar"_s);
    QCOMPARE(box.currentText(), u"arial"_s);
    QCOMPARE(box.lineEdit()->selectedText(), u"ial"_s);
    QCOMPARE(box.chosenIndex(), 0);
    QCOMPARE(spy.count(), 1); // "r" completed to the entry already chosen

    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(box.currentText(), u"ar"_s);
    QCOMPARE(box.chosenIndex(), -1);
    QCOMPARE(spy.count(), 2);
}

// A box given its width has the hints of a box without entries, whatever
// entries it holds: they are not measured one by one. A box of free width
// grows with them.
void tst_Form::boxHintsWithoutEntries()
{
    CompletingComboBox empty;
    CompletingComboBox given;
    CompletingComboBox free;
    for (CompletingComboBox *box : {&given, &free})
        box->addItems({u"8"_s, QString(60, u'W')});
    given.setFixedWidth(63);

    QCOMPARE(given.sizeHint(), empty.sizeHint());
    QCOMPARE(given.minimumSizeHint(), empty.minimumSizeHint());
    QVERIFY(free.sizeHint().width() > empty.sizeHint().width());
    QCOMPARE(free.sizeHint().height(), empty.sizeHint().height());
}

void tst_Form::fontList()
{
    CompletingComboBox *box = m_window->Polices;
    QCOMPARE(box->currentText(), u"Arial"_s);
    QCOMPARE(box->chosenIndex(), -1);
    QVERIFY(box->count() > 0);
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    for (qsizetype i = 1; i < names.size(); ++i) {
        QVERIFY2(names[i - 1].compare(names[i], Qt::CaseInsensitive) < 0, qPrintable(names[i]));
    }
    // Each by the name that the word processors know, without a foundry.
    for (const QString &name : std::as_const(names))
        QVERIFY2(!name.endsWith(u']'), qPrintable(name));
    QCOMPARE(box->maxVisibleItems(), 30);
    QCOMPARE(m_window->ComboBox1->maxVisibleItems(), 12);
    QCOMPARE(box->minimumPopupWidth(), 200);

    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    QVERIFY(box->view()->window()->width() >= 200);
    box->hidePopup();
}

void tst_Form::fontFamilyNames_data()
{
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("several foundries")
        << QStringList{u"Nimbus Sans [URW ]"_s, u"Nimbus Sans [UKWN]"_s, u"Nimbus Sans [urw]"_s, u"Z003 [UKWN]"_s}
        << QStringList{u"Nimbus Sans"_s, u"Z003"_s};
    QTest::newRow("brackets within a name") << QStringList{u"Sans [Pro] Text"_s} << QStringList{u"Sans [Pro] Text"_s};
    QTest::newRow("without regard to case")
        << QStringList{u"Zapf"_s, u"arial"_s, u"DejaVu Sans"_s, u"Dejavu Sans [urw]"_s, u"Bitstream"_s}
        << QStringList{u"arial"_s, u"Bitstream"_s, u"DejaVu Sans"_s, u"Zapf"_s};
}

void tst_Form::fontFamilyNames()
{
    QFETCH(QStringList, families);
    QFETCH(QStringList, names);
    QCOMPARE(fusato::fontFamilyNames(families), names);
}

void tst_Form::fontNameCut()
{
    showPage(0);
    RichEdit *editor = edit(u"RichEdit1"_s);
    editor->setPlainText(u"abc"_s);
    editor->selectAll();

    const QString name = u"Zqxwvutsrqponmlkjihgfedcba0123456789ABCD"_s;
    QCOMPARE(name.size(), 40);
    CompletingComboBox *box = m_window->Polices;
    focus(box);
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, name);
    QCOMPARE(box->currentText(), name);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(formatAt(editor, i).fontFamilies().toStringList(), QStringList{name.left(31)});
    QCOMPARE(box->minimumPopupWidth(), 400);
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    QVERIFY(box->view()->window()->width() >= 400);
    box->hidePopup();
}

void tst_Form::formattingActions_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected"); // what the selection then has

    for (const QString &editor : {u"RichEdit2"_s, u"RichEdit22"_s}) {
        const QByteArray where = editor.toLatin1();
        QTest::addRow("%s, bold", where.constData()) << editor << u"FormatRichEditBold1"_s << u"bold"_s;
        QTest::addRow("%s, italic", where.constData()) << editor << u"FormatRichEditItalic1"_s << u"italic"_s;
        QTest::addRow("%s, underline", where.constData()) << editor << u"FormatRichEditUnderline1"_s << u"underline"_s;
        QTest::addRow("%s, strike-out", where.constData()) << editor << u"FormatRichEditStrikeOut1"_s << u"strike"_s;
        QTest::addRow("%s, centre", where.constData()) << editor << u"FormatRichEditAlignCenter1"_s << u"centre"_s;
        QTest::addRow("%s, right", where.constData()) << editor << u"FormatRichEditAlignRight1"_s << u"right"_s;
    }
}

// Through the toolbar buttons, on the focused editor, the preview included.
void tst_Form::formattingActions()
{
    QFETCH(QString, editor);
    QFETCH(QString, action);
    QFETCH(QString, expected);

    showPage(1);
    RichEdit *target = edit(editor);
    target->setPlainText(u"abcd"_s);
    focus(target);
    selectRange(target, 1, 3);
    fallIdle();
    QAction *command = find<QAction>(action);
    QTest::mouseClick(m_window->ToolBar1->widgetForAction(command), Qt::LeftButton);

    const QTextCharFormat format = formatAt(target, 1);
    QCOMPARE(format.fontWeight() == QFont::Bold, expected == u"bold");
    QCOMPARE(format.fontItalic(), expected == u"italic");
    QCOMPARE(format.fontUnderline(), expected == u"underline");
    QCOMPARE(format.fontStrikeOut(), expected == u"strike");
    QCOMPARE(formatAt(target, 3).fontWeight(), int(QFont::Normal)); // outside the selection
    const Qt::Alignment alignment = target->document()->firstBlock().blockFormat().alignment();
    QCOMPARE(bool(alignment & Qt::AlignHCenter), expected == u"centre");
    QCOMPARE(bool(alignment & Qt::AlignRight), expected == u"right");
    fallIdle();
    QVERIFY(command->isChecked());
    QVERIFY(target->hasFocus());
}

void tst_Form::ctrlBAtCaret()
{
    RichEdit *editor = edit(u"RichEdit4"_s);
    focus(editor);
    QTest::keyClicks(editor, u"ab"_s);
    QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(editor, u"cd"_s);
    QCOMPARE(editor->toPlainText(), u"abcd"_s);
    QCOMPARE(formatAt(editor, 1).fontWeight(), int(QFont::Normal));
    QCOMPARE(formatAt(editor, 2).fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(editor, 3).fontWeight(), int(QFont::Bold));
    fallIdle();
    QVERIFY(m_window->FormatRichEditBold1->isChecked());
}

void tst_Form::boldOverMixedItalic_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("italic");
    QTest::newRow("first part italic") << u"<i>ab</i>cd"_s << true;
    QTest::newRow("last part italic") << u"ab<i>cd</i>"_s << false;
}

void tst_Form::boldOverMixedItalic()
{
    QFETCH(QString, html);
    QFETCH(bool, italic);

    RichEdit *editor = edit(u"RichEdit4"_s);
    editor->setHtml(html);
    focus(editor);
    editor->selectAll();
    fallIdle();
    m_window->FormatRichEditBold1->trigger();
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(formatAt(editor, i).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatAt(editor, i).fontItalic(), italic);
    }
}

void tst_Form::bullets_data()
{
    QTest::addColumn<int>("left");      // twips
    QTest::addColumn<int>("firstLine"); // twips
    QTest::addColumn<int>("bulletLeft");
    QTest::addColumn<int>("bulletFirstLine");
    QTest::addColumn<int>("plainLeft");

    QTest::newRow("plain paragraph") << 0 << 0 << 200 << -200 << 0;
    QTest::newRow("indented") << 400 << 0 << 600 << -200 << 400;
    QTest::newRow("hanging wider than 10 points") << 600 << -300 << 600 << -300 << 300;
}

void tst_Form::bullets()
{
    QFETCH(int, left);
    QFETCH(int, firstLine);
    QFETCH(int, bulletLeft);
    QFETCH(int, bulletFirstLine);
    QFETCH(int, plainLeft);

    RichEdit *editor = edit(u"RichEdit4"_s);
    editor->setPlainText(u"un\ndeux"_s);
    QTextCursor all(editor->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat start;
    setParagraphIndents(start, {left, firstLine, 0}, false);
    all.mergeBlockFormat(start);
    focus(editor);
    editor->selectAll();
    fallIdle();

    m_window->FormatRichEditBullets1->trigger();
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
        QVERIFY(block.textList());
        QCOMPARE(block.textList()->format().style(), QTextListFormat::ListDisc);
        QCOMPARE(block.textList()->format().indent(), 0);
        QCOMPARE(paragraphIndents(block), (ParagraphIndents{bulletLeft, bulletFirstLine, 0}));
    }
    fallIdle();
    QVERIFY(m_window->FormatRichEditBullets1->isChecked());

    m_window->FormatRichEditBullets1->trigger();
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
        QVERIFY(!block.textList());
        QCOMPARE(paragraphIndents(block), (ParagraphIndents{plainLeft, 0, 0}));
    }
    fallIdle();
    QVERIFY(!m_window->FormatRichEditBullets1->isChecked());
}

void tst_Form::styleManager_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::newRow("carried") << QString::fromUtf16(kDefaultStyleName) << true;
    QTest::newRow("unknown") << u"Carbone"_s << false;
}

void tst_Form::styleManager()
{
    QFETCH(QString, name);
    QFETCH(bool, found);

    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    const QList<test::Box> shown = test::boxesDuring([&] { QCOMPARE(applyStyle(*qApp, name), found); });
    if (found) {
        QVERIFY(shown.isEmpty());
        QVERIFY(qobject_cast<AmethystStyle *>(QApplication::style()));
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor(u"#ece4f5"_s));
        QCOMPARE(qApp->palette().color(QPalette::Disabled, QPalette::Text), QColor(u"#a99bbb"_s));
        // The pictures of the overflow buttons, made when first drawn, are Fusion's.
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"Fusion"_s));
        for (QStyle::StandardPixmap overflow : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                                QStyle::SP_ToolBarVerticalExtensionButton}) {
            const QIcon icon = QApplication::style()->standardIcon(overflow);
            QVERIFY(!icon.isNull());
            QCOMPARE(icon.pixmap(QSize(16, 16)).toImage(), fusion->standardIcon(overflow).pixmap(QSize(16, 16)).toImage());
        }
    } else {
        QCOMPARE(test::texts(shown), QStringList{u"Style 'Carbone' non trouvé"_s});
        QCOMPARE(shown.value(0).buttons, QStringList{u"OK"_s});
        QVERIFY(!qobject_cast<AmethystStyle *>(QApplication::style()));
        QCOMPARE(qApp->palette().color(QPalette::Window), QApplication::style()->standardPalette().color(QPalette::Window));
    }
}

void tst_Form::frenchTranslations()
{
    QLineEdit line;
    std::unique_ptr<QMenu> menu(line.createStandardContextMenu());
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text().section(u'\t', 0, 0);
    QVERIFY2(texts.contains(u"Co&uper"_s), qPrintable(texts.join(u", ")));
    QVERIFY(texts.contains(u"Tout sélectionner"_s));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Annuler"_s);
}

QTEST_MAIN(tst_Form)
#include "tst_form.moc"
