#include "filereplace.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace fusato {

using Failure = FileReplaceResult::Failure;

static bool isWriteProtected(const QFileInfo &file)
{
    constexpr QFileDevice::Permissions writeBits =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return file.exists() && !file.isDir() && !(file.permissions() & writeBits);
}

// Read a piece at a time: a file too large to be a template must still be
// kept whole, without holding it in memory.
static constexpr qint64 kPiece = 1024 * 1024;

static bool holdsExactly(QFile &file, const QByteArray &bytes)
{
    if (file.size() != bytes.size())
        return false;
    QByteArray piece;
    for (qint64 at = 0; at < bytes.size(); at += piece.size()) {
        piece = file.read(kPiece);
        if (piece.isEmpty() || piece.size() > bytes.size() - at || QByteArrayView(bytes).sliced(at, piece.size()) != piece)
            return false;
    }
    return true;
}

// Keeps what the file at path holds at backupPath, unless it holds bytes
// already or there is no file.
static FileReplaceResult keepPrevious(const QString &path, const QByteArray &bytes, const QString &backupPath)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile previous(path);
    if (!previous.open(QIODevice::ReadOnly))
        return {Failure::ReadPrevious, previous.errorString()};
    if (holdsExactly(previous, bytes))
        return {};
    if (!previous.seek(0))
        return {Failure::ReadPrevious, previous.errorString()};

    if (isWriteProtected(QFileInfo(backupPath)))
        return {Failure::Backup, QSaveFile::tr("Existing file %1 is not writable").arg(backupPath)};
    QSaveFile backup(backupPath);
    if (!backup.open(QIODevice::WriteOnly))
        return {Failure::Backup, backup.errorString()};
    while (!previous.atEnd()) {
        const QByteArray piece = previous.read(kPiece);
        if (piece.isEmpty() && previous.error() != QFileDevice::NoError) {
            backup.cancelWriting();
            return {Failure::ReadPrevious, previous.errorString()};
        }
        if (backup.write(piece) != piece.size()) {
            const QString reason = backup.errorString();
            backup.cancelWriting();
            return {Failure::Backup, reason};
        }
    }
    if (!backup.flush()) {
        const QString reason = backup.errorString();
        backup.cancelWriting();
        return {Failure::Backup, reason};
    }
    if (!backup.commit())
        return {Failure::Backup, backup.errorString()};
    return {};
}

FileReplaceResult replaceFile(const QString &path, const QByteArray &bytes, const QString &backupPath)
{
    // Root ignores the mode, and the replacement would come back writable.
    if (isWriteProtected(QFileInfo(path)))
        return {Failure::Create, QSaveFile::tr("Existing file %1 is not writable").arg(path)};

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {Failure::Create, file.errorString()};
    // commit() does not see a failure of the last buffered write (a full
    // disk, say) and would put the cut file in place: flush first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {Failure::Write, reason};
    }
    // Kept only now: a save that could not be written leaves the backup of
    // an earlier save as it was.
    if (!backupPath.isEmpty()) {
        if (FileReplaceResult kept = keepPrevious(path, bytes, backupPath); !kept) {
            file.cancelWriting();
            return kept;
        }
    }
    if (!file.commit())
        return {Failure::Commit, file.errorString()};
    return {};
}

} // namespace fusato
