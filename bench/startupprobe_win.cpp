#include "startupprobe.h"

#include <qt_windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

// Whether the process shows a top-level window.
static bool showsWindow(DWORD pid)
{
    struct Search
    {
        DWORD pid;
        bool found;
    } search{pid, false};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto *s = reinterpret_cast<Search *>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            s->found = owner == s->pid && IsWindowVisible(window) && !GetWindow(window, GW_OWNER);
            return !s->found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

static bool ownsClipboard(DWORD pid)
{
    DWORD owner = 0;
    if (HWND window = GetClipboardOwner())
        GetWindowThreadProcessId(window, &owner);
    return owner == pid;
}

// The display is the desktop this program runs on.
StartupSample probeStartup(const QString &, const QString &program, const QStringList &arguments,
                           int timeoutMs)
{
    StartupSample sample;
    QString commandLine = u'"' + QString(program).replace(u'/', u'\\') + u'"';
    for (const QString &argument : arguments)
        commandLine += u" \""_s + argument + u'"';
    // What the programs say (Wine lacks calls Qt tries first) is not the
    // benchmark's output.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION process{};

    const auto start = Clock::now();
    const bool started = CreateProcessW(nullptr, reinterpret_cast<wchar_t *>(commandLine.data()), nullptr, nullptr,
                                        TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(nul);
    if (!started) {
        sample.error = u"cannot start %1 (error %2)"_s.arg(program).arg(GetLastError());
        return sample;
    }

    bool shown = false;
    bool owned = false;
    Clock::time_point shownAt, ownedAt;
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    while ((!shown || !owned) && Clock::now() < deadline) {
        if (!shown && showsWindow(process.dwProcessId)) {
            shown = true;
            shownAt = Clock::now();
        }
        if (!owned && ownsClipboard(process.dwProcessId)) {
            owned = true;
            ownedAt = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }

    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    const bool measured = GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory);
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    if (!shown || !owned) {
        sample.error = !shown ? u"no window was shown in time"_s : u"the clipboard was not taken in time"_s;
        return sample;
    }
    sample.ok = true;
    sample.readyMs = std::chrono::duration<double, std::milli>(std::max(shownAt, ownedAt) - start).count();
    sample.peakRssKb = measured ? long(memory.PeakWorkingSetSize / 1024) : 0;
    return sample;
}
