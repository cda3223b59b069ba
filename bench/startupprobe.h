#pragma once

#include <QString>
#include <QStringList>

// Starts a program on an X display and waits until it has both mapped a
// top-level window and taken the CLIPBOARD selection: the moment a user can
// paste. Measured from just before the fork.
struct StartupSample
{
    bool ok = false;
    double readyMs = 0;   // fork to window mapped and clipboard owned
    long peakRssKb = 0;   // the process's peak resident set
    QString error;
};

class XvfbServer;

// The X display to measure on: $DISPLAY, or else a private X server started
// on `server`. Empty, with the reason, when there is none.
QString measuringDisplay(XvfbServer &server, QString *error);

StartupSample probeStartup(const QString &display, const QString &program,
                           const QStringList &arguments, int timeoutMs);
