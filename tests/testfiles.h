#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringConverter>

namespace fusato::test {

// The whole file, or nothing when it cannot be read.
QByteArray readBytes(const QString &path);
// Replaces the file's content; false unless every byte was written.
bool writeBytes(const QString &path, const QByteArray &bytes);
// The text in the given encoding, without a byte-order mark.
QByteArray encoded(QStringConverter::Encoding encoding, const QString &text);

// Makes every write to the existing file at path fail: read-only where
// permissions bind, else (as root) a directory in its place.
bool makeUnwritable(const QString &path);
// Whether file permissions stop this process from writing in the directory
// (they do not stop root).
bool permissionsBind(const QString &directory);

// The folder of real-world RTF files, each beside its .expected.txt: the
// FUSATO_RTF_CORPUS environment variable when set, else builtIn. Empty, with
// a message saying where it looked and how to point elsewhere, when the
// folder holds no RTF file.
QString rtfCorpusDirectory(const QString &builtIn, QString *problem);

} // namespace fusato::test
