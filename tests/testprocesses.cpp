#include "testprocesses.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

using namespace Qt::StringLiterals;

namespace fusato::test {

bool waitFor(const std::function<bool()> &condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

bool waitForOutput(QProcess &process, const QByteArray &marker, int milliseconds)
{
    QByteArray said;
    const QDeadlineTimer deadline(milliseconds);
    while (!said.contains(marker) && !deadline.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        said += process.readAllStandardOutput();
    }
    return said.contains(marker);
}

void killProcess(QProcess &process, int milliseconds)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(milliseconds);
}

QByteArray runProgram(const QProcessEnvironment &environment, const QString &program,
                      const QStringList &arguments, int milliseconds, int *exitCode)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        process.waitForFinished();
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

QByteArray pasteClipboard(const QProcessEnvironment &environment, const QString &target,
                          int milliseconds)
{
    return runProgram(environment, u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s, target},
                      milliseconds);
}

QString missingProgram(const QStringList &programs)
{
    for (const QString &program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            return u"%1 is missing: run scripts/install-deps --test"_s.arg(program);
    }
    return {};
}

bool runsExecutable(qint64 pid, const QString &executable)
{
    // The link of a process whose file has gone reads "<path> (deleted)".
    static constexpr QStringView deleted = u" (deleted)";
    QString running = QFileInfo(u"/proc/%1/exe"_s.arg(pid)).symLinkTarget();
    if (running.endsWith(deleted))
        running.chop(deleted.size());
    return !executable.isEmpty() && running == executable;
}

QList<qint64> processesRunning(const QString &executable)
{
    QList<qint64> pids;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid && runsExecutable(pid, executable))
            pids.append(pid);
    }
    return pids;
}

} // namespace fusato::test
