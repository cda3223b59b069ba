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
#include <QScopeGuard>
#include <QtGui/qguiapplication_platform.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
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

enum class HandOver {
    Done,     // the keeper holds the clipboard, or another program has taken it
    Failed,   // the keeper could not be started, or ended without taking it
    NoAnswer, // the keeper had said nothing by the deadline
};

// The keeper's one-byte report; the end of its output, or anything else,
// is none.
static HandOver readReport(int report)
{
    char word = 0;
    ssize_t count = 0;
    do {
        count = ::read(report, &word, 1);
    } while (count < 0 && errno == EINTR);
    return count == 1 && word == kHandOverDone ? HandOver::Done : HandOver::Failed;
}

// The keeper's word: its report, or the end of its output when it ended
// without one, or nothing by the deadline. A keeper that ended may have
// written its report first.
static HandOver awaitReport(int report, pid_t pid, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd readable{report, POLLIN, 0};
        const int ready = ::poll(&readable, 1, 10);
        if (ready < 0 && errno != EINTR)
            return HandOver::Failed;
        int status = 0;
        if (ready > 0 || ::waitpid(pid, &status, WNOHANG) == pid)
            return readReport(report);
        if (deadline.hasExpired())
            return HandOver::NoAnswer;
    }
}

// Starts the keeper with the payload on a pipe as its standard input, so
// that the letter never touches the disk, and waits for its report on
// another pipe, its standard output. Only that report says the letter is
// safe: the display can tell nothing once this process's connection to it
// is broken, and a keeper still at work at the deadline may never take it.
static HandOver handOver(xcb_window_t owner, const QString &keeper, const QByteArray &payload)
{
    int channel[2], report[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return HandOver::Failed;
    if (::pipe2(report, O_CLOEXEC) != 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return HandOver::Failed;
    }
    ::fcntl(report[0], F_SETFL, ::fcntl(report[0], F_GETFL) | O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, channel[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    QByteArray program = QFile::encodeName(keeper);
    QByteArray previousOwner = QByteArray::number(owner);
    char *arguments[] = {program.data(), previousOwner.data(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, nullptr, arguments, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(channel[0]);
    ::close(report[1]);
    const auto closeReport = qScopeGuard([&] { ::close(report[0]); });
    if (spawned != 0) {
        ::close(channel[1]);
        return HandOver::Failed;
    }

#ifdef F_SETPIPE_SZ
    // Most letters then fit in the pipe at once, the keeper started or not.
    ::fcntl(channel[1], F_SETPIPE_SZ, int(qMin<qsizetype>(payload.size(), 1024 * 1024)));
#endif
    const bool sent = writeAll(channel[1], payload, QDeadlineTimer(kPayloadTimeoutMs));
    ::close(channel[1]);
    if (!sent)
        return HandOver::Failed; // what the keeper got is cut: it ends without the clipboard
    // Pasting must never meet an empty clipboard: wait until the keeper
    // holds it, or ends without it.
    return awaitReport(report[0], pid, QDeadlineTimer(kHandOverTimeoutMs));
}

static QString keeperFailedMessage(const QString &keeper)
{
    return u"Le courrier copié ne restera pas dans le presse-papiers après la fermeture : "
           u"le programme \"%1\", qui l'y garde, n'a pas pu prendre le relais.\r\n\r\n"
           u"Vous pouvez encore le coller tant que ce message est ouvert."_s.arg(QDir::toNativeSeparators(keeper));
}

static QString keeperSilentMessage(const QString &keeper)
{
    return u"Le courrier copié pourrait ne pas rester dans le presse-papiers après la fermeture : "
           u"le programme \"%1\", qui l'y garde, n'a pas répondu à temps.\r\n\r\n"
           u"Vous pouvez encore le coller tant que ce message est ouvert."_s.arg(QDir::toNativeSeparators(keeper));
}

// The letter went with the connection, and no box can be shown without
// one: standard error is left to say it.
static Outcome displayLost(const QString &keeper)
{
    const QString message = u"Le courrier copié n'est plus dans le presse-papiers : la connexion à l'affichage a été "
                            u"coupée avant que le programme \"%1\", qui l'y garde, ne le prenne."_s
                                .arg(QDir::toNativeSeparators(keeper));
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    return {message};
}

Outcome keepClipboardAlive()
{
    if (!qGuiApp || QGuiApplication::platformName() != u"xcb")
        return {};
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard())
        return {};
    // Beside the executable, whatever folder the program was started from.
    const QString keeper = QCoreApplication::applicationDirPath() + u"/fusato-clipboard"_s;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    if (xcb_connection_has_error(connection))
        return displayLost(keeper);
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

    const HandOver handedOver = handOver(owner, keeper, packMimeData(*data));
    if (handedOver == HandOver::Done)
        return {};
    if (xcb_connection_has_error(connection))
        return displayLost(keeper);
    return {handedOver == HandOver::NoAnswer ? keeperSilentMessage(keeper) : keeperFailedMessage(keeper)};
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
