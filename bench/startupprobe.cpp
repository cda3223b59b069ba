#include "startupprobe.h"
#include "x11selection.h"

#include "xvfbserver.h"

#include <QFile>

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

MeasuringDisplay measuringDisplay(XvfbServer &server)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    if (!display.isEmpty())
        return {display, {}};
    if (const fusato::Outcome started = server.start({u"1920x1080x24"_s}); !started)
        return {{}, started.errorMessage};
    return {server.display(), {}};
}

ExecArguments::ExecArguments(const QString &program, const QStringList &arguments)
{
    m_store.push_back(QFile::encodeName(program));
    for (const QString &a : arguments)
        m_store.push_back(a.toLocal8Bit());
    for (QByteArray &a : m_store)
        m_pointers.push_back(a.data());
    m_pointers.push_back(nullptr);
}

StartupSample probeStartup(const QString &display, const QString &program,
                           const QStringList &arguments, int timeoutMs)
{
    StartupSample sample;
    const QByteArray displayName = display.toLocal8Bit();
    xcb_connection_t *c = xcb_connect(displayName.constData(), nullptr);
    if (const int error = xcb_connection_has_error(c)) {
        sample.error = u"cannot connect to display %1 (xcb error %2, %3)"_s.arg(display).arg(error).arg(QString::fromLocal8Bit(strerror(errno)));
        xcb_disconnect(c);
        return sample;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t clipboard = fusato::x11::internAtom(c, "CLIPBOARD");
    const xcb_window_t ownerBefore = fusato::x11::selectionOwner(c, clipboard);

    const ExecArguments exec(program, arguments);

    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", displayName.constData(), 1);
        execv(exec.argv()[0], exec.argv());
        _exit(127);
    }

    bool mapped = false;
    bool owned = false;
    Clock::time_point mappedAt, ownedAt;
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    while ((!mapped || !owned) && Clock::now() < deadline) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && !mapped) {
                mapped = true;
                mappedAt = Clock::now();
            }
            std::free(event);
        }
        if (!owned) {
            const xcb_window_t owner = fusato::x11::selectionOwner(c, clipboard);
            if (owner != XCB_WINDOW_NONE && owner != ownerBefore) {
                owned = true;
                ownedAt = Clock::now();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }

    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    xcb_disconnect(c);

    if (!mapped || !owned) {
        sample.error = !mapped ? u"no window was mapped in time"_s : u"the clipboard was not taken in time"_s;
        return sample;
    }
    const auto ready = std::max(mappedAt, ownedAt);
    sample.ok = true;
    sample.readyMs = std::chrono::duration<double, std::milli>(ready - start).count();
    sample.peakRssKb = usage.ru_maxrss;
    const auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    sample.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return sample;
}
