#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

namespace fusato::test {

using namespace Qt::StringLiterals;

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray encoded(QStringConverter::Encoding encoding, const QString &text)
{
    return QStringEncoder(encoding).encode(text);
}

bool makeUnwritable(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
    QFile probe(path);
    if (!probe.open(QIODevice::ReadWrite))
        return true;
    probe.close();
    // Windows keeps a read-only file from being removed.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return QFile::remove(path) && QDir().mkdir(path);
}

QString rtfCorpusDirectory(const QString &builtIn, QString *problem)
{
    const QString fromEnvironment = qEnvironmentVariable("FUSATO_RTF_CORPUS");
    const QDir corpus(fromEnvironment.isEmpty() ? builtIn : fromEnvironment);
    if (corpus.exists() && !corpus.entryList({u"*.rtf"_s}, QDir::Files).isEmpty())
        return corpus.absolutePath();
    if (problem) {
        *problem = u"No RTF corpus in \"%1\" (%2). Set the environment variable "
                   "FUSATO_RTF_CORPUS, or the CMake cache variable of that name, to the "
                   "folder of the real-world RTF files and their .expected.txt."_s
                       .arg(corpus.absolutePath(), fromEnvironment.isEmpty() ? u"built-in path"_s
                                                                           : u"from FUSATO_RTF_CORPUS"_s);
    }
    return {};
}

} // namespace fusato::test
