#pragma once

#include <QByteArray>
#include <QString>

namespace fusato {

// How the replacement of a file went; reason is the system's description of
// the failure (QFileDevice::errorString()).
struct FileReplaceResult
{
    enum class Failure { None, Create, Write, Commit };
    Failure failure = Failure::None;
    QString reason;

    explicit operator bool() const { return failure == Failure::None; }
};

// Replaces the file at path with bytes, through a file beside it that then
// takes its place: whatever fails, the previous file stays whole.
//
// A file without any write permission bit is how a user freezes it; it is
// refused as the system refuses a read-only file (Create, with the same
// reason), also to an administrator whose rights would let the write through.
FileReplaceResult replaceFile(const QString &path, const QByteArray &bytes);

} // namespace fusato
