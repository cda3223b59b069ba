#include "xvfbserver.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::start(const QStringList &screens, QString *errorMessage)
{
    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
    if (xvfb.isEmpty()) {
        *errorMessage = u"Xvfb is not installed (scripts/install-deps --test)"_s;
        return false;
    }
    // -displayfd 1: the server picks a free display and writes its number on
    // its standard output once it accepts connections. -noreset: the server
    // would otherwise reset, and drop new connections, each time its last
    // client leaves. Its messages are not read, and must not fill a pipe.
    QStringList arguments{u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-noreset"_s};
    for (qsizetype i = 0; i < screens.size(); ++i)
        arguments << u"-screen"_s << QString::number(i) << screens.at(i);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(xvfb, arguments);
    if (!m_process.waitForStarted(10000)) {
        *errorMessage = m_process.errorString();
        return false;
    }
    QByteArray number;
    const QDeadlineTimer deadline(30000);
    while (!number.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
        number += m_process.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        *errorMessage = u"Xvfb gave no display number"_s;
        stop();
        return false;
    }
    m_display = u':' + QString::fromLatin1(number.trimmed());
    return true;
}

void XvfbServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QProcessEnvironment XvfbServer::environment(const QString &platform) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    env.insert(u"QT_QPA_PLATFORM"_s, platform);
    env.remove(u"XAUTHORITY"_s);
    env.remove(u"QT_SCALE_FACTOR"_s);
    return env;
}
