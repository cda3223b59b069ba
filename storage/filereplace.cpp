#include "filereplace.h"

#include <QFileInfo>
#include <QSaveFile>

namespace fusato {

static bool isWriteProtected(const QFileInfo &file)
{
    constexpr QFileDevice::Permissions writeBits =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return file.exists() && !file.isDir() && !(file.permissions() & writeBits);
}

FileReplaceResult replaceFile(const QString &path, const QByteArray &bytes)
{
    using Failure = FileReplaceResult::Failure;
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
    if (!file.commit())
        return {Failure::Commit, file.errorString()};
    return {};
}

} // namespace fusato
