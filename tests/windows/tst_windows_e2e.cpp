// The real fusato.exe, from its unzipped package in a folder whose name is
// not ASCII, as the practice software starts it: with the exact command line
// the gateway writes, its window on the desktop, its letter read from the
// clipboard by another program while it runs and once it has ended, Ctrl+Q
// typed on the keyboard, its files read back.

#include "nativeclipboard.h"
#include "richtextio.h"
#include "settings.h"
#include "testfiles.h"
#include "testprocesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

#include <qt_windows.h>

#include <algorithm>

using namespace fusato::test;
using namespace Qt::StringLiterals;

static const QString kWindowTitle = u"Fusato 1.0 pour Kerbalo"_s;

// Templates as a word processor writes them, in Windows-1252.
static const QByteArray kConsultation =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
    "\\f0\\fs20 Consultation de {\\b \\'a30#} \\'a31# \\'a32#\\par}";
static const QByteArray kSurgery = "{\\rtf1\\ansi\\ansicpg1252 Cher \\'a32# {\\b \\'a31#}, dossier pr\\'e9op\\'e9ratoire\\par}";
static const QByteArray kReferral = "{\\rtf1\\ansi\\ansicpg1252 Docteur \\'a31#, adress\\'e9\\par}";

// The visible top-level window of a process whose title starts so.
static HWND windowOf(qint64 pid, const QString &titleStart)
{
    struct Search
    {
        DWORD pid;
        QString titleStart;
        HWND found;
    } search{DWORD(pid), titleStart, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto *s = reinterpret_cast<Search *>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t title[512];
            const int length = GetWindowTextW(window, title, 512);
            if (owner == s->pid && IsWindowVisible(window)
                && QString::fromWCharArray(title, qMax(length, 0)).startsWith(s->titleStart))
                s->found = window;
            return !s->found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Ctrl+Q on the keyboard, into the window brought to the front.
static bool typeCtrlQ(HWND window)
{
    SetForegroundWindow(window);
    if (!waitFor([window] { return GetForegroundWindow() == window; }, 10000))
        return false;
    INPUT keys[4] = {};
    const WORD codes[4] = {VK_CONTROL, 'Q', 'Q', VK_CONTROL};
    for (int i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = codes[i];
        keys[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
    }
    return SendInput(4, keys, sizeof(INPUT)) == 4;
}

static INPUT key(WORD virtualKey, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// Ctrl with a key, into the window on the foreground.
static bool typeWithCtrl(WORD virtualKey)
{
    INPUT keys[4] = {key(VK_CONTROL, false), key(virtualKey, false), key(virtualKey, true), key(VK_CONTROL, true)};
    return SendInput(4, keys, sizeof(INPUT)) == 4;
}

// Text typed as a keyboard of any layout types it.
static bool typeText(const QString &text)
{
    QList<INPUT> keys;
    for (const QChar c : text) {
        for (const bool up : {false, true}) {
            INPUT input = {};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = c.unicode();
            input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
            keys.append(input);
        }
    }
    return SendInput(UINT(keys.size()), keys.data(), sizeof(INPUT)) == UINT(keys.size());
}

// A click of the left button at a point of the window's inside.
static bool clickAt(HWND window, QPoint position)
{
    POINT point{position.x(), position.y()};
    if (!ClientToScreen(window, &point) || !SetCursorPos(point.x, point.y))
        return false;
    INPUT clicks[2] = {};
    for (int i = 0; i < 2; ++i) {
        clicks[i].type = INPUT_MOUSE;
        clicks[i].mi.dwFlags = i == 0 ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    }
    return SendInput(2, clicks, sizeof(INPUT)) == 2;
}

class tst_WindowsE2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void copyQuitAndRestart();
    void gatewayCommandLine_data();
    void gatewayCommandLine();
    // Last: it ends the session's programs.
    void logoffKeepsTypedText();

private:
    QString programFile(const QString &name) const { return m_dir.filePath(name); }
    QString setting(const QString &section, const QString &key) const
    {
        return fusato::ReadSettingString(section, key, u"<absent>"_s, programFile(u"fusato.INI"_s));
    }
    bool writeTemplate(int page, const QByteArray &rtf)
    {
        return writeBytes(programFile(u"fusato_%1.rtf"_s.arg(page)), rtf);
    }
    QString templateText(int page) const;

    // Starts fusato.exe with rawArguments after its quoted path, as the raw
    // command line, and waits for its window.
    bool start(const QString &rawArguments);
    bool quitWithCtrlQ();
    bool waitForLetter(const QString &text);

    QDir m_dir;
    QProcess m_program;
    HWND m_window = nullptr;
};

void tst_WindowsE2e::initTestCase()
{
    const QString folder = qEnvironmentVariable("FUSATO_PACKAGE_DIR");
    QVERIFY2(!folder.isEmpty() && QFileInfo::exists(folder + u"/fusato.exe"_s),
             "FUSATO_PACKAGE_DIR names the folder the package was unzipped into (ctest does so)");
    QVERIFY2(std::any_of(folder.cbegin(), folder.cend(), [](QChar c) { return c.unicode() > 127; }),
             "the program runs from a folder whose name is not ASCII");
    m_dir = QDir(folder);
}

void tst_WindowsE2e::init()
{
    const QStringList state = m_dir.entryList({u"fusato.INI"_s, u"fusato_*.rtf"_s, u"fusato_*.rtf.bak"_s}, QDir::Files);
    for (const QString &file : state)
        QVERIFY(m_dir.remove(file));
}

void tst_WindowsE2e::cleanup()
{
    killProcess(m_program, 10000);
}

QString tst_WindowsE2e::templateText(int page) const
{
    QTextDocument document;
    if (!fusato::loadRichText(readBytes(programFile(u"fusato_%1.rtf"_s.arg(page))), &document))
        return u"<unreadable>"_s;
    return document.toPlainText();
}

bool tst_WindowsE2e::start(const QString &rawArguments)
{
    killProcess(m_program, 10000);
    m_program.setProgram(QDir::toNativeSeparators(programFile(u"fusato.exe"_s)));
    m_program.setNativeArguments(rawArguments);
    m_program.setWorkingDirectory(m_dir.path());
    // On the desktop, as the practice software starts it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"QT_QPA_PLATFORM"_s);
    m_program.setProcessEnvironment(environment);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start();
    if (!m_program.waitForStarted(30000))
        return false;
    waitFor([&] {
        m_window = windowOf(m_program.processId(), kWindowTitle);
        return m_window || m_program.state() == QProcess::NotRunning;
    }, 120000);
    if (!m_window)
        qWarning("the program showed no window");
    return m_window != nullptr;
}

bool tst_WindowsE2e::quitWithCtrlQ()
{
    if (!typeCtrlQ(m_window)) {
        qWarning("the window would not take the keyboard");
        return false;
    }
    if (!m_program.waitForFinished(60000)) {
        qWarning("the program is still running");
        return false;
    }
    return m_program.exitStatus() == QProcess::NormalExit && m_program.exitCode() == 0;
}

bool tst_WindowsE2e::waitForLetter(const QString &text)
{
    QString seen;
    const bool arrived = waitFor([&] { return (seen = nativeClipboardText().trimmed()) == text; }, 60000);
    if (!arrived)
        qWarning("the clipboard holds \"%s\"", qPrintable(seen));
    return arrived;
}

// Started with the fields, the program previews the stored templates and
// leaves the last one on the clipboard, in the three formats word processors
// read, while it runs and after it has ended. Ctrl+Q keeps its state and the
// four templates, and a second start shows them again.
void tst_WindowsE2e::copyQuitAndRestart()
{
    QVERIFY(writeTemplate(1, kConsultation));
    QVERIFY(writeTemplate(3, kSurgery));
    const QString letter = u"Cher Jean DUPONT, dossier préopératoire"_s;

    QVERIFY(start(u"\"M.;DUPONT;Jean\""_s));
    QVERIFY(waitForLetter(letter));
    auto verifyFormats = [&] {
        const QByteArray rtf = nativeClipboardData(u"Rich Text Format"_s).value_or("<none>");
        QVERIFY2(rtf.startsWith("{\\rtf1") && rtf.contains("DUPONT") && rtf.contains("pr\\'e9op\\'e9ratoire")
                     && !rtf.contains("\\'a3"),
                 rtf.constData());
        QTextDocument read;
        QVERIFY(fusato::loadRichText(rtf, &read));
        QCOMPARE(read.toPlainText(), letter);
        const HtmlClipboardFormat html = readHtmlClipboardFormat(nativeClipboardData(u"HTML Format"_s).value_or(QByteArray()));
        QVERIFY2(html, qPrintable(html.problem));
        QVERIFY2(QString::fromUtf8(html.fragment).contains(u"préopératoire"_s), html.fragment.constData());
        QCOMPARE(nativeClipboardText().trimmed(), letter);
    };
    verifyFormats();
    if (QTest::currentTestFailed())
        return;

    QVERIFY(quitWithCtrlQ());
    verifyFormats();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(setting(u"OPTIONS"_s, u"TAB"_s), u"0"_s);
    QCOMPARE(setting(u"OPTIONS"_s, u"TAB1"_s), u"198"_s);
    QVERIFY2(QRegularExpression(u"^-?\\d+:-?\\d+:\\d+:\\d+$"_s).match(setting(u"fusato"_s, u"Form1"_s)).hasMatch(),
             qPrintable(setting(u"fusato"_s, u"Form1"_s)));
    QCOMPARE(templateText(1), u"Consultation de £0# £1# £2#"_s);
    QCOMPARE(templateText(2), QString());
    QCOMPARE(templateText(3), u"Cher £2# £1#, dossier préopératoire"_s);
    QCOMPARE(templateText(4), QString());

    // Started again, with other fields, it shows the templates it wrote: it
    // previews them, the last one onto the clipboard, and saves them again
    // as it found them.
    QVERIFY(writeTemplate(4, kReferral));
    QVERIFY(start(u"\"Mme;MARTIN;Anne\""_s));
    QVERIFY(waitForLetter(u"Docteur MARTIN, adressé"_s));
    QVERIFY(quitWithCtrlQ());
    QCOMPARE(templateText(1), u"Consultation de £0# £1# £2#"_s);
    QCOMPARE(templateText(3), u"Cher £2# £1#, dossier préopératoire"_s);
    QCOMPARE(templateText(4), u"Docteur £1#, adressé"_s);
}

// The gateway's command line reaches the fields by the program's own rule,
// which is not the C runtime's: quotes toggle, doubled ones included, a
// backslash is a character like another, words after the field list are
// ignored.
void tst_WindowsE2e::gatewayCommandLine_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("letter");
    QTest::newRow("quoted, with blanks, doubled quotes, a backslash and a second argument")
        << u"\"\" \"M.;DE LA TOUR;\"\"C:\\Dossiers\\\"\";Jean\" suite"_s
        << u"[M.][DE LA TOUR][C:\\Dossiers\\][Jean]"_s;
    QTest::newRow("unquoted, cut at its first blank") << u"M.;DE LA TOUR;Jean"_s << u"[M.][DE][£2#][£3#]"_s;
}

void tst_WindowsE2e::gatewayCommandLine()
{
    QFETCH(QString, arguments);
    QFETCH(QString, letter);
    QVERIFY(writeTemplate(1, "{\\rtf1\\ansi [\\'a30#][\\'a31#][\\'a32#][\\'a33#]\\par}"));
    QVERIFY(start(arguments));
    QVERIFY(waitForLetter(letter));
}

// A logoff or a shutdown with text typed into a template: Windows asks
// every program to end its session, and the program keeps what was typed
// as a close does, the template it replaces kept beside it.
void tst_WindowsE2e::logoffKeepsTypedText()
{
    QVERIFY(writeTemplate(1, kConsultation));
    QVERIFY(start(u"\"M.;DUPONT;Jean\""_s));
    QVERIFY(waitForLetter(u"Consultation de M. DUPONT Jean"_s));

    // Page 1's template fills the page left of its preview, after the
    // 161-pixel field list.
    SetForegroundWindow(m_window);
    QVERIFY(waitFor([this] { return GetForegroundWindow() == m_window; }, 10000));
    RECT inside = {};
    QVERIFY(GetClientRect(m_window, &inside));
    QVERIFY(clickAt(m_window, QPoint(161 + 100, (inside.bottom - inside.top) / 2)));
    QVERIFY(typeWithCtrl(VK_END));
    QVERIFY(typeText(u" ajouté"_s));
    // Copied whole, it shows that the program has every key.
    QVERIFY(typeWithCtrl('A'));
    QVERIFY(typeWithCtrl('C'));
    QVERIFY(waitForLetter(u"Consultation de £0# £1# £2# ajouté"_s));

    // The test itself is a console program: it outlives the session's end.
    SetConsoleCtrlHandler([](DWORD event) -> BOOL { return event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT; },
                          TRUE);
    QCOMPARE(QProcess::execute(u"wineboot.exe"_s, {u"--end-session"_s}), 0);
    QVERIFY2(m_program.waitForFinished(120000), "the program outlived the session");
    QCOMPARE(templateText(1), u"Consultation de £0# £1# £2# ajouté"_s);
    QCOMPARE(readBytes(programFile(u"fusato_1.rtf.bak"_s)), kConsultation);
}

QTEST_GUILESS_MAIN(tst_WindowsE2e)
#include "tst_windows_e2e.moc"
