#include "platform.h"

#include "clipboardtransfer.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace fusato::platform {

static constexpr int kHandOverTimeoutMs = 3000;

static xcb_atom_t internAtom(xcb_connection_t *connection, const char *name, bool onlyIfExists)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_NONE);
    std::free(reply);
    return atom;
}

static xcb_window_t selectionOwner(xcb_connection_t *connection, xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
    std::free(reply);
    return owner;
}

// Windows made through this connection carry its resource-id base.
static bool createdBy(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    return window != XCB_NONE && (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

static bool processGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

void keepClipboardAlive()
{
    if (!qGuiApp || QGuiApplication::platformName() != u"xcb")
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard())
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return;
    // A clipboard manager takes the content over as the application quits.
    const xcb_atom_t manager = internAtom(connection, "CLIPBOARD_MANAGER", true);
    if (manager != XCB_NONE && selectionOwner(connection, manager) != XCB_NONE)
        return;
    const xcb_atom_t selection = internAtom(connection, "CLIPBOARD", false);
    const xcb_window_t owner = selection != XCB_NONE ? selectionOwner(connection, selection) : XCB_NONE;
    const QMimeData *data = clipboard->mimeData();
    // Qt may not have heard yet that another program took the clipboard:
    // the server's word is the one that counts.
    if (!createdBy(connection, owner) || !data)
        return;

    // The payload goes through a private file that the keeper gets as its
    // standard input; the file is gone as soon as this function returns.
    QTemporaryFile payload(QDir::tempPath() + u"/fusato-clipboard-XXXXXX"_s);
    if (!payload.open())
        return;
    payload.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (payload.write(packMimeData(*data)) < 0 || !payload.flush())
        return;

    QProcess keeper;
    keeper.setProgram(QCoreApplication::applicationDirPath() + u"/fusato-clipboard"_s);
    keeper.setArguments({QString::number(owner)});
    keeper.setStandardInputFile(payload.fileName());
    keeper.setStandardOutputFile(QProcess::nullDevice());
    keeper.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!keeper.startDetached(&pid))
        return;

    // Return once the keeper holds the clipboard, so that pasting never
    // meets an empty one; give up if it ends or takes too long.
    const QDeadlineTimer deadline(kHandOverTimeoutMs);
    while (!deadline.hasExpired() && !xcb_connection_has_error(connection)) {
        if (selectionOwner(connection, selection) != owner || processGone(pid))
            return;
        QThread::msleep(10);
    }
}

} // namespace fusato::platform
