#pragma once

#include "merge.h"

#include <QString>

#include <memory>

class QTextDocument;
class QTextEdit;

namespace fusato {

class FieldTable;

// "Impossible de focaliser une fenêtre désactivée ou invisible"
QString focusErrorMessage();

struct PreviewResult : Outcome
{
    int replacements = 0;
};

struct MergedPreview
{
    PreviewResult result;
    std::unique_ptr<QTextDocument> document;
};

// The merge of previewPage without its editors: the template document
// copied through RTF into a new document with the settings of current (the
// preview's document so far), every field merged in increasing order. On
// failure, the document is an empty one with those settings.
MergedPreview mergePreview(const QTextDocument &templateDocument, const QTextDocument &current,
                           const FieldTable &fields, const BeforeFirstReplacement &beforeFirstReplacement);

// The preview of a page: the template copied through RTF, every field merged
// in increasing order, the result shown in the preview editor and copied to
// the clipboard (copyPreview). The preview editor takes the focus when a
// placeholder was replaced. On failure the preview is left empty, so that no
// half-merged letter can be copied, and the clipboard is not touched. The
// template is never changed.
PreviewResult previewPage(const QTextEdit &templateEditor, QTextEdit *previewEditor, const FieldTable &fields);

// The copy of a page: selects the whole preview and puts it on the
// clipboard as RTF, HTML and plain text. Nothing else changes.
void copyPreview(QTextEdit *previewEditor);

// Selects the whole preview, as it is copied, without laying out more of it
// than is shown.
void selectWholePreview(QTextEdit *previewEditor);

// Puts the document on the clipboard as RTF, HTML and plain text.
void copyToClipboard(const QTextDocument &document);

// Hands a document over to the editor, dropping the one it replaces when the
// editor owned it. The document shows its carried groups as the editor's own
// did.
void installDocument(QTextEdit *editor, std::unique_ptr<QTextDocument> document);

} // namespace fusato
