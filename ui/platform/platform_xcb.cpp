#include "platform.h"

#include "clipboardtransfer.h"
#include "x11selection.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace fusato::platform {

using x11::internAtom;
using x11::selectionOwner;

// The keeper reads the payload before anything else; a large one (pictures)
// may have to wait for it to start on a busy machine.
static constexpr int kPayloadTimeoutMs = 10000;
static constexpr int kHandOverTimeoutMs = 3000;

// Windows made through this connection carry its resource-id base.
static bool createdBy(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    return window != XCB_NONE && (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

// Writes every byte before the deadline, whatever the reader does: a
// reader that has gone makes the write fail instead of ending this process.
static bool writeAll(int fd, QByteArrayView bytes, const QDeadlineTimer &deadline)
{
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    while (!bytes.isEmpty()) {
        const ssize_t written = ::write(fd, bytes.data(), size_t(bytes.size()));
        if (written > 0) {
            bytes = bytes.sliced(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        pollfd writable{fd, POLLOUT, 0};
        if (written == 0 || errno != EAGAIN || deadline.hasExpired()
            || ::poll(&writable, 1, int(qMax<qint64>(1, deadline.remainingTime()))) < 0) {
            break;
        }
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    return bytes.isEmpty();
}

// Starts the keeper with the payload on a pipe as its standard input, so
// that the letter never touches the disk, and returns once the keeper holds
// the clipboard. False when the keeper could not be started, or ended
// without taking the clipboard over; true also when it is still at work at
// the deadline (it takes the clipboard as soon as it can).
static bool handOver(xcb_connection_t *connection, xcb_atom_t selection, xcb_window_t owner,
                     const QString &keeper, const QByteArray &payload)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, channel[0], STDIN_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    QByteArray program = QFile::encodeName(keeper);
    QByteArray previousOwner = QByteArray::number(owner);
    char *arguments[] = {program.data(), previousOwner.data(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, nullptr, arguments, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(channel[0]);
    if (spawned != 0) {
        ::close(channel[1]);
        return false;
    }

#ifdef F_SETPIPE_SZ
    // Most letters then fit in the pipe at once, the keeper started or not.
    ::fcntl(channel[1], F_SETPIPE_SZ, int(qMin<qsizetype>(payload.size(), 1024 * 1024)));
#endif
    const bool sent = writeAll(channel[1], payload, QDeadlineTimer(kPayloadTimeoutMs));
    ::close(channel[1]);
    if (!sent)
        return false; // what the keeper got is cut: it ends without the clipboard
    // Pasting must never meet an empty clipboard: wait until the keeper
    // holds it, or ends without it.
    const QDeadlineTimer deadline(kHandOverTimeoutMs);
    while (!deadline.hasExpired() && !xcb_connection_has_error(connection)) {
        if (selectionOwner(connection, selection) != owner)
            return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return selectionOwner(connection, selection) != owner;
        QThread::msleep(10);
    }
    return true;
}

static QString keeperFailedMessage(const QString &keeper)
{
    return u"Le courrier copié ne restera pas dans le presse-papiers après la fermeture : "
           u"le programme \"%1\", qui l'y garde, n'a pas pu prendre le relais.\r\n\r\n"
           u"Vous pouvez encore le coller tant que ce message est ouvert."_s.arg(QDir::toNativeSeparators(keeper));
}

Outcome keepClipboardAlive()
{
    if (!qGuiApp || QGuiApplication::platformName() != u"xcb")
        return {};
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard())
        return {};
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return {};
    // A clipboard manager takes the content over as the application quits.
    const xcb_atom_t manager = internAtom(connection, "CLIPBOARD_MANAGER", true);
    if (manager != XCB_NONE && selectionOwner(connection, manager) != XCB_NONE)
        return {};
    const xcb_atom_t selection = internAtom(connection, "CLIPBOARD");
    const xcb_window_t owner = selection != XCB_NONE ? selectionOwner(connection, selection) : XCB_NONE;
    const QMimeData *data = clipboard->mimeData();
    // Qt may not have heard yet that another program took the clipboard:
    // the server's word is the one that counts.
    if (!createdBy(connection, owner) || !data)
        return {};

    // Beside the executable, whatever folder the program was started from.
    const QString keeper = QCoreApplication::applicationDirPath() + u"/fusato-clipboard"_s;
    if (!handOver(connection, selection, owner, keeper, packMimeData(*data)))
        return {keeperFailedMessage(keeper)};
    return {};
}

// Qt's xcb plugin has no hook for a broken connection: it reports it, "The
// X11 connection broke", from the GUI thread (the event dispatcher, or
// Xlib's I/O error handler), and calls exit() right after. The report is
// the last moment at which everything the program holds is still whole.
static QtMessageHandler s_nextHandler = nullptr;
static QPointer<QObject> s_displayContext;
static std::function<void()> s_keep;

static void reportDisplayLoss(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (s_nextHandler)
        s_nextHandler(type, context, message);
    if (type != QtWarningMsg || !message.startsWith(u"The X11 connection broke"_s) || !s_keep)
        return;
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || !s_displayContext)
        return;
    const std::function<void()> keep = std::exchange(s_keep, nullptr);
    keep();
}

void onDisplayLost(QObject *context, std::function<void()> keep)
{
    s_displayContext = context;
    s_keep = std::move(keep);
    s_nextHandler = qInstallMessageHandler(reportDisplayLoss);
}

} // namespace fusato::platform
