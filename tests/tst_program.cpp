// The program's main path in the window, driven as a user drives it: start-up
// from a program directory of its own, shutdown however the window closes,
// the page commands, page titles and the tools menu.

#include "collapsiblesplitter.h"
#include "commandlinetools.h"
#include "fieldtable.h"
#include "mainwindow.h"
#include "messages.h"
#include "pagecontrol.h"
#include "richedit.h"
#include "richtextio.h"
#include "rtfwriter.h"
#include "settings.h"
#include "templates.h"
#include "testdialogs.h"
#include "testfiles.h"
#include "valuelisteditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace fusato;
using namespace fusato::test;
using namespace Qt::StringLiterals;

// The field argument handed to the window at start: three values separated by semicolons, which
// the placeholders £0#, £1# and £2# take in that order, so merged() holds "M.", "DUPONT" and
// "Jean".
static const QString kFields = u"M.;DUPONT;Jean"_s;

// A template of page n and what it gives with kFields.
static QString templateHtml(int page)
{
    // The bold around £0# gives the template formatting that plain text drops: the startup test
    // expects the editor to read "Page n : £0# £1# £2#".
    return u"Page %1 : <b>£0#</b> £1# £2#"_s.arg(page);
}

// The preview text expected once templateHtml(page) is merged with kFields; page 3, for instance,
// gives "Page 3 : M. DUPONT Jean".
static QString merged(int page)
{
    return u"Page %1 : M. DUPONT Jean"_s.arg(page);
}

// Lists the MIME formats on the clipboard, or an empty list when there is no MIME data. Tests use
// it to check that a command leaves plain text alone, or leaves the formats as they were.
static QStringList clipboardFormats()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data ? data->formats() : QStringList();
}

// Loads a page's template from a directory through the program's own LoadTemplateFile and returns
// its plain text. A failed load gives "<unreadable>", so it cannot be mistaken for an empty
// template, which gives an empty string.
static QString templateText(int page, const QString &directory)
{
    QTextDocument document;
    return LoadTemplateFile(page, &document, directory) ? document.toPlainText() : u"<unreadable>"_s;
}

// Each test function gets a fresh program directory from init(), and cleanup() destroys the window
// before that directory. Each slot ending in _data supplies the rows of the slot of the same name.
class tst_Program : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startup_data();
    void startup();
    void longTemplateShownFromTop();
    void restoredSettings_data();
    void restoredSettings();
    void malformedGeometry();
    void centredOnFirstShow_data();
    void centredOnFirstShow();
    void shutdown_data();
    void shutdown();
    void shutdownFailures_data();
    void shutdownFailures();
    void unloadableTemplateKept();
    void untouchedUnloadedPagesSayNothing();
    void closeWritesChangedTemplatesOnly_data();
    void closeWritesChangedTemplatesOnly();
    void unwritableFolderKeepsTypedText();

    void buttons_data();
    void buttons();
    void noActivePage();
    void previewDoubleClick_data();
    void previewDoubleClick();
    void fieldDoubleClick_data();
    void fieldDoubleClick();

    void rename_data();
    void rename();
    void renameWriteFails();

    void reworkCommandLine_data();
    void reworkCommandLine();
    void standardCommandLine_data();
    void standardCommandLine();

private:
    // The path is only valid between init() and cleanup(), while m_dir is set.
    QString settingsFile() const { return m_dir->filePath(u"fusato.INI"_s); }
    // The path comes from the program's TemplateFilePath, so tests name the files exactly as the
    // window does; for page 2 the file is fusato_2.rtf.
    QString templateFile(int page) const { return TemplateFilePath(page, m_dir->path()); }
    void writeTemplate(int page, const QString &html);
    QString setting(const QString &section, const QString &key) const;
    bool blockSettingsWrites();
    // The window, created and shown as at the program's start; the boxes
    // shown meanwhile are answered with OK.
    QList<Box> start(const QString &fields = kFields);
    // Closes the window before destroying it, so its close handling, which writes the settings and
    // templates, runs while the test still watches.
    void stop();

    template<typename T>
    T *find(const QString &name) const
    {
        // Searches all descendants of the window by object name; the result is null when none
        // matches.
        return m_window->findChild<T *>(name);
    }
    // A control of a page, which is made when the page first shows.
    template<typename T>
    T *findOnPage(int page, const QString &name) const
    {
        // The visit must come first, because a page's controls do not exist before the page has
        // shown once.
        visit(page);
        return find<T>(name);
    }
    // Declared const because it leaves the tab on show unchanged, even though it switches pages on
    // the way.
    void visit(int page) const;
    // The editor of page n is named "RichEdit" plus n. Its preview repeats the digit, so page 2's
    // preview is "RichEdit22", as the startup rows expect.
    RichEdit *templateEditor(int page) const { return findOnPage<RichEdit>(page, u"RichEdit%1"_s.arg(page)); }
    RichEdit *preview(int page) const { return findOnPage<RichEdit>(page, u"RichEdit%1%1"_s.arg(page)); }

    // Held by pointer so that init() can make a new directory for each test and cleanup() can
    // remove it after the window.
    std::unique_ptr<QTemporaryDir> m_dir; // the program directory
    std::unique_ptr<TForm1> m_window;
    // initTestCase points HOME here, so anything the program keeps under the user's home lands in
    // this folder.
    QTemporaryDir m_home; // where a template that cannot be saved is kept
};

void tst_Program::initTestCase()
{
    // A failed temporary directory would leave HOME pointing nowhere usable, so the whole run
    // stops here.
    QVERIFY(m_home.isValid());
    // XDG_CONFIG_HOME is unset on the next line so that configuration paths fall back on this HOME
    // as well.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qunsetenv("XDG_CONFIG_HOME");
}

void tst_Program::init()
{
    // A new directory per test keeps one test's settings and templates from reaching the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // "garde" is a marker. A test that expects the clipboard left alone compares against it.
    QGuiApplication::clipboard()->setText(u"garde"_s);
}

void tst_Program::cleanup()
{
    // The window goes first, while the directory it was given still exists.
    m_window.reset();
    if (m_dir) {
        // Gives owner read and write back to the settings file, which blockSettingsWrites may have
        // taken away, before the directory is removed.
        QFile::setPermissions(settingsFile(), QFile::ReadOwner | QFile::WriteOwner);
    }
    m_dir.reset();
}

// Writes the template through the program's RTF writer, so the file is in the format start-up
// reads. A failed write fails the running test.
void tst_Program::writeTemplate(int page, const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    QVERIFY(writeBytes(templateFile(page), writeRtf(document)));
}

QString tst_Program::setting(const QString &section, const QString &key) const
{
    // "<absent>" is the default so that a missing key can be told apart from one stored empty;
    // rename's "page 1, empty" row stores an empty title.
    return ReadSettingString(section, key, u"<absent>"_s, settingsFile());
}

// Makes every write of the settings file fail, from an empty one if there
// is none yet.
bool tst_Program::blockSettingsWrites()
{
    // Permissions can only be changed on an existing file, so an [OPTIONS] section alone is
    // written first when there is no file. The result is false if either step fails, and callers
    // wrap it in QVERIFY.
    if (!QFileInfo::exists(settingsFile()) && !writeBytes(settingsFile(), "[OPTIONS]\n"))
        return false;
    return makeUnwritable(settingsFile());
}

QList<Box> tst_Program::start(const QString &fields)
{
    // The settings file and template directory both point into m_dir, so the window reads and
    // writes nothing outside the test's directory.
    TForm1::Startup startup;
    startup.fieldArgument = fields;
    startup.settingsFile = settingsFile();
    startup.templateDirectory = m_dir->path();
    // Construction and show run inside boxesDuring, so the boxes start-up raises are recorded and
    // returned rather than blocking the test.
    return boxesDuring([&] {
        m_window = std::make_unique<TForm1>(startup);
        m_window->show();
    });
}

// Shows the page, as a click on its tab does, then the page on show before.
void tst_Program::visit(int page) const
{
    // Selects the page, then selects back the one that was on show. For page 3 with page 1 on
    // show, the index goes to 2, then back to 0; the page's controls get built and the visible tab
    // does not change.
    QTabWidget *pages = m_window->PageControl1;
    const int shown = pages->currentIndex();
    pages->setCurrentIndex(page - 1);
    pages->setCurrentIndex(shown);
}

void tst_Program::stop()
{
    // close() runs the window's shutdown; reset() then frees it.
    m_window->close();
    m_window.reset();
}

// --- Start-up and shutdown ---------------------------------------------------

void tst_Program::startup_data()
{
    // ini is the raw settings file (empty means none). templates lists the pages given a file.
    // active is the expected zero-based tab, clipboard the expected clipboard text, and focused
    // the expected focus widget's name (empty means none).
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QList<int>>("templates");
    QTest::addColumn<int>("active");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("focused");

    // Nothing is previewed, so the clipboard keeps the marker and nothing takes the focus.
    QTest::newRow("first run") << QByteArray() << QList<int>{} << 0 << u"garde"_s << QString();
    // Page 3 is previewed last, so its merge is left on the clipboard. Page 1 is on show, so its
    // preview RichEdit11 has the focus.
    QTest::newRow("pages 1 and 3") << QByteArray() << QList<int>{1, 3} << 0 << merged(3) << u"RichEdit11"_s;
    // TAB is the zero-based index, so 2 is page 3. The clipboard holds page 4, the last page
    // previewed, and the focus goes to page 3's preview, RichEdit33.
    QTest::newRow("stored page 3") << QByteArray("[OPTIONS]\nTAB=2\n") << QList<int>{1, 2, 3, 4} << 2 << merged(4)
                                   << u"RichEdit33"_s;
    // Page 2 has no template but is still shown, and the focus goes to its empty preview
    // RichEdit22.
    QTest::newRow("stored page without template") << QByteArray("[OPTIONS]\nTAB=1\n") << QList<int>{1, 3} << 1
                                                  << merged(3) << u"RichEdit22"_s;
    // A hand-edited page out of range: the page on show stays.
    QTest::newRow("stored page out of range") << QByteArray("[OPTIONS]\nTAB=7\n") << QList<int>{1, 3} << 2
                                              << merged(3) << u"RichEdit33"_s;
    // With TAB=-1 and no template, the row expects index 3, page 4, no focus and the marker still
    // on the clipboard.
    QTest::newRow("out of range, nothing previewed") << QByteArray("[OPTIONS]\nTAB=-1\n") << QList<int>{} << 3
                                                     << u"garde"_s << QString();
}

// Every stored template is loaded and previewed, the last preview is left on
// the clipboard, then the stored page is shown. The focus is on the preview
// of the page on show once a preview has merged a field. Each template
// editor has its caret at its start, as a document just opened; each preview
// is selected whole, as copied.
void tst_Program::startup()
{
    QFETCH(QByteArray, ini);
    QFETCH(QList<int>, templates);
    QFETCH(int, active);
    QFETCH(QString, clipboard);
    QFETCH(QString, focused);

    // An empty ini leaves no settings file at all, as on a first run.
    if (!ini.isEmpty())
        QVERIFY(writeBytes(settingsFile(), ini));
    for (int page : templates)
        writeTemplate(page, templateHtml(page));

    const QList<Box> boxes = start();
    // No row of this test expects a box at start-up.
    QCOMPARE(texts(boxes), QStringList());
    QCOMPARE(m_window->PageControl1->currentIndex(), active);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    // focusWidget() can be null; an empty name then stands for "no focus".
    QCOMPARE(m_window->focusWidget() ? m_window->focusWidget()->objectName() : QString(), focused);
    // All four pages are checked. A page without a file must have an empty editor and an empty
    // preview.
    for (int page = 1; page <= 4; ++page) {
        const bool stored = templates.contains(page);
        // The bold markup is lost in plain text, so the expected text shows the bare placeholders.
        const QString text = stored ? u"Page %1 : £0# £1# £2#"_s.arg(page) : QString();
        RichEdit *editor = templateEditor(page);
        QCOMPARE(editor->toPlainText(), text);
        // The caret at 0 with no selection is what "just opened" means here.
        QCOMPARE(editor->textCursor().position(), 0);
        QVERIFY(!editor->textCursor().hasSelection());
        QCOMPARE(preview(page)->toPlainText(), stored ? merged(page) : QString());
        // The whole preview is selected, as left by the copy to the clipboard.
        QCOMPARE(preview(page)->textCursor().selectedText(), stored ? merged(page) : QString());
        for (RichEdit *e : {editor, preview(page)}) {
            // The editor and the preview each have a document default font equal to the widget's
            // font, and each is scrolled to its top.
            QCOMPARE(e->document()->defaultFont(), e->font());
            QCOMPARE(e->verticalScrollBar()->value(), 0);
        }
    }
    // The three fields of kFields are read on every row, first run included.
    QCOMPARE(m_window->ValueListEditor1->fieldTable().FieldCount(), 3);
}

// A template longer than its editor shows from its top, its caret at its
// start, and it is not laid out beyond what is on show: a long template must
// not hold up the window. The preview shows from its top too.
void tst_Program::longTemplateShownFromTop()
{
    // 3000 paragraphs, each with a £1# placeholder, make the template far taller than its editor.
    QString html;
    for (int i = 0; i < 3000; ++i)
        html += u"<p>Ligne %1 : £1#</p>"_s.arg(i);
    writeTemplate(2, html);
    // TAB=1 puts page 2, the long one, on show.
    QVERIFY(writeBytes(settingsFile(), "[OPTIONS]\nTAB=1\n"));
    start();
    // The editor must be exposed before its layout and scroll bar mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    RichEdit *editor = templateEditor(2);
    QCOMPARE(editor->textCursor().position(), 0);
    // A line count of 0 in the last block shows that the end of the document was never laid out.
    QCOMPARE(editor->document()->lastBlock().layout()->lineCount(), 0);
    for (RichEdit *e : {editor, preview(2)}) {
        // A maximum above 0 proves the text overflows, so a value of 0 really is the top.
        QVERIFY(e->verticalScrollBar()->maximum() > 0);
        QCOMPARE(e->verticalScrollBar()->value(), 0);
    }
}

void tst_Program::restoredSettings_data()
{
    // titles are the expected tab texts and widths the expected sizedWidth of each page's
    // splitter, pages 1 to 4 in order.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<int>>("widths");

    // First-run defaults: each title is its page number, and the widths are 198 for page 1 and 204
    // for the others.
    QTest::newRow("first run") << QByteArray() << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}
                               << QList<int>{198, 204, 204, 204};
    // In this row, an empty TAB2 title stays empty and a quoted title keeps its blanks. For
    // widths, "0x64" gives 100, "12px" falls back to 204 and "1" is raised to 3, the smallest
    // width. TAB1 to TAB4 under OPTIONS are widths; TAB alone is the active page.
    QTest::newRow("stored") << QByteArray("[TITRE]\nTAB1=Courrier\nTAB2=\nTAB3=\"  Lettre  \"\n"
                                          "[OPTIONS]\nTAB1=300\nTAB2=0x64\nTAB3=12px\nTAB4=1\n")
                            << QStringList{u"Courrier"_s, QString(), u"  Lettre  "_s, u"4"_s}
                            << QList<int>{300, 100, 204, 3};
}

// Titles and editor widths come back from the settings file; an editor
// keeps its smallest width.
void tst_Program::restoredSettings()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, titles);
    QFETCH(QList<int>, widths);

    if (!ini.isEmpty())
        QVERIFY(writeBytes(settingsFile(), ini));
    QCOMPARE(texts(start()), QStringList());
    // Page 1's splitter is JvNetscapeSplitter2, pages 2 and 3 follow in order, and page 4's is
    // JvNetscapeSplitter1.
    const QStringList splitters{u"JvNetscapeSplitter2"_s, u"JvNetscapeSplitter3"_s, u"JvNetscapeSplitter4"_s,
                                u"JvNetscapeSplitter1"_s};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(m_window->PageControl1->tabText(i), titles.at(i));
        QCOMPARE(findOnPage<CollapsibleSplitter>(i + 1, splitters.at(i))->sizedWidth(), widths.at(i));
    }
    // QTRY waits for the layout, after which page 1's editor is as wide as its restored width.
    QTRY_COMPARE(templateEditor(1)->width(), widths.at(0));
}

// A malformed stored geometry is reported, and costs nothing else: the
// fields, titles and widths are set up and the templates previewed.
void tst_Program::malformedGeometry()
{
    // The third part, "x", is not an integer. The title and width sections after it must still be
    // applied.
    QVERIFY(writeBytes(settingsFile(), "[tst_program]\nForm1=10:10:x:600\n[TITRE]\nTAB2=Courrier\n"
                                       "[OPTIONS]\nTAB1=250\n"));
    writeTemplate(1, templateHtml(1));

    const QList<Box> boxes = start();
    // Exactly one box, critical and under the application's title, carries the conversion error.
    QCOMPARE(texts(boxes), QStringList{u"''x'' n'est pas une valeur entière valide."_s});
    QCOMPARE(boxes.first().caption, applicationTitle());
    QCOMPARE(boxes.first().icon, QMessageBox::Critical);

    const FieldTable &fields = m_window->ValueListEditor1->fieldTable();
    QCOMPARE(fields.FieldCount(), 3);
    // FieldValue(1) is the value £1# takes, so numbering starts at 0.
    QCOMPARE(fields.FieldValue(1), u"DUPONT"_s);
    QCOMPARE(m_window->PageControl1->tabText(1), u"Courrier"_s);
    // Page 1's splitter got TAB1=250 despite the geometry error.
    QCOMPARE(findOnPage<CollapsibleSplitter>(1, u"JvNetscapeSplitter2"_s)->sizedWidth(), 250);
    QCOMPARE(preview(1)->toPlainText(), merged(1));
    QCOMPARE(QGuiApplication::clipboard()->text(), merged(1));
}

void tst_Program::centredOnFirstShow_data()
{
    // stored is the geometry written as x:y:width:height; frame is the outer rectangle expected on
    // a 1920 by 1080 screen.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QRect>("frame");
    // (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240.
    QTest::newRow("800 by 600") << u"0:0:800:600"_s << QRect(560, 240, 800, 600);
    // (1920 - 1117) / 2 = 401.5 and (1080 - 585) / 2 = 247.5, which the expected rectangle
    // truncates to 401 and 247.
    QTest::newRow("1117 by 585") << u"120:80:1117:585"_s << QRect(401, 247, 1117, 585);
    // A size larger than the screen is cut down to the whole screen at 0,0.
    QTest::newRow("larger than the screen") << u"5000:-20:3000:2000"_s << QRect(0, 0, 1920, 1080);
}

// Whatever position was stored, the window shows centred on the primary
// screen (1920 by 1080 here) at its stored outer size.
void tst_Program::centredOnFirstShow()
{
    QFETCH(QString, stored);
    QFETCH(QRect, frame);
    // The expected frames hold only for this screen size, so any other screen fails here first.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));

    // The value goes in through the program's own writer, under the same section and key that
    // shutdown writes.
    QVERIFY(WriteSettingString(u"tst_program"_s, u"Form1"_s, stored, settingsFile()));
    start();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // QTRY because the frame may settle only after the window system places the window.
    QTRY_COMPARE(m_window->frameGeometry(), frame);
}

void tst_Program::shutdown_data()
{
    // how says by which route the window closes; active is the tab index left on show before
    // closing.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("active");
    QTest::newRow("close box") << u"close box"_s << 3;
    QTest::newRow("Quitter") << u"Quitter"_s << 3;
    // Ctrl+Q is sent to page 3's preview, and this row leaves page 3 on show.
    QTest::newRow("ctrl+q") << u"ctrl+q"_s << 2;
    // Page 1's preview closes on a double-click without asking, so page 1 is left on show.
    QTest::newRow("double-click on page 1's preview") << u"double-click"_s << 0;
}

// However the window closes, the geometry, the four templates, the four
// editor widths and the active page are kept.
void tst_Program::shutdown()
{
    QFETCH(QString, how);
    QFETCH(int, active);

    writeTemplate(1, templateHtml(1));
    start();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Page 2 had no file. Its new text must reach one at close.
    templateEditor(2)->setPlainText(u"Nouveau modèle"_s);
    // Page 3's splitter is JvNetscapeSplitter4; its 250 must come back as TAB3.
    findOnPage<CollapsibleSplitter>(3, u"JvNetscapeSplitter4"_s)->setSizedWidth(250);
    m_window->PageControl1->setCurrentIndex(active);
    // Lets the tab change and the new width take effect before the frame is read.
    QCoreApplication::processEvents();
    // The frame is read before the close, to compare with the geometry the close stores.
    const QRect frame = m_window->frameGeometry();

    if (how == u"close box") {
        m_window->close();
    } else if (how == u"Quitter") {
        QTest::mouseClick(m_window->Button2, Qt::LeftButton);
    } else if (how == u"ctrl+q") {
        QTest::keyClick(preview(3), Qt::Key_Q, Qt::ControlModifier);
    } else {
        // Any point inside page 1's viewport will do for the double-click.
        QTest::mouseDClick(preview(1)->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    }
    // QTRY because the close may finish after the event that started it.
    QTRY_VERIFY(!m_window->isVisible());

    // The geometry is stored as the frame's x:y:width:height.
    QCOMPARE(setting(u"tst_program"_s, u"Form1"_s),
             u"%1:%2:%3:%4"_s.arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
    QCOMPARE(setting(u"OPTIONS"_s, u"TAB1"_s), u"198"_s);
    QCOMPARE(setting(u"OPTIONS"_s, u"TAB2"_s), u"204"_s);
    QCOMPARE(setting(u"OPTIONS"_s, u"TAB3"_s), u"250"_s);
    QCOMPARE(setting(u"OPTIONS"_s, u"TAB4"_s), u"204"_s);
    QCOMPARE(setting(u"OPTIONS"_s, u"TAB"_s), QString::number(active));
    QCOMPARE(setting(u"TITRE"_s, u"TAB1"_s), u"<absent>"_s); // titles are kept as they change
    // Page 1 was loaded and never touched, yet its text must still read back the same.
    QCOMPARE(templateText(1, m_dir->path()), u"Page 1 : £0# £1# £2#"_s);
    QCOMPARE(templateText(2, m_dir->path()), u"Nouveau modèle"_s);
    // Pages 3 and 4 give an empty string, not "<unreadable>", so a loadable empty template was
    // written for each.
    QCOMPARE(templateText(3, m_dir->path()), QString());
    QCOMPARE(templateText(4, m_dir->path()), QString());
}

void tst_Program::shutdownFailures_data()
{
    // page2Blocked puts a directory where page 2's template file goes, so that write fails as
    // well.
    QTest::addColumn<bool>("page2Blocked");
    QTest::newRow("settings file") << false;
    QTest::newRow("settings file and page 2") << true;
}

// A settings file that cannot be written costs no template: every step is
// tried, and the failures are shown together, each once, in one box.
void tst_Program::shutdownFailures()
{
    QFETCH(bool, page2Blocked);

    writeTemplate(1, templateHtml(1));
    if (page2Blocked)
        QVERIFY(QDir(m_dir->path()).mkdir(u"fusato_2.rtf"_s));
    start();
    templateEditor(1)->setPlainText(u"Modifié"_s);
    templateEditor(3)->setPlainText(u"Troisième"_s);
    // Blocked only after start-up, so only the close's settings writes fail.
    QVERIFY(blockSettingsWrites());

    // The close runs inside boxesDuring so its single report is captured.
    const QList<Box> boxes = boxesDuring([&] { m_window->close(); });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().caption, applicationTitle());
    QCOMPARE(boxes.first().icon, QMessageBox::NoIcon);
    // The failures are joined with CRLF in one text.
    const QStringList messages = boxes.first().text.split(u"\r\n"_s);
    // The settings failure comes first, behind the "FormClose >" prefix.
    QCOMPARE(messages.first(), u"FormClose >Impossible d'écrire dans "_s + settingsFile());
    QCOMPARE(messages.size(), page2Blocked ? 2 : 1);
    if (page2Blocked)
        QVERIFY2(messages.at(1).startsWith(u"Impossible de créer le fichier \""_s + templateFile(2) + u"\". "_s),
                 qPrintable(messages.at(1)));

    QCOMPARE(templateText(1, m_dir->path()), u"Modifié"_s);
    QCOMPARE(templateText(3, m_dir->path()), u"Troisième"_s);
    // Page 4 had no file and still gets one, so the settings failure stopped no template write.
    QVERIFY(QFileInfo(templateFile(4)).isFile());
    // The blocking directory is still there exactly when it was made.
    QCOMPARE(QFileInfo(templateFile(2)).isDir(), page2Blocked);
}

// A template that start-up could not load, and those it did not reach
// after it, are never overwritten.
void tst_Program::unloadableTemplateKept()
{
    // TAB=3 asks for page 4, which start-up never reaches on this test.
    QVERIFY(writeBytes(settingsFile(), "[OPTIONS]\nTAB=3\n"));
    writeTemplate(1, templateHtml(1));
    // Bytes that load neither as RTF nor as text, so loading fails at page 2.
    const QByteArray unreadable = "\xFF\xFE" "abc"; // neither RTF nor text
    QVERIFY(writeBytes(templateFile(2), unreadable));
    writeTemplate(3, templateHtml(3));
    // Page 3's exact bytes, to prove later that the close left them alone.
    const QByteArray page3 = readBytes(templateFile(3));

    // The letter previewed before the error is on the clipboard while the
    // error is shown.
    const QList<Box> atStart = start();
    QCOMPARE(texts(atStart), QStringList{u"Erreur au chargement du flux."_s});
    // Box.clipboard is the clipboard text at the moment the box showed: page 1's merge.
    QCOMPARE(atStart.first().clipboard, merged(1));
    QCOMPARE(preview(1)->toPlainText(), merged(1));
    // Page 3 is never previewed, because loading stopped at page 2.
    QCOMPARE(preview(3)->toPlainText(), QString());
    QCOMPARE(QGuiApplication::clipboard()->text(), merged(1));
    // Page 1 stays on show instead of the stored page 4.
    QCOMPARE(m_window->PageControl1->currentIndex(), 0); // the stored page is not reached either

    // Text typed over the page that failed to load and over the page not reached.
    templateEditor(2)->setPlainText(u"tapé par-dessus"_s);
    templateEditor(3)->setPlainText(u"tapé sur la page 3"_s);
    // stop() runs inside boxesDuring so the close's report is captured.
    const QList<Box> boxes = boxesDuring([&] { stop(); });
    // Both files keep their exact bytes despite the typing.
    QCOMPARE(readBytes(templateFile(2)), unreadable);
    QCOMPARE(readBytes(templateFile(3)), page3);
    QCOMPARE(templateText(1, m_dir->path()), u"Page 1 : £0# £1# £2#"_s);
    // Page 4 had no file, so one is created.
    QVERIFY(QFileInfo(templateFile(4)).isFile());

    // What was typed on pages 2 and 3 is kept beside their files, and the
    // user is told so.
    const auto kept = [&](int page) -> QString { return templateFile(page).chopped(4) + u" - non enregistré.rtf"_s; };
    // Page 2's own file is still unreadable, so only the kept copy holds the typing.
    QCOMPARE(templateText(2, m_dir->path()), u"<unreadable>"_s);
    QTextDocument document;
    QVERIFY(loadRichText(readBytes(kept(2)), &document));
    QCOMPARE(document.toPlainText(), u"tapé par-dessus"_s);
    QVERIFY(loadRichText(readBytes(kept(3)), &document));
    QCOMPARE(document.toPlainText(), u"tapé sur la page 3"_s);
    QCOMPARE(boxes.size(), 1);
    // One message per page, joined by CRLF behind the "FormClose >" prefix. Page 2's says its file
    // failed to load; page 3's says it was not loaded after an earlier page's error.
    QCOMPARE(boxes.first().text,
             u"FormClose >"_s
                 + u"Modèle de la page « 2 » non enregistré : son fichier \"%1\" n'a pas pu être chargé au "
                   "démarrage, il n'a pas été remplacé. Votre texte a été gardé dans \"%2\".\r\n"_s
                       .arg(templateFile(2), kept(2))
                 + u"Modèle de la page « 3 » non enregistré : son fichier \"%1\" n'a pas été chargé au "
                   "démarrage, après l'erreur d'une page précédente, il n'a pas été remplacé. Votre texte a été "
                   "gardé dans \"%2\"."_s.arg(templateFile(3), kept(3)));
}

// Nothing typed on a page that start-up did not load, nothing said at close.
void tst_Program::untouchedUnloadedPagesSayNothing()
{
    // Page 1 fails to load, so page 2 is never loaded either.
    QVERIFY(writeBytes(templateFile(1), "\xFF\xFE" "abc"));
    writeTemplate(2, templateHtml(2));
    QCOMPARE(texts(start()), QStringList{u"Erreur au chargement du flux."_s});
    // Nothing was typed, so the close raises no box.
    QVERIFY(boxesDuring([&] { stop(); }).isEmpty());
    // No kept copy is written in the folder either.
    QCOMPARE(QDir(m_dir->path()).entryList({u"*non enregistré*"_s}), QStringList());
}

// A template as a word processor writes it, with what the editor does not
// carry: a header, a footer and a footnote.
static const QByteArray kWordTemplate =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
    "{\\header \\pard En-t\\'eate du cabinet\\par}{\\footer \\pard Pied de page\\par}"
    "\\pard\\f0\\fs20 Cher {\\b \\'a31#}{\\footnote \\pard Note\\par}, bonjour\\par}";

void tst_Program::closeWritesChangedTemplatesOnly_data()
{
    // edit names what is done to page 1 before the close; written says whether the close must
    // write its file.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("written");
    QTest::newRow("untouched") << u"nothing"_s << false;
    // Typing then undoing, typing then erasing and bolding twice each bring the text back to what
    // was loaded, so none of them counts as a change.
    QTest::newRow("typed, then undone") << u"typed, undone"_s << false;
    QTest::newRow("typed, then erased") << u"typed, erased"_s << false;
    QTest::newRow("bold twice") << u"bold twice"_s << false;
    // The file is replaced on disk while the window is open; the close must not overwrite it.
    QTest::newRow("another copy saved meanwhile") << u"other copy"_s << false;
    QTest::newRow("typed") << u"typed"_s << true;
    QTest::newRow("bold") << u"bold"_s << true;
    QTest::newRow("field double-clicked") << u"field"_s << true;
    QTest::newRow("all deleted") << u"deleted"_s << true;
    // Saved with "Enregistrer" and unchanged since; the close must not write again.
    QTest::newRow("typed and saved") << u"saved"_s << true;
}

// A close writes back only the templates the user changed: an untouched one
// keeps its bytes, with what the editor does not carry, and another copy's
// save of it stands. A template that a save replaces is kept as the backup.
void tst_Program::closeWritesChangedTemplatesOnly()
{
    QFETCH(QString, edit);
    QFETCH(bool, written);

    // Raw word-processor bytes, so their header, footer and footnote are on disk but not in the
    // editor.
    QVERIFY(writeBytes(templateFile(1), kWordTemplate));
    start();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Page 1 on show and its editor focused, so the key clicks reach it.
    m_window->PageControl1->setCurrentIndex(0);
    RichEdit *editor = templateEditor(1);
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    // The bytes the other copy saves on disk.
    const QByteArray otherCopy = "{\\rtf1\\ansi Enregistr\\'e9 par l'autre copie\\par}";

    if (edit.startsWith(u"typed")) {
        // The caret is at the start after start-up, so "x" goes before "Cher".
        QTest::keyClicks(editor, u"x"_s);
        if (edit == u"typed, undone")
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        else if (edit == u"typed, erased")
            QTest::keyClick(editor, Qt::Key_Backspace);
    } else if (edit.startsWith(u"bold")) {
        // Four Shift+Right from position 0 select "Cher".
        for (int i = 0; i < 4; ++i) // "Cher"
            QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
        // The second Ctrl+B takes the bold back off.
        if (edit == u"bold twice")
            QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
    } else if (edit == u"field") {
        // Called directly, it inserts field 1's placeholder at the caret.
        m_window->ValueListEditor1DblClick();
    } else if (edit == u"deleted") {
        // Select all, then Delete, leaving an empty template.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
    } else if (edit == u"other copy") {
        QVERIFY(writeBytes(templateFile(1), otherCopy));
    } else if (edit == u"saved") {
        QTest::keyClicks(editor, u"x"_s);
        // One box with the saved message. The save kept the replaced bytes as the ".bak" backup.
        QCOMPARE(texts(boxesDuring([&] { QTest::mouseClick(m_window->btn_save, Qt::LeftButton); })),
                 QStringList{TemplateSavedMessage(1)});
        QCOMPARE(readBytes(templateFile(1) + u".bak"_s), kWordTemplate);
        // The backup is overwritten with a marker, so a second write at close would show by
        // replacing it.
        QVERIFY(writeBytes(templateFile(1) + u".bak"_s, "sauvegarde"));
    }
    // What the editor holds just before the close; a written file must read back as this.
    const QString typed = editor->toPlainText();
    // None of the rows expects a box at close.
    QCOMPARE(texts(boxesDuring([&] { stop(); })), QStringList());

    const QString backup = templateFile(1) + u".bak"_s;
    if (edit == u"other copy") {
        QCOMPARE(readBytes(templateFile(1)), otherCopy);
    } else if (!written) {
        QCOMPARE(readBytes(templateFile(1)), kWordTemplate);
        QVERIFY(!QFileInfo::exists(backup));
    } else {
        // Written: the file's text equals the editor's.
        QCOMPARE(templateText(1, m_dir->path()), typed);
        // A close after "Enregistrer" with nothing changed since leaves the
        // file, and so its backup, alone.
        QCOMPARE(readBytes(backup), edit == u"saved" ? QByteArray("sauvegarde") : kWordTemplate);
    }
}

// A folder that cannot be written at a close: each template typed into is
// kept where it can be written, and the box says so, and where.
void tst_Program::unwritableFolderKeepsTypedText()
{
    // Page 1 has a file; page 3 has none and gets typed text.
    writeTemplate(1, templateHtml(1));
    start();
    templateEditor(1)->setPlainText(u"Tapé sur la page 1"_s);
    templateEditor(3)->setPlainText(u"Tapé sur la page 3"_s);

    // Read-only; where that does not bind (root, Windows), gone.
    const QString folder = m_dir->path();
    // The permissions to give back to the folder afterwards.
    const QFileDevice::Permissions writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Takes write permission off the folder for its owner.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QString probe = folder + u"/probe"_s;
    // The probe shows whether the permission binds. When the probe write succeeds, the folder is
    // renamed away instead, so its path no longer exists at the close.
    const bool readOnly = !writeBytes(probe, "x");
    const QString moved = folder + u"-ailleurs"_s;
    if (!readOnly) {
        QVERIFY(QFile::remove(probe));
        QVERIFY(QFile::setPermissions(folder, writable));
        QVERIFY(QDir().rename(folder, moved));
    }
    // The close runs with the folder unwritable or gone, and the folder is restored right after,
    // whichever way was used.
    const QList<Box> boxes = boxesDuring([&] { stop(); });
    if (readOnly)
        QVERIFY(QFile::setPermissions(folder, writable));
    else
        QVERIFY(QDir().rename(moved, folder));

    QCOMPARE(boxes.size(), 1);
    // The box lines are split on CRLF.
    QStringList lines = boxes.first().text.split(u"\r\n"_s);
    QVERIFY2(lines.first().startsWith(u"FormClose >"_s), qPrintable(lines.first()));
    // The prefix is stripped from the first line so every line can be matched alike.
    lines.first().remove(0, u"FormClose >"_s.size());
    int kept = 0;
    for (const int page : {1, 3}) {
        // The fixed part of each page's line. The rest, up to the kept path, is not pinned down
        // here.
        const QString prefix = u"Modèle de la page « %1 » non enregistré : Impossible de créer le fichier \"%2\". "_s
                                   .arg(page).arg(templateFile(page));
        const auto line = std::find_if(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.startsWith(prefix); });
        QVERIFY2(line != lines.cend(), qPrintable(lines.join(u'\n')));
        // Captures the path in quotes at the end of the line, where the text was kept.
        const QRegularExpressionMatch where =
            QRegularExpression(u"\\. Votre texte a été gardé dans \"([^\"]+)\"\\.$"_s).match(*line);
        QVERIFY2(where.hasMatch(), qPrintable(*line));
        const QString copy = where.captured(1);
        // The copy lies outside the unwritable folder.
        QVERIFY2(!copy.startsWith(folder), qPrintable(copy));
        QVERIFY(copy.endsWith(u"fusato_%1 - non enregistré.rtf"_s.arg(page)));
        QTextDocument document;
        QVERIFY(loadRichText(readBytes(copy), &document));
        QCOMPARE(document.toPlainText(), u"Tapé sur la page %1"_s.arg(page));
        // Each copy is removed once checked; kept counts the pages that passed.
        QVERIFY(QFile::remove(copy));
        ++kept;
    }
    // Both typed pages must have a line and a loadable copy.
    QCOMPARE(kept, 2);
    // Page 1's original file is unchanged.
    QCOMPARE(templateText(1, folder), u"Page 1 : £0# £1# £2#"_s);
}

// --- Page commands -----------------------------------------------------------

void tst_Program::buttons_data()
{
    // Four pages times three buttons give twelve rows.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    for (int page = 1; page <= 4; ++page) {
        for (const QString &button : {u"btn_visu"_s, u"btn_copy"_s, u"btn_save"_s})
            QTest::addRow("page %d, %s", page, qPrintable(button)) << page << button;
    }
}

// "Aperçu", "Copier" and "Enregistrer" act on the page on show, and on it alone.
void tst_Program::buttons()
{
    QFETCH(int, page);
    QFETCH(QString, button);

    for (int p = 1; p <= 4; ++p)
        writeTemplate(p, templateHtml(p));
    start();
    // Puts the page under test on show.
    m_window->PageControl1->setCurrentIndex(page - 1);
    RichEdit *editor = templateEditor(page);
    // The editor now differs from the stored template, while the preview still shows merged(page).
    editor->setHtml(u"Cher <b>£1#</b>"_s);
    // The marker again, since start-up left the last preview on the clipboard.
    QGuiApplication::clipboard()->setText(u"garde"_s);
    // The modification time of another page's file, page 2's when page 1 is under test, page 1's
    // otherwise, to prove the button wrote nothing else.
    const QDateTime written = QFileInfo(templateFile(page == 1 ? 2 : 1)).lastModified();

    const QList<Box> boxes = boxesDuring([&] { QTest::mouseClick(find<QToolButton>(button), Qt::LeftButton); });
    if (button == u"btn_visu") {
        QCOMPARE(texts(boxes), QStringList());
        // "Aperçu" merges the edited template, £1# giving DUPONT, and copies the result.
        QCOMPARE(preview(page)->toPlainText(), u"Cher DUPONT"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"Cher DUPONT"_s);
    } else if (button == u"btn_copy") {
        // The preview as it stands, not merged anew from the edited template.
        QCOMPARE(texts(boxes), QStringList());
        QCOMPARE(QGuiApplication::clipboard()->text(), merged(page));
        // The copy carries an RTF format as well as plain text.
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(u"text/rtf"_s));
        QCOMPARE(preview(page)->textCursor().selectedText(), merged(page));
    } else {
        QCOMPARE(texts(boxes), QStringList{TemplateSavedMessage(page)});
        // "Enregistrer" writes the edited template, and leaves the clipboard marker alone.
        QCOMPARE(templateText(page, m_dir->path()), u"Cher £1#"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"garde"_s);
    }
    // The other pages keep their start-up previews.
    for (int p = 1; p <= 4; ++p) {
        if (p != page)
            QCOMPARE(preview(p)->toPlainText(), merged(p));
    }
    QCOMPARE(QFileInfo(templateFile(page == 1 ? 2 : 1)).lastModified(), written);
    // The page under test stays on show.
    QCOMPARE(m_window->PageControl1->currentIndex(), page - 1);
}

// Without a page on show (here: every tab removed), the buttons and the
// field double-click do nothing, silently.
void tst_Program::noActivePage()
{
    start();
    // With every tab removed, currentIndex() is -1: no page on show.
    m_window->PageControl1->clear();
    QCOMPARE(m_window->PageControl1->currentIndex(), -1);
    QGuiApplication::clipboard()->setText(u"garde"_s);

    const QList<Box> boxes = boxesDuring([&] {
        for (QToolButton *button : {m_window->btn_visu, m_window->btn_copy, m_window->btn_save})
            QTest::mouseClick(button, Qt::LeftButton);
        ValueListEditor *grid = m_window->ValueListEditor1;
        // Double-clicks the value cell of row 1 in the field grid.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                           grid->visualRect(grid->model()->index(1, 1)).center());
    });
    QCOMPARE(texts(boxes), QStringList());
    QCOMPARE(QGuiApplication::clipboard()->text(), u"garde"_s);
    for (int page = 1; page <= 4; ++page)
        QCOMPARE(templateEditor(page)->toPlainText(), QString());
    // No file at all was written in the program directory.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
}

void tst_Program::previewDoubleClick_data()
{
    // answer is handed to boxesDuring for the "Fermer ?" box; closes says whether the window must
    // end up hidden.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    // Page 1 shows no box, so its answer is never used.
    QTest::newRow("page 1") << 1 << QString() << true;
    QTest::newRow("page 2, OK") << 2 << u"OK"_s << true;
    QTest::newRow("page 3, Escape") << 3 << u"Escape"_s << false;
    QTest::newRow("page 4, Annuler") << 4 << u"Annuler"_s << false;
}

// A double-click on a preview copies it, then closes the window: page 1 at
// once, the others once "Fermer ?" is answered OK.
void tst_Program::previewDoubleClick()
{
    QFETCH(int, page);
    QFETCH(QString, answer);
    QFETCH(bool, closes);

    for (int p = 1; p <= 4; ++p)
        writeTemplate(p, templateHtml(p));
    start();
    m_window->PageControl1->setCurrentIndex(page - 1);
    QGuiApplication::clipboard()->setText(u"garde"_s);

    // The double-click on the preview runs inside boxesDuring, which answers the confirmation with
    // answer.
    const QList<Box> boxes = boxesDuring(
        [&] { QTest::mouseDClick(preview(page)->viewport(), Qt::LeftButton, {}, QPoint(20, 10)); }, answer);
    if (page == 1) {
        QCOMPARE(boxes.size(), 0);
    } else {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().caption, u"Confirmer"_s);
        QCOMPARE(boxes.first().text, u"Fermer ?"_s);
        QCOMPARE(boxes.first().icon, QMessageBox::Question);
        QCOMPARE(boxes.first().buttons, (QStringList{u"OK"_s, u"Annuler"_s}));
    }
    // The copy happens before the question, whatever the answer.
    QCOMPARE(QGuiApplication::clipboard()->text(), merged(page));
    QTRY_COMPARE(m_window->isVisible(), !closes);
    // Closing ran the shutdown.
    QCOMPARE(setting(u"OPTIONS"_s, u"TAB"_s), closes ? QString::number(page - 1) : u"<absent>"_s);
    if (!closes)
        QCOMPARE(preview(page)->textCursor().selectedText(), merged(page));
}

void tst_Program::fieldDoubleClick_data()
{
    // where is what the double-click hits, keys the modifiers held, selectionStart and
    // selectionEnd the template selection, result the expected template and previewed the expected
    // merge.
    QTest::addColumn<QString>("where");
    QTest::addColumn<Qt::KeyboardModifiers>("keys");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionEnd");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("previewed");

    // The template is "Cher XXX, a bientot"; field 1 is on the current row.
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Position 5 is just after "Cher ". The four characters "£1# " go in there, and the caret ends
    // at 9.
    QTest::newRow("value cell, at the caret") << u"value cell"_s << none << 5 << 5 << u"Cher £1# XXX, a bientot"_s
                                              << u"Cher DUPONT XXX, a bientot"_s;
    // Positions 5 to 8 cover "XXX", which the placeholder replaces.
    QTest::newRow("value cell, over a selection") << u"value cell"_s << none << 5 << 8 << u"Cher £1# , a bientot"_s
                                                  << u"Cher DUPONT , a bientot"_s;
    // "Cher XXX, a bientot" is 19 characters long, so 19 is its end.
    QTest::newRow("title row") << u"title row"_s << none << 19 << 19 << u"Cher XXX, a bientot£1# "_s
                               << u"Cher XXX, a bientotDUPONT "_s;
    // The double-click hits row 2's key cell, and the row still expects field 1's placeholder, at
    // position 0.
    QTest::newRow("key cell of another row") << u"key cell"_s << none << 0 << 0 << u"£1# Cher XXX, a bientot"_s
                                             << u"DUPONT Cher XXX, a bientot"_s;
    // With Ctrl held, the optional placeholder.
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // With Ctrl held, the five characters "£1?# " go in; the preview still merges them to DUPONT.
    QTest::newRow("Ctrl, value cell") << u"value cell"_s << ctrl << 5 << 8 << u"Cher £1?# , a bientot"_s
                                      << u"Cher DUPONT , a bientot"_s;
    QTest::newRow("Ctrl, title row") << u"title row"_s << ctrl << 19 << 19 << u"Cher XXX, a bientot£1?# "_s
                                     << u"Cher XXX, a bientotDUPONT "_s;
    QTest::newRow("Ctrl, key cell of another row") << u"key cell"_s << ctrl << 0 << 0
                                                   << u"£1?# Cher XXX, a bientot"_s << u"DUPONT Cher XXX, a bientot"_s;
}

// A double-click on the field list puts the placeholder of the current row
// in place of the template's selection, keeps it out of the undo history,
// and previews the page.
void tst_Program::fieldDoubleClick()
{
    QFETCH(QString, where);
    QFETCH(Qt::KeyboardModifiers, keys);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionEnd);
    QFETCH(QString, result);
    QFETCH(QString, previewed);

    start();
    m_window->PageControl1->setCurrentIndex(1);
    RichEdit *editor = templateEditor(2);
    editor->setFocus();
    // The typing fills the undo history, which is checked next to be non-empty.
    QTest::keyClicks(editor, u"Cher XXX, a bientot"_s);
    QVERIFY(editor->document()->isUndoAvailable());
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(selectionStart);
    cursor.setPosition(selectionEnd, QTextCursor::KeepAnchor);
    // Sets the selection from the row onto the editor.
    editor->setTextCursor(cursor);

    ValueListEditor *grid = m_window->ValueListEditor1;
    // The centre of a grid cell, in the grid viewport's coordinates.
    const auto cell = [grid](int row, int column) {
        return grid->visualRect(grid->model()->index(row, column)).center();
    };
    // A single click on row 1's value cell makes field 1 the current row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(1, 1)); // field 1 current
    QCOMPARE(grid->CurrentFieldNumber(), 1);
    if (where == u"value cell")
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, keys, cell(1, 1));
    else if (where == u"title row")
        QTest::mouseDClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, keys, QPoint(60, 5));
    else
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, keys, cell(2, 0));

    // The inserted length: "£1# " is 4 characters, "£1?# " is 5.
    const int inserted = keys ? 5 : 4;
    QCOMPARE(editor->toPlainText(), result);
    // The caret lands just after the insertion, with nothing selected.
    QCOMPARE(editor->textCursor().position(), selectionStart + inserted);
    QVERIFY(!editor->textCursor().hasSelection());
    // Undo is no longer available at all, for the typed text as much as for the insertion.
    QVERIFY(!editor->document()->isUndoAvailable());
    QCOMPARE(preview(2)->toPlainText(), previewed);
    // The page is previewed again, and the merge copied.
    QCOMPARE(QGuiApplication::clipboard()->text(), previewed);
    QCOMPARE(m_window->PageControl1->currentIndex(), 1);

    // Undo has nothing left to take back.
    editor->setFocus();
    // Ctrl+Z in the focused editor must leave the text as it is.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->toPlainText(), result);
}

// --- Page titles -------------------------------------------------------------

struct TitleDialog
{
    // The dialog's window title.
    QString caption;
    // The label text above the line edit.
    QString prompt;
    // The text preselected in the line edit when the dialog opens.
    QString selected;
    // The line edit's maxLength.
    int maxLength = 0;
    // The texts of the dialog's buttons, in their order.
    QStringList buttons;
};

// Runs action; the title dialog it opens is read, typed into, and closed
// with answer ("OK", "Annuler" or "Escape").
static TitleDialog titleDialogDuring(const std::function<void()> &action, const std::optional<QString> &typed,
                                     const QString &answer)
{
    // The dialog's exec blocks inside action(), so a timer polling every 10 ms handles it from
    // within that event loop.
    TitleDialog seen;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Only a visible QInputDialog that is the active modal widget is handled.
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        // The "answered" property makes each dialog handled once, since the timer keeps firing
        // while the keys below are processed.
        if (!dialog || dialog->property("answered").toBool() || !dialog->isVisible())
            return;
        dialog->setProperty("answered", true);
        auto *line = dialog->findChild<QLineEdit *>();
        seen.caption = dialog->windowTitle();
        seen.prompt = dialog->labelText();
        // Read before typing, so it is what the dialog preselected.
        seen.selected = line->selectedText();
        seen.maxLength = line->maxLength();
        for (QAbstractButton *button : dialog->findChild<QDialogButtonBox *>()->buttons())
            seen.buttons << button->text();
        // No value types nothing. An empty string sends Backspace, clearing the preselected text;
        // any other text is typed over the selection.
        if (typed) {
            if (typed->isEmpty())
                QTest::keyClick(line, Qt::Key_Backspace);
            else
                QTest::keyClicks(line, *typed);
        }
        // Return accepts. Escape rejects. Anything else clicks the Cancel button.
        if (answer == u"OK")
            QTest::keyClick(line, Qt::Key_Return);
        else if (answer == u"Escape")
            QTest::keyClick(line, Qt::Key_Escape);
        else
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    // The timer lives only as long as this function, so it stops when action() returns.
    timer.start();
    action();
    return seen;
}

void tst_Program::rename_data()
{
    // typed is what to type (none: nothing); title is the expected tab text; stored is the
    // expected settings value, "<absent>" when none is written.
    QTest::addColumn<int>("page");
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stored");

    QTest::newRow("page 3") << 3 << std::optional(u"Courrier"_s) << u"OK"_s << u"Courrier"_s << u"Courrier"_s;
    // Backspace clears the preselected "1", so the title and the stored value are empty.
    QTest::newRow("page 1, empty") << 1 << std::optional(QString()) << u"OK"_s << QString() << QString();
    QTest::newRow("blanks kept") << 2 << std::optional(u"  Lettre  "_s) << u"OK"_s << u"  Lettre  "_s
                                 << u"  Lettre  "_s;
    // Nothing typed and OK: the page number is still written as the title.
    QTest::newRow("unchanged, OK") << 4 << std::optional<QString>() << u"OK"_s << u"4"_s << u"4"_s;
    // 300 characters are typed, and the line edit's 255 limit keeps the first 255.
    QTest::newRow("at most 255 characters") << 2 << std::optional(QString(300, u'a')) << u"OK"_s
                                            << QString(255, u'a') << QString(255, u'a');
    // Annuler and Escape leave the tab's number and write no settings file.
    QTest::newRow("Annuler") << 4 << std::optional(u"Autre"_s) << u"Annuler"_s << u"4"_s << u"<absent>"_s;
    QTest::newRow("Escape") << 1 << std::optional(u"Autre"_s) << u"Escape"_s << u"1"_s << u"<absent>"_s;
}

// The first entry of a page's menu renames the page; the title shows at once,
// is written straight away and comes back at the next start.
void tst_Program::rename()
{
    QFETCH(int, page);
    QFETCH(std::optional<QString>, typed);
    QFETCH(QString, answer);
    QFETCH(QString, title);
    QFETCH(QString, stored);

    start();
    // Page 1's menu entry is named "itre1"; the others follow the "ITRE%1" pattern.
    const QString entry = page == 1 ? u"itre1"_s : u"ITRE%1"_s.arg(page);
    // The entry is found after its page has shown, then triggered with the dialog handled by
    // titleDialogDuring.
    const TitleDialog dialog = titleDialogDuring([&] { findOnPage<QAction>(page, entry)->trigger(); }, typed, answer);
    QCOMPARE(dialog.caption, u"TITRE"_s);
    QCOMPARE(dialog.prompt, u"Entrez un nouveau titre pour la page %1"_s.arg(page));
    // The current title, the page number, is preselected.
    QCOMPARE(dialog.selected, QString::number(page));
    QCOMPARE(dialog.maxLength, 255);
    QCOMPARE(dialog.buttons, (QStringList{u"OK"_s, u"Annuler"_s}));

    QCOMPARE(m_window->PageControl1->tabText(page - 1), title);
    QCOMPARE(setting(u"TITRE"_s, u"TAB%1"_s.arg(page)), stored);
    // A cancelled dialog leaves no settings file at all.
    if (stored == u"<absent>")
        QVERIFY(!QFileInfo::exists(settingsFile()));

    // A second window reads the same settings file; the title must come back.
    m_window.reset();
    start();
    QCOMPARE(m_window->PageControl1->tabText(page - 1), title);
}

// A title that cannot be written goes to the error box; the tab keeps it.
void tst_Program::renameWriteFails()
{
    // Writes are blocked only after start-up.
    start();
    QVERIFY(blockSettingsWrites());
    QList<Box> boxes;
    // boxesDuring runs inside the title dialog's action, so the timer answers the dialog and
    // boxesDuring records the box that follows the OK.
    titleDialogDuring([&] { boxes = boxesDuring([&] { findOnPage<QAction>(3, u"ITRE3"_s)->trigger(); }); },
                      u"Courrier"_s, u"OK"_s);
    QCOMPARE(texts(boxes), QStringList{errorBoxText(u"Impossible d'écrire dans "_s + settingsFile())});
    QCOMPARE(boxes.first().icon, QMessageBox::Critical);
    // The tab keeps the new title although it was not written.
    QCOMPARE(m_window->PageControl1->tabText(2), u"Courrier"_s);
    QCOMPARE(setting(u"TITRE"_s, u"TAB3"_s), u"<absent>"_s);
}

// --- Command-line tools ------------------------------------------------------

static const QString kNoField =
    u"Le traitement de la ligne de commande se fait dans le presse papier\r\n\r\n"
    u"FUSATO n'a pas trouvé de champ au format \"£CHAMP:KERBALO#\" dans le presse papier !"_s;
// The message shown before the reworked line, which follows it directly in the box.
static const QString kReworked =
    u"La ligne de commande correctement mise en forme est actuellemnt dans le presse papier\r\n\r\n"
    u"Vous pouver la recoller dans le raccourci KERBALO de la passerelle.(CTRL+V)\r\n\r\n"_s;

void tst_Program::reworkCommandLine_data()
{
    // kind is "text", "rich", "picture" or "empty"; anything else clears the clipboard.
    QTest::addColumn<QString>("kind"); // what the clipboard holds
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result"); // empty: the warning

    // The blank between fields stays, and the whole is put between quotes.
    QTest::newRow("fields with a blank between") << u"text"_s << u"£NOM# £PRENOM#"_s << u"\"£NOM# £PRENOM#\""_s;
    // A pound sign, a blank and a hash become "£;#".
    QTest::newRow("pound, blank, hash") << u"text"_s << u"£ #"_s << u"\"£;#\""_s;
    // Each "£#" becomes "£;#".
    QTest::newRow("pound, hash, twice") << u"text"_s << u"£#£#"_s << u"\"£;#£;#\""_s;
    // A text that already starts with a quote is left as it is, with no closing quote added.
    QTest::newRow("already quoted") << u"text"_s << u"\"£[SG:nom]#;£[SG:ville]#"_s
                                    << u"\"£[SG:nom]#;£[SG:ville]#"_s;
    // The rich clipboard is reworked from its text part.
    QTest::newRow("rich text") << u"rich"_s << u"£NOM#£#"_s << u"\"£NOM#£;#\""_s;
    // No pound sign: the warning.
    QTest::newRow("no pound sign") << u"text"_s << u"NOM;PRENOM"_s << QString();
    QTest::newRow("empty") << u"empty"_s << QString() << QString();
    QTest::newRow("picture alone") << u"picture"_s << QString() << QString();
}

// "Mise en forme de la ligne de commande" reworks the clipboard's text and
// puts it back as plain text alone, or warns and leaves the clipboard be.
void tst_Program::reworkCommandLine()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, result);

    start();
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (kind == u"text") {
        clipboard->setText(text);
    } else if (kind == u"rich") {
        // The clipboard takes ownership of the MIME data once it is set.
        auto *data = new QMimeData;
        data->setHtml(u"<b>"_s + text + u"</b>"_s);
        data->setText(text);
        // An RTF format beside the text, which a reworked result must not keep.
        data->setData(u"text/rtf"_s, "{\\rtf1 x}");
        clipboard->setMimeData(data);
    } else if (kind == u"picture") {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        clipboard->setImage(picture);
    } else {
        clipboard->clear();
    }
    // The formats before the command, to check that a warning leaves them as they were.
    const QStringList formatsBefore = clipboardFormats();

    const QList<Box> boxes = boxesDuring([&] { m_window->Miseenformedelalignedecommande1->trigger(); });
    QCOMPARE(boxes.size(), 1);
    if (result.isEmpty()) {
        QCOMPARE(boxes.first().caption, u"Avertissement"_s);
        QCOMPARE(boxes.first().icon, QMessageBox::Warning);
        QCOMPARE(boxes.first().text, kNoField);
        // On a warning the formats and the text are unchanged; for the picture and empty rows, the
        // text is empty.
        QCOMPARE(clipboardFormats(), formatsBefore);
        QCOMPARE(clipboard->text(), text);
    } else {
        QCOMPARE(boxes.first().caption, u"Informations"_s);
        QCOMPARE(boxes.first().icon, QMessageBox::Information);
        QCOMPARE(boxes.first().text, kReworked + result);
        QCOMPARE(clipboard->text(), result);
        // A reworked line is left as plain text alone.
        QCOMPARE(clipboardFormats(), QStringList{u"text/plain"_s});
    }
    // Either box has a single OK button.
    QCOMPARE(boxes.first().buttons, QStringList{u"OK"_s});
}

void tst_Program::standardCommandLine_data()
{
    // entry is the action's object name, line its index in standardCommandLines(), fields the
    // number of pound signs in that line.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("fields");
    QTest::newRow("seven fields") << u"NM1"_s << 0 << 7;
    QTest::newRow("seventeen fields") << u"NM2"_s << 1 << 17;
}

// Each entry of "Lignes de commandes standards" copies its own line, as
// plain text, then says "Copié".
void tst_Program::standardCommandLine()
{
    QFETCH(QString, entry);
    QFETCH(int, line);
    QFETCH(int, fields);

    start();
    QAction *action = find<QAction>(entry);
    const QString expected = standardCommandLines().at(line);
    // The menu entry shows its own line as its text.
    QCOMPARE(action->text(), expected);
    const QList<Box> boxes = boxesDuring([&] { action->trigger(); });
    QCOMPARE(texts(boxes), QStringList{u"Copié"_s});
    QCOMPARE(boxes.first().caption, applicationTitle());
    QCOMPARE(boxes.first().icon, QMessageBox::NoIcon);
    QClipboard *clipboard = QGuiApplication::clipboard();
    QCOMPARE(clipboard->text(), expected);
    // The copied line is plain text alone.
    QCOMPARE(clipboardFormats(), QStringList{u"text/plain"_s});
    QVERIFY(expected.startsWith(u'"') && expected.endsWith(u'"'));
    // The pound signs in the line, one per field, number 7 or 17.
    QCOMPARE(expected.count(u'£'), fields);
}

// QTEST_MAIN creates the QApplication that the widgets and the clipboard need, then runs the test
// functions.
QTEST_MAIN(tst_Program)
#include "tst_program.moc"
