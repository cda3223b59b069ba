// fusato-clipboard: keeps Fusato's last copy on the X11 clipboard after
// Fusato has ended, when no clipboard manager does it. Started by Fusato
// with the clipboard's owner window as its argument and the packed content
// on its standard input, a pipe; says on its standard output, another pipe,
// when the letter is safe (kHandOverDone); serves the content until
// another program takes the clipboard, then ends.

#include "clipboardtransfer.h"
#include "startupguard.h"
#include "x11selection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

// Fusato waits for this word alone; nothing else may follow it, and Fusato
// may be gone by the time anything would.
static void reportHandOverDone()
{
    const char word = fusato::kHandOverDone;
    while (::write(STDOUT_FILENO, &word, 1) < 0 && errno == EINTR) {
    }
    if (const int nothing = ::open("/dev/null", O_WRONLY); nothing >= 0) {
        ::dup2(nothing, STDOUT_FILENO);
        ::close(nothing);
    }
}

static constexpr qint64 kMaxPayload = qint64(512) * 1024 * 1024;

// Everything up to the end of the input; nothing when it cannot be read or
// is larger than any payload.
static std::optional<QByteArray> readAll(int fd)
{
    QByteArray bytes;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count == 0)
            return bytes;
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 || bytes.size() + count > kMaxPayload)
            return std::nullopt;
        bytes.append(chunk, count);
    }
}

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    bool ok = false;
    const uint previousOwner = QByteArray(argv[1]).toUInt(&ok);
    if (!ok)
        return 2;

    // Fusato writes the whole payload, then closes its end of the pipe.
    std::optional<QByteArray> packed = readAll(STDIN_FILENO);
    std::unique_ptr<QMimeData> data = packed ? fusato::unpackMimeData(*packed) : nullptr;
    packed.reset();
    if (!data)
        return 2;

    // Only X11 has a clipboard that dies with its owner; whatever options
    // the environment holds, this is the platform to serve it on.
    char platformOption[] = "-platform";
    char platformName[] = "xcb";
    char *qtArgv[] = {argv[0], platformOption, platformName, nullptr};
    int qtArgc = 3;
    // Started as Fusato ends: the display may be gone by now.
    fusato::StartupGuard guard("fusato-clipboard");
    QGuiApplication app(qtArgc, qtArgv);
    guard.end();

    auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return 1;
    // Another program may have copied something in the meantime: keep it.
    const xcb_window_t owner = fusato::x11::clipboardOwner(connection);
    if (owner != XCB_NONE && owner != previousOwner) {
        reportHandOverDone();
        return 0;
    }

    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data.release());
    if (!clipboard->ownsClipboard())
        return 1;
    reportHandOverDone();

    auto quitWhenTaken = [&] {
        if (!clipboard->ownsClipboard())
            app.quit();
    };
    QObject::connect(clipboard, &QClipboard::changed, &app, quitWhenTaken);
    // Ownership changes are not always announced (no XFixes): look as well.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, quitWhenTaken);
    poll.start(1000);
    return app.exec();
}
