#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

namespace fusato::test {

// Whether condition comes to hold within milliseconds, looked at every 50 ms.
// No event loop runs meanwhile: for what other processes do.
bool waitFor(const std::function<bool()> &condition, int milliseconds);

// Whether process writes marker on its standard output within milliseconds;
// what it writes until then is read.
bool waitForOutput(QProcess &process, const QByteArray &marker, int milliseconds);

// Kills process, if it runs, and waits for it to end.
void killProcess(QProcess &process, int milliseconds);

// The standard output of program run to its end with environment. exitCode,
// when given, is -1 unless the program ended normally within milliseconds.
QByteArray runProgram(const QProcessEnvironment &environment, const QString &program,
                      const QStringList &arguments, int milliseconds, int *exitCode = nullptr);

// What a program on environment's display pastes from the clipboard as
// target (a MIME type or an X target such as UTF8_STRING), read with xclip.
QByteArray pasteClipboard(const QProcessEnvironment &environment, const QString &target,
                          int milliseconds);

// Why a test cannot run: the first of programs that is not on the PATH, and
// how to install it; empty when all are there.
QString missingProgram(const QStringList &programs);

// Whether process pid runs executable (a canonical path), even should the
// file have been replaced or removed since.
bool runsExecutable(qint64 pid, const QString &executable);
// The processes that run executable.
QList<qint64> processesRunning(const QString &executable);

} // namespace fusato::test
