#pragma once

#include <QString>

class QTextEdit;

namespace fusato {

class FieldTable;

// "Impossible de focaliser une fenêtre désactivée ou invisible"
QString focusErrorMessage();

struct PreviewResult
{
    bool ok = true;
    QString errorMessage;
    int replacements = 0;
    explicit operator bool() const { return ok; }
};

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

} // namespace fusato
