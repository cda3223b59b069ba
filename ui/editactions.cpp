#include "editactions.h"

#include "richedit.h"

#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace fusato {

EditTarget EditTarget::fromFocus(QWidget *focus, const QWidget *fieldList)
{
    EditTarget target;
    if (auto *edit = qobject_cast<RichEdit *>(focus))
        target.m_text = edit;
    else if (auto *line = qobject_cast<QLineEdit *>(focus); line && fieldList && fieldList->isAncestorOf(line))
        target.m_line = line;
    return target;
}

QWidget *EditTarget::widget() const
{
    if (m_text)
        return m_text;
    return m_line;
}

RichEdit *EditTarget::richEdit() const
{
    return qobject_cast<RichEdit *>(m_text.data());
}

bool EditTarget::hasSelection() const
{
    if (m_text)
        return m_text->textCursor().hasSelection();
    return m_line && m_line->hasSelectedText();
}

bool EditTarget::isReadOnly() const
{
    if (m_text)
        return m_text->isReadOnly();
    return !m_line || m_line->isReadOnly();
}

bool EditTarget::isEmpty() const
{
    if (m_text)
        return m_text->document()->isEmpty();
    return !m_line || m_line->text().isEmpty();
}

bool EditTarget::canUndo() const
{
    if (m_text)
        return m_text->document()->isUndoAvailable();
    return m_line && m_line->isUndoAvailable();
}

bool EditTarget::canRun(EditCommand command, bool clipboardHasText) const
{
    if (!*this)
        return false;
    switch (command) {
    case EditCommand::Copy:
        return hasSelection();
    case EditCommand::Cut:
    case EditCommand::Delete:
        return hasSelection() && !isReadOnly();
    case EditCommand::Paste:
        return clipboardHasText && !isReadOnly();
    case EditCommand::SelectAll:
        return !isEmpty();
    case EditCommand::Undo:
        return canUndo() && !isReadOnly();
    }
    return false;
}

void EditTarget::run(EditCommand command) const
{
    if (m_text) {
        switch (command) {
        case EditCommand::Copy:
            m_text->copy();
            break;
        case EditCommand::Cut:
            m_text->cut();
            break;
        case EditCommand::Paste:
            m_text->paste();
            break;
        case EditCommand::SelectAll:
            m_text->selectAll();
            break;
        case EditCommand::Undo:
            m_text->undo();
            break;
        case EditCommand::Delete: {
            QTextCursor cursor = m_text->textCursor();
            cursor.removeSelectedText();
            m_text->setTextCursor(cursor);
            break;
        }
        }
    } else if (m_line) {
        switch (command) {
        case EditCommand::Copy:
            m_line->copy();
            break;
        case EditCommand::Cut:
            m_line->cut();
            break;
        case EditCommand::Paste:
            m_line->paste();
            break;
        case EditCommand::SelectAll:
            m_line->selectAll();
            break;
        case EditCommand::Undo:
            m_line->undo();
            break;
        case EditCommand::Delete:
            m_line->del();
            break;
        }
    }
}

} // namespace fusato
