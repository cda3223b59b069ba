#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

// The middle of a run of measures; 0 for none.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Starts a program on an X display (on Windows, on the desktop: display is
// not used) and waits until it has both shown a top-level window and taken
// the clipboard: the moment a user can paste. Measured from just before the
// process is created.
struct StartupSample
{
    bool ok = false;
    double readyMs = 0;   // start to window shown and clipboard owned
    long peakRssKb = 0;   // the process's peak resident set (Windows: working set)
    double cpuMs = 0;     // the processor time it used, user and system, until stopped
    QString error;
};

#ifndef Q_OS_WIN
class XvfbServer;

// The X display to measure on: $DISPLAY, or else a private X server started
// on `server`. Fails, with the reason, when there is none.
struct MeasuringDisplay
{
    QString display;
    QString errorMessage;

    explicit operator bool() const { return errorMessage.isEmpty(); }
};
MeasuringDisplay measuringDisplay(XvfbServer &server);

// A program's path and arguments as execv() takes them, valid while this
// object lives: built before fork(), since the child may not allocate.
class ExecArguments
{
public:
    ExecArguments(const QString &program, const QStringList &arguments);
    char *const *argv() const { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_store;
    std::vector<char *> m_pointers;
};
#endif

StartupSample probeStartup(const QString &display, const QString &program,
                           const QStringList &arguments, int timeoutMs);
