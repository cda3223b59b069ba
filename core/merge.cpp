#include "merge.h"

#include "fieldtable.h"
#include "placeholder.h"
#include "richtextio.h"
#include "rtfwriter.h"

#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace fusato {

// Where the search text starts, left to right, without overlaps. Matches are
// looked for block by block, so that a paragraph break always cuts them; a
// line break (U+2028) or an embedded object cuts them too, since the search
// text holds neither. A placeholder ("£12#") holds no letter, so its code
// units are compared as they are, several times faster than ignoring case.
static QList<int> findAll(const QTextDocument &document, const QString &search)
{
    QList<int> positions;
    if (search.isEmpty())
        return positions;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype at = text.indexOf(search); at >= 0; at = text.indexOf(search, at + search.size())) {
            positions.append(block.position() + int(at));
        }
    }
    return positions;
}

// Works from the last match backwards so that the positions found stay true.
static void replaceAt(QTextCursor &cursor, const QList<int> &positions, int length, const QString &value)
{
    for (auto it = positions.crbegin(); it != positions.crend(); ++it) {
        cursor.setPosition(*it + 1);
        const QTextCharFormat format = cursor.charFormat(); // the format of the match's first character
        cursor.setPosition(*it);
        cursor.setPosition(*it + length, QTextCursor::KeepAnchor);
        cursor.insertText(value, format);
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

MergeResult mergeFields(QTextDocument *document, const FieldTable &fields,
                        const BeforeFirstReplacement &beforeFirstReplacement)
{
    MergeResult result;
    UndoSuspended noUndo(document);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    const int count = fields.FieldCount();
    for (int n = 0; n < count; ++n) {
        const QString search = placeholder(n);
        const QList<int> positions = findAll(*document, search);
        if (positions.isEmpty())
            continue;
        if (result.replacements == 0 && beforeFirstReplacement && !beforeFirstReplacement()) {
            result.stopped = true;
            break;
        }
        replaceAt(cursor, positions, int(search.size()), fields.FieldValue(n));
        result.replacements += int(positions.size());
    }
    cursor.endEditBlock();
    return result;
}

} // namespace fusato
