// The clipboard as another program sees it, on a private X server: what a
// preview copies can be pasted in every format, still after the copying
// program has ended, and the process that keeps it ends once another
// program takes the clipboard. In no other case does a process linger.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
    void keeperEndsWithTheServer();

private:
    QProcessEnvironment environment(const QString &platform) const;
    bool startDriver(const QStringList &arguments, const QString &platform = u"xcb"_s);
    bool endDriver();
    QByteArray paste(const QString &target) const;
    bool takeClipboard(const QByteArray &text);
    QList<qint64> keepers() const;
    bool waitForNoKeeper(int milliseconds) const;
    QList<qint64> waitForKeeper(int milliseconds) const;

    QProcess m_server;
    QString m_display;
    QProcess m_driver;
    QProcess m_otherProgram;
};

// A display is taken when its socket exists here or its abstract socket
// answers.
static bool displayInUse(int display)
{
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(display);
    if (QFileInfo::exists(QString::fromLatin1(path)) || QFileInfo::exists(u"/tmp/.X%1-lock"_s.arg(display)))
        return true;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.constData(), size_t(path.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    const bool answered = ::connect(fd, reinterpret_cast<sockaddr *>(&address), length) == 0;
    ::close(fd);
    return answered;
}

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
    for (const char *tool : {"Xvfb", "xclip"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(u"%1 is missing: run scripts/install-deps --test"_s.arg(QString::fromLatin1(tool))));
    }
    QVERIFY(QFileInfo::exists(keeperPath()));
    // Machines shared through one network namespace see each other's
    // abstract X sockets but not each other's lock files, so -displayfd
    // alone may pick a display that a client would then reach elsewhere: try
    // numbers nobody answers on, and let -displayfd tell when it is ready.
    for (int attempt = 0; attempt < 10 && m_display.isEmpty(); ++attempt) {
        const int display = 200 + QRandomGenerator::global()->bounded(30000);
        if (displayInUse(display))
            continue;
        m_server.start(u"Xvfb"_s, {u':' + QString::number(display), u"-displayfd"_s, u"1"_s, u"-nolisten"_s,
                                   u"tcp"_s, u"-noreset"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s});
        if (!m_server.waitForStarted(10000))
            continue;
        QByteArray ready;
        const QDeadlineTimer deadline(15000);
        while (!ready.contains('\n') && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
            m_server.waitForReadyRead(100);
            ready += m_server.readAllStandardOutput();
        }
        if (ready.contains('\n'))
            m_display = u':' + QString::number(display);
        else if (m_server.state() != QProcess::NotRunning)
            m_server.kill(), m_server.waitForFinished();
    }
    QVERIFY2(!m_display.isEmpty(), "no X server could be started");
}

void tst_ClipboardE2e::cleanupTestCase()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
    }
}

void tst_ClipboardE2e::cleanup()
{
    for (QProcess *process : {&m_driver, &m_otherProgram}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    // Leave no keeper behind for the next case, even after a failure.
    if (m_server.state() == QProcess::Running)
        takeClipboard("fin");
    if (!waitForNoKeeper(5000)) {
        for (const qint64 pid : keepers())
            ::kill(pid_t(pid), SIGKILL);
    }
    if (m_otherProgram.state() != QProcess::NotRunning) {
        m_otherProgram.kill();
        m_otherProgram.waitForFinished(5000);
    }
}

QProcessEnvironment tst_ClipboardE2e::environment(const QString &platform) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    env.insert(u"QT_QPA_PLATFORM"_s, platform);
    env.remove(u"XAUTHORITY"_s);
    return env;
}

bool tst_ClipboardE2e::startDriver(const QStringList &arguments, const QString &platform)
{
    m_driver.setProcessEnvironment(environment(platform));
    m_driver.setProcessChannelMode(QProcess::SeparateChannels);
    m_driver.start(QStringLiteral(FUSATO_CLIPBOARD_DRIVER), arguments);
    if (!m_driver.waitForStarted(10000))
        return false;
    QByteArray said;
    const QDeadlineTimer deadline(20000);
    while (!said.contains("ready\n") && !deadline.hasExpired() && m_driver.state() == QProcess::Running) {
        m_driver.waitForReadyRead(100);
        said += m_driver.readAllStandardOutput();
    }
    if (!said.contains("ready\n"))
        qWarning("driver: %s", m_driver.readAllStandardError().constData());
    return said.contains("ready\n");
}

bool tst_ClipboardE2e::endDriver()
{
    m_driver.write("\n");
    m_driver.closeWriteChannel();
    return m_driver.waitForFinished(20000) && m_driver.exitStatus() == QProcess::NormalExit
           && m_driver.exitCode() == 0;
}

QByteArray tst_ClipboardE2e::paste(const QString &target) const
{
    QProcess xclip;
    xclip.setProcessEnvironment(environment(u"xcb"_s));
    xclip.start(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s, target});
    if (!xclip.waitForFinished(10000)) {
        xclip.kill();
        xclip.waitForFinished();
        return {};
    }
    return xclip.readAllStandardOutput();
}

// Another program copies some text: xclip holds the clipboard until killed.
bool tst_ClipboardE2e::takeClipboard(const QByteArray &text)
{
    if (m_otherProgram.state() != QProcess::NotRunning) {
        m_otherProgram.kill();
        m_otherProgram.waitForFinished(5000);
    }
    m_otherProgram.setProcessEnvironment(environment(u"xcb"_s));
    m_otherProgram.start(u"xclip"_s, {u"-i"_s, u"-selection"_s, u"clipboard"_s, u"-quiet"_s});
    if (!m_otherProgram.waitForStarted(5000))
        return false;
    m_otherProgram.write(text);
    if (!m_otherProgram.waitForBytesWritten(5000))
        return false;
    m_otherProgram.closeWriteChannel();
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (paste(u"UTF8_STRING"_s) == text)
            return true;
        QThread::msleep(50);
    }
    return false;
}

static bool runsKeeper(const QString &pid)
{
    return QFileInfo(u"/proc/%1/exe"_s.arg(pid)).symLinkTarget() == keeperPath();
}

static QString parentOf(const QString &pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("PPid:"))
            return QString::fromLatin1(line.mid(5).trimmed());
    }
    return {};
}

// The keepers serving our display, found by their executable. A child that
// a keeper has forked but not yet turned into another program (libdbus does
// so to look for a session bus) is no keeper.
QList<qint64> tst_ClipboardE2e::keepers() const
{
    QList<qint64> pids;
    const QByteArray display = "DISPLAY=" + m_display.toLatin1();
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        if (!runsKeeper(entry) || runsKeeper(parentOf(entry)))
            continue;
        QFile environ(u"/proc/%1/environ"_s.arg(entry));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(display))
            pids.append(pid);
    }
    return pids;
}

bool tst_ClipboardE2e::waitForNoKeeper(int milliseconds) const
{
    const QDeadlineTimer deadline(milliseconds);
    while (!keepers().isEmpty()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The program waits a bounded time for its keeper; a loaded machine may
// start it a little later.
QList<qint64> tst_ClipboardE2e::waitForKeeper(int milliseconds) const
{
    const QDeadlineTimer deadline(milliseconds);
    QList<qint64> found = keepers();
    while (found.isEmpty() && !deadline.hasExpired()) {
        QThread::msleep(50);
        found = keepers();
    }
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

static xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_NONE);
    std::free(reply);
    return atom;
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
        manager = xcb_connect(m_display.toLatin1().constData(), nullptr);
        QVERIFY2(!xcb_connection_has_error(manager), qPrintable(u"error %1 on %2"_s.arg(xcb_connection_has_error(manager)).arg(m_display)));
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(manager)).data;
        const xcb_window_t window = xcb_generate_id(manager);
        xcb_create_window(manager, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        xcb_set_selection_owner(manager, window, internAtom(manager, "CLIPBOARD_MANAGER"), XCB_CURRENT_TIME);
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

// Runs last: it stops the server.
void tst_ClipboardE2e::keeperEndsWithTheServer()
{
    QVERIFY(startDriver({u"x;y"_s}));
    QVERIFY(endDriver());
    const QList<qint64> pids = waitForKeeper(5000);
    QVERIFY2(pids.size() == 1, describe(pids).constData());
    m_server.terminate();
    QVERIFY(m_server.waitForFinished(10000));
    const QDeadlineTimer deadline(10000);
    // A keeper that has ended has no executable any more, even unreaped.
    auto alive = [&] { return runsKeeper(QString::number(pids.first())); };
    while (alive() && !deadline.hasExpired())
        QThread::msleep(50);
    QVERIFY(!alive());
}

QTEST_GUILESS_MAIN(tst_ClipboardE2e)
#include "tst_clipboard_e2e.moc"
