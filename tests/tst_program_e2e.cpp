// The real program on a private X server, driven and read from outside as
// the practice software and the user's other programs meet it: started with
// the patient's fields from a program directory of its own, keys and clicks
// sent with xdotool, the clipboard read with xclip, the files read back.

#include "richtextio.h"
#include "settings.h"
#include "testfiles.h"
#include "testprocesses.h"
#include "xvfbserver.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <memory>

#include <csignal>
#include <sys/types.h>

using namespace fusato::test;
using namespace Qt::StringLiterals;

static const QString kFields = u"M.;DUPONT;Jean"_s;
static const QString kWindowTitle = u"Fusato 1.0 pour Kerbalo"_s;

// The templates, in RTF as a word processor writes them, and what they give
// with kFields.
static QByteArray templateRtf(int page)
{
    switch (page) {
    case 1:
        return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
               "\\f0\\fs20 Bonjour {\\b \\'a30#} \\'a31# \\'a32#, page 1\\par}";
    case 2:
        return "{\\rtf1\\ansi\\ansicpg1252 Madame {\\i \\'a31#}, page 2\\par}";
    case 4:
        return "{\\rtf1\\ansi\\ansicpg1252 Docteur \\'a31#, page 4\\par}";
    default:
        return "{\\rtf1\\ansi\\ansicpg1252 Cher \\'a32# {\\b \\'a31#}, page 3\\par}";
    }
}

// As the settings file keeps a window's rectangle.
static QString describe(const QRect &rect)
{
    return u"%1:%2:%3:%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

static QString merged(int page)
{
    switch (page) {
    case 1:
        return u"Bonjour M. DUPONT Jean, page 1"_s;
    case 2:
        return u"Madame DUPONT, page 2"_s;
    case 4:
        return u"Docteur DUPONT, page 4"_s;
    default:
        return u"Cher Jean DUPONT, page 3"_s;
    }
}

class tst_ProgramE2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();

    void startCopiesAndQuitSaves();
    void geometryKeptOverStarts();
    void restartShowsStoredPage();
    void previewDoubleClickClosesAndKeepsTheLetter();
    void unwritableSettingsKeepTemplates();
    void sessionEndKeepsTypedText_data();
    void sessionEndKeepsTypedText();
    void displayLossKeepsTypedText();
    void usageBoxCentred();
    void keysOnly();

private:
    QString programPath(const QString &name) const { return m_dir->filePath(name); }
    QString settingsFile() const { return programPath(u"fusato.INI"_s); }
    QString setting(const QString &section, const QString &key) const
    {
        return fusato::ReadSettingString(section, key, u"<absent>"_s, settingsFile());
    }
    bool writeTemplate(int page);
    QString templateText(int page) const;

    QByteArray xdotool(const QStringList &arguments, int *exitCode = nullptr) const
    {
        return runProgram(m_display->environment(), u"xdotool"_s, arguments, 30000, exitCode);
    }
    QByteArray paste(const QString &target) const
    {
        return pasteClipboard(m_display->environment(), target, 30000);
    }
    bool waitForClipboard(const QString &text);
    // Whether the window comes to be centred on the 1920 by 1080 screen,
    // frame included: a window manager frames it a moment after it shows.
    bool waitForCentred(const QString &window = {});
    bool takeClipboard();

    bool launch(const QStringList &arguments);
    bool startProgram();
    bool waitForExit();
    // The visible top-level windows of the program whose name matches.
    QStringList windows(const QString &namePattern) const;
    QRect windowGeometry(const QString &window) const;
    // With the frame that the window manager puts around it, if any.
    QRect outerGeometry(const QString &window) const;
    // keys: one or more, separated by blanks, pressed one after the other.
    bool pressKeys(const QString &window, const QString &keys);
    bool click(QPoint position, int count);
    // Types text at the end of page 1's template, and waits till the program has it.
    bool typeInTemplate(const QString &text);
    QList<qint64> keepers() const;

    XvfbServer m_server;
    const XvfbServer *m_display = &m_server; // the server the program shows on
    std::unique_ptr<QTemporaryDir> m_dir; // the program directory
    QProcess m_program;
    QString m_window;
};

// Every case runs on the bare display, then under a window manager, which
// frames the window and places it.
void tst_ProgramE2e::initTestCase_data()
{
    QTest::addColumn<QString>("windowManager");
    QTest::newRow("bare") << QString();
    QTest::newRow("openbox") << u"openbox"_s;
}

void tst_ProgramE2e::initTestCase()
{
    const QString missing = missingProgram({u"Xvfb"_s, u"xdotool"_s, u"xclip"_s, u"xwininfo"_s, u"xprop"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const fusato::Outcome started = m_server.start({u"1920x1080x24"_s});
    QVERIFY2(started, qPrintable(started.errorMessage));
}

void tst_ProgramE2e::init()
{
    QFETCH_GLOBAL(QString, windowManager);
    if (windowManager.isEmpty()) {
        m_server.stopWindowManager();
    } else if (!m_server.hasWindowManager()) {
        const fusato::Outcome started = m_server.startWindowManager(windowManager);
        QVERIFY2(started, qPrintable(started.errorMessage));
    }
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    for (const QString &executable : {QStringLiteral(FUSATO_EXECUTABLE), QStringLiteral(FUSATO_CLIPBOARD_KEEPER)}) {
        const QString copy = programPath(QFileInfo(executable).fileName());
        QVERIFY(QFile::copy(executable, copy));
    }
    m_window.clear();
}

void tst_ProgramE2e::cleanup()
{
    m_display = &m_server;
    killProcess(m_program, 10000);
    // Another program copies: the keeper of the last letter, if any, ends.
    takeClipboard();
    QVERIFY2(waitFor([this] { return keepers().isEmpty(); }, 10000), "a clipboard keeper lingers");
    QFile::setPermissions(settingsFile(), QFile::ReadOwner | QFile::WriteOwner);
    m_dir.reset();
}

bool tst_ProgramE2e::writeTemplate(int page)
{
    return writeBytes(programPath(u"fusato_%1.rtf"_s.arg(page)), templateRtf(page));
}

QString tst_ProgramE2e::templateText(int page) const
{
    QFile file(programPath(u"fusato_%1.rtf"_s.arg(page)));
    QTextDocument document;
    if (!file.open(QIODevice::ReadOnly) || !fusato::loadRichText(file.readAll(), &document))
        return u"<unreadable>"_s;
    return document.toPlainText();
}

bool tst_ProgramE2e::waitForClipboard(const QString &text)
{
    return waitFor([&] { return QString::fromUtf8(paste(u"UTF8_STRING"_s)) == text; }, 30000);
}

bool tst_ProgramE2e::waitForCentred(const QString &window)
{
    return waitFor([&] {
        const QRect outer = outerGeometry(window.isEmpty() ? m_window : window);
        return qAbs(outer.x() - (1920 - outer.width()) / 2) <= 1 && qAbs(outer.y() - (1080 - outer.height()) / 2) <= 1;
    }, 10000);
}

// Another program takes the clipboard: xclip serves "fin" from the
// background until the next program copies or the server ends.
bool tst_ProgramE2e::takeClipboard()
{
    QProcess xclip;
    xclip.setProcessEnvironment(m_display->environment());
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.setStandardErrorFile(QProcess::nullDevice());
    xclip.start(u"xclip"_s, {u"-i"_s, u"-selection"_s, u"clipboard"_s});
    if (!xclip.waitForStarted(10000))
        return false;
    xclip.write("fin");
    xclip.closeWriteChannel();
    xclip.waitForFinished(10000);
    return waitForClipboard(u"fin"_s);
}

bool tst_ProgramE2e::launch(const QStringList &arguments)
{
    m_program.setProcessEnvironment(m_display->environment());
    m_program.setWorkingDirectory(m_dir->path());
    m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_program.setStandardOutputFile(QProcess::nullDevice());
    m_program.start(programPath(u"fusato"_s), arguments);
    if (!m_program.waitForStarted(30000)) {
        qWarning("the program did not start: %s", qPrintable(m_program.errorString()));
        return false;
    }
    return true;
}

bool tst_ProgramE2e::startProgram()
{
    if (!launch({kFields}))
        return false;
    QStringList found;
    const bool shown = waitFor([&] {
        found = windows(QRegularExpression::escape(kWindowTitle));
        return !found.isEmpty() || m_program.state() == QProcess::NotRunning;
    }, 60000);
    if (!shown || found.isEmpty()) {
        if (m_program.state() == QProcess::NotRunning)
            qWarning("the program ended before its window showed: status %d, code %d",
                     int(m_program.exitStatus()), m_program.exitCode());
        else
            qWarning("no window within a minute");
        return false;
    }
    m_window = found.first();
    return true;
}

bool tst_ProgramE2e::waitForExit()
{
    if (m_program.state() != QProcess::NotRunning && !m_program.waitForFinished(60000)) {
        qWarning("the program is still running");
        return false;
    }
    if (m_program.exitStatus() != QProcess::NormalExit || m_program.exitCode() != 0) {
        qWarning("the program ended with status %d, code %d", int(m_program.exitStatus()), m_program.exitCode());
        return false;
    }
    return true;
}

QStringList tst_ProgramE2e::windows(const QString &namePattern) const
{
    const QByteArray ids = xdotool({u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s,
                                    QString::number(m_program.processId()), u"--name"_s, namePattern});
    return QString::fromLatin1(ids).split(u'\n', Qt::SkipEmptyParts);
}

// Where the window's inside is on the screen. xdotool's getwindowgeometry
// adds the offset within a window manager's frame a second time.
QRect tst_ProgramE2e::windowGeometry(const QString &window) const
{
    QMap<QString, int> values;
    const QString said = QString::fromLatin1(runProgram(m_display->environment(), u"xwininfo"_s, {u"-id"_s, window}, 30000));
    for (const QString &line : said.split(u'\n', Qt::SkipEmptyParts))
        values.insert(line.section(u':', 0, 0).trimmed(), line.section(u':', 1).trimmed().toInt());
    return QRect(values.value(u"Absolute upper-left X"_s), values.value(u"Absolute upper-left Y"_s),
                 values.value(u"Width"_s), values.value(u"Height"_s));
}

QRect tst_ProgramE2e::outerGeometry(const QString &window) const
{
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QString said = QString::fromLatin1(runProgram(
        m_display->environment(), u"xprop"_s, {u"-id"_s, window, u"_NET_FRAME_EXTENTS"_s}, 30000));
    const QStringList extents = said.section(u'=', 1).split(u',', Qt::SkipEmptyParts);
    QMargins frame;
    if (extents.size() == 4) {
        frame = QMargins(extents[0].trimmed().toInt(), extents[2].trimmed().toInt(), extents[1].trimmed().toInt(),
                         extents[3].trimmed().toInt());
    }
    return windowGeometry(window).marginsAdded(frame);
}

bool tst_ProgramE2e::pressKeys(const QString &window, const QString &keys)
{
    int status = -1;
    xdotool(QStringList{u"windowfocus"_s, u"--sync"_s, window, u"key"_s, u"--clearmodifiers"_s, u"--delay"_s, u"80"_s}
                + keys.split(u' ', Qt::SkipEmptyParts),
            &status);
    return status == 0;
}

bool tst_ProgramE2e::click(QPoint position, int count)
{
    int status = -1;
    xdotool({u"mousemove"_s, u"--sync"_s, QString::number(position.x()), QString::number(position.y()),
             u"click"_s, u"--repeat"_s, QString::number(count), u"--delay"_s, u"80"_s, u"1"_s},
            &status);
    return status == 0;
}

bool tst_ProgramE2e::typeInTemplate(const QString &text)
{
    // Page 1's template fills the page left of its preview, below the tab
    // and the toolbar, after the 161-pixel field list.
    const QRect frame = windowGeometry(m_window);
    if (!click(frame.topLeft() + QPoint(161 + 100, frame.height() / 2), 1))
        return false;
    int status = -1;
    xdotool({u"key"_s, u"--clearmodifiers"_s, u"ctrl+End"_s, u"type"_s, u"--delay"_s, u"30"_s, text}, &status);
    // Copied whole, it shows from outside that the program has every key.
    return status == 0 && pressKeys(m_window, u"ctrl+a"_s) && pressKeys(m_window, u"ctrl+c"_s)
           && waitFor([&] { return QString::fromUtf8(paste(u"UTF8_STRING"_s)).contains(text); }, 30000);
}

// The keepers that our copy of the program started, found by their executable.
QList<qint64> tst_ProgramE2e::keepers() const
{
    return processesRunning(QFileInfo(programPath(u"fusato-clipboard"_s)).canonicalFilePath());
}

// Started with the fields, the program previews every stored template and
// leaves the last one on the clipboard in every format; Ctrl+Q keeps its
// state and the four templates.
void tst_ProgramE2e::startCopiesAndQuitSaves()
{
    QVERIFY(writeTemplate(1));
    QVERIFY(writeTemplate(3));
    QVERIFY(takeClipboard());

    QVERIFY(startProgram());
    QVERIFY2(waitForClipboard(merged(3)), paste(u"UTF8_STRING"_s).constData());
    const QByteArray rtf = paste(u"text/rtf"_s);
    QVERIFY2(rtf.startsWith("{\\rtf") && rtf.contains("DUPONT") && rtf.contains("page 3") && !rtf.contains("\\'a3"),
             rtf.constData());
    const QByteArray html = paste(u"text/html"_s);
    QVERIFY2(html.contains("Jean") && html.contains("DUPONT") && html.contains("page 3"), html.constData());

    // Centred on the screen, frame included, at its size as built.
    QVERIFY2(waitForCentred(), qPrintable(describe(outerGeometry(m_window))));
    QVERIFY(windowGeometry(m_window).width() >= 1101);

    QVERIFY(pressKeys(m_window, u"ctrl+q"_s));
    QVERIFY(waitForExit());
    QVERIFY2(QRegularExpression(u"^-?\\d+:-?\\d+:\\d+:\\d+$"_s).match(setting(u"fusato"_s, u"Form1"_s)).hasMatch(),
             qPrintable(setting(u"fusato"_s, u"Form1"_s)));
    QCOMPARE(setting(u"OPTIONS"_s, u"TAB1"_s), u"198"_s);
    for (const QString &key : {u"TAB2"_s, u"TAB3"_s, u"TAB4"_s})
        QCOMPARE(setting(u"OPTIONS"_s, key), u"204"_s);
    QCOMPARE(setting(u"OPTIONS"_s, u"TAB"_s), u"0"_s);
    QCOMPARE(templateText(1), u"Bonjour £0# £1# £2#, page 1"_s);
    QCOMPARE(templateText(2), QString());
    QCOMPARE(templateText(3), u"Cher £2# £1#, page 3"_s);
    QCOMPARE(templateText(4), QString());
    // The letter is still there to paste.
    QCOMPARE(QString::fromUtf8(paste(u"UTF8_STRING"_s)), merged(3));
}

// Four starts and closes in a row keep one geometry, the window's outer
// rectangle: the window neither grows by its frame nor shrinks, and every
// start shows it centred on the screen, frame included, its title bar on
// the screen.
void tst_ProgramE2e::geometryKeptOverStarts()
{
    QStringList stored;
    for (int run = 0; run < 4; ++run) {
        QVERIFY(startProgram());
        QVERIFY2(waitForCentred(), qPrintable(describe(outerGeometry(m_window))));
        const QRect outer = outerGeometry(m_window);
        QVERIFY(outer.top() >= 0);
        QCOMPARE(windowGeometry(m_window).width(), 1101); // as built
        QVERIFY(pressKeys(m_window, u"ctrl+q"_s));
        QVERIFY(waitForExit());
        stored << setting(u"fusato"_s, u"Form1"_s);
        QCOMPARE(stored.last(), describe(outer));
    }
    QCOMPARE(stored, QStringList(4, stored.first()));
}

// Started again, the program shows the stored page once it has previewed
// every template: "Aperçu" then previews that page. A title kept in the
// settings file outlives the runs (the tab captions themselves show only as
// pixels).
void tst_ProgramE2e::restartShowsStoredPage()
{
    for (int page = 1; page <= 4; ++page)
        QVERIFY(writeTemplate(page));
    QVERIFY(startProgram());
    QVERIFY(waitForClipboard(merged(4)));
    QVERIFY(pressKeys(m_window, u"ctrl+q"_s));
    QVERIFY(waitForExit());

    QVERIFY(fusato::WriteSettingInteger(u"OPTIONS"_s, u"TAB"_s, 1, settingsFile()));
    QVERIFY(fusato::WriteSettingString(u"TITRE"_s, u"TAB3"_s, u"Courrier"_s, settingsFile()));
    QVERIFY(takeClipboard());
    QVERIFY(startProgram());
    QVERIFY(waitForClipboard(merged(4)));

    // "Aperçu": 100 pixels wide, after the 161-pixel field list and the
    // 100-pixel "Enregistrer", in the 43-pixel panel at the bottom.
    const QRect frame = windowGeometry(m_window);
    QVERIFY(click(frame.topLeft() + QPoint(161 + 100 + 50, frame.height() - 22), 1));
    QVERIFY2(waitForClipboard(merged(2)), paste(u"UTF8_STRING"_s).constData());

    QVERIFY(pressKeys(m_window, u"ctrl+q"_s));
    QVERIFY(waitForExit());
    QCOMPARE(setting(u"OPTIONS"_s, u"TAB"_s), u"1"_s);
    QCOMPARE(setting(u"TITRE"_s, u"TAB3"_s), u"Courrier"_s);
}

// A double-click on page 1's preview copies it and ends the program; the
// letter can still be pasted once the program is gone.
void tst_ProgramE2e::previewDoubleClickClosesAndKeepsTheLetter()
{
    QVERIFY(writeTemplate(1));
    QVERIFY(writeTemplate(3));
    QVERIFY(startProgram());
    QVERIFY(waitForClipboard(merged(3)));

    // Page 1's preview fills the page right of its template (198 pixels)
    // and the splitter (9 pixels), after the field list.
    const QRect frame = windowGeometry(m_window);
    QVERIFY(click(frame.topLeft() + QPoint(161 + 198 + 9 + 300, frame.height() / 2), 2));
    QVERIFY(waitForExit());

    QCOMPARE(QString::fromUtf8(paste(u"UTF8_STRING"_s)), merged(1));
    const QByteArray rtf = paste(u"text/rtf"_s);
    QVERIFY2(rtf.startsWith("{\\rtf") && rtf.contains("page 1"), rtf.constData());
    QCOMPARE(keepers().size(), 1);
    QCOMPARE(setting(u"OPTIONS"_s, u"TAB"_s), u"0"_s);
}

// A settings file that cannot be written: closing shows the "FormClose >"
// box, and the templates are saved all the same.
void tst_ProgramE2e::unwritableSettingsKeepTemplates()
{
    QVERIFY(writeTemplate(1));
    QVERIFY(writeBytes(settingsFile(), "[OPTIONS]\nTAB=0\n"));
    QVERIFY(makeUnwritable(settingsFile()));

    QVERIFY(startProgram());
    QVERIFY(waitForClipboard(merged(1)));
    QVERIFY(pressKeys(m_window, u"ctrl+q"_s));

    // The box carries the program's name alone (the executable's name,
    // "fusato" here).
    QStringList boxes;
    QVERIFY(waitFor([&] { return !(boxes = windows(u"^fusato$"_s)).isEmpty(); }, 60000));
    QCOMPARE(m_program.state(), QProcess::Running);
    for (int page = 2; page <= 4; ++page)
        QVERIFY(QFileInfo(programPath(u"fusato_%1.rtf"_s.arg(page))).isFile());
    QCOMPARE(templateText(1), u"Bonjour £0# £1# £2#, page 1"_s);

    // OK, pressed again should the box not take keys yet.
    QVERIFY(waitFor([&] {
        pressKeys(boxes.first(), u"Return"_s);
        return m_program.waitForFinished(1000);
    }, 60000));
    QVERIFY(waitForExit());
}

void tst_ProgramE2e::sessionEndKeepsTypedText_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A logout or a shutdown ends the program with a signal: what a close keeps
// is kept, the text typed into a template first, and the program ends.
void tst_ProgramE2e::sessionEndKeepsTypedText()
{
    QFETCH(int, signal);
    QVERIFY(writeTemplate(1));
    QVERIFY(startProgram());
    QVERIFY(waitForClipboard(merged(1)));
    QVERIFY(typeInTemplate(u"Ajout avant la fin"_s));

    QCOMPARE(::kill(pid_t(m_program.processId()), signal), 0);
    QVERIFY(waitForExit());
    QVERIFY2(templateText(1).endsWith(u"Ajout avant la fin"_s), qPrintable(templateText(1)));
    QCOMPARE(readBytes(programPath(u"fusato_1.rtf.bak"_s)), templateRtf(1));
    QCOMPARE(setting(u"OPTIONS"_s, u"TAB1"_s), u"198"_s);
}

// The X server goes away under the program (a session that ends without a
// word): Qt ends the program at once, and the templates are kept first.
void tst_ProgramE2e::displayLossKeepsTypedText()
{
    QFETCH_GLOBAL(QString, windowManager);
    if (!windowManager.isEmpty())
        QSKIP("the display goes, window manager and all: once is enough");
    XvfbServer display;
    const fusato::Outcome started = display.start({u"1920x1080x24"_s});
    QVERIFY2(started, qPrintable(started.errorMessage));
    m_display = &display;
    QVERIFY(writeTemplate(1));
    QVERIFY(writeTemplate(2));
    QVERIFY(startProgram());
    QVERIFY(waitForClipboard(merged(2)));
    QVERIFY(typeInTemplate(u"Ajout avant la fin"_s));

    QVERIFY(display.stop());
    QVERIFY(m_program.waitForFinished(60000));
    m_display = &m_server;
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(templateText(1).endsWith(u"Ajout avant la fin"_s), qPrintable(templateText(1)));
    QCOMPARE(readBytes(programPath(u"fusato_2.rtf"_s)), templateRtf(2)); // untouched
}

// Started without fields, the program first shows its usage message in an
// information box centred on the screen, frame included, as every box is.
void tst_ProgramE2e::usageBoxCentred()
{
    QVERIFY(launch({}));
    QStringList boxes;
    QVERIFY(waitFor([&] { return !(boxes = windows(u"^Informations$"_s)).isEmpty(); }, 60000));
    QVERIFY2(waitForCentred(boxes.first()), qPrintable(describe(outerGeometry(boxes.first()))));
    QVERIFY(waitFor([&] {
        pressKeys(boxes.first(), u"Return"_s);
        return !windows(QRegularExpression::escape(kWindowTitle)).isEmpty();
    }, 60000));
    m_window = windows(QRegularExpression::escape(kWindowTitle)).first();
    QVERIFY2(waitForCentred(), qPrintable(describe(outerGeometry(m_window))));
    QVERIFY(pressKeys(m_window, u"ctrl+q"_s));
    QVERIFY(waitForExit());
}

// The keyboard alone does a user's round: start, pick page 3 with Ctrl+Tab,
// go with Tab to "Aperçu", then to "Copier", then to "Quitter", each pressed
// with the space bar.
void tst_ProgramE2e::keysOnly()
{
    for (int page = 1; page <= 4; ++page)
        QVERIFY(writeTemplate(page));
    QVERIFY(startProgram());
    QVERIFY(waitForClipboard(merged(4)));
    QVERIFY(takeClipboard());

    // Page 3 shows its template or its preview; Escape leaves the template
    // for the preview, and leaves the preview as it is.
    QVERIFY(pressKeys(m_window, u"ctrl+Tab ctrl+Tab Escape Tab Tab Tab space"_s));
    QVERIFY2(waitForClipboard(merged(3)), paste(u"UTF8_STRING"_s).constData());

    // The preview has the focus again; the copy puts the letter back.
    QVERIFY(takeClipboard());
    QVERIFY(pressKeys(m_window, u"Tab space"_s));
    QVERIFY2(waitForClipboard(merged(3)), paste(u"UTF8_STRING"_s).constData());

    QVERIFY(pressKeys(m_window, u"Tab Tab Tab space"_s));
    QVERIFY(waitForExit());
    QCOMPARE(setting(u"OPTIONS"_s, u"TAB"_s), u"2"_s);
}

QTEST_MAIN(tst_ProgramE2e)
#include "tst_program_e2e.moc"
