#include "preview.h"

#include "carriedgroupview.h"
#include "clipboardpayload.h"
#include "fieldtable.h"
#include "merge.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

namespace fusato {

QString focusErrorMessage()
{
    return u"Impossible de focaliser une fenêtre désactivée ou invisible"_s;
}

namespace {

// The hourglass for the length of a scope, put back however the scope ends.
// Over a window not yet on screen (the previews of start-up) there is
// nothing to show it on, and setting it would load the cursor theme first.
class BusyCursor
{
public:
    explicit BusyCursor(bool shown)
        : m_shown(shown)
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_shown;
};

static bool onScreen(const QWidget &widget)
{
    const QWindow *window = widget.window()->windowHandle();
    return window && window->isExposed();
}

} // namespace

static bool canTakeFocus(const QTextEdit *editor)
{
    return editor->isVisible() && editor->isEnabled();
}

// What the editor set on its document, which a new document must keep.
static void copyDocumentSettings(const QTextDocument &from, QTextDocument *to)
{
    to->setDefaultFont(from.defaultFont());
    to->setDefaultTextOption(from.defaultTextOption());
    to->setDefaultStyleSheet(from.defaultStyleSheet());
    to->setDocumentMargin(from.documentMargin());
    to->setIndentWidth(from.indentWidth());
    to->setUseDesignMetrics(from.useDesignMetrics());
    to->setDefaultCursorMoveStyle(from.defaultCursorMoveStyle());
    to->setBaseUrl(from.baseUrl());
    to->setUndoRedoEnabled(from.isUndoRedoEnabled());
}

void installDocument(QTextEdit *editor, std::unique_ptr<QTextDocument> document)
{
    QTextDocument *previous = editor->document();
    const bool ownedPrevious = previous->parent() == editor;
    document->setParent(editor);
    // As the editor does with a document of its own: no layout until the
    // editor gives it its width, so that it is laid out once.
    document->setPageSize(QSizeF(0, 0));
    showCarriedGroups(document.get());
    editor->setDocument(document.release());
    if (ownedPrevious)
        delete previous;
}

static std::unique_ptr<QTextDocument> newDocumentLike(const QTextDocument &current)
{
    auto document = std::make_unique<QTextDocument>();
    copyDocumentSettings(current, document.get());
    return document;
}

MergedPreview mergePreview(const QTextDocument &templateDocument, const QTextDocument &current,
                           const FieldTable &fields, const BeforeFirstReplacement &beforeFirstReplacement)
{
    MergedPreview merged{{}, newDocumentLike(current)};
    const LetterResult letter = mergeLetter(templateDocument, merged.document.get(), fields, beforeFirstReplacement);
    PreviewResult &result = merged.result;
    result.errorMessage = !letter.errorMessage.isEmpty() ? letter.errorMessage
                          : !letter.merge                ? focusErrorMessage()
                                                         : QString();
    if (result)
        result.replacements = letter.merge.replacements;
    else
        merged.document = newDocumentLike(current);
    return merged;
}

PreviewResult previewPage(const QTextEdit &templateEditor, QTextEdit *previewEditor, const FieldTable &fields)
{
    BusyCursor busy(onScreen(*previewEditor));
    // The merge works on a document that is not on screen, and the preview
    // shows it only once it is whole.
    MergedPreview merged = mergePreview(*templateEditor.document(), *previewEditor->document(), fields,
                                        [previewEditor] { return canTakeFocus(previewEditor); });
    const PreviewResult result = merged.result;
    installDocument(previewEditor, std::move(merged.document));
    if (!result)
        return result;
    if (result.replacements > 0)
        previewEditor->setFocus(Qt::OtherFocusReason);
    copyPreview(previewEditor);
    return result;
}

void copyPreview(QTextEdit *previewEditor)
{
    selectWholePreview(previewEditor);
    copyToClipboard(*previewEditor->document());
}

// A cursor moved lays the document out up to the block it leaves and the one
// it reaches, to know the caret's x; inside an edit block that x is left to be
// found when needed, and the preview is laid out as it is shown, a screen at a
// time. A preview already selected whole is left as it is, since moving its
// caret back from the end would lay it all out. The empty edit block changes
// nothing, but would mark the document modified.
void selectWholePreview(QTextEdit *previewEditor)
{
    QTextDocument *document = previewEditor->document();
    const QTextCursor current = previewEditor->textCursor();
    if (current.selectionStart() == 0 && current.selectionEnd() == document->characterCount() - 1
        && current.hasSelection())
        return;
    const bool modified = document->isModified();
    QTextCursor block(document);
    block.beginEditBlock();
    previewEditor->selectAll();
    block.endEditBlock();
    document->setModified(modified);
}

void copyToClipboard(const QTextDocument &document)
{
    QGuiApplication::clipboard()->setMimeData(createClipboardPayload(document));
}

} // namespace fusato
