#include "settings.h"

#include "filereplace.h"
#include "integertext.h"
#include "textdecoding.h"

#include <QAnyStringView>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QThread>

// Header-only use: UTF-8 in and out, the conversion done here.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <optional>
#include <string>

namespace fusato {

using namespace Qt::StringLiterals;

// A write normally holds the lock for milliseconds; a live holder past this
// is stuck, and a dead one's lock is broken by QLockFile at once.
static constexpr int kLockWaitMs = 5000;
// Reads behave as a 2048-character buffer with its terminating null.
static constexpr qsizetype kMaxValueLength = 2047;

// Sections and keys compare without regard to case, beyond ASCII too.
struct NoCaseLess
{
    bool operator()(const char *left, const char *right) const
    {
        return QAnyStringView::compare(QUtf8StringView(left), QUtf8StringView(right),
                                       Qt::CaseInsensitive) < 0;
    }
};

using IniFile = CSimpleIniTempl<char, NoCaseLess, SI_ConvertA<char>>;

static void configure(IniFile &ini)
{
    ini.SetUnicode(true);
    // Duplicate keys stay in the file; a read takes the first one, and a
    // write replaces them all in the place of the first.
    ini.SetMultiKey(true);
    // Values are kept as stored ("<<<" and quotes included), so that a
    // rewrite leaves every other value exactly as it was.
    ini.SetMultiLine(false);
    ini.SetQuotes(false);
    ini.SetSpaces(false);
}

static QString fileNameStem(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot >= 0 ? fileName.left(dot) : fileName;
}

QString ProgramDirectory()
{
    QString directory = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (!directory.endsWith(QDir::separator()))
        directory += QDir::separator();
    return directory;
}

QString ExecutableBaseName(bool upperCase)
{
    QString name = fileNameStem(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (upperCase) {
        for (QChar &c : name) {
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - u'a' + u'A');
        }
    }
    return name;
}

QString SettingsFilePath()
{
    const QString executable = QCoreApplication::applicationFilePath();
    if (executable.isEmpty())
        return {};
    const QFileInfo info(executable);
    return QDir::toNativeSeparators(info.path() + u'/' + fileNameStem(info.fileName()) + u".INI"_s);
}

QString cannotWriteMessage(const QString &path)
{
    return u"Impossible d'écrire dans "_s + path;
}

static QString decodeSettings(QByteArrayView bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        text = QStringDecoder(QStringConverter::Utf16LE).decode(bytes.sliced(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        text = QStringDecoder(QStringConverter::Utf16BE).decode(bytes.sliced(2));
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QStringDecoder(QStringConverter::Utf8).decode(bytes.sliced(3));
    } else {
        text = decodeUtf8OrWindows1252(bytes);
    }
    // The parser works on null-terminated text: a stray null would hide the
    // rest of the file, and a rewrite would drop it.
    text.remove(QChar(u'\0'));
    return text;
}

// The file's text as UTF-8, empty when there is no file; nothing when it
// exists but cannot be read.
static std::optional<QByteArray> readSettingsFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decodeSettings(bytes).toUtf8();
}

static bool isIniSpace(char c)
{
    return c == ' ' || c == '\t';
}

static bool isCommentLine(QByteArrayView line)
{
    const QByteArrayView t = line.trimmed();
    return !t.isEmpty() && (t.front() == ';' || t.front() == '#');
}

// A line that the parser takes as a section or a key.
static bool isEntryLine(QByteArrayView line)
{
    const QByteArrayView t = line.trimmed();
    if (t.isEmpty() || t.front() == ';' || t.front() == '#')
        return false;
    if (t.front() == '[')
        return t.contains(']');
    return t.indexOf('=') > 0;
}

static QList<QByteArrayView> splitLines(QByteArrayView text)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.append(text.sliced(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

// SimpleIni keeps the file's opening comment and the comments that come
// before a section or a key; those after the last entry it drops. They are
// put back at the end of the rewritten file.
static QByteArray trailingComments(QByteArrayView text)
{
    const QList<QByteArrayView> lines = splitLines(text);
    qsizetype from = 0;
    while (from < lines.size() && !lines[from].isEmpty()
           && (lines[from].front() == ';' || lines[from].front() == '#')) {
        ++from;
    }
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (isEntryLine(lines[i]))
            from = i + 1;
    }
    QByteArray comments;
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (isCommentLine(lines[i]))
            comments += lines[i].toByteArray() + SI_NEWLINE_A;
    }
    return comments;
}

// Whether the parser reads this name back as itself.
static bool isStorableName(const QString &name, bool section)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (c == u'\r' || c == u'\n' || c == u'\0')
            return false;
    }
    const QByteArray utf8 = name.toUtf8();
    if (isIniSpace(utf8.front()) || isIniSpace(utf8.back()))
        return false;
    if (section)
        return !name.contains(u']');
    return !name.contains(u'=') && utf8.front() != '[' && utf8.front() != ';' && utf8.front() != '#';
}

// The name a section or a key is stored under. A name that the file carries
// as it is stays so; in another, each character that the parser would misread
// is written as "%" and its code in hexadecimal, as is "%" itself then. An
// executable called "fusato]" thus keeps its geometry in "[fusato%5D]".
static QString storedName(const QString &name, bool section)
{
    if (isStorableName(name, section))
        return name;
    QString stored;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool outer = i == 0 || i == name.size() - 1;
        const bool misread = c == u'%' || c == u'\r' || c == u'\n' || c == u'\0'
                             || (outer && (c == u' ' || c == u'\t'))
                             || (section ? c == u']'
                                         : c == u'=' || (i == 0 && (c == u'[' || c == u';' || c == u'#')));
        if (misread)
            stored += u'%' + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            stored += c;
    }
    return stored.isEmpty() ? u"%"_s : stored;
}

static bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// A value always stays on its own line: line breaks become blanks, so that
// no value can start a key or a section. Outer blanks, which the parser
// trims, and outer quotes, which reads strip, are kept by quoting.
static QString storedForm(const QString &value)
{
    QString text;
    text.reserve(value.size() + 2);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\r') {
            text += u' ';
            if (i + 1 < value.size() && value.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            text += u' ';
        } else if (c != u'\0') {
            text += c;
        }
    }
    if (text.isEmpty())
        return text;
    const bool padded = text.front() == u' ' || text.front() == u'\t'
                        || text.back() == u' ' || text.back() == u'\t';
    const bool quoted = text.size() >= 2 && isQuote(text.front()) && text.back() == text.front();
    if (padded || quoted)
        return u'"' + text + u'"';
    return text;
}

// As the Windows profile functions read: one pair of outer quotes, single
// or double, is dropped.
static QString readForm(const char *stored)
{
    QString value = QString::fromUtf8(stored);
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    if (value.size() > kMaxValueLength) {
        value.truncate(kMaxValueLength);
        if (value.back().isHighSurrogate())
            value.chop(1);
    }
    return value;
}

// QLockFile's own wait sleeps longer and longer, so that a copy writing
// key after key could keep another one out until it gives up; short tries
// at irregular intervals share the file. A lock that cannot be made at all
// (a read-only directory) fails at once.
static bool acquire(QLockFile &lock)
{
    const QDeadlineTimer deadline(kLockWaitMs);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        QThread::msleep(QRandomGenerator::global()->bounded(2, 10));
    }
    return true;
}

bool WriteSettingString(const QString &section, const QString &key, const QString &value,
                        const QString &path, QString *errorMessage)
{
    const QString file = path.isEmpty() ? SettingsFilePath() : path;
    const auto fail = [&] {
        if (errorMessage)
            *errorMessage = cannotWriteMessage(file);
        return false;
    };
    if (file.isEmpty())
        return fail();

    QLockFile lock(file + u".lock"_s);
    if (!acquire(lock))
        return fail();

    // A file that exists but cannot be read is never replaced: its other
    // keys would be lost.
    const std::optional<QByteArray> current = readSettingsFile(file);
    if (!current)
        return fail();

    IniFile ini;
    configure(ini);
    if (ini.LoadData(current->constData(), size_t(current->size())) < 0)
        return fail();
    if (ini.SetValue(storedName(section, true).toUtf8().constData(), storedName(key, false).toUtf8().constData(),
                     storedForm(value).toUtf8().constData(), nullptr, true) < 0) {
        return fail();
    }
    std::string text;
    if (ini.Save(text) < 0)
        return fail();
    const QByteArray bytes = QByteArray::fromStdString(text) + trailingComments(*current);

    if (!replaceFile(file, bytes))
        return fail();
    return true;
}

QString ReadSettingString(const QString &section, const QString &key, const QString &defaultValue,
                          const QString &path)
{
    const QString file = path.isEmpty() ? SettingsFilePath() : path;
    if (file.isEmpty())
        return defaultValue;
    const std::optional<QByteArray> text = readSettingsFile(file);
    if (!text || text->isEmpty())
        return defaultValue;

    IniFile ini;
    configure(ini);
    if (ini.LoadData(text->constData(), size_t(text->size())) < 0)
        return defaultValue;
    const char *stored = ini.GetValue(storedName(section, true).toUtf8().constData(),
                                      storedName(key, false).toUtf8().constData(), nullptr);
    return stored ? readForm(stored) : defaultValue;
}

bool WriteSettingInteger(const QString &section, const QString &key, int value,
                         const QString &path, QString *errorMessage)
{
    return WriteSettingString(section, key, QString::number(value), path, errorMessage);
}

int ReadSettingInteger(const QString &section, const QString &key, int defaultValue,
                       const QString &path)
{
    return parseInteger(ReadSettingString(section, key, QString(), path)).value_or(defaultValue);
}

} // namespace fusato
