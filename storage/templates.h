#pragma once

#include "outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextDocument;

namespace fusato {

inline constexpr int templatePageCount = 4;

// A practice's letters, pictures included, stay far below this. A larger
// file is refused before it is read: loading and merging a template takes
// several times its size in memory, and must never run out of it.
inline constexpr qint64 maxTemplateFileSize = qint64(64) * 1024 * 1024;

// The reason given for a template file over maxTemplateFileSize:
// "Fichier trop volumineux pour un modèle (plus de 64 Mo)".
QString templateTooLargeReason();

struct TemplateFileBytes
{
    enum class Status { Read, CannotOpen, TooLarge, ReadError };
    Status status = Status::Read;
    QByteArray bytes;
    QString reason; // the system's description, when CannotOpen

    explicit operator bool() const { return status == Status::Read; }
};

// The whole content of a template file, unless it is larger than
// maxTemplateFileSize (checked before reading it, and again after, for a
// file that grew meanwhile).
TemplateFileBytes readTemplateFileBytes(const QString &path);

// The template file of page 1 to 4: "fusato_1.rtf" to "fusato_4.rtf" in the
// directory, ProgramDirectory() when it is empty. Empty for another page.
QString TemplateFilePath(int page, const QString &directory = {});

// "Modèle FUSATO.RTF <page> enregistré", shown after a save by the user.
QString TemplateSavedMessage(int page);

// What is known of a page's template file, for deciding whether shutdown
// may write the editor back into it (mayWriteBackTemplate).
enum class TemplateFileState {
    NotReached, // start-up stopped before this page
    Absent,     // there was no file
    Loaded,     // the editor took the file's content, or was saved into it since
    Unreadable, // the file exists but could not be loaded
};

// What a page's template file held when the page's document last matched it
// (loaded from it or saved into it), and the document's revision then.
struct TemplateBaseline
{
    QByteArray fileBytes;
    int revision = -1;
};

struct TemplateLoadResult
{
    TemplateFileState state = TemplateFileState::NotReached;
    QString errorMessage; // when Unreadable
    TemplateBaseline baseline; // when Loaded

    // No error: loaded, or no file to load.
    explicit operator bool() const { return state != TemplateFileState::Unreadable; }
};

// Loads the page's template file into the document, as RTF or, failing
// that, as plain text (loadRichText). A missing file, a directory or a link
// to neither gives Absent and leaves the document as it is. An error leaves
// the document as it is and gives Unreadable with its message:
//   "Impossible d'ouvrir le fichier \"<path>\". <reason>"
//     (templateTooLargeReason() for a file over maxTemplateFileSize)
//   "Erreur au chargement du flux"
TemplateLoadResult LoadTemplateFile(int page, QTextDocument *document,
                                    const QString &directory = {});

// "fusato_<page>.rtf.bak" beside the page's template file: the template as
// it was before a save changed it.
QString TemplateBackupPath(int page, const QString &directory = {});

// Writes the whole document to the page's template file as RTF, through a
// file beside it that then takes its place: if anything fails, the previous
// file stays whole. A file that held something else is first kept as the
// backup (TemplateBackupPath, one generation), so that no save destroys the
// only copy of a template; when it cannot be kept, the file is not replaced.
// A file without write permission bits is not written (replaceFile). Fails
// with the message:
//   "Impossible de créer le fichier \"<path or backup path>\". <reason>"
//   "Impossible d'ouvrir le fichier \"<path>\". <reason>" (the previous file unreadable)
//   "Erreur à l'enregistrement du flux"
// Once saved, *baseline, when given, is what the file now holds.
Outcome SaveTemplateFile(int page, const QTextDocument &document, const QString &directory = {},
                         TemplateBaseline *baseline = nullptr);

// Whether the user changed the document since it matched its file: whether
// it now gives other RTF than the file's content does. An edit undone, or
// typed and wiped out again, is no change; a format applied is one. Cheap
// while the document has not been edited at all.
bool templateChanged(const QTextDocument &document, const TemplateBaseline &baseline);

// Whether shutdown may write a page's template into its file without
// destroying a template that the editor never held: yes when the file was
// loaded or saved, or was absent at start-up; never when it could not be
// loaded; for a page that start-up did not reach, only when there is still
// no file.
bool mayWriteBackTemplate(TemplateFileState state, int page, const QString &directory = {});

// What a template that shutdown may not write into its file became: the new
// file that keeps it, or the message of the failure.
struct UnsavedTemplateCopy
{
    QString path;
    QString errorMessage;

    explicit operator bool() const { return !path.isEmpty(); }
};

// Where a template that cannot go into its file is kept, in this order: the
// template's own folder, then the user's documents, home and temporary
// folders, for a template folder that cannot be written.
QStringList unsavedTemplateFolders(const QString &directory = {});

// Keeps a page's template, which may not or cannot go into its file, in a
// new file named after that file, "fusato_2 - non enregistré.rtf", or
// "… (2).rtf" and on when that is taken, in the first of folders where it
// can be made. No file is ever replaced. When none can, the failure is the
// one met in the first folder, as SaveTemplateFile words it.
UnsavedTemplateCopy KeepUnsavedTemplate(int page, const QTextDocument &document, const QString &directory = {},
                                        const QStringList &folders = {});

} // namespace fusato
