#include "platform.h"

#include "textdecoding.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace fusato::platform {

// The shell (or whoever called exec) has already split the command line and
// removed its quotes, and a POSIX process never sees the line as one text:
// what the gateway quoted as one field list arrives whole as argument 1.
// A host that speaks Windows-1252 or Latin-1 keeps its accented letters.
QString fieldArgument(int argc, char *argv[])
{
    return argc > 1 ? decodeUtf8OrWindows1252(argv[1]) : QString();
}

Outcome registerClipboardFormats()
{
    return {};
}

// The handler may do nothing but write to a pipe; the event loop reads it.
static int s_sessionEndPipe[2] = {-1, -1};

extern "C" void onEndSignal(int signal)
{
    const int savedErrno = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(s_sessionEndPipe[1], &byte, 1);
    errno = savedErrno;
}

void onSessionEnd(QObject *context, std::function<void()> endSession)
{
    if (s_sessionEndPipe[0] >= 0 || ::pipe(s_sessionEndPipe) != 0)
        return;
    for (const int fd : s_sessionEndPipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    auto *notifier = new QSocketNotifier(s_sessionEndPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [endSession = std::move(endSession)] {
        char pending[16];
        while (::read(s_sessionEndPipe[0], pending, sizeof pending) > 0) {
        }
        endSession();
    });

    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP}) {
        struct sigaction previous = {};
        // Started under nohup, say: the caller wants the program to outlive
        // the terminal.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace fusato::platform
