/*
 * A Qt Test suite for the template files. Each numbered page maps to an RTF file in a folder:
 * LoadTemplateFile reads that file into a QTextDocument, and SaveTemplateFile writes the document
 * back, keeping one backup and leaving alone any file it could not read. Each test builds its
 * files in a QTemporaryDir and calls the load, save, backup or unsaved-copy functions. It then
 * compares the bytes on disk with writeRtf output, and the document's text with what was written.
 * Load results carry a TemplateFileState, an error message and a TemplateBaseline, which later
 * feed templateChanged and mayWriteBackTemplate. With --load-template, main instead loads page 1
 * of one folder and prints the result, which the unreadable test runs under another user.
 */
#include "filesizelimit.h"
#include "messages.h"
#include "rtfwriter.h"
#include "settings.h"
#include "templates.h"
#include "templatesave.h"
#include "testdialogs.h"
#include "testfiles.h"
#include "textmodel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <unistd.h>
#endif

using namespace fusato;
using namespace fusato::test;
using namespace Qt::StringLiterals;

// QTest runs each private slot as a test, and runs a slot once per row that its namesake *_data
// slot adds.
class tst_Templates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void paths();
    void noFile_data();
    void noFile();
    void linkToFile();
    void plainText_data();
    void plainText();
    void notAccepted();
    void unreadable();
    void sizeLimit_data();
    void sizeLimit();
    void saveWritesThePageAlone();
    void saveFailures_data();
    void saveFailures();
    void unsavedTemplateKeptBeside();
    void unsavedTemplateKeptElsewhere();
    void saveKeepsThePreviousTemplate();
    void backupFailureKeepsTheTemplate();
    void changedSinceLoaded_data();
    void changedSinceLoaded();
    void saveCutShort_data();
    void saveCutShort();
    void roundTrip_data();
    void roundTrip();
    void carriedGroupsKept();
    void startUpAndShutdown();
    void saveAction();
};

// Lists every entry, hidden and system ones included but not . and .., so that counts also catch
// stray temporary or backup files that a save might leave behind.
static QStringList entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// The C library's text for an errno value, decoded from the local 8-bit encoding, so the expected
// message uses the same wording as the load's error on this system.
static QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void tst_Templates::paths()
{
    // Every valid page maps to its numbered file name, both in the program's own folder and in a
    // given folder; the given-folder form comes back with native separators.
    for (int page = 1; page <= templatePageCount; ++page) {
        const QString name = u"fusato_%1.rtf"_s.arg(page);
        QCOMPARE(TemplateFilePath(page), ProgramDirectory() + name);
        QCOMPARE(TemplateFilePath(page, u"/srv/Lettres"_s),
                 QDir::toNativeSeparators(u"/srv/Lettres/"_s + name));
        QCOMPARE(TemplateSavedMessage(page), u"Modèle FUSATO.RTF %1 enregistré"_s.arg(page));
    }
    // Page numbers outside 1..templatePageCount give an empty path instead of a file name.
    QCOMPARE(TemplateFilePath(0), QString());
    QCOMPARE(TemplateFilePath(5), QString());
}

void tst_Templates::noFile_data()
{
    // Each kind is a different way for the page's path to hold no readable regular file; every
    // kind must load as Absent.
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << u"missing"_s;
    QTest::newRow("directory of that name") << u"directory"_s;
#ifndef Q_OS_WIN // QFile::link makes shell shortcuts there, which file reads do not follow
    QTest::newRow("link to nothing") << u"dangling link"_s;
    QTest::newRow("link to a directory") << u"link to directory"_s;
#endif
}

void tst_Templates::noFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = TemplateFilePath(2, dir.path());
    // The missing kind creates nothing; the other kinds put a directory or a symbolic link at the
    // page's own path.
    if (kind == u"directory")
        QVERIFY(QDir().mkdir(path));
    else if (kind == u"dangling link")
        QVERIFY(QFile::link(dir.filePath(u"nowhere.rtf"_s), path));
    else if (kind == u"link to directory")
        QVERIFY(QDir().mkdir(dir.filePath(u"sub"_s)) && QFile::link(dir.filePath(u"sub"_s), path));

    // The document is seeded with text to show that an absent file leaves it untouched instead of
    // clearing it.
    QTextDocument document(u"avant"_s);
    const TemplateLoadResult result = LoadTemplateFile(2, &document, dir.path());
    // Absence counts as success: the result converts to true and carries no message.
    QVERIFY(result);
    QCOMPARE(result.state, TemplateFileState::Absent);
    QVERIFY(result.errorMessage.isEmpty());
    QCOMPARE(document.toPlainText(), u"avant"_s);
}

void tst_Templates::linkToFile()
{
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes shell shortcuts on Windows, which file reads do not follow");
#endif
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(u"elsewhere.rtf"_s), "{\\rtf1\\ansi Lettre}"));
    // The page's path is a symbolic link to an RTF file elsewhere in the folder; the load must
    // follow it and read the target's text.
    QVERIFY(QFile::link(dir.filePath(u"elsewhere.rtf"_s), TemplateFilePath(1, dir.path())));
    QTextDocument document;
    const TemplateLoadResult result = LoadTemplateFile(1, &document, dir.path());
    QCOMPARE(result.state, TemplateFileState::Loaded);
    QCOMPARE(document.toPlainText(), u"Lettre"_s);
}

void tst_Templates::plainText_data()
{
    // Raw file bytes paired with the text they must load as. Most rows include a CRLF or a lone
    // CR, and each of these must become a plain newline.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // With no byte-order mark, the bytes are read as Windows-1252, as the expected è, £ and €
    // show.
    QTest::newRow("Windows-1252")
        << QByteArray("Cher confr\xE8re,\r\nLe patient \xA3""1# est vu \x80")
        << u"Cher confrère,\nLe patient £1# est vu €"_s;
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF\xC3\x89" "chographie\r\n\xC2\xA3" "2#") << u"Échographie\n£2#"_s;
    // encoded() gives the text in the chosen UTF-16 byte order, and the mark is added by hand, so
    // the loader must pick the encoding from the mark alone.
    QTest::newRow("UTF-16 LE with a byte-order mark")
        << QByteArray("\xFF\xFE" + encoded(QStringConverter::Utf16LE, u"Lettre £3#\r\nfin 🩺"_s))
        << u"Lettre £3#\nfin 🩺"_s;
    QTest::newRow("UTF-16 BE with a byte-order mark")
        << QByteArray("\xFE\xFF" + encoded(QStringConverter::Utf16BE, u"Lettre £4#\nfin"_s))
        << u"Lettre £4#\nfin"_s;
    // A CR that no LF follows also ends a line.
    QTest::newRow("lone carriage returns") << QByteArray("un\rdeux\r\ntrois") << u"un\ndeux\ntrois"_s;
}

// A plain-text template loads as unformatted text and is written back as RTF.
void tst_Templates::plainText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = TemplateFilePath(3, dir.path());
    QVERIFY(writeBytes(path, bytes));

    QTextDocument document;
    QCOMPARE(LoadTemplateFile(3, &document, dir.path()).state, TemplateFileState::Loaded);
    QCOMPARE(document.toPlainText(), text);

    // Saving converts the file: what is written is exactly writeRtf of the document, not the
    // original bytes.
    const Outcome written = SaveTemplateFile(3, document, dir.path());
    QVERIFY2(written, qPrintable(written.errorMessage));
    const QByteArray saved = readBytes(path);
    QVERIFY(saved.startsWith("{\\rtf"));
    QCOMPARE(saved, writeRtf(document));

    // Reloading the RTF form gives the same text, so the conversion loses none of the plain text.
    QTextDocument again;
    QCOMPARE(LoadTemplateFile(3, &again, dir.path()).state, TemplateFileState::Loaded);
    QCOMPARE(again.toPlainText(), text);
}

// Neither RTF nor text in its byte-order mark's encoding.
void tst_Templates::notAccepted()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(TemplateFilePath(1, dir.path()), "\xFF\xFE" "abc"));
    QTextDocument document(u"avant"_s);
    const TemplateLoadResult result = LoadTemplateFile(1, &document, dir.path());
    // A refused file is a failure: the result is false, the state is Unreadable, the message
    // reports a stream error, and the document keeps its seeded text.
    QVERIFY(!result);
    QCOMPARE(result.state, TemplateFileState::Unreadable);
    QCOMPARE(result.errorMessage, u"Erreur au chargement du flux"_s);
    QCOMPARE(document.toPlainText(), u"avant"_s);
}

void tst_Templates::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("loads");
    // A file of exactly maxTemplateFileSize bytes still loads and one byte more is refused, so the
    // limit is inclusive.
    QTest::newRow("at the limit") << maxTemplateFileSize << true;
    QTest::newRow("one byte over") << maxTemplateFileSize + 1 << false;
}

// A template too large to load safely is refused before it is read, with a
// message, and the editor keeps what it held.
void tst_Templates::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, loads);
    QTemporaryDir dir;
    const QString path = TemplateFilePath(1, dir.path());
    QVERIFY(writeBytes(path, "{\\rtf1\\ansi Lettre}"));
    QVERIFY(QFile::resize(path, size)); // sparse: what follows the document is ignored
    QTextDocument document(u"avant"_s);
    const TemplateLoadResult result = LoadTemplateFile(1, &document, dir.path());
    if (loads) {
        QCOMPARE(result.state, TemplateFileState::Loaded);
        QCOMPARE(document.toPlainText(), u"Lettre"_s);
        return;
    }
    QCOMPARE(result.state, TemplateFileState::Unreadable);
    // The message quotes the path and ends with the limit spelled out in megabytes.
    QCOMPARE(result.errorMessage, u"Impossible d'ouvrir le fichier \""_s + path
                                      + u"\". Fichier trop volumineux pour un modèle (plus de 64 Mo)"_s);
    QCOMPARE(document.toPlainText(), u"avant"_s);
    // A file refused for its size must not be overwritten later, so mayWriteBackTemplate says no
    // for this state.
    QVERIFY(!mayWriteBackTemplate(result.state, 1, dir.path()));
}

// Loads page 1 of a directory; for the check run as another user.
static TemplateLoadResult loadInDirectory(const QString &directory)
{
    // If the seeded text changes, the load touched the document even though it failed; the
    // appended note then makes the caller's exact message comparison fail.
    QTextDocument document(u"avant"_s);
    TemplateLoadResult result = LoadTemplateFile(1, &document, directory);
    if (document.toPlainText() != u"avant"_s)
        result.errorMessage += u" (document changed)"_s;
    return result;
}

void tst_Templates::unreadable()
{
    QTemporaryDir dir;
    const QString path = TemplateFilePath(1, dir.path());
    QVERIFY(writeBytes(path, "{\\rtf1\\ansi Lettre}"));
#ifdef Q_OS_WIN
    QSKIP("QFile::setPermissions cannot refuse reading on Windows");
#endif
    // Clearing every permission bit makes the file unopenable for any user whom the mode binds.
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));

    TemplateLoadResult result;
    // A probe open tells whether this process is bound by permissions. If the probe fails, the
    // load is checked right here; if it succeeds, the process needs another user.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        result = loadInDirectory(dir.path());
    } else {
#ifdef Q_OS_UNIX
        // Permissions do not stop root: load as an unprivileged user instead.
        probe.close();
        // The other user must be able to enter the folder to reach the file, while the file itself
        // keeps no permission bits.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755)));
        // The build folder may be closed to that user: run a copy of this
        // program from a folder it can enter.
        QTemporaryDir programDir;
        const QString program = programDir.filePath(u"loader"_s);
        QVERIFY(QFile::setPermissions(programDir.path(), QFileDevice::Permissions(0x7755)));
        // The copy's main sees --load-template and runs loadInDirectory instead of the tests.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QVERIFY(QFile::setPermissions(program, QFileDevice::Permissions(0x7755)));
        QProcess child;
        child.setWorkingDirectory(programDir.path());
        // This runs in the child before exec. It drops the supplementary groups, then the group,
        // then the user, in that order because after setuid the process may no longer change its
        // group. Exit code 3 marks a switch that failed.
        child.setChildProcessModifier([] {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
        });
        child.start(program, {u"--load-template"_s, dir.path()});
        QVERIFY(child.waitForFinished(30000));
        // Exit code 3 or an abnormal end means the other user could not be taken on, so the check
        // cannot be made.
        if (child.exitCode() == 3 || child.exitStatus() != QProcess::NormalExit)
            QSKIP("permissions do not apply and another user cannot be taken on");
        // The child writes the state number, a newline and the message, with no trailing newline,
        // so "3\nmessage" splits into exactly two parts.
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
        QCOMPARE(lines.size(), 2);
        // Rebuilds a result from the child's output, with the baseline left empty because only the
        // state and message are compared.
        result = {TemplateFileState(lines.at(0).toInt()), lines.at(1), {}};
#else
        QSKIP("permissions do not apply");
#endif
    }
    QCOMPARE(result.state, TemplateFileState::Unreadable);
    // The message is the quoted path followed by the system's text for permission denied.
    QCOMPARE(result.errorMessage,
             u"Impossible d'ouvrir le fichier \""_s + path + u"\". "_s + systemReason(EACCES));
}

// Saving page 3 writes its file alone, as RTF with nothing before or after.
void tst_Templates::saveWritesThePageAlone()
{
    QTemporaryDir dir;
    // Every page starts with the same old content, so any stray write to another page would show.
    for (int page = 1; page <= templatePageCount; ++page)
        QVERIFY(writeBytes(TemplateFilePath(page, dir.path()), "{\\rtf1 ancien}"));
    // Page 2 gets an old modification time, so the test can show that saving page 3 did not even
    // open page 2 for writing.
    const QDateTime longAgo(QDate(2020, 1, 2), QTime(3, 4));
    {
        QFile file(TemplateFilePath(2, dir.path()));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }

    QTextDocument document(u"Nouveau modèle £1#"_s);
    const Outcome saved = SaveTemplateFile(3, document, dir.path());
    QVERIFY2(saved, qPrintable(saved.errorMessage));
    QCOMPARE(readBytes(TemplateFilePath(3, dir.path())), writeRtf(document));
    for (int page : {1, 2, 4})
        QCOMPARE(readBytes(TemplateFilePath(page, dir.path())), QByteArray("{\\rtf1 ancien}"));
    QCOMPARE(QFileInfo(TemplateFilePath(2, dir.path())).lastModified(), longAgo);
    // The replaced template is kept beside it.
    QCOMPARE(readBytes(TemplateBackupPath(3, dir.path())), QByteArray("{\\rtf1 ancien}"));
    // Five entries: the four templates plus the backup of page 3, and no leftover temporary file.
    QCOMPARE(entries(dir.path()).size(), 5);

    // An empty template is an RTF document without text, and loads back empty.
    QTextDocument empty;
    // Page 4 already held old content, so this save also replaces it; only the RTF form of the
    // empty document is checked here.
    QVERIFY(SaveTemplateFile(4, empty, dir.path()));
    QVERIFY(readBytes(TemplateFilePath(4, dir.path())).startsWith("{\\rtf"));
    QTextDocument loaded(u"avant"_s);
    QCOMPARE(LoadTemplateFile(4, &loaded, dir.path()).state, TemplateFileState::Loaded);
    QVERIFY(loaded.isEmpty());
}

void tst_Templates::saveFailures_data()
{
    // Each kind leaves page 2 unwritable in a different way; every kind must fail with a
    // create-file message.
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory of that name") << u"directory"_s;
    QTest::newRow("missing directory") << u"missing directory"_s;
    // Frozen by its user: refused even where the rights would let it through.
    QTest::newRow("read-only file") << u"read-only"_s;
}

void tst_Templates::saveFailures()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString directory = dir.path();
    const QByteArray frozen = "{\\rtf1 fig\\'e9}";
    const QFileDevice::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    if (kind == u"directory") {
        QVERIFY(QDir().mkdir(TemplateFilePath(2, directory)));
    } else if (kind == u"read-only") {
        QVERIFY(writeBytes(TemplateFilePath(2, directory), frozen));
        QVERIFY(QFile::setPermissions(TemplateFilePath(2, directory), readOnly));
    } else {
        // The missing-directory kind points the save at a folder that does not exist, and the save
        // does not create it.
        directory = dir.filePath(u"absent"_s);
    }
    const QString path = TemplateFilePath(2, directory);

    const Outcome saved = SaveTemplateFile(2, QTextDocument(u"Lettre"_s), directory);
    QVERIFY(!saved);
    const QString &error = saved.errorMessage;
    const QString prefix = u"Impossible de créer le fichier \""_s + path + u"\". "_s;
    QVERIFY2(error.startsWith(prefix), qPrintable(error));
    // Every failure message starts with the quoted path, and the rest is the reason, which must be
    // present and must not end in a full stop or space.
    const QString reason = error.mid(prefix.size());
    QVERIFY(!reason.isEmpty());
    QVERIFY(!reason.endsWith(u'.') && !reason.endsWith(u' '));
    if (kind == u"directory")
        QVERIFY(QFileInfo(path).isDir());
    if (kind == u"read-only") {
        // What a user whom the mode binds is told.
        QCOMPARE(reason, u"Existing file %1 is not writable"_s.arg(path));
        QCOMPARE(readBytes(path), frozen);
        // The User bits depend on who runs the test, so they are masked out; the owner, group and
        // other bits must still be read-only, which shows the save left the mode alone.
        QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), readOnly);
    }
    // Nothing is left behind: one entry (the directory or the frozen file) where the folder
    // exists, and none where the folder itself is missing.
    QCOMPARE(entries(dir.path()).size(), kind == u"missing directory" ? 0 : 1);
}

// What shutdown may not write into a template file goes into a new file
// beside it, never over the template or an earlier copy.
void tst_Templates::unsavedTemplateKeptBeside()
{
    QTemporaryDir dir;
    const QByteArray stored = "{\\rtf1 stock\\'e9}";
    QVERIFY(writeBytes(TemplateFilePath(2, dir.path()), stored));
    const QTextDocument first(u"Tapé une fois"_s);
    const QTextDocument second(u"Tapé deux fois"_s);

    // The first copy takes the plain name. The second finds that name taken and adds " (2)"
    // instead of overwriting it.
    const UnsavedTemplateCopy one = KeepUnsavedTemplate(2, first, dir.path());
    QVERIFY2(one, qPrintable(one.errorMessage));
    QCOMPARE(one.path, QDir::toNativeSeparators(dir.filePath(u"fusato_2 - non enregistré.rtf"_s)));
    const UnsavedTemplateCopy two = KeepUnsavedTemplate(2, second, dir.path());
    QVERIFY2(two, qPrintable(two.errorMessage));
    QCOMPARE(two.path, QDir::toNativeSeparators(dir.filePath(u"fusato_2 - non enregistré (2).rtf"_s)));

    // The template itself is never written by KeepUnsavedTemplate.
    QCOMPARE(readBytes(TemplateFilePath(2, dir.path())), stored);
    QCOMPARE(readBytes(one.path), writeRtf(first));
    QCOMPARE(readBytes(two.path), writeRtf(second));
    // Three files: the template and the two copies.
    QCOMPARE(entries(dir.path()).size(), 3);

    const QString absent = dir.filePath(u"absent"_s);
    // With the absent folder as the only candidate, no copy can be made, and the error names the
    // path it tried in that folder.
    const UnsavedTemplateCopy nowhere = KeepUnsavedTemplate(2, first, absent, {absent});
    QVERIFY(!nowhere);
    const QString path = QDir::toNativeSeparators(dir.filePath(u"absent/fusato_2 - non enregistré.rtf"_s));
    QVERIFY2(nowhere.errorMessage.startsWith(u"Impossible de créer le fichier \""_s + path + u"\". "_s),
             qPrintable(nowhere.errorMessage));
}

// A template folder that cannot be written: the copy goes to the next folder
// that can, the user's documents first.
void tst_Templates::unsavedTemplateKeptElsewhere()
{
    QTemporaryDir dir;
    const QString absent = dir.filePath(u"absent"_s);
    const QString documents = dir.filePath(u"Documents"_s);
    QVERIFY(QDir().mkdir(documents));
    const QTextDocument typed(u"Tapé"_s);

    // The candidates are tried in order: the absent folder fails, so the copy lands in documents,
    // the first folder that accepts it.
    const UnsavedTemplateCopy kept = KeepUnsavedTemplate(1, typed, absent, {absent, documents, dir.path()});
    QVERIFY2(kept, qPrintable(kept.errorMessage));
    QCOMPARE(kept.path, QDir::toNativeSeparators(documents + u"/fusato_1 - non enregistré.rtf"_s));
    QCOMPARE(readBytes(kept.path), writeRtf(typed));

    // The template's folder comes first, then the user's own folders.
    const QStringList folders = unsavedTemplateFolders(dir.path());
    QCOMPARE(folders.first(), QDir::cleanPath(dir.path()));
    QVERIFY(folders.contains(QDir::cleanPath(QDir::homePath())));
    // A set of the same folders is as large as the list only if no folder repeats.
    QCOMPARE(folders.size(), QSet<QString>(folders.begin(), folders.end()).size());
}

// A save keeps the template it replaces as "fusato_N.rtf.bak", one
// generation, and only when the content changes: saving the same template
// again leaves the backup of the earlier version.
void tst_Templates::saveKeepsThePreviousTemplate()
{
    QTemporaryDir dir;
    const QString path = TemplateFilePath(1, dir.path());
    const QString backup = TemplateBackupPath(1, dir.path());
    QCOMPARE(backup, path + u".bak"_s);

    QTextDocument document(u"Première version"_s);
    QVERIFY(SaveTemplateFile(1, document, dir.path()));
    QVERIFY(!QFileInfo::exists(backup)); // nothing was replaced
    const QByteArray first = readBytes(path);

    document.setPlainText(u"Deuxième version"_s);
    // A baseline passed to the save is filled with the bytes written and the document's revision
    // at that moment.
    TemplateBaseline baseline;
    QVERIFY(SaveTemplateFile(1, document, dir.path(), &baseline));
    QCOMPARE(readBytes(backup), first);
    QCOMPARE(readBytes(path), writeRtf(document));
    QCOMPARE(baseline.fileBytes, writeRtf(document));
    QCOMPARE(baseline.revision, document.revision());

    // Saving unchanged content keeps the backup of the first version instead of copying the
    // identical file over it.
    QVERIFY(SaveTemplateFile(1, document, dir.path()));
    QCOMPARE(readBytes(backup), first);

    document.setPlainText(u"Troisième version"_s);
    QVERIFY(SaveTemplateFile(1, document, dir.path()));
    // A save that changes the content replaces the backup with the file it overwrote, so only one
    // generation is kept.
    QCOMPARE(readBytes(backup), writeRtf(QTextDocument(u"Deuxième version"_s)));
    // Exactly two entries; entryList sorts by name by default, so the order is fixed.
    QCOMPARE(entries(dir.path()), (QStringList{u"fusato_1.rtf"_s, u"fusato_1.rtf.bak"_s}));
}

// What cannot be kept is not replaced: the save fails, naming the backup.
void tst_Templates::backupFailureKeepsTheTemplate()
{
    QTemporaryDir dir;
    const QString path = TemplateFilePath(2, dir.path());
    const QByteArray stored = "{\\rtf1 mod\\'e8le}";
    QVERIFY(writeBytes(path, stored));
    // A directory at the backup's path makes the backup impossible, so the save must stop before
    // it touches the template.
    QVERIFY(QDir().mkdir(TemplateBackupPath(2, dir.path())));

    const Outcome saved = SaveTemplateFile(2, QTextDocument(u"Effacé"_s), dir.path());
    QVERIFY(!saved);
    const QString prefix = u"Impossible de créer le fichier \""_s + TemplateBackupPath(2, dir.path()) + u"\". "_s;
    QVERIFY2(saved.errorMessage.startsWith(prefix), qPrintable(saved.errorMessage));
    QCOMPARE(readBytes(path), stored);
    // Two entries: the untouched template and the directory, with no temporary file left behind.
    QCOMPARE(entries(dir.path()).size(), 2);
}

void tst_Templates::changedSinceLoaded_data()
{
    // Each edit, and whether it must count as a change. Edits that are undone, erased or reverted
    // leave the document writing the same bytes as its file.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("changed");
    QTest::newRow("nothing") << u"nothing"_s << false;
    QTest::newRow("typed, then undone") << u"typed, undone"_s << false;
    QTest::newRow("typed, then erased") << u"typed, erased"_s << false;
    QTest::newRow("bold set, then cleared") << u"bold, cleared"_s << false;
    QTest::newRow("typed") << u"typed"_s << true;
    QTest::newRow("bold") << u"bold"_s << true;
    // Text inserted with undo switched off must still count as a change, so the check cannot rest
    // on the undo history alone.
    QTest::newRow("field inserted outside the undo history") << u"field"_s << true;
    QTest::newRow("cleared") << u"cleared"_s << true;
}

// A template is changed when it would be written otherwise than its file
// reads: what the user did and undid, by undo or by hand, is no change.
void tst_Templates::changedSinceLoaded()
{
    QFETCH(QString, edit);
    QFETCH(bool, changed);
    QTemporaryDir dir;
    // What the writer does not carry (a header) must not count as a change.
    QVERIFY(writeBytes(TemplateFilePath(1, dir.path()),
                       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\header En-t\\'eate}\\f0 Cher {\\b \\'a31#}\\par}"));
    QTextDocument document;
    // The default font is set before the load, so the baseline and every later comparison share
    // it.
    document.setDefaultFont(QFont(u"Tahoma"_s, 8));
    const TemplateLoadResult loaded = LoadTemplateFile(1, &document, dir.path());
    QCOMPARE(loaded.state, TemplateFileState::Loaded);
    // The baseline holds the file's bytes as read, header included, not a rewrite of them.
    QCOMPARE(loaded.baseline.fileBytes, readBytes(TemplateFilePath(1, dir.path())));

    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat normal;
    normal.setFontWeight(QFont::Normal);
    if (edit.startsWith(u"typed")) {
        cursor.insertText(u"x"_s);
        if (edit == u"typed, undone")
            document.undo();
        else if (edit == u"typed, erased")
            cursor.deletePreviousChar();
    } else if (edit.startsWith(u"bold")) {
        cursor.movePosition(QTextCursor::Start);
        // Selects the first word, so the bold and normal merges cover the same range and the
        // second undoes the first.
        cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(bold);
        if (edit == u"bold, cleared")
            cursor.mergeCharFormat(normal);
    } else if (edit == u"field") {
        // Undo is switched off only for this insert and then switched back on, so the insert stays
        // out of the history.
        document.setUndoRedoEnabled(false);
        cursor.insertText(u"£2# "_s);
        document.setUndoRedoEnabled(true);
    } else if (edit == u"cleared") {
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
    }
    QCOMPARE(templateChanged(document, loaded.baseline), changed);

    // Once saved, the file is what the document is measured against.
    TemplateBaseline saved;
    // Saving refreshes the baseline to the bytes written, so even the cleared document no longer
    // reads as changed.
    QVERIFY(SaveTemplateFile(1, document, dir.path(), &saved));
    QVERIFY(!templateChanged(document, saved));
}

void tst_Templates::saveCutShort_data()
{
    QTest::addColumn<int>("size");
    // Qt hands a small write to the file only when it closes it.
    QTest::newRow("within the write buffer") << 3000;
    // At 60000 characters the written RTF exceeds the write buffer, so the limit is reached while
    // writing, not only at close.
    QTest::newRow("beyond the write buffer") << 60000;
}

// A save cut short half-way, as by a full disk, leaves the previous file whole.
void tst_Templates::saveCutShort()
{
#ifdef FUSATO_HAVE_FILE_SIZE_LIMIT
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = TemplateFilePath(1, dir.path());
    const QByteArray previous = "{\\rtf1\\ansi Ancien mod\\'e8le}";
    QVERIFY(writeBytes(path, previous));
    QTextDocument document(QString(size, u'x'));

    Outcome saved;
    {
        // The limit caps how far a file may grow while this object lives, and both rows exceed
        // 1024 bytes. The block ends it before the checks read files.
        FileSizeLimit limit(1024);
        QVERIFY(limit.isActive());
        saved = SaveTemplateFile(1, document, dir.path());
    }
    QVERIFY(!saved);
    QCOMPARE(saved.errorMessage, u"Erreur à l'enregistrement du flux"_s);
    // The old file stays intact, and no partial or temporary file is left beside it.
    QCOMPARE(readBytes(path), previous);
    QCOMPARE(entries(dir.path()), QStringList{u"fusato_1.rtf"_s});
#else
    QSKIP("no way to cut a write short on this system");
#endif
}

// Text and formats of a document, run by run, with the defaults spelled out.
static QStringList describe(const QTextDocument &document)
{
    // Each paragraph gives a line starting with ¶ and its alignment, and each fragment gives a
    // line with its text and spelled-out format, so two documents compare as string lists.
    QStringList runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Only the horizontal part of the alignment is kept, and leading or unset alignment is
        // written as left, so a document and its reload match however left was stored.
        Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (align == Qt::AlignLeading || !align)
            align = Qt::AlignLeft;
        runs.append(u"¶ align=%1"_s.arg(int(align)));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            const QFont font = f.font();
            // A fragment with no foreground brush is shown as black, the colour a loaded document
            // may spell out.
            const QColor colour = f.hasProperty(QTextFormat::ForegroundBrush)
                                      ? f.foreground().color()
                                      : QColor(Qt::black);
            // For example, "Patient : " in 11 pt DejaVu Sans gives "Patient :  b=0 i=0 u=0 s=0
            // c=#000000 pt=11 f=DejaVu Sans".
            runs.append(u"%1 b=%2 i=%3 u=%4 s=%5 c=%6 pt=%7 f=%8"_s.arg(
                fragment.text(), QString::number(font.bold()), QString::number(font.italic()),
                QString::number(font.underline()), QString::number(font.strikeOut()),
                colour.name(), QString::number(font.pointSizeF()), font.family()));
        }
    }
    // Adjacent runs that read alike are one run.
    for (qsizetype i = runs.size() - 1; i > 0; --i) {
        const qsizetype cut = runs[i].lastIndexOf(u" b=");
        const qsizetype prevCut = runs[i - 1].lastIndexOf(u" b=");
        if (cut > 0 && prevCut > 0 && !runs[i].startsWith(u'¶') && !runs[i - 1].startsWith(u'¶')
            && runs[i].mid(cut) == runs[i - 1].mid(prevCut)) {
            // For example, "Dr  b=0 …" followed by "£12# b=0 …" with the same format part becomes
            // "Dr £12# b=0 …".
            runs[i - 1] = runs[i - 1].left(prevCut) + runs[i].left(cut) + runs[i].mid(cut);
            runs.removeAt(i);
        }
    }
    return runs;
}

// A Word template edited and saved keeps its header, footer, text box,
// footnote, style sheet and margins, each as its file had it.
void tst_Templates::carriedGroupsKept()
{
    // QFINDTESTDATA finds the file relative to the test source; an empty read means the file was
    // not found.
    const QByteArray original = readBytes(QFINDTESTDATA("data/rtf/letter-carried.rtf"));
    QVERIFY(!original.isEmpty());
    QTemporaryDir dir;
    QVERIFY(writeBytes(TemplateFilePath(1, dir.path()), original));
    QTextDocument document;
    QCOMPARE(LoadTemplateFile(1, &document, dir.path()).state, TemplateFileState::Loaded);
    // Replacing one word makes the save a real rewrite, not a copy of the file.
    QTextCursor word = document.find(u"Madame"_s);
    QVERIFY(!word.isNull());
    word.insertText(u"Cher confrère"_s);
    QVERIFY(SaveTemplateFile(1, document, dir.path()));

    const QByteArray saved = readBytes(TemplateFilePath(1, dir.path()));
    // The new word must be written with è as the RTF escape \'e8.
    QVERIFY(saved.contains("Cher confr\\'e8re"));
    // Cuts from a marker to the end of its line in the original, CRLF excluded; each such line
    // must appear unchanged in the saved bytes.
    const auto lineOf = [&](const char *start) {
        const qsizetype at = original.indexOf(start);
        return original.sliced(at, original.indexOf("\r\n", at) - at);
    };
    for (const char *start : {"{\\stylesheet", "\\paperw", "{\\header", "{\\footer"})
        QVERIFY2(saved.contains(lineOf(start)), start);
    const qsizetype box = original.indexOf("{\\shp");
    // The text box is compared from its opening group up to the body text that follows it.
    QVERIFY(saved.contains(original.sliced(box, original.indexOf("la prescription") - box)));
    const qsizetype note = original.indexOf("\\chftn {\\footnote");
    // The footnote is compared from its reference through its closing braces; the + 2 keeps both
    // braces and drops the full stop.
    QVERIFY(saved.contains(original.sliced(note, original.indexOf("}}.", note) + 2 - note)));

    QTextDocument again;
    QCOMPARE(LoadTemplateFile(1, &again, dir.path()).state, TemplateFileState::Loaded);
    QCOMPARE(again.toPlainText(), document.toPlainText());
    // Loading the saved file and writing it again gives the same bytes, so the carried groups also
    // survive a second round.
    QCOMPARE(writeRtf(again), saved);
}

void tst_Templates::roundTrip_data()
{
    QTest::addColumn<int>("variant");
    QTest::newRow("formatted letter") << 0;
    QTest::newRow("empty") << 1;
}

// What a save writes, a load gives back: the same text and formats.
void tst_Templates::roundTrip()
{
    QFETCH(int, variant);
    QTextDocument document;
    // The formatted letter gives each paragraph its own alignment and uses runs that differ in
    // bold, size, family, italic, colour, underline and strike-out, each of which describe
    // records.
    if (variant == 0) {
        QTextCursor cursor(&document);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(centred);
        QTextCharFormat title;
        title.setFontWeight(QFont::Bold);
        title.setFontPointSize(16);
        title.setFontFamilies({u"DejaVu Serif"_s});
        cursor.insertText(u"Compte rendu opératoire"_s, title);

        QTextBlockFormat left;
        left.setAlignment(Qt::AlignLeft);
        // The empty char format keeps the title's bold and size off the new paragraph.
        cursor.insertBlock(left, QTextCharFormat());
        QTextCharFormat plain;
        plain.setFontFamilies({u"DejaVu Sans"_s});
        plain.setFontPointSize(11);
        cursor.insertText(u"Patient : "_s, plain);
        QTextCharFormat field = plain;
        field.setFontItalic(true);
        field.setForeground(QColor(0x1F, 0x4E, 0x79));
        cursor.insertText(u"£3#"_s, field);
        cursor.insertText(u", vu le £6# — tarif 30 € ; "_s, plain);
        QTextCharFormat marked = plain;
        marked.setFontUnderline(true);
        marked.setFontStrikeOut(true);
        cursor.insertText(u"à revoir"_s, marked);

        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        cursor.insertBlock(right, plain);
        cursor.insertText(u"Dr £12#"_s, plain);
    }

    QTemporaryDir dir;
    const Outcome saved = SaveTemplateFile(2, document, dir.path());
    QVERIFY2(saved, qPrintable(saved.errorMessage));
    // Loading into a document that already holds text checks that the load replaces it.
    QTextDocument loaded(u"avant"_s);
    QCOMPARE(LoadTemplateFile(2, &loaded, dir.path()).state, TemplateFileState::Loaded);
    QCOMPARE(loaded.toPlainText(), document.toPlainText());
    // describe normalises defaults and joins like runs, so only real differences in text,
    // alignment or format fail.
    QCOMPARE(describe(loaded), describe(document));
}

// Start-up and shutdown as the window runs them, over four pages: start-up
// stops at the first file that cannot be loaded, and shutdown leaves that
// file, and every file start-up did not reach, as it found them.
void tst_Templates::startUpAndShutdown()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    const QByteArray page2 = "\xFF\xFE" "abc"; // not accepted
    const QByteArray page3 = "{\\rtf1\\ansi Mod\\'e8le 3}";
    QVERIFY(writeBytes(TemplateFilePath(1, d), "{\\rtf1\\ansi Mod\\'e8le 1}"));
    QVERIFY(writeBytes(TemplateFilePath(2, d), page2));
    QVERIFY(writeBytes(TemplateFilePath(3, d), page3));

    // Each page's state starts as NotReached, which pages after the first failure keep.
    struct Page
    {
        QTextDocument editor;
        TemplateFileState state = TemplateFileState::NotReached;
    };
    Page pages[templatePageCount];

    // Start-up.
    QString startUpError;
    // Pages load in order and loading stops at the first failure, so page 2's refusal leaves pages
    // 3 and 4 unread.
    for (int i = 0; i < templatePageCount; ++i) {
        const TemplateLoadResult result = LoadTemplateFile(i + 1, &pages[i].editor, d);
        pages[i].state = result.state;
        if (!result) {
            startUpError = result.errorMessage;
            break;
        }
    }
    QCOMPARE(startUpError, u"Erreur au chargement du flux"_s);
    QCOMPARE(pages[0].state, TemplateFileState::Loaded);
    QCOMPARE(pages[1].state, TemplateFileState::Unreadable);
    QCOMPARE(pages[2].state, TemplateFileState::NotReached);
    QCOMPARE(pages[3].state, TemplateFileState::NotReached);
    QCOMPARE(pages[0].editor.toPlainText(), u"Modèle 1"_s);

    // Every editor is changed, so shutdown would write each page it is allowed to write.
    for (Page &page : pages)
        page.editor.setPlainText(page.editor.toPlainText() + u" modifié"_s);

    const auto shutdown = [&] {
        for (int i = 0; i < templatePageCount; ++i) {
            // Here mayWriteBackTemplate refuses pages 2 and 3, whose files exist, and lets page 4
            // through because it has no file to lose.
            if (!mayWriteBackTemplate(pages[i].state, i + 1, d))
                continue;
            const Outcome saved = SaveTemplateFile(i + 1, pages[i].editor, d);
            QVERIFY2(saved, qPrintable(saved.errorMessage));
        }
    };
    shutdown();
    QCOMPARE(readBytes(TemplateFilePath(1, d)), writeRtf(pages[0].editor));
    QCOMPARE(readBytes(TemplateFilePath(2, d)), page2);
    QCOMPARE(readBytes(TemplateFilePath(3, d)), page3);
    QCOMPARE(readBytes(TemplateFilePath(4, d)), writeRtf(pages[3].editor)); // no file to lose

    // The user's own save of page 2 replaces the file, and from then on
    // shutdown keeps it up to date.
    QVERIFY(SaveTemplateFile(2, pages[1].editor, d));
    // After the user's own save, the page is marked Loaded, as SaveTemplateAction does, so
    // shutdown treats it like any loaded page.
    pages[1].state = TemplateFileState::Loaded;
    pages[1].editor.setPlainText(u"encore"_s);
    shutdown();
    QCOMPARE(readBytes(TemplateFilePath(2, d)), writeRtf(pages[1].editor));
    QCOMPARE(readBytes(TemplateFilePath(3, d)), page3);
}

// The "Enregistrer" action: the confirmation after a save, the error box
// after a failure.
void tst_Templates::saveAction()
{
    QTemporaryDir dir;
    QTextDocument document(u"Lettre £1#"_s);
    bool saved = false;

    // Starting from Unreadable shows that a successful save makes the page Loaded, and so writable
    // at shutdown.
    TemplateFileState state = TemplateFileState::Unreadable;
    // boxesDuring records the message boxes shown while the call runs, and texts gives their
    // wording.
    QStringList shown = texts(boxesDuring([&] { saved = SaveTemplateAction(3, document, &state, nullptr, dir.path()); }));
    QVERIFY(saved);
    QCOMPARE(shown, QStringList{u"Modèle FUSATO.RTF 3 enregistré"_s});
    QCOMPARE(state, TemplateFileState::Loaded);
    QCOMPARE(readBytes(TemplateFilePath(3, dir.path())), writeRtf(document));

    // A directory at page 4's path makes this save fail.
    QVERIFY(QDir().mkdir(TemplateFilePath(4, dir.path())));
    state = TemplateFileState::Absent;
    shown = texts(boxesDuring([&] { saved = SaveTemplateAction(4, document, &state, nullptr, dir.path()); }));
    QVERIFY(!saved);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(u"Impossible de créer le fichier \""_s + TemplateFilePath(4, dir.path())),
             qPrintable(shown.first()));
    // A failed save leaves the state as it was.
    QCOMPARE(state, TemplateFileState::Absent);
}

int main(int argc, char *argv[])
{
    // Child mode for the unreadable test: argv[2] is the folder. It prints the state number, a
    // newline and the message, and returns 0 whatever the load gave.
    if (argc == 3 && qstrcmp(argv[1], "--load-template") == 0) {
        QGuiApplication app(argc, argv);
        const TemplateLoadResult result = loadInDirectory(QString::fromLocal8Bit(argv[2]));
        QTextStream(stdout) << int(result.state) << '\n' << result.errorMessage;
        return 0;
    }
    // QApplication, not just QGuiApplication, so the message boxes that saveAction checks can be
    // shown.
    QApplication app(argc, argv);
    tst_Templates test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_templates.moc"
