#include "xvfbserver.h"

#include "testprocesses.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

XvfbServer::~XvfbServer()
{
    stop();
}

// A display is taken when its lock or socket exists here, or when its
// abstract socket answers: sandboxes sharing one network namespace see each
// other's abstract X sockets but not each other's files, so a display free
// by the lock files may still be another machine's.
static bool displayInUse(int display)
{
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(display);
    if (QFileInfo::exists(QString::fromLatin1(path)) || QFileInfo::exists(u"/tmp/.X%1-lock"_s.arg(display)))
        return true;
#ifdef Q_OS_UNIX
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
#else
    return false; // no abstract sockets here: the files above tell
#endif
}

fusato::Outcome XvfbServer::start(const QStringList &screens)
{
    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
    if (xvfb.isEmpty())
        return {u"Xvfb is not installed (scripts/install-deps --test)"_s};
    // A display number nobody answers on; -displayfd 1 makes the server
    // write it on its standard output once it accepts connections.
    // -noreset: the server would otherwise reset, and drop new connections,
    // each time its last client leaves. Its messages are not read, and must
    // not fill a pipe.
    QStringList screenArguments;
    for (qsizetype i = 0; i < screens.size(); ++i)
        screenArguments << u"-screen"_s << QString::number(i) << screens.at(i);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    for (int attempt = 0; attempt < 10 && m_display.isEmpty(); ++attempt) {
        const int display = 200 + QRandomGenerator::global()->bounded(30000);
        if (displayInUse(display))
            continue;
        m_process.start(xvfb, QStringList{u':' + QString::number(display), u"-displayfd"_s, u"1"_s,
                                          u"-nolisten"_s, u"tcp"_s, u"-noreset"_s}
                                  + screenArguments);
        if (!m_process.waitForStarted(10000))
            continue;
        if (fusato::test::waitForOutput(m_process, "\n", 30000))
            m_display = u':' + QString::number(display);
        else
            stop();
    }
    if (m_display.isEmpty())
        return {u"no X server could be started"_s};
    return {};
}

// A window manager announces itself with a window named on the root window.
static bool windowManagerRunning(const QProcessEnvironment &environment)
{
    int status = -1;
    const QByteArray said = fusato::test::runProgram(
        environment, u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s}, 10000, &status);
    return status == 0 && said.contains("window id");
}

fusato::Outcome XvfbServer::startWindowManager(const QString &program)
{
    stopWindowManager();
    const QString missing = fusato::test::missingProgram({program, u"xprop"_s});
    if (!missing.isEmpty())
        return {missing};
    // Its settings and logs in a home of its own, not the user's.
    m_windowManagerHome = std::make_unique<QTemporaryDir>();
    QProcessEnvironment env = environment();
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        env.insert(QString::fromLatin1(variable), m_windowManagerHome->path());
    // The mark of a window manager that ran before would outlive it.
    fusato::test::runProgram(env, u"xprop"_s, {u"-root"_s, u"-remove"_s, u"_NET_SUPPORTING_WM_CHECK"_s}, 10000);
    m_windowManager.setProcessEnvironment(env);
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.setStandardErrorFile(QProcess::nullDevice());
    m_windowManager.start(program, {});
    if (!m_windowManager.waitForStarted(10000)
        || !fusato::test::waitFor([&] { return hasWindowManager() && windowManagerRunning(env); }, 30000)) {
        stopWindowManager();
        return {program + u" did not take the display"_s};
    }
    return {};
}

void XvfbServer::stopWindowManager()
{
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(5000)) {
            m_windowManager.kill();
            m_windowManager.waitForFinished(5000);
        }
    }
    m_windowManagerHome.reset();
}

bool XvfbServer::stop()
{
    stopWindowManager();
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    return m_process.state() == QProcess::NotRunning;
}

QProcessEnvironment XvfbServer::environment(const QString &platform) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    env.insert(u"QT_QPA_PLATFORM"_s, platform);
    env.remove(u"XAUTHORITY"_s);
    env.remove(u"QT_SCALE_FACTOR"_s);
    return env;
}
