#include "merge.h"

#include "fieldtable.h"
#include "placeholder.h"
#include "richtextio.h"
#include "rtfgrouptext.h"
#include "rtfwriter.h"
#include "textmodel.h"

#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>

#include <algorithm>
#include <limits>
#include <optional>

namespace fusato {

namespace {

struct Match
{
    int position;
    int length;
    bool optional = false;                  // "£n?#"
    const DatePlaceholder *date = nullptr; // the date placeholder found
};

} // namespace

// The field's placeholders in a text, "£n#" and "£n?#", left to right,
// without overlaps, their positions counted from base. Both forms start with
// "£n", looked for once; a placeholder holds no letter, so its code units are
// compared as they are, several times faster than ignoring case.
static void findField(QStringView text, int base, const QString &start, QList<Match> &matches)
{
    for (qsizetype at = text.indexOf(start); at >= 0; at = text.indexOf(start, at + start.size())) {
        const QStringView rest = text.sliced(at + start.size());
        const int length = rest.startsWith(u'#') ? 1 : rest.startsWith(u"?#") ? 2 : 0;
        if (length > 0)
            matches.append({base + int(at), int(start.size()) + length, length == 2});
    }
}

static QString fieldStart(int fieldNumber)
{
    return u'£' + QString::number(fieldNumber);
}

// Matches are looked for block by block, so that a paragraph break always
// cuts them; a line break (U+2028) or an embedded object cuts them too,
// since a placeholder holds neither.
static QList<Match> findField(const QTextDocument &document, int fieldNumber)
{
    QList<Match> matches;
    const QString start = fieldStart(fieldNumber);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        findField(block.text(), block.position(), start, matches);
    return matches;
}

// The date placeholders in a text, left to right, letter case ignored.
static void findDates(QStringView text, int base, QList<Match> &matches)
{
    for (qsizetype at = text.indexOf(u'£'); at >= 0; at = text.indexOf(u'£', at + 1)) {
        const QStringView rest = text.sliced(at);
        for (const DatePlaceholder &date : datePlaceholders()) {
            if (rest.startsWith(date.text, Qt::CaseInsensitive)) {
                matches.append({base + int(at), int(date.text.size()), false, &date});
                at += date.text.size() - 1;
                break;
            }
        }
    }
}

static QList<Match> findDates(const QTextDocument &document)
{
    QList<Match> matches;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        findDates(block.text(), block.position(), matches);
    return matches;
}

// Qt takes these for paragraph and frame marks, or draws nothing for them:
// in a value they stand in for nothing of the letter's structure, and show
// as the replacement character.
static QString insertableText(QString value)
{
    for (QChar &c : value) {
        if (c == QChar::ObjectReplacementCharacter || c == QChar(0xFDD0) || c == QChar(0xFDD1))
            c = QChar::ReplacementCharacter;
    }
    return value;
}

// The match's text gives way to the value, which takes the format of the
// match's first character.
static void replace(QTextCursor &cursor, const Match &match, const QString &value)
{
    cursor.setPosition(match.position + 1);
    const QTextCharFormat format = cursor.charFormat();
    cursor.setPosition(match.position);
    cursor.setPosition(match.position + match.length, QTextCursor::KeepAnchor);
    cursor.insertText(value, format);
}

static bool isParagraphBreak(const QTextDocument &document, int position)
{
    return document.characterAt(position) == QChar::ParagraphSeparator;
}

// Removes the paragraph with its break: the one after it when that is a
// plain paragraph break, or else the one before it (the last paragraph of the
// document or of a cell). A break that starts or ends a table or a cell is
// never touched, so a paragraph alone between such marks only loses its text,
// and its list bullet.
static void removeParagraph(QTextCursor &cursor, const QTextBlock &block)
{
    const QTextDocument &document = *block.document();
    const int start = block.position();
    const int end = start + block.length() - 1; // its break
    const bool hasNext = block.next().isValid() && isParagraphBreak(document, end);
    const bool hasPrevious = start > 0 && isParagraphBreak(document, start - 1);
    cursor.setPosition(hasNext || !hasPrevious ? start : start - 1);
    cursor.setPosition(hasNext ? end + 1 : end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (!hasNext && !hasPrevious) {
        const QTextBlock emptied = document.findBlock(start);
        if (QTextList *list = emptied.textList())
            list->remove(emptied);
    }
}

// Works from the last match backwards so that the positions found stay true.
// A blank value takes the paragraph of an optional placeholder with it, and
// the matches before it in that paragraph need no replacing.
static void replaceField(QTextCursor &cursor, const QList<Match> &matches, const QString &value)
{
    const QString text = insertableText(value);
    const bool blank = value.trimmed().isEmpty();
    int removedFrom = std::numeric_limits<int>::max();
    for (auto it = matches.crbegin(); it != matches.crend(); ++it) {
        if (it->position >= removedFrom)
            continue;
        if (blank && it->optional) {
            const QTextBlock block = cursor.document()->findBlock(it->position);
            removedFrom = block.position();
            removeParagraph(cursor, block);
        } else {
            replace(cursor, *it, text);
        }
    }
}

static void replaceDates(QTextCursor &cursor, const QList<Match> &matches, QDate date)
{
    for (auto it = matches.crbegin(); it != matches.crend(); ++it)
        replace(cursor, *it, it->date->format(date));
}

// Text boxes, footnotes, headers and footers are carried as their RTF
// (textmodel.h): their placeholders are replaced in those bytes, with the
// same passes as the body's, and their carried text follows. Placeholders
// are looked for in the text the bytes show (rtfgrouptext.h), so that a
// change of format or a group within one does not stop it, as in the body;
// a break or the start of another destination does, and so does a character
// that the bytes spell in a code page other than 1252. A "£n?#" there merges
// as "£n#": the group's paragraphs are not the model's to take away.
using MayGoOn = std::function<bool()>;

// Replaces matches in a group's bytes and in its carried text, which holds
// the same text in the same order: each match is the next of its kind there.
static void replaceInGroup(QByteArray &rtf, RtfGroupText &shown, QString *carried, const QList<Match> &matches,
                           const std::function<QString(const Match &)> &valueOf)
{
    QList<RtfTextReplacement> replacements;
    qsizetype from = 0;
    for (const Match &match : matches) {
        const QString value = valueOf(match);
        replacements.append({match.position, match.length, value});
        if (!carried)
            continue;
        const QStringView placeholder = QStringView(shown.text).sliced(match.position, match.length);
        const qsizetype at = carried->indexOf(placeholder, from);
        if (at >= 0) {
            carried->replace(at, match.length, value);
            from = at + value.size();
        }
    }
    rtf = replaceRtfText(rtf, shown, replacements);
    shown = rtfGroupText(rtf);
}

// Every pass over one group: the fields in order, then the dates. Gives
// whether the bytes changed.
static bool mergeGroup(QByteArray &rtf, QString *carried, const FieldTable &fields, QDate date, MergeResult &result,
                       const MayGoOn &mayGoOn)
{
    RtfGroupText shown = rtfGroupText(rtf);
    if (!shown.text.contains(u'£'))
        return false;
    bool changed = false;
    const int count = fields.FieldCount();
    for (int n = 0; n < count; ++n) {
        QList<Match> matches;
        findField(shown.text, 0, fieldStart(n), matches);
        if (matches.isEmpty())
            continue;
        if (!mayGoOn())
            return changed;
        const QString value = fields.FieldValue(n);
        replaceInGroup(rtf, shown, carried, matches, [&](const Match &) { return value; });
        result.replacements += int(matches.size());
        changed = true;
    }
    QList<Match> dates;
    findDates(shown.text, 0, dates);
    if (!dates.isEmpty() && mayGoOn()) {
        replaceInGroup(rtf, shown, carried, dates, [&](const Match &match) { return match.date->format(date); });
        result.replacements += int(dates.size());
        changed = true;
    }
    return changed;
}

static bool hasCarriedGroups(const QTextDocument &document)
{
    const QList<QTextFormat> formats = document.allFormats();
    return std::any_of(formats.cbegin(), formats.cend(),
                       [](const QTextFormat &format) { return format.objectType() == CarriedGroupObject; });
}

// The document's own groups (headers, footers), then each carried object,
// merged once for each format it has.
static void mergeCarriedGroups(QTextDocument *document, QTextCursor &cursor, const FieldTable &fields, QDate date,
                               MergeResult &result, const MayGoOn &mayGoOn)
{
    QTextFrameFormat root = document->rootFrame()->frameFormat();
    if (root.hasProperty(DocumentGroups)) {
        QByteArray rtf = root.property(DocumentGroups).toByteArray();
        if (mergeGroup(rtf, nullptr, fields, date, result, mayGoOn)) {
            root.setProperty(DocumentGroups, rtf);
            document->rootFrame()->setFrameFormat(root);
        }
    }
    if (result.stopped || !hasCarriedGroups(*document))
        return;
    struct Run
    {
        int position;
        int length;
        int formatIndex;
        QTextCharFormat format;
    };
    QList<Run> runs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().objectType() == CarriedGroupObject)
                runs.append({fragment.position(), fragment.length(), fragment.charFormatIndex(), fragment.charFormat()});
        }
    }
    QHash<int, std::optional<QTextCharFormat>> merged; // by format index; none when unchanged
    for (const Run &run : std::as_const(runs)) {
        if (!merged.contains(run.formatIndex)) {
            QTextCharFormat format = run.format;
            QByteArray rtf = format.property(CarriedGroup).toByteArray();
            QString text = format.stringProperty(CarriedText);
            std::optional<QTextCharFormat> &entry = merged[run.formatIndex];
            if (mergeGroup(rtf, &text, fields, date, result, mayGoOn)) {
                format.setProperty(CarriedGroup, rtf);
                format.setProperty(CarriedText, text);
                entry = format;
            }
            if (result.stopped)
                return;
        }
        if (const std::optional<QTextCharFormat> &format = merged.value(run.formatIndex)) {
            cursor.setPosition(run.position);
            cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
            cursor.setCharFormat(*format);
        }
    }
}

class UndoSuspended
{
public:
    explicit UndoSuspended(QTextDocument *document)
        : m_document(document)
        , m_enabled(document->isUndoRedoEnabled())
    {
        m_document->setUndoRedoEnabled(false);
    }
    ~UndoSuspended() { m_document->setUndoRedoEnabled(m_enabled); }
    UndoSuspended(const UndoSuspended &) = delete;
    UndoSuspended &operator=(const UndoSuspended &) = delete;

private:
    QTextDocument *m_document;
    bool m_enabled;
};

QFont letterFont()
{
    QFont font(QStringLiteral("Tahoma"), 8);
    font.setStyleStrategy(QFont::PreferQuality);
    return font;
}

// The second half of a copy through RTF: the RTF read into the destination.
static Outcome readCopy(const QByteArray &rtf, QTextDocument *destination)
{
    if (rtf.isEmpty())
        return {saveErrorMessage()};
    if (!loadRichText(rtf, destination))
        return {loadErrorMessage()};
    return {};
}

Outcome copyThroughRtf(const QTextDocument &source, QTextDocument *destination)
{
    return readCopy(writeRtf(source), destination);
}

// The RTF is dropped once read, before the merge makes the letter grow.
static LetterResult mergeCopy(QByteArray rtf, QTextDocument *letter, const FieldTable &fields,
                              const BeforeFirstReplacement &beforeFirstReplacement)
{
    LetterResult result;
    const Outcome copy = readCopy(rtf, letter);
    rtf.clear();
    result.errorMessage = copy.errorMessage;
    if (copy)
        result.merge = mergeFields(letter, fields, beforeFirstReplacement);
    return result;
}

LetterResult mergeLetter(const QTextDocument &templateDocument, QTextDocument *letter, const FieldTable &fields,
                         const BeforeFirstReplacement &beforeFirstReplacement)
{
    return mergeCopy(writeRtf(templateDocument), letter, fields, beforeFirstReplacement);
}

LetterResult mergeLetter(std::unique_ptr<QTextDocument> templateDocument, QTextDocument *letter,
                         const FieldTable &fields)
{
    QByteArray rtf = writeRtf(*templateDocument);
    templateDocument.reset();
    return mergeCopy(std::move(rtf), letter, fields, {});
}

static QDate g_letterDate;

QDate letterDate()
{
    return g_letterDate.isValid() ? g_letterDate : QDate::currentDate();
}

void setLetterDate(QDate date)
{
    g_letterDate = date;
}

MergeResult mergeFields(QTextDocument *document, const FieldTable &fields,
                        const BeforeFirstReplacement &beforeFirstReplacement)
{
    MergeResult result;
    UndoSuspended noUndo(document);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // Asked once, before the document first changes.
    const auto mayGoOn = [&] {
        if (result.replacements == 0 && beforeFirstReplacement && !beforeFirstReplacement())
            result.stopped = true;
        return !result.stopped;
    };
    const int count = fields.FieldCount();
    for (int n = 0; n < count && !result.stopped; ++n) {
        const QList<Match> matches = findField(*document, n);
        if (matches.isEmpty() || !mayGoOn())
            continue;
        replaceField(cursor, matches, fields.FieldValue(n));
        result.replacements += int(matches.size());
    }
    // After the fields, so that a value may hold a date.
    const QDate date = letterDate();
    if (!result.stopped) {
        const QList<Match> dates = findDates(*document);
        if (!dates.isEmpty() && mayGoOn()) {
            replaceDates(cursor, dates, date);
            result.replacements += int(dates.size());
        }
    }
    if (!result.stopped)
        mergeCarriedGroups(document, cursor, fields, date, result, mayGoOn);
    cursor.endEditBlock();
    return result;
}

} // namespace fusato
