#pragma once

#include <QByteArray>
#include <QString>

namespace fusato {

// How the replacement of a file went; reason is the system's description of
// the failure (QFileDevice::errorString()).
struct FileReplaceResult
{
    enum class Failure {
        None,
        Create,
        Write,
        Commit,
        ReadPrevious, // the file's content could not be read to be kept
        Backup,       // nor written to the backup file
    };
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
//
// With a backupPath, a file that held something else than bytes is first
// kept there, replacing the backup the same way, once the new content is
// wholly written and before it takes the file's place: a file whose content
// could not be kept is not replaced.
FileReplaceResult replaceFile(const QString &path, const QByteArray &bytes, const QString &backupPath = {});

} // namespace fusato
