#include "libreoffice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace fusato::test {

ConversionResult convertRtfWithLibreOffice(const QByteArray &rtf, const QString &format, int timeoutMs)
{
    ConversionResult result;
    QString program = QStandardPaths::findExecutable(u"soffice"_s);
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(u"libreoffice"_s);
    if (program.isEmpty()) {
        result.errorMessage = u"LibreOffice (soffice) is not on the PATH; "
                              u"scripts/install-deps --test installs it."_s;
        return result;
    }

    QTemporaryDir folder;
    if (!folder.isValid()) {
        result.errorMessage = u"Cannot create a temporary folder: "_s + folder.errorString();
        return result;
    }
    const QString inputPath = folder.filePath(u"input.rtf"_s);
    QFile input(inputPath);
    if (!input.open(QIODevice::WriteOnly) || input.write(rtf) != rtf.size() || !input.flush()) {
        result.errorMessage = u"Cannot write "_s + inputPath + u": "_s + input.errorString();
        return result;
    }
    input.close();

    const QString outputFolder = folder.filePath(u"output"_s);
    const QStringList arguments = {
        u"-env:UserInstallation="_s + QUrl::fromLocalFile(folder.filePath(u"profile"_s)).toString(),
        u"--headless"_s, u"--norestore"_s, u"--nolockcheck"_s, u"--nodefault"_s,
        u"--convert-to"_s, format, u"--outdir"_s, outputFolder, inputPath};
    QProcess soffice;
    soffice.setProcessChannelMode(QProcess::MergedChannels);
    soffice.start(program, arguments);
    if (!soffice.waitForStarted()) {
        result.errorMessage = u"Cannot start "_s + program + u": "_s + soffice.errorString();
        return result;
    }
    if (!soffice.waitForFinished(timeoutMs)) {
        soffice.kill();
        soffice.waitForFinished();
        result.errorMessage = program + u" did not finish within "_s + QString::number(timeoutMs / 1000) + u" s"_s;
        return result;
    }
    const QString log = QString::fromLocal8Bit(soffice.readAll());

    const QString extension = format.section(u':', 0, 0);
    QFile output(QDir(outputFolder).filePath(u"input."_s + extension));
    if (soffice.exitStatus() != QProcess::NormalExit || soffice.exitCode() != 0 || !output.open(QIODevice::ReadOnly)) {
        result.errorMessage = program + u" gave no "_s + extension + u" (exit code "_s
                              + QString::number(soffice.exitCode()) + u"): "_s + log;
        return result;
    }
    result.output = output.readAll();
    return result;
}

} // namespace fusato::test
