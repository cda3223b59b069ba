// The clipboard as another program sees it, on a private X server: what a
// preview copies can be pasted in every format, still after the copying
// program has ended, and the process that keeps it ends once another
// program takes the clipboard. In no other case does a process linger.

#include "clipboardtransfer.h"
#include "testfiles.h"
#include "testprocesses.h"
#include "x11selection.h"
#include "xvfbserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>

using namespace fusato::test;
using namespace Qt::StringLiterals;

class tst_ClipboardE2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void copyOutlivesTheProgram();
    void noProcessLingers_data();
    void noProcessLingers();
    void payloadNeverOnDisk();
    void keeperFailureIsSaid_data();
    void keeperFailureIsSaid();
    void keeperEndsWithTheServer();

private:
    bool startDriver(const QStringList &arguments, const QString &platform = u"xcb"_s,
                     const QString &driver = QStringLiteral(FUSATO_CLIPBOARD_DRIVER),
                     const QProcessEnvironment &environment = {});
    bool askDriverToEnd();
    bool endDriver();
    QByteArray paste(const QString &target) const;
    bool takeClipboard(const QByteArray &text);
    QList<qint64> keepers() const;
    bool waitForNoKeeper(int milliseconds) const;
    QList<qint64> waitForKeeper(int milliseconds) const;

    XvfbServer m_server;
    QProcess m_driver;
    QProcess m_otherProgram;
};

// What a failed count shows of the processes found.
static QByteArray describe(const QList<qint64> &pids)
{
    QByteArray text;
    for (const qint64 pid : pids) {
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (stat.open(QIODevice::ReadOnly))
            text += stat.readAll().left(60) + "; ";
    }
    return text;
}

static QString keeperPath()
{
    return QFileInfo(QStringLiteral(FUSATO_CLIPBOARD_KEEPER)).canonicalFilePath();
}

void tst_ClipboardE2e::initTestCase()
{
    const QString missing = missingProgram({u"Xvfb"_s, u"xclip"_s, u"xdotool"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(QFileInfo::exists(keeperPath()));
    const fusato::Outcome started = m_server.start({u"1024x768x24"_s});
    QVERIFY2(started, qPrintable(started.errorMessage));
}

void tst_ClipboardE2e::cleanupTestCase()
{
    m_server.stop();
}

void tst_ClipboardE2e::cleanup()
{
    killProcess(m_driver, 5000);
    killProcess(m_otherProgram, 5000);
    // Leave no keeper behind for the next case, even after a failure.
    if (m_server.isRunning())
        takeClipboard("fin");
    if (!waitForNoKeeper(5000)) {
        for (const qint64 pid : keepers())
            ::kill(pid_t(pid), SIGKILL);
    }
    killProcess(m_otherProgram, 5000);
}

bool tst_ClipboardE2e::startDriver(const QStringList &arguments, const QString &platform, const QString &driver,
                                   const QProcessEnvironment &environment)
{
    m_driver.setProcessEnvironment(environment.isEmpty() ? m_server.environment(platform) : environment);
    m_driver.setProcessChannelMode(QProcess::SeparateChannels);
    m_driver.start(driver, arguments);
    if (!m_driver.waitForStarted(10000))
        return false;
    if (waitForOutput(m_driver, "ready\n", 20000))
        return true;
    qWarning("driver: %s", m_driver.readAllStandardError().constData());
    return false;
}

bool tst_ClipboardE2e::askDriverToEnd()
{
    m_driver.write("\n");
    m_driver.closeWriteChannel();
    return m_driver.waitForBytesWritten(10000);
}

bool tst_ClipboardE2e::endDriver()
{
    askDriverToEnd();
    return m_driver.waitForFinished(20000) && m_driver.exitStatus() == QProcess::NormalExit
           && m_driver.exitCode() == 0;
}

QByteArray tst_ClipboardE2e::paste(const QString &target) const
{
    return pasteClipboard(m_server.environment(), target, 10000);
}

// Another program copies some text: xclip holds the clipboard until killed.
bool tst_ClipboardE2e::takeClipboard(const QByteArray &text)
{
    killProcess(m_otherProgram, 5000);
    m_otherProgram.setProcessEnvironment(m_server.environment());
    m_otherProgram.start(u"xclip"_s, {u"-i"_s, u"-selection"_s, u"clipboard"_s, u"-quiet"_s});
    if (!m_otherProgram.waitForStarted(5000))
        return false;
    m_otherProgram.write(text);
    if (!m_otherProgram.waitForBytesWritten(5000))
        return false;
    m_otherProgram.closeWriteChannel();
    return waitFor([&] { return paste(u"UTF8_STRING"_s) == text; }, 10000);
}

// 0 when unknown.
static qint64 parentOf(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("PPid:"))
            return line.mid(5).trimmed().toLongLong();
    }
    return 0;
}

// The keepers serving our display, found by their executable. A child that
// a keeper has forked but not yet turned into another program (libdbus does
// so to look for a session bus) is no keeper.
QList<qint64> tst_ClipboardE2e::keepers() const
{
    QList<qint64> pids;
    const QString keeper = keeperPath();
    const QByteArray display = "DISPLAY=" + m_server.display().toLatin1();
    for (const qint64 pid : processesRunning(keeper)) {
        if (runsExecutable(parentOf(pid), keeper))
            continue;
        QFile environ(u"/proc/%1/environ"_s.arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(display))
            pids.append(pid);
    }
    return pids;
}

bool tst_ClipboardE2e::waitForNoKeeper(int milliseconds) const
{
    return waitFor([this] { return keepers().isEmpty(); }, milliseconds);
}

// The program waits a bounded time for its keeper; a loaded machine may
// start it a little later.
QList<qint64> tst_ClipboardE2e::waitForKeeper(int milliseconds) const
{
    QList<qint64> found;
    waitFor([&] { return !(found = keepers()).isEmpty(); }, milliseconds);
    return found;
}

void tst_ClipboardE2e::copyOutlivesTheProgram()
{
    QVERIFY(startDriver({u"M.;DUPONT;Jean"_s}));
    const QByteArray rtf = paste(u"text/rtf"_s);
    const QByteArray html = paste(u"text/html"_s);
    const QByteArray text = paste(u"UTF8_STRING"_s);
    QVERIFY2(rtf.startsWith("{\\rtf") && rtf.contains("DUPONT") && !rtf.contains("\\'a3"), rtf.constData());
    QVERIFY2(html.contains("DUPONT") && html.contains("Jean"), html.constData());
    QVERIFY2(text.startsWith("Bonjour M. DUPONT,") && text.contains("Jean") && !text.contains("#"),
             text.constData());
    QVERIFY(keepers().isEmpty()); // the program itself serves it while it runs

    QVERIFY(endDriver());
    const QList<qint64> keeper = waitForKeeper(5000);
    QVERIFY2(keeper.size() == 1, describe(keeper).constData());
    QCOMPARE(paste(u"text/rtf"_s), rtf);
    QCOMPARE(paste(u"text/html"_s), html);
    QCOMPARE(paste(u"UTF8_STRING"_s), text);

    QVERIFY(takeClipboard("autre chose"));
    QVERIFY(waitForNoKeeper(5000));
    QCOMPARE(paste(u"UTF8_STRING"_s), QByteArray("autre chose"));
}

void tst_ClipboardE2e::noProcessLingers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("takenBeforeTheEnd");
    QTest::addColumn<bool>("clipboardManager");
    QTest::newRow("nothing copied") << QStringList{u"--no-copy"_s, u"a"_s} << u"xcb"_s << false << false;
    QTest::newRow("taken before the end") << QStringList{u"a;b"_s} << u"xcb"_s << true << false;
    QTest::newRow("offscreen") << QStringList{u"a;b"_s} << u"offscreen"_s << false << false;
    QTest::newRow("clipboard manager") << QStringList{u"a;b"_s} << u"xcb"_s << false << true;
}

void tst_ClipboardE2e::noProcessLingers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(bool, takenBeforeTheEnd);
    QFETCH(bool, clipboardManager);

    // A stand-in manager: it owns the manager selection, which is what Qt
    // looks for before handing the clipboard over at exit.
    xcb_connection_t *manager = nullptr;
    if (clipboardManager) {
        manager = xcb_connect(m_server.display().toLatin1().constData(), nullptr);
        QVERIFY2(!xcb_connection_has_error(manager), qPrintable(u"error %1 on %2"_s.arg(xcb_connection_has_error(manager)).arg(m_server.display())));
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(manager)).data;
        const xcb_window_t window = xcb_generate_id(manager);
        xcb_create_window(manager, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        xcb_set_selection_owner(manager, window, fusato::x11::internAtom(manager, "CLIPBOARD_MANAGER"), XCB_CURRENT_TIME);
        xcb_flush(manager);
    }
    auto disconnect = qScopeGuard([&] {
        if (manager)
            xcb_disconnect(manager);
    });

    QVERIFY(startDriver(arguments, platform));
    if (takenBeforeTheEnd)
        QVERIFY(takeClipboard("autre"));
    QVERIFY(endDriver());
    QThread::msleep(500); // time enough for a keeper to show up
    QVERIFY(keepers().isEmpty());
}

// A copy of the driver alone in a program folder of its own, beside what
// stands in for its keeper, if anything.
static QString driverCopyIn(const QTemporaryDir &folder)
{
    const QString copy = folder.filePath(QFileInfo(QStringLiteral(FUSATO_CLIPBOARD_DRIVER)).fileName());
    return QFile::copy(QStringLiteral(FUSATO_CLIPBOARD_DRIVER), copy) ? copy : QString();
}

// The letter reaches the keeper through a pipe: a program that dies while
// handing it over leaves no patient's letter in the temporary folder.
void tst_ClipboardE2e::payloadNeverOnDisk()
{
    QTemporaryDir program, temporary;
    const QString driver = driverCopyIn(program);
    QVERIFY(!driver.isEmpty());
    // The stand-in tells what its input is and reads it all, but never
    // takes the clipboard: the program waits for it, and is killed then.
    const QString keeper = program.filePath(u"fusato-clipboard"_s);
    QVERIFY(writeBytes(keeper, "#!/bin/sh\n"
                               "echo $$ > \"$0.pid\"\n"
                               "readlink /proc/$$/fd/0 > \"$0.input\"\n"
                               "cat > \"$0.payload\"\n"
                               "touch \"$0.read\"\n"
                               "exec sleep 60\n"));
    QVERIFY(QFile::setPermissions(keeper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    auto endKeeper = qScopeGuard([&] {
        const qint64 pid = readBytes(keeper + u".pid"_s).trimmed().toLongLong();
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
    });

    QProcessEnvironment environment = m_server.environment();
    environment.insert(u"TMPDIR"_s, temporary.path());
    environment.insert(u"XDG_RUNTIME_DIR"_s, program.path()); // else made in TMPDIR
    QVERIFY(startDriver({u"M.;DUPONT;Jean"_s}, u"xcb"_s, driver, environment));
    QVERIFY(askDriverToEnd());
    QVERIFY(waitFor([&] { return QFileInfo::exists(keeper + u".read"_s); }, 20000));
    killProcess(m_driver, 5000);

    QVERIFY2(readBytes(keeper + u".input"_s).startsWith("pipe:"), readBytes(keeper + u".input"_s).constData());
    const std::unique_ptr<QMimeData> payload = fusato::unpackMimeData(readBytes(keeper + u".payload"_s));
    QVERIFY(payload);
    QVERIFY(payload->text().startsWith(u"Bonjour M. DUPONT,"_s));
    QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void tst_ClipboardE2e::keeperFailureIsSaid_data()
{
    QTest::addColumn<QByteArray>("keeper"); // what stands in for it; empty: none at all
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("boxShown");

    QTest::newRow("no keeper") << QByteArray() << u"n'a pas pu prendre le relais"_s << true;
    QTest::newRow("keeper that never answers") << QByteArray("cat > /dev/null\n") << u"n'a pas répondu à temps"_s
                                               << true;
    // The keeper cuts the program's own connection to the display (that of
    // the clipboard's owner window) before answering: no box can be shown.
    QTest::newRow("display lost meanwhile") << QByteArray("cat > /dev/null\nxdotool windowkill \"$1\"\n")
                                            << u"la connexion à l'affichage a été coupée"_s << false;
}

// A keeper that is missing, that says nothing in time, or a display lost
// during the hand-over: the program says so as it ends; while the box is
// open, the letter can still be pasted.
void tst_ClipboardE2e::keeperFailureIsSaid()
{
    QFETCH(QByteArray, keeper);
    QFETCH(QString, said);
    QFETCH(bool, boxShown);

    QTemporaryDir program;
    const QString driver = driverCopyIn(program);
    QVERIFY(!driver.isEmpty());
    const QString standIn = program.filePath(u"fusato-clipboard"_s);
    auto endStandIn = qScopeGuard([&] {
        const qint64 pid = readBytes(standIn + u".pid"_s).trimmed().toLongLong();
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
    });
    if (!keeper.isEmpty()) {
        QVERIFY(writeBytes(standIn, "#!/bin/sh\n" + keeper + "echo $$ > \"$0.pid\"\nexec sleep 60\n"));
        QVERIFY(QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QVERIFY(startDriver({u"M.;DUPONT;Jean"_s}, u"xcb"_s, driver));
    const QByteArray letter = paste(u"UTF8_STRING"_s);
    QVERIFY2(letter.startsWith("Bonjour M. DUPONT,"), letter.constData());

    // The box: a window of the program's that was not there before.
    const auto windows = [&](bool visibleOnly) {
        QStringList arguments{u"search"_s, u"--all"_s, u"--pid"_s, QString::number(m_driver.processId()),
                              u"--name"_s, u"."_s};
        if (visibleOnly)
            arguments.insert(2, u"--onlyvisible"_s);
        const QByteArray found = runProgram(m_server.environment(), u"xdotool"_s, arguments, 10000);
        return QString::fromLatin1(found).split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList before = windows(false);
    QVERIFY(askDriverToEnd());
    QString box;
    QVERIFY(waitFor([&] {
        for (const QString &window : windows(true)) {
            if (!before.contains(window))
                box = window;
        }
        return !box.isEmpty() || m_driver.waitForFinished(0);
    }, 20000));
    if (boxShown) {
        QVERIFY2(!box.isEmpty(), "the program ended without a word");
        QCOMPARE(paste(u"UTF8_STRING"_s), letter);
        QVERIFY(waitFor([&] {
            runProgram(m_server.environment(), u"xdotool"_s,
                       {u"windowfocus"_s, u"--sync"_s, box, u"key"_s, u"Return"_s}, 10000);
            return m_driver.waitForFinished(1000);
        }, 30000));
        QCOMPARE(m_driver.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_driver.exitCode(), 0);
    } else {
        QVERIFY(box.isEmpty());
        QVERIFY(m_driver.state() == QProcess::NotRunning || m_driver.waitForFinished(20000));
        QVERIFY(m_driver.exitStatus() != QProcess::NormalExit || m_driver.exitCode() != 0);
    }
    // Said in the box, or on standard error when there is no display for one.
    const QStringList lines = QString::fromUtf8(m_driver.readAllStandardError()).split(u'\n');
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                         [&](const QString &line) {
                             return line.startsWith(u"shown: "_s) == boxShown && line.contains(said);
                         }),
             qPrintable(lines.join(u'\n')));
    QVERIFY(keepers().isEmpty());
}

// Runs last: it stops the server.
void tst_ClipboardE2e::keeperEndsWithTheServer()
{
    QVERIFY(startDriver({u"x;y"_s}));
    QVERIFY(endDriver());
    const QList<qint64> pids = waitForKeeper(5000);
    QVERIFY2(pids.size() == 1, describe(pids).constData());
    QVERIFY(m_server.stop());
    // A keeper that has ended has no executable any more, even unreaped.
    QVERIFY(waitFor([&] { return !runsExecutable(pids.first(), keeperPath()); }, 10000));
}

QTEST_GUILESS_MAIN(tst_ClipboardE2e)
#include "tst_clipboard_e2e.moc"
