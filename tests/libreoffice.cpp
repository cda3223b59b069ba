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
    return convertRtfsWithLibreOffice({rtf}, {format}, timeoutMs).constFirst().constFirst();
}

QList<QList<ConversionResult>> convertRtfsWithLibreOffice(const QList<QByteArray> &rtfs, const QStringList &formats,
                                                          int timeoutMs)
{
    QList<QList<ConversionResult>> results(formats.size(), QList<ConversionResult>(rtfs.size()));
    const auto failAll = [&](const QString &message) {
        for (QList<ConversionResult> &perFormat : results) {
            for (ConversionResult &result : perFormat)
                result.errorMessage = message;
        }
        return results;
    };
    QString program = QStandardPaths::findExecutable(u"soffice"_s);
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(u"libreoffice"_s);
    if (program.isEmpty())
        return failAll(u"LibreOffice (soffice) is not on the PATH; scripts/install-deps --test installs it."_s);

    QTemporaryDir folder;
    if (!folder.isValid())
        return failAll(u"Cannot create a temporary folder: "_s + folder.errorString());
    QStringList inputs;
    for (qsizetype i = 0; i < rtfs.size(); ++i) {
        const QString inputPath = folder.filePath(u"input%1.rtf"_s.arg(i));
        QFile input(inputPath);
        if (!input.open(QIODevice::WriteOnly) || input.write(rtfs.at(i)) != rtfs.at(i).size() || !input.flush())
            return failAll(u"Cannot write "_s + inputPath + u": "_s + input.errorString());
        inputs.append(inputPath);
    }

    const QString profile = QUrl::fromLocalFile(folder.filePath(u"profile"_s)).toString();
    for (qsizetype f = 0; f < formats.size(); ++f) {
        const QString &format = formats.at(f);
        const QString outputFolder = folder.filePath(u"output%1"_s.arg(f));
        QStringList arguments = {u"-env:UserInstallation="_s + profile, u"--headless"_s, u"--norestore"_s,
                                 u"--nolockcheck"_s, u"--nodefault"_s, u"--convert-to"_s, format,
                                 u"--outdir"_s, outputFolder};
        arguments += inputs;
        QProcess soffice;
        soffice.setProcessChannelMode(QProcess::MergedChannels);
        soffice.start(program, arguments);
        QString problem;
        if (!soffice.waitForStarted()) {
            problem = u"Cannot start "_s + program + u": "_s + soffice.errorString();
        } else if (!soffice.waitForFinished(timeoutMs)) {
            soffice.kill();
            soffice.waitForFinished();
            problem = program + u" did not finish within "_s + QString::number(timeoutMs / 1000) + u" s"_s;
        } else if (soffice.exitStatus() != QProcess::NormalExit || soffice.exitCode() != 0) {
            problem = program + u" failed (exit code "_s + QString::number(soffice.exitCode()) + u"): "_s
                      + QString::fromLocal8Bit(soffice.readAll());
        }
        const QString extension = format.section(u':', 0, 0);
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            ConversionResult &result = results[f][i];
            if (!problem.isEmpty()) {
                result.errorMessage = problem;
                continue;
            }
            QFile output(QDir(outputFolder).filePath(u"input%1."_s.arg(i) + extension));
            if (!output.open(QIODevice::ReadOnly)) {
                result.errorMessage = program + u" gave no "_s + extension + u" for document "_s + QString::number(i);
                continue;
            }
            result.output = output.readAll();
        }
    }
    return results;
}

} // namespace fusato::test
