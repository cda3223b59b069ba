#pragma once

#include "outcome.h"

#include <QDate>
#include <QFont>
#include <QString>

#include <functional>
#include <memory>

class QTextDocument;

namespace fusato {

class FieldTable;

struct MergeResult
{
    int replacements = 0;
    bool stopped = false; // refused before the first replacement; nothing was changed
    explicit operator bool() const { return !stopped; }
};

// Asked once, just before the first replacement; false stops the work.
using BeforeFirstReplacement = std::function<bool()>;

// Replaces the placeholders of fields 0, 1, … FieldCount() - 1, in that
// order, each pass over the whole document including the values inserted by
// the passes before it; then the date placeholders, with letterDate(). Each
// pass goes from left to right, a paragraph or line break ending any match,
// and the search going on after each inserted value, which takes the
// character format of the first character it replaces. A field's pass takes
// both its forms, "£n#" and "£n?#"; when the value is blank, the paragraph of
// each "£n?#" goes, with its paragraph break. A field without an entry merges
// as an empty value. The carried groups (text boxes, footnotes, headers and
// footers, textmodel.h) are merged too, in their RTF, "£n?#" as "£n#".
// Nothing is recorded for undo (the document's undo history is dropped).
MergeResult mergeFields(QTextDocument *document, const FieldTable &fields,
                        const BeforeFirstReplacement &beforeFirstReplacement = {});

// The day that "£DATE#" and "£DATE LONGUE#" stand for: today's local date,
// read at each merge, unless setLetterDate() fixed it.
QDate letterDate();
// Fixes the letter date for every merge that follows (tests, fusato-merge
// --date); an invalid date hands it back to the clock.
void setLetterDate(QDate date);

// The font of the window's template and preview editors, which text without
// a font of its own takes (a plain-text template's): Tahoma, 8 points.
QFont letterFont();

// Copies a document into another through RTF, as the editors copy rich
// text: written, then read back, into a document that keeps its own
// settings. Fails with the message of the writing or the reading.
Outcome copyThroughRtf(const QTextDocument &source, QTextDocument *destination);

struct LetterResult
{
    QString errorMessage; // the copy failed
    MergeResult merge;
    explicit operator bool() const { return errorMessage.isEmpty() && bool(merge); }
};

// The letter of a template: the template copied into the letter through
// RTF, then every field merged into it. What the preview shows and puts on
// the clipboard, and what fusato-merge writes. The template is not changed.
LetterResult mergeLetter(const QTextDocument &templateDocument, QTextDocument *letter, const FieldTable &fields,
                         const BeforeFirstReplacement &beforeFirstReplacement = {});

// The same for a template needed no more: it is dropped as soon as it is
// written, so that it and the letter are never both in memory.
LetterResult mergeLetter(std::unique_ptr<QTextDocument> templateDocument, QTextDocument *letter,
                         const FieldTable &fields);

} // namespace fusato
