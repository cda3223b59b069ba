#include "merge.h"

#include "fieldtable.h"
#include "placeholder.h"
#include "richtextio.h"
#include "rtfwriter.h"

#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <limits>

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

// The field's placeholders, "£n#" and "£n?#", left to right, without
// overlaps. Matches are looked for block by block, so that a paragraph break
// always cuts them; a line break (U+2028) or an embedded object cuts them
// too, since a placeholder holds neither. Both forms start with "£n", looked
// for once; a placeholder holds no letter, so its code units are compared as
// they are, several times faster than ignoring case.
static QList<Match> findField(const QTextDocument &document, int fieldNumber)
{
    QList<Match> matches;
    const QString start = u'£' + QString::number(fieldNumber);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype at = text.indexOf(start); at >= 0; at = text.indexOf(start, at + start.size())) {
            const QStringView rest = QStringView(text).sliced(at + start.size());
            const int length = rest.startsWith(u'#') ? 1 : rest.startsWith(u"?#") ? 2 : 0;
            if (length > 0)
                matches.append({block.position() + int(at), int(start.size()) + length, length == 2});
        }
    }
    return matches;
}

// The date placeholders, left to right, letter case ignored.
static QList<Match> findDates(const QTextDocument &document)
{
    QList<Match> matches;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype at = text.indexOf(u'£'); at >= 0; at = text.indexOf(u'£', at + 1)) {
            const QStringView rest = QStringView(text).sliced(at);
            for (const DatePlaceholder &date : datePlaceholders()) {
                if (rest.startsWith(date.text, Qt::CaseInsensitive)) {
                    matches.append({block.position() + int(at), int(date.text.size()), false, &date});
                    at += date.text.size() - 1;
                    break;
                }
            }
        }
    }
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
    if (!result.stopped) {
        const QList<Match> dates = findDates(*document);
        if (!dates.isEmpty() && mayGoOn()) {
            replaceDates(cursor, dates, letterDate());
            result.replacements += int(dates.size());
        }
    }
    cursor.endEditBlock();
    return result;
}

} // namespace fusato
