#include "filesizelimit.h"
#include "integertext.h"
#include "settings.h"
#include "splitstring.h"
#include "testfiles.h"
#include "windowframe.h"
#include "windowgeometry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdlib>

using namespace fusato;
using namespace fusato::test;
using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order they are declared, so the pure parsing checks run
// before the file and widget ones.
class tst_Settings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void integerSyntax_data();
    void integerSyntax();
    void splitString_data();
    void splitString();

    void executablePaths();
    void missingFileGivesDefaults();
    void read_data();
    void read();
    void awkwardValues_data();
    void awkwardValues();
    void writeKeepsTheRestOfTheFile();
    void anyName_data();
    void anyName();
    void writeFailures_data();
    void writeFailures();
    void concurrentWriters();
    void staleLockIsBroken();

    void applyGeometry_data();
    void applyGeometry();
    void saveWindowGeometry();
    void restoreWindowGeometry_data();
    void restoreWindowGeometry();
    void restoreBeforeShowing();

private:
    // One temporary directory shared by every slot. Tests reuse file names such as read.INI, so
    // each row writes or removes its file before using it and never depends on what an earlier row
    // left.
    QTemporaryDir m_dir;
};

// Accepted forms: optional leading blanks, then a sign, then an optional 0x, $ or x/X prefix. Hex
// is taken as a 32-bit pattern, while decimal must fit in an int. Trailing characters, including a
// blank, make the text invalid.
void tst_Settings::integerSyntax_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("decimal") << u"100"_s << true << 100;
    QTest::newRow("leading blanks, sign") << u"  -42"_s << true << -42;
    QTest::newRow("plus") << u"+7"_s << true << 7;
    QTest::newRow("0x") << u"0x64"_s << true << 100;
    QTest::newRow("dollar") << u"$64"_s << true << 100;
    QTest::newRow("x, capitals") << u"X6A"_s << true << 106;
    // Eight hex digits fill 32 bits: 0xFFFFFFFF as a pattern is the int -1. A ninth digit (the row
    // below) no longer fits and is refused.
    QTest::newRow("hex pattern") << u"$FFFFFFFF"_s << true << -1;
    // The sign comes before the prefix and applies to the hex value: -(0x10) = -16.
    QTest::newRow("negative hex") << u"-$10"_s << true << -16;
    QTest::newRow("hex leading zeros") << u"0x000000001"_s << true << 1;
    QTest::newRow("int max") << u"2147483647"_s << true << 2147483647;
    // Built from a long long, because the literal 2147483648 does not fit in int before it is
    // negated.
    QTest::newRow("int min") << u"-2147483648"_s << true << int(-2147483648LL);
    // One past INT_MAX in decimal is refused rather than wrapped, unlike the hex pattern rows.
    QTest::newRow("overflow") << u"2147483648"_s << false << 0;
    QTest::newRow("nine hex digits") << u"$100000000"_s << false << 0;
    QTest::newRow("unit") << u"12px"_s << false << 0;
    QTest::newRow("trailing blank") << u"12 "_s << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("sign only") << u"-"_s << false << 0;
    QTest::newRow("prefix only") << u"0x"_s << false << 0;
    QTest::newRow("letter") << u"a"_s << false << 0;
}

// parseInteger returns an optional. The value column is compared only for valid rows, so the 0 in
// invalid rows is never checked.
void tst_Settings::integerSyntax()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const auto parsed = parseInteger(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

// Empty pieces before or between separators are kept, a single empty piece at the end is dropped,
// and empty text gives no pieces. The last row is the form window geometry is stored in.
void tst_Settings::splitString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("empty middle") << u"a::b"_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("empty tail dropped") << u"a:b:"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("empty head kept") << u":a"_s << QStringList{QString(), u"a"_s};
    QTest::newRow("no separator") << u"abc"_s << QStringList{u"abc"_s};
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("geometry") << u"120:80:1117:585"_s << QStringList{u"120"_s, u"80"_s, u"1117"_s, u"585"_s};
}

void tst_Settings::splitString()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QCOMPARE(SplitString(text, u":"_s), parts);
}

// Lines of a file that are not blank.
// A settings file the program creates has the system's line breaks.
static QByteArray systemLineBreaks(QByteArray text)
{
#ifdef Q_OS_WIN
    // Only bare line feeds become CR LF here, so the argument must not already hold CR LF, or it
    // would turn into CR CR LF.
    text.replace("\n", "\r\n");
#endif
    return text;
}

// Splits on line feed and trims each line, which also strips the carriage return of CR LF files,
// then drops blank lines. Comparisons built on this ignore line endings, indentation and empty
// lines.
static QList<QByteArray> contentLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    }
    return lines;
}

// Keeps, in file order, the trimmed non-blank lines that start with ';' or '#'. Comparing these
// before and after a write shows whether comments survived it.
static QList<QByteArray> commentLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    for (const QByteArray &line : contentLines(bytes)) {
        if (line.startsWith(';') || line.startsWith('#'))
            lines.append(line);
    }
    return lines;
}

// Whether file permissions stop this process (they do not stop root).
static bool permissionsBind(const QString &directory)
{
    // Makes a probe file owner-read-only and tries to open it for appending. If the open succeeds,
    // permission bits do not restrain this process. Write permission is given back before the
    // probe is removed.
    const QString probe = directory + u"/probe"_s;
    writeBytes(probe, "x");
    QFile::setPermissions(probe, QFile::ReadOwner);
    QFile file(probe);
    const bool bound = !file.open(QIODevice::WriteOnly | QIODevice::Append);
    file.close();
    QFile::setPermissions(probe, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(probe);
    return bound;
}

// The settings file sits next to the executable and is named after its base name plus ".INI". The
// directory uses native separators and ends with one. Passing true to ExecutableBaseName gives the
// name in capitals.
void tst_Settings::executablePaths()
{
    const QString directory = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    QCOMPARE(ProgramDirectory(), directory + QDir::separator());
    QCOMPARE(SettingsFilePath(), directory + QDir::separator() + u"tst_settings.INI"_s);
    QCOMPARE(ExecutableBaseName(false), u"tst_settings"_s);
    QCOMPARE(ExecutableBaseName(true), u"TST_SETTINGS"_s);
}

// Reading a missing file, or a path that is a directory, gives the caller's default and creates
// nothing. The first write creates the file with just that section and key.
void tst_Settings::missingFileGivesDefaults()
{
    const QString path = m_dir.filePath(u"missing.INI"_s);
    QCOMPARE(ReadSettingString(u"TITRE"_s, u"TAB1"_s, u"1"_s, path), u"1"_s);
    QCOMPARE(ReadSettingInteger(u"OPTIONS"_s, u"TAB1"_s, 198, path), 198);
    QCOMPARE(ReadSettingString(u"TITRE"_s, u"TAB1"_s, u"1"_s, m_dir.path()), u"1"_s);
    QVERIFY(!QFile::exists(path));

    QString error;
    QVERIFY(WriteSettingInteger(u"OPTIONS"_s, u"TAB"_s, 2, path, &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(ReadSettingInteger(u"OPTIONS"_s, u"TAB"_s, 0, path), 2);
    QCOMPARE(readBytes(path), systemLineBreaks("[OPTIONS]\nTAB=2\n"));
}

// Section and key names match regardless of case, accented capitals included. Blanks around names
// and values are trimmed. One pair of matching outer quotes is stripped after trimming. The first
// of two equal keys wins. The encoding is taken from a byte-order mark, otherwise UTF-8, and bytes
// that are not valid UTF-8 are read as Windows-1252.
void tst_Settings::read_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray titles = "[TITRE]\r\nTAB1=Courrier\r\nTAB2=\r\n";
    QTest::newRow("value") << titles << u"TITRE"_s << u"TAB1"_s << u"Courrier"_s;
    // A key present with an empty value returns an empty string, not the default.
    QTest::newRow("empty value is not the default") << titles << u"TITRE"_s << u"TAB2"_s << QString();
    QTest::newRow("missing key") << titles << u"TITRE"_s << u"TAB3"_s << u"default"_s;
    QTest::newRow("missing section") << titles << u"OPTIONS"_s << u"TAB1"_s << u"default"_s;
    QTest::newRow("section in another case") << titles << u"titre"_s << u"TAB1"_s << u"Courrier"_s;
    QTest::newRow("key in another case") << titles << u"TITRE"_s << u"tab1"_s << u"Courrier"_s;
    QTest::newRow("accented section, other case")
        << QByteArray("[Modèles]\nA=1\n") << u"MODÈLES"_s << u"a"_s << u"1"_s;
    QTest::newRow("same key in two sections")
        << QByteArray("[OPTIONS]\nTAB1=204\n[TITRE]\nTAB1=Lettre\n") << u"TITRE"_s << u"TAB1"_s << u"Lettre"_s;
    QTest::newRow("blanks around trimmed")
        << QByteArray("[ TITRE ]\n  TAB1 =  Lettre type \t\n") << u"TITRE"_s << u"TAB1"_s << u"Lettre type"_s;
    QTest::newRow("double quotes dropped")
        << QByteArray("[TITRE]\nTAB1=\"  Lettre  \"\n") << u"TITRE"_s << u"TAB1"_s << u"  Lettre  "_s;
    QTest::newRow("single quotes dropped")
        << QByteArray("[TITRE]\nTAB1='Lettre'\n") << u"TITRE"_s << u"TAB1"_s << u"Lettre"_s;
    QTest::newRow("inner quotes kept")
        << QByteArray("[TITRE]\nTAB1=l'\"avis\"\n") << u"TITRE"_s << u"TAB1"_s << u"l'\"avis\""_s;
    QTest::newRow("first of two equal keys")
        << QByteArray("[TITRE]\nTAB1=first\ntab1=second\n") << u"TITRE"_s << u"TAB1"_s << u"first"_s;
    // "<<<" opens no multi-line block when reading: the next line is still found as key TAB2.
    QTest::newRow("multi-line marker read as it stands")
        << QByteArray("[TITRE]\nTAB1=<<<END\nTAB2=x\nEND\n") << u"TITRE"_s << u"TAB2"_s << u"x"_s;
    QTest::newRow("Windows-1252")
        << QByteArray("[TITRE]\r\nTAB1=Lettre pr\xE9op\xE9ratoire \x80\r\n") << u"TITRE"_s << u"TAB1"_s
        << u"Lettre préopératoire €"_s;
    QTest::newRow("UTF-8") << QByteArray("[TITRE]\nTAB1=Lettre préopératoire €\n") << u"TITRE"_s
                           << u"TAB1"_s << u"Lettre préopératoire €"_s;
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF[TITRE]\nTAB1=Échographie\n") << u"TITRE"_s << u"TAB1"_s
        << u"Échographie"_s;
    // The UTF-16 LE byte-order mark is prepended by hand, ahead of the encoded text.
    QTest::newRow("UTF-16 LE with a byte-order mark")
        << QByteArray("\xFF\xFE" + encoded(QStringConverter::Utf16LE, u"[TITRE]\r\nTAB1=Écho\r\n"_s))
        << u"TITRE"_s << u"TAB1"_s << u"Écho"_s;
    // The explicit size keeps the bytes after the null byte, which would otherwise end the
    // literal. The 23 bytes stop just before the final line feed, so the last line has no line
    // break.
    QTest::newRow("null byte in the file")
        << QByteArray("[TITRE]\nTAB1=a\0b\nTAB2=c\n", 23) << u"TITRE"_s << u"TAB2"_s << u"c"_s;

    const QByteArray longTitle(3000, 'a');
    // Values are cut to 2047 characters. The next row shows the rest of the long line is skipped
    // rather than read as a new line.
    QTest::newRow("3000 characters read as 2047")
        << QByteArray("[TITRE]\nTAB1=" + longTitle + "\nTAB2=2\n") << u"TITRE"_s << u"TAB1"_s
        << QString(2047, u'a');
    QTest::newRow("after a long value")
        << QByteArray("[TITRE]\nTAB1=" + longTitle + "\nTAB2=2\n") << u"TITRE"_s << u"TAB2"_s << u"2"_s;
}

// Each row rewrites read.INI from scratch, so rows never see each other's content.
void tst_Settings::read()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QString path = m_dir.filePath(u"read.INI"_s);
    QVERIFY(writeBytes(path, file));
    QCOMPARE(ReadSettingString(section, key, u"default"_s, path), expected);
}

// A value that looks like INI syntax is written so it reads back unchanged. Each LF, CR or CR LF
// becomes a single space, so a value can never start a line of its own. Null characters are
// dropped, and length is cut to 2047.
void tst_Settings::awkwardValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");

    // Row names are the first 20 characters of the value. Two rows with the same start would
    // therefore share a name.
    const auto same = [](const QString &value) {
        QTest::newRow(qPrintable(value.left(20))) << value << value;
    };
    same(u"Lettre au confrère"_s);
    same(QString());
    same(u"a=b=c"_s);
    same(u"="_s);
    same(u"[TITRE]"_s);
    same(u"; pas un commentaire"_s);
    same(u"<<<"_s);
    same(u"<<<END_OF_TEXT"_s);
    same(u"  deux blancs  "_s);
    same(u"\tTab"_s);
    same(u"\"entre guillemets\""_s);
    same(u"'entre apostrophes'"_s);
    same(u"\""_s);
    same(u"\"\""_s);
    same(u"l'avis \"urgent\""_s);
    same(u"🩺 €"_s);
    QTest::newRow("line feed") << u"Lettre\nTAB2=pirate"_s << u"Lettre TAB2=pirate"_s;
    QTest::newRow("carriage return") << u"Lettre\rTAB2=pirate"_s << u"Lettre TAB2=pirate"_s;
    QTest::newRow("CR LF") << u"Lettre\r\nsuite"_s << u"Lettre suite"_s;
    QTest::newRow("section on its own line")
        << u"Lettre\r\n[TITRE]\r\nTAB2=pirate"_s << u"Lettre [TITRE] TAB2=pirate"_s;
    // The line break turns into a leading space, and that space survives reading, like the padded
    // rows above.
    QTest::newRow("leading line break") << u"\n[OPTIONS]"_s << u" [OPTIONS]"_s;
    QTest::newRow("multi-line block")
        << u"<<<END_OF_TEXT\nTAB2=x\nEND_OF_TEXT"_s << u"<<<END_OF_TEXT TAB2=x END_OF_TEXT"_s;
    // The _s literal takes its length from the literal itself, so the embedded null really reaches
    // the writer, which drops it.
    QTest::newRow("null character") << u"a\0b"_s << u"ab"_s;
    QTest::newRow("3000 characters") << QString(3000, u'x') << QString(2047, u'x');
}

// Starts from a fixed two-section file, overwrites TAB1, then checks both the read-back and the
// file's shape: exactly four non-blank lines in their original order.
void tst_Settings::awkwardValues()
{
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    const QString path = m_dir.filePath(u"awkward.INI"_s);
    QVERIFY(writeBytes(path, "[TITRE]\nTAB1=1\n[OPTIONS]\nTAB=1\n"));

    QString error;
    QVERIFY2(WriteSettingString(u"TITRE"_s, u"TAB1"_s, value, path, &error), qPrintable(error));
    QCOMPARE(ReadSettingString(u"TITRE"_s, u"TAB1"_s, u"default"_s, path), readBack);

    // The value stays on its line: no key or section appeared, none was lost.
    const QList<QByteArray> lines = contentLines(readBytes(path));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QByteArray("[TITRE]"));
    QVERIFY(lines.at(1).startsWith("TAB1="));
    QCOMPARE(lines.mid(2), (QList<QByteArray>{"[OPTIONS]", "TAB=1"}));
    // TAB2 is still absent, so no "TAB2=pirate" text became a key of its own.
    QCOMPARE(ReadSettingString(u"TITRE"_s, u"TAB2"_s, u"absent"_s, path), u"absent"_s);
    QCOMPARE(ReadSettingInteger(u"OPTIONS"_s, u"TAB"_s, 0, path), 1);
}

// A hand-written file with comments, blank lines, spaced and mixed-case keys, a duplicate key,
// quoted values and a "<<<" value. It then gets three writes: one replacing a key named in another
// case, one adding a key to an existing section, and one adding a new section.
void tst_Settings::writeKeepsTheRestOfTheFile()
{
    const QByteArray original =
        "; Fusato\r\n"
        "; written by hand\r\n"
        "\r\n"
        "[OPTIONS]\r\n"
        "; editor widths\r\n"
        "TAB1=198\r\n"
        "TAB2 = 204\r\n"
        "TAB=2\r\n"
        "\r\n"
        "; titles\r\n"
        "[TITRE]\r\n"
        "TAB1=Courrier\r\n"
        "tab1=second\r\n"
        "TAB2=\"  padded  \"\r\n"
        "TAB3='quoted'\r\n"
        "TAB4=<<<\r\n"
        "\r\n"
        "[tst_settings]\r\n"
        "Form1=120:80:1117:585\r\n"
        "; last words\r\n"
        "# and more\r\n";
    const QString path = m_dir.filePath(u"kept.INI"_s);
    QVERIFY(writeBytes(path, original));

    QVERIFY(WriteSettingInteger(u"options"_s, u"tab1"_s, 300, path));
    QVERIFY(WriteSettingString(u"TITRE"_s, u"TAB5"_s, u"Nouveau"_s, path));
    QVERIFY(WriteSettingString(u"Nouvelle"_s, u"K"_s, u"v"_s, path));

    const QByteArray written = readBytes(path);
    // Every comment survives, in the same order, whichever section it sat in.
    QCOMPARE(commentLines(written), commentLines(original));
    QCOMPARE(ReadSettingInteger(u"OPTIONS"_s, u"TAB1"_s, 0, path), 300);
    QCOMPARE(ReadSettingInteger(u"OPTIONS"_s, u"TAB2"_s, 0, path), 204);
    QCOMPARE(ReadSettingInteger(u"OPTIONS"_s, u"TAB"_s, 0, path), 2);
    // The duplicate "tab1=second" is still shadowed by the first TAB1.
    QCOMPARE(ReadSettingString(u"TITRE"_s, u"TAB1"_s, {}, path), u"Courrier"_s);
    QCOMPARE(ReadSettingString(u"TITRE"_s, u"TAB2"_s, {}, path), u"  padded  "_s);
    QCOMPARE(ReadSettingString(u"TITRE"_s, u"TAB3"_s, {}, path), u"quoted"_s);
    QCOMPARE(ReadSettingString(u"TITRE"_s, u"TAB4"_s, {}, path), u"<<<"_s);
    QCOMPARE(ReadSettingString(u"TITRE"_s, u"TAB5"_s, {}, path), u"Nouveau"_s);
    QCOMPARE(ReadSettingString(u"tst_settings"_s, u"Form1"_s, {}, path), u"120:80:1117:585"_s);
    QCOMPARE(ReadSettingString(u"NOUVELLE"_s, u"k"_s, {}, path), u"v"_s);

    // The key written in another case replaced the stored one.
    const QList<QByteArray> lines = contentLines(written);
    // Writing to "options" reused the existing [OPTIONS] section instead of adding a second one.
    QCOMPARE(lines.count("[OPTIONS]"), 1);
    // Exactly one TAB1 line now holds 300, so the old TAB1=198 was replaced, not left beside it.
    // The duplicate in [TITRE] starts "TAB1=S" and is not counted.
    QCOMPARE(std::count_if(lines.cbegin(), lines.cend(),
                           [](const QByteArray &l) { return l.toUpper().startsWith("TAB1=3"); }),
             1);
    // Four sections in all: OPTIONS, TITRE and tst_settings as before, plus the new Nouvelle.
    QCOMPARE(std::count_if(lines.cbegin(), lines.cend(),
                           [](const QByteArray &l) { return l.startsWith('['); }),
             4);

    // A file written by an earlier Windows version stays readable once rewritten.
    QVERIFY(writeBytes(path, "[TITRE]\r\nTAB1=Pr\xE9op\xE9ratoire\r\n"));
    // After this rewrite, the Windows-1252 value and the newly written accented one both read back
    // correctly.
    QVERIFY(WriteSettingString(u"TITRE"_s, u"TAB2"_s, u"Échographie"_s, path));
    QCOMPARE(ReadSettingString(u"TITRE"_s, u"TAB1"_s, {}, path), u"Préopératoire"_s);
    QCOMPARE(ReadSettingString(u"TITRE"_s, u"TAB2"_s, {}, path), u"Échographie"_s);
}

// storedAs is the exact text of the section line and the start of the key line. Characters that
// would break the syntax are percent-escaped: ] as %5D, % as %25, outer blanks as %20, line feed
// as %0A, = as %3D, and a leading ; or [ as %3B or %5B. An empty section is written as "[%]".
void tst_Settings::anyName_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("storedAs"); // the section's line and the key's
    // Files of earlier runs hold these as they are.
    QTest::newRow("ordinary") << u"fusato"_s << u"Form1"_s << QByteArray("[fusato]\nForm1=");
    // A name that needs no escaping keeps a bare %. Once a name is escaped, its % becomes %25, as
    // in the next rows, so the two spellings stay distinct.
    QTest::newRow("ordinary, accents and signs") << u"Fusato (copie) 100% é"_s << u"Clé % 2"_s
                                                 << QByteArray("[Fusato (copie) 100% é]\nClé % 2=");
    // An executable may be called anything.
    QTest::newRow("bracket") << u"fusato]"_s << u"Form1"_s << QByteArray("[fusato%5D]\nForm1=");
    QTest::newRow("brackets and percent") << u"[x] 100%"_s << u"Form1"_s << QByteArray("[[x%5D 100%25]\nForm1=");
    // Only the outer blanks are escaped; the inner tab is kept as it is.
    QTest::newRow("outer blanks") << u" a\tb "_s << u"Form1"_s << QByteArray("[%20a\tb%20]\nForm1=");
    QTest::newRow("line break") << u"a\nb"_s << u"Form1"_s << QByteArray("[a%0Ab]\nForm1=");
    QTest::newRow("empty") << QString() << u"Form1"_s << QByteArray("[%]\nForm1=");
    QTest::newRow("key with =") << u"fusato"_s << u"a=b"_s << QByteArray("[fusato]\na%3Db=");
    QTest::newRow("key like a comment") << u"fusato"_s << u";k"_s << QByteArray("[fusato]\n%3Bk=");
    // Only the leading [ is escaped; the closing ] inside a key breaks nothing and stays.
    QTest::newRow("key like a section") << u"fusato"_s << u"[k]"_s << QByteArray("[fusato]\n%5Bk]=");
}

// Whatever the names, a value is written, read back, and leaves the other
// entries alone; names the file carries as they are keep their spelling.
void tst_Settings::anyName()
{
    // CR LF is folded to LF before searching, so the expected bytes hold on systems with either
    // line ending.
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, storedAs);
    const QString path = m_dir.filePath(u"names.INI"_s);
    QVERIFY(writeBytes(path, "[TITRE]\nTAB1=Courrier\n"));

    QString error;
    QVERIFY2(WriteSettingString(section, key, u"120:80:1117:585"_s, path, &error), qPrintable(error));
    QCOMPARE(ReadSettingString(section, key, u"default"_s, path), u"120:80:1117:585"_s);
    QCOMPARE(ReadSettingString(u"TITRE"_s, u"TAB1"_s, {}, path), u"Courrier"_s);
    QVERIFY2(readBytes(path).replace("\r\n", "\n").contains(QByteArray(storedAs + "120:80:1117:585\n")),
             readBytes(path).constData());
    QVERIFY(QFile::remove(path));
}

// The four ways writeFailures makes a write fail.
enum class Blocker { ReadOnlyFile, ReadOnlyDirectory, MissingDirectory, WriteCutShort };

void tst_Settings::writeFailures_data()
{
    QTest::addColumn<Blocker>("blocker");
    QTest::newRow("read-only file") << Blocker::ReadOnlyFile;
    QTest::newRow("read-only directory") << Blocker::ReadOnlyDirectory;
    QTest::newRow("missing directory") << Blocker::MissingDirectory;
    QTest::newRow("write cut short") << Blocker::WriteCutShort;
}

// Each row uses a fresh directory holding a known file, blocks the write one way, then expects a
// failed write, a French message naming the target, the original bytes unchanged, and nothing left
// behind.
void tst_Settings::writeFailures()
{
    QFETCH(Blocker, blocker);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"fusato.INI"_s);
    const QByteArray original = "[TITRE]\nTAB1=Courrier\n";
    QVERIFY(writeBytes(path, original));
    // Probed before any blocking, because the probe itself needs a writable directory.
    const bool bound = permissionsBind(dir.path());

    QString target = path;
    QString value = u"Lettre"_s;
    switch (blocker) {
    case Blocker::ReadOnlyFile:
        // Frozen by its user: refused even where the rights would let it through.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        break;
    case Blocker::ReadOnlyDirectory:
        // Where permission bits bind, read and execute only means no new file can be created in
        // the directory. Elsewhere, a directory named like the lock file blocks the lock instead,
        // and it will remain as a second entry.
        if (bound) {
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        } else {
            qInfo("permissions do not apply; a directory takes the lock's place");
            QVERIFY(QDir(dir.path()).mkdir(u"fusato.INI.lock"_s));
        }
        break;
    case Blocker::MissingDirectory:
        target = dir.filePath(u"absent/fusato.INI"_s);
        break;
    case Blocker::WriteCutShort:
        // 4000 characters is well past the 1024-byte file size limit set below.
        value = QString(4000, u'x');
        break;
    }

    QString error;
    bool written = true;
    if (blocker == Blocker::WriteCutShort) {
#ifdef FUSATO_HAVE_FILE_SIZE_LIMIT
        FileSizeLimit limit(1024);
        QVERIFY(limit.isActive());
        written = WriteSettingString(u"TITRE"_s, u"TAB1"_s, value, target, &error);
#else
        QSKIP("no way to cut a write short on this system");
#endif
    } else {
        written = WriteSettingString(u"TITRE"_s, u"TAB1"_s, value, target, &error);
    }
    // Rights are restored before checking, so the directory can be read and listed in every row.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (blocker == Blocker::ReadOnlyFile) {
        QCOMPARE(QFileInfo(path).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
                 QFileDevice::Permissions());
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    QVERIFY(!written);
    QCOMPARE(error, u"Impossible d'écrire dans "_s + target);
    if (QFileInfo(path).isFile())
        QCOMPARE(readBytes(path), original);
    // A target that does not exist reads as the default; an untouched one still gives the original
    // value.
    QCOMPARE(ReadSettingString(u"TITRE"_s, u"TAB1"_s, u"default"_s, target),
             QFileInfo(target).isFile() ? u"Courrier"_s : u"default"_s);
    // Neither a temporary file nor the lock is left behind.
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Only fusato.INI should remain, plus the directory that stood in for the lock in the one row
    // that needed it.
    QCOMPARE(left.size(), 1 + (blocker == Blocker::ReadOnlyDirectory && !bound ? 1 : 0));
}

// Each of two processes writes its own keys into one file at the same time.
void tst_Settings::concurrentWriters()
{
    // Two child processes each write 500 keys, one WriteSettingInteger call per key, at the same
    // time. Afterwards every key of both prefixes must hold its own number, so neither process's
    // rewrite dropped the other's keys, and no lock file may remain.
    const QString path = m_dir.filePath(u"shared.INI"_s);
    constexpr int count = 500;
    QProcess writers[2];
    const QString prefixes[2] = {u"A"_s, u"B"_s};
    for (int i = 0; i < 2; ++i) {
        writers[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writers[i].start(QCoreApplication::applicationFilePath(),
                         {u"--write-keys"_s, path, prefixes[i], QString::number(count)});
    }
    for (QProcess &writer : writers) {
        // Five minutes, because each of the 1000 writes rewrites the whole shared file.
        QVERIFY(writer.waitForFinished(300000));
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);
    }
    QStringList missing;
    for (const QString &prefix : prefixes) {
        for (int i = 0; i < count; ++i) {
            const QString key = prefix + QString::number(i);
            if (ReadSettingInteger(u"KEYS"_s, key, -1, path) != i)
                missing.append(key);
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    QVERIFY(!QFile::exists(path + u".lock"_s));
}

// The child takes the lock and exits without releasing it, leaving the lock file behind. The write
// must then succeed, within 3 seconds.
void tst_Settings::staleLockIsBroken()
{
    const QString path = m_dir.filePath(u"stale.INI"_s);
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {u"--die-holding-lock"_s, path});
    QVERIFY(holder.waitForFinished(30000));
    QVERIFY(QFile::exists(path + u".lock"_s));

    QString error;
    QElapsedTimer timer;
    timer.start();
    QVERIFY2(WriteSettingString(u"TITRE"_s, u"TAB1"_s, u"Lettre"_s, path, &error), qPrintable(error));
    QVERIFY(timer.elapsed() < 3000);
    QCOMPARE(ReadSettingString(u"TITRE"_s, u"TAB1"_s, {}, path), u"Lettre"_s);
}

// Stored text is "left:top:width:height". Width and height are clamped to the work area, and a
// negative top is raised to 0. A left beyond the work area's width becomes the area width minus
// the window's width before the stored width is applied: 1920 - 1117 = 803. A negative left, a
// left exactly at 1920, and any top below the area are kept.
void tst_Settings::applyGeometry_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QRect>("start");
    QTest::addColumn<QSize>("workArea");
    QTest::addColumn<int>("minimumWidth");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<QString>("error");

    const QRect built(0, 0, 1117, 585);
    const QSize area(1920, 1040);
    QTest::newRow("stored as it stands") << u"120:80:1117:585"_s << built << area << 0
                                         << QRect(120, 80, 1117, 585) << QString();
    QTest::newRow("beyond the work area") << u"5000:-20:3000:2000"_s << built << area << 0
                                          << QRect(803, 0, 1920, 1040) << QString();
    QTest::newRow("left clamp with the width before the width part")
        << u"5000:0:500:100"_s << built << area << 0 << QRect(803, 0, 500, 100) << QString();
    QTest::newRow("negative left kept") << u"-300:50:800:600"_s << built << area << 0
                                        << QRect(-300, 50, 800, 600) << QString();
    QTest::newRow("left at the work area's width kept")
        << u"1920:0:800:600"_s << built << area << 0 << QRect(1920, 0, 800, 600) << QString();
    QTest::newRow("top below the work area kept") << u"10:5000:800:600"_s << built << area << 0
                                                  << QRect(10, 5000, 800, 600) << QString();
    // A leading blank is allowed, and each prefix works: $10 = 16, 0x20 = 32, +300, x0C8 = 200.
    QTest::newRow("integer syntax") << u" $10:0x20:+300:x0C8"_s << built << area << 0
                                    << QRect(16, 32, 300, 200) << QString();
    QTest::newRow("five parts apply four") << u"1:2:3:4:x"_s << built << area << 0
                                           << QRect(1, 2, 3, 4) << QString();
    QTest::newRow("two parts") << u"100:200"_s << built << area << 0
                               << QRect(100, 200, 1117, 585) << QString();
    QTest::newRow("empty") << QString() << built << area << 0 << built << QString();
    // Parsing stops at the first bad part. The parts before it are applied and the rest keep the
    // window's values. The message quotes the bad text in doubled single quotes, and the call
    // returns false.
    QTest::newRow("third part not an integer")
        << u"10:10:x:600"_s << built << area << 0 << QRect(10, 10, 1117, 585)
        << u"''x'' n'est pas une valeur entière valide"_s;
    // The first part fails, so nothing at all is applied.
    QTest::newRow("first part not an integer")
        << u"12px:10:800:600"_s << built << area << 0 << built
        << u"''12px'' n'est pas une valeur entière valide"_s;
    QTest::newRow("empty second part") << u"10::800:600"_s << built << area << 0
                                       << QRect(10, 0, 1117, 585)
                                       << u"'''' n'est pas une valeur entière valide"_s;
    QTest::newRow("trailing blank") << u"10:20 :800:600"_s << built << area << 0
                                    << QRect(10, 0, 1117, 585)
                                    << u"''20 '' n'est pas une valeur entière valide"_s;
    // The setter raises 100 to the window's own minimum of 400, and the result keeps the raised
    // width.
    QTest::newRow("window's own minimum width") << u"0:0:100:100"_s << built << area << 400
                                                << QRect(0, 0, 400, 100) << QString();
    // Extreme values give the same result as the beyond-the-area row, without overflowing.
    QTest::newRow("extreme values") << u"2147483647:-2147483648:2147483647:$7FFFFFFF"_s << built
                                    << area << 0 << QRect(803, 0, 1920, 1040) << QString();
}

// frame and setFrame give applyWindowGeometry a window without a widget; setFrame enforces
// minimumWidth the way a widget would. The call returns true exactly when it sets no message.
void tst_Settings::applyGeometry()
{
    QFETCH(QString, stored);
    QFETCH(QRect, start);
    QFETCH(QSize, workArea);
    QFETCH(int, minimumWidth);
    QFETCH(QRect, expected);
    QFETCH(QString, error);

    // A window that keeps to its minimum width, as a widget does.
    WindowFrame window{start.x(), start.y(), start.width(), start.height()};
    const auto frame = [&] { return window; };
    const auto setFrame = [&](const WindowFrame &f) {
        window = f;
        window.width = std::max(f.width, minimumWidth);
    };
    QString message;
    QCOMPARE(applyWindowGeometry(stored, workArea, frame, setFrame, &message), error.isEmpty());
    QCOMPARE(message, error);
    QCOMPARE(window, (WindowFrame{expected.x(), expected.y(), expected.width(), expected.height()}));
}

// The section is the executable's base name, the key is the object name, and the value is
// "left:top:width:height" of the frame. The failure message has the same form as a failed settings
// write.
void tst_Settings::saveWindowGeometry()
{
    const QString path = m_dir.filePath(u"geometry.INI"_s);
    QWidget window;
    window.setObjectName(u"Form1"_s);
    window.move(120, 80);
    window.resize(1117, 585);
    QString error;
    QVERIFY2(SaveWindowGeometry(&window, path, &error), qPrintable(error));
    QCOMPARE(readBytes(path), systemLineBreaks("[tst_settings]\nForm1=120:80:1117:585\n"));

    QVERIFY(!SaveWindowGeometry(&window, m_dir.filePath(u"absent/geometry.INI"_s), &error));
    QCOMPARE(error, u"Impossible d'écrire dans "_s + m_dir.filePath(u"absent/geometry.INI"_s));
}

void tst_Settings::restoreWindowGeometry_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("before showing") << false;
    QTest::newRow("shown") << true;
}

void tst_Settings::restoreWindowGeometry()
{
    QFETCH(bool, shown);
    const QString path = m_dir.filePath(u"restore.INI"_s);
    // Both rows share this file, so an entry left by the earlier row is removed first.
    QFile::remove(path);
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();

    QWidget window;
    window.setObjectName(u"Form1"_s);
    window.setGeometry(40, 30, 300, 200);
    if (shown) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    const QRect built = window.frameGeometry();

    QString error;
    // With no entry stored, restoring succeeds and leaves the frame as it was built.
    QVERIFY(RestoreWindowGeometry(&window, path, &error));
    QCOMPARE(window.frameGeometry(), built);

    QVERIFY(WriteSettingString(u"tst_settings"_s, u"Form1"_s, u"10:20:250:150"_s, path));
    QVERIFY(RestoreWindowGeometry(&window, path, &error));
    QCOMPARE(window.frameGeometry(), QRect(10, 20, 250, 150));

    QVERIFY(WriteSettingString(u"tst_settings"_s, u"Form1"_s, u"50000:-20:30000:20000"_s, path));
    QVERIFY(RestoreWindowGeometry(&window, path, &error));
    // The left side is the area width minus 250, the width set by the previous restore, just as
    // 803 is derived in applyGeometry_data.
    QCOMPARE(window.frameGeometry(), QRect(area.width() - 250, 0, area.width(), area.height()));

    // The window's minimum width bounds its inside.
    window.setMinimumWidth(200);
    const int frameWidth = window.frameGeometry().width() - window.geometry().width();
    QVERIFY(WriteSettingString(u"tst_settings"_s, u"Form1"_s, u"5:6:100:80"_s, path));
    QVERIFY(RestoreWindowGeometry(&window, path, &error));
    // The stored width of 100 is below the minimum of 200. The minimum bounds the inside, so the
    // outer width becomes 200 plus the frame.
    QCOMPARE(window.frameGeometry(), QRect(5, 6, 200 + frameWidth, 80));

    QVERIFY(WriteSettingString(u"tst_settings"_s, u"Form1"_s, u"70:60:x:600"_s, path));
    QVERIFY(!RestoreWindowGeometry(&window, path, &error));
    QCOMPARE(error, u"''x'' n'est pas une valeur entière valide"_s);
    // Left and top from the failed entry were applied before the bad width stopped parsing; the
    // size stays as it was.
    QCOMPARE(window.frameGeometry(), QRect(70, 60, 200 + frameWidth, 80));
}

// Restored before its first showing, when its frame is not known yet, a
// window still ends with the stored outer size, so that it does not grow by
// its frame from one run to the next.
void tst_Settings::restoreBeforeShowing()
{
    const QString path = m_dir.filePath(u"first.INI"_s);
    QWidget window;
    window.setObjectName(u"Form1"_s);
    window.resize(300, 200);
    QString error;
    QVERIFY(WriteSettingString(u"tst_settings"_s, u"Form1"_s, u"1:2:400:300"_s, path));
    QVERIFY(RestoreWindowGeometry(&window, path, &error));
    QVERIFY(WriteSettingString(u"tst_settings"_s, u"Form1"_s, u"10:20:250:150"_s, path));
    QVERIFY(RestoreWindowGeometry(&window, path, &error));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // QTRY_COMPARE keeps polling, since the final frame may only settle after the window is
    // exposed.
    QTRY_COMPARE(window.frameGeometry().size(), QSize(250, 150));
    QVERIFY(window.frameGeometry() != window.geometry()); // the frame is known by now

    QVERIFY(SaveWindowGeometry(&window, path, &error));
    // Saving right after showing writes back the same 250 by 150 outer size, so a saved size does
    // not grow from one run to the next.
    QCOMPARE(ReadSettingString(u"tst_settings"_s, u"Form1"_s, {}, path).section(u':', 2),
             u"250:150"_s);
}

// Child process roles, for the tests that need a second writer.
static int runChildRole(const QStringList &arguments)
{
    // Arguments are the program, the role, then the file, the key prefix and the count. Each key
    // is written by its own call, and the first failure is printed and ends the child with exit
    // code 1.
    if (arguments.at(1) == u"--write-keys"_s && arguments.size() == 5) {
        const QString &path = arguments.at(2);
        const QString &prefix = arguments.at(3);
        const int count = arguments.at(4).toInt();
        for (int i = 0; i < count; ++i) {
            QString error;
            if (!WriteSettingInteger(u"KEYS"_s, prefix + QString::number(i), i, path, &error)) {
                qWarning("%s", qPrintable(error));
                return 1;
            }
        }
        return 0;
    }
    if (arguments.at(1) == u"--die-holding-lock"_s && arguments.size() == 3) {
        // tryLock(0) does not wait: if another process holds the lock, the child fails with 1.
        QLockFile lock(arguments.at(2) + u".lock"_s);
        if (!lock.tryLock(0))
            return 1;
        // std::_Exit skips destructors, so QLockFile never removes its file.
        std::_Exit(0); // as a crash would: the lock file stays
    }
    // Exit code 2 marks a role given with the wrong number of arguments.
    return 2;
}

int main(int argc, char *argv[])
{
    // Roles are detected on the raw argv, before any application object exists. A child then needs
    // only a QCoreApplication.
    if (argc > 1 && (qstrcmp(argv[1], "--write-keys") == 0 || qstrcmp(argv[1], "--die-holding-lock") == 0)) {
        QCoreApplication app(argc, argv);
        return runChildRole(app.arguments());
    }
    // The test run itself needs a QApplication, because the geometry tests create widgets and read
    // the primary screen.
    QApplication app(argc, argv);
    tst_Settings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"

