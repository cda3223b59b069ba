#pragma once

#include "outcome.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A private X server for the tests that need a real display, on a display
// number that nobody else answers on; it stops with this object.
class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // screens: one "WIDTHxHEIGHTxDEPTH" per screen. Fails with a reason when
    // Xvfb is missing or gives no display.
    fusato::Outcome start(const QStringList &screens);
    // False when the server would not end, even killed.
    bool stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    // Runs a window manager (openbox, fluxbox) on the display, with a
    // configuration of its own, until stopWindowManager() or stop(). Fails
    // with a reason when it is missing or does not take the display.
    fusato::Outcome startWindowManager(const QString &program);
    void stopWindowManager();
    bool hasWindowManager() const { return m_windowManager.state() == QProcess::Running; }

    // ":N", for DISPLAY.
    QString display() const { return m_display; }
    // The environment of a program shown on this display.
    QProcessEnvironment environment(const QString &platform = QStringLiteral("xcb")) const;

private:
    QProcess m_process;
    QString m_display;
    QProcess m_windowManager;
    std::unique_ptr<QTemporaryDir> m_windowManagerHome;
};
