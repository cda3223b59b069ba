#include "templates.h"

#include "filereplace.h"
#include "richtextio.h"
#include "rtfwriter.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTextOption>

namespace fusato {

using namespace Qt::StringLiterals;

QString TemplateFilePath(int page, const QString &directory)
{
    if (page < 1 || page > templatePageCount)
        return {};
    QString path = directory.isEmpty() ? ProgramDirectory() : QDir::toNativeSeparators(directory);
    if (!path.endsWith(QDir::separator()))
        path += QDir::separator();
    return path + u"fusato_"_s + QString::number(page) + u".rtf"_s;
}

QString TemplateSavedMessage(int page)
{
    return u"Modèle FUSATO.RTF "_s + QString::number(page) + u" enregistré"_s;
}

// The system's description of an error, without its closing full stop.
static QString reason(QString text)
{
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'.'))
        text.chop(1);
    return text;
}

static QString cannotOpenMessage(const QString &path, const QString &error)
{
    return u"Impossible d'ouvrir le fichier \""_s + path + u"\". "_s + reason(error);
}

static QString cannotCreateMessage(const QString &path, const QString &error)
{
    return u"Impossible de créer le fichier \""_s + path + u"\". "_s + reason(error);
}

QString templateTooLargeReason()
{
    return u"Fichier trop volumineux pour un modèle (plus de %1 Mo)"_s.arg(maxTemplateFileSize / (1024 * 1024));
}

TemplateFileBytes readTemplateFileBytes(const QString &path)
{
    using Status = TemplateFileBytes::Status;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {Status::CannotOpen, {}, file.errorString()};
    if (file.size() > maxTemplateFileSize)
        return {Status::TooLarge, {}, {}};
    // Read a piece at a time and refused once over the limit: a pipe or a
    // device tells no size, and a file may grow while it is read.
    constexpr qint64 piece = 1024 * 1024;
    QByteArray bytes;
    bytes.reserve(file.size() + piece);
    for (;;) {
        const qsizetype had = bytes.size();
        bytes.resize(had + piece);
        const qint64 got = file.read(bytes.data() + had, piece);
        if (got < 0)
            return {Status::ReadError, {}, {}};
        bytes.resize(had + got);
        if (bytes.size() > maxTemplateFileSize)
            return {Status::TooLarge, {}, {}};
        if (got == 0)
            break;
    }
    return {Status::Read, std::move(bytes), {}};
}

TemplateLoadResult LoadTemplateFile(int page, QTextDocument *document, const QString &directory)
{
    const QString path = TemplateFilePath(page, directory);
    // Links are followed; a directory, or a link to nothing, is no file.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {TemplateFileState::Absent, {}, {}};

    TemplateFileBytes file = readTemplateFileBytes(path);
    switch (file.status) {
    case TemplateFileBytes::Status::CannotOpen:
        return {TemplateFileState::Unreadable, cannotOpenMessage(path, file.reason), {}};
    case TemplateFileBytes::Status::TooLarge:
        return {TemplateFileState::Unreadable, cannotOpenMessage(path, templateTooLargeReason()), {}};
    case TemplateFileBytes::Status::ReadError:
        return {TemplateFileState::Unreadable, loadErrorMessage(), {}};
    case TemplateFileBytes::Status::Read:
        break;
    }
    if (!loadRichText(file.bytes, document))
        return {TemplateFileState::Unreadable, loadErrorMessage(), {}};
    return {TemplateFileState::Loaded, {}, {std::move(file.bytes), document->revision()}};
}

QString TemplateBackupPath(int page, const QString &directory)
{
    const QString path = TemplateFilePath(page, directory);
    return path.isEmpty() ? path : path + u".bak"_s;
}

Outcome SaveTemplateFile(int page, const QTextDocument &document, const QString &directory,
                         TemplateBaseline *baseline)
{
    using Failure = FileReplaceResult::Failure;
    const QString path = TemplateFilePath(page, directory);
    const QString backupPath = TemplateBackupPath(page, directory);
    QByteArray rtf = writeRtf(document);
    const FileReplaceResult saved = replaceFile(path, rtf, backupPath);
    switch (saved.failure) {
    case Failure::None:
        if (baseline)
            *baseline = {std::move(rtf), document.revision()};
        return {};
    case Failure::Write:
        return {saveErrorMessage()};
    case Failure::ReadPrevious:
        return {cannotOpenMessage(path, saved.reason)};
    case Failure::Backup:
        return {cannotCreateMessage(backupPath, saved.reason)};
    case Failure::Create:
    case Failure::Commit:
        break;
    }
    return {cannotCreateMessage(path, saved.reason)};
}

bool templateChanged(const QTextDocument &document, const TemplateBaseline &baseline)
{
    // Every edit, an undo included, moves the revision on.
    if (document.revision() == baseline.revision)
        return false;
    // What the writer makes of the document depends on these as well.
    QTextDocument original;
    original.setDefaultFont(document.defaultFont());
    original.setDefaultTextOption(document.defaultTextOption());
    original.setIndentWidth(document.indentWidth());
    if (!loadRichText(baseline.fileBytes, &original))
        return true;
    return writeRtf(original) != writeRtf(document);
}

bool mayWriteBackTemplate(TemplateFileState state, int page, const QString &directory)
{
    switch (state) {
    case TemplateFileState::Absent:
    case TemplateFileState::Loaded:
        return true;
    case TemplateFileState::Unreadable:
        return false;
    case TemplateFileState::NotReached:
        return !QFileInfo::exists(TemplateFilePath(page, directory));
    }
    return false;
}

// Never more than a few: one per close that could not save the page.
static constexpr int kMaxUnsavedCopies = 1000;

static QString unsavedCopyPath(const QString &templatePath, int copy)
{
    const QString stem = templatePath.chopped(4); // ".rtf"
    const QString number = copy > 1 ? u" (%1)"_s.arg(copy) : QString();
    return stem + u" - non enregistré"_s + number + u".rtf"_s;
}

QStringList unsavedTemplateFolders(const QString &directory)
{
    const QString templateFolder = QFileInfo(TemplateFilePath(1, directory)).absolutePath();
    QStringList folders{QDir::cleanPath(templateFolder)};
    for (const QStandardPaths::StandardLocation location :
         {QStandardPaths::DocumentsLocation, QStandardPaths::HomeLocation, QStandardPaths::TempLocation}) {
        const QString folder = QDir::cleanPath(QStandardPaths::writableLocation(location));
        if (!folder.isEmpty() && !folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

// A new file for the copy in folder: an empty path, and the failure, when
// none can be made there.
static UnsavedTemplateCopy keepIn(const QString &folder, const QString &name, const QByteArray &rtf)
{
    QString failure;
    for (int copy = 1; copy <= kMaxUnsavedCopies; ++copy) {
        const QString path = unsavedCopyPath(QDir::toNativeSeparators(QDir(folder).filePath(name)), copy);
        // Made new, so that no earlier copy is ever written over, even by
        // another copy of the program closing at the same moment.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            failure = cannotCreateMessage(path, file.errorString());
            if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
                continue;
            break;
        }
        if (file.write(rtf) != rtf.size() || !file.flush()) {
            file.remove();
            return {{}, saveErrorMessage()};
        }
        return {path, {}};
    }
    return {{}, failure};
}

UnsavedTemplateCopy KeepUnsavedTemplate(int page, const QTextDocument &document, const QString &directory,
                                        const QStringList &folders)
{
    const QString templatePath = TemplateFilePath(page, directory);
    if (templatePath.isEmpty())
        return {};
    const QByteArray rtf = writeRtf(document);
    const QString name = QFileInfo(templatePath).fileName();
    QString firstFailure;
    for (const QString &folder : folders.isEmpty() ? unsavedTemplateFolders(directory) : folders) {
        const UnsavedTemplateCopy kept = keepIn(folder, name, rtf);
        if (kept)
            return kept;
        if (firstFailure.isEmpty())
            firstFailure = kept.errorMessage;
    }
    return {{}, firstFailure};
}

} // namespace fusato
