#include "editactions.h"

#include "richedit.h"

#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <iterator>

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

// What each command does, in the order of EditCommand: on a rich editor and
// on a line edit.
struct EditBehaviour
{
    void (*onText)(QTextEdit &);
    void (*onLine)(QLineEdit &);
};
static const EditBehaviour kEditBehaviours[] = {
    {[](QTextEdit &t) { t.copy(); }, [](QLineEdit &l) { l.copy(); }},
    {[](QTextEdit &t) { t.cut(); }, [](QLineEdit &l) { l.cut(); }},
    {[](QTextEdit &t) { t.paste(); }, [](QLineEdit &l) { l.paste(); }},
    {[](QTextEdit &t) { t.selectAll(); }, [](QLineEdit &l) { l.selectAll(); }},
    {[](QTextEdit &t) { t.undo(); }, [](QLineEdit &l) { l.undo(); }},
    {[](QTextEdit &t) {
         QTextCursor cursor = t.textCursor();
         cursor.removeSelectedText();
         t.setTextCursor(cursor);
     },
     [](QLineEdit &l) { l.del(); }},
};
static_assert(std::size(kEditBehaviours) == size_t(EditCommand::Delete) + 1);

void EditTarget::run(EditCommand command) const
{
    const EditBehaviour &behaviour = kEditBehaviours[size_t(command)];
    if (m_text)
        behaviour.onText(*m_text);
    else if (m_line)
        behaviour.onLine(*m_line);
}

} // namespace fusato
