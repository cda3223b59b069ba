/*
 * Reads what carried group objects hold from their character formats, and orders and joins their
 * notes for the end of a letter. carriedKind accepts only text boxes, footnotes and endnotes; the
 * other functions read the mark and text properties, and carriedNotesText joins noteWithMark over
 * notesInOrder.
 */
#include "carriednotes.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace fusato {

CarriedGroupKind carriedKind(const QTextFormat &format)
{
    if (format.objectType() != CarriedGroupObject)
        return CarriedGroupKind::Other;
    // A kind number outside the three known kinds comes back as Other.
    switch (CarriedGroupKind kind = CarriedGroupKind(format.intProperty(CarriedKind))) {
    case CarriedGroupKind::TextBox: case CarriedGroupKind::Footnote: case CarriedGroupKind::Endnote:
        return kind;
    default:
        return CarriedGroupKind::Other;
    }
}

QString noteMark(const QTextFormat &format)
{
    return format.stringProperty(CarriedMark);
}

QString noteWithMark(const QTextFormat &format)
{
    const QString mark = noteMark(format);
    const QString text = format.stringProperty(CarriedText);
    // The blank goes only between two parts that are both present: mark "1" and text "Text" give
    // "1 Text", while an empty mark gives just "Text".
    if (mark.isEmpty() || text.isEmpty())
        return mark + text;
    return mark + u' ' + text;
}

QList<QTextCharFormat> notesInOrder(const QList<QTextCharFormat> &notes)
{
    QList<QTextCharFormat> ordered = notes;
    // The partition is stable, so the footnotes and the notes after them each keep the order they
    // were given in.
    std::stable_partition(ordered.begin(), ordered.end(), [](const QTextCharFormat &note) {
        return carriedKind(note) == CarriedGroupKind::Footnote;
    });
    return ordered;
}

QString carriedNotesText(const QList<QTextCharFormat> &notes)
{
    QStringList lines;
    for (const QTextCharFormat &note : notesInOrder(notes))
        lines.append(noteWithMark(note));
    // Lines are joined with no trailing newline, and an empty list gives an empty string.
    return lines.join(u'\n');
}

} // namespace fusato
