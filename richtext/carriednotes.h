#pragma once

// What the writers and the editors show of the carried groups (textmodel.h):
// a text box's text where the box stands, a footnote's or an endnote's mark
// in the text and its text at the end of the letter, after its mark.

#include "textmodel.h"

#include <QList>
#include <QString>
#include <QTextCharFormat>

namespace fusato {

// The kind of a carried group object, Other for any other format.
CarriedGroupKind carriedKind(const QTextFormat &format);
inline bool isNote(CarriedGroupKind kind)
{
    return kind == CarriedGroupKind::Footnote || kind == CarriedGroupKind::Endnote;
}

// A note's mark as the text shows it, and its text after the mark: "1 Text".
QString noteMark(const QTextFormat &format);
QString noteWithMark(const QTextFormat &format);

// The notes of a letter, given in the order of their marks, in the order the
// end of the letter has them: the footnotes, then the endnotes.
QList<QTextCharFormat> notesInOrder(const QList<QTextCharFormat> &notes);
// The end of a letter as plain text: one note after the other, each after
// its mark, their paragraphs on lines of their own.
QString carriedNotesText(const QList<QTextCharFormat> &notes);

} // namespace fusato
