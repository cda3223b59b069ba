#pragma once

#include <QByteArray>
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

} // namespace fusato::test
