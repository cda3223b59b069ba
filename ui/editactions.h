#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>

namespace fusato {

class RichEdit;

// In the order of the behaviours in editactions.cpp.
enum class EditCommand { Copy, Cut, Paste, SelectAll, Undo, Delete };

// The text control that the standard editing commands act on: one of the rich
// editors, or the cell editor of the field list. Other controls, the combo
// boxes' edit fields among them, are no targets.
class EditTarget
{
public:
    EditTarget() = default;
    static EditTarget fromFocus(QWidget *focus, const QWidget *fieldList);

    explicit operator bool() const { return m_text || m_line; }
    QWidget *widget() const;
    RichEdit *richEdit() const;

    bool hasSelection() const;
    bool isReadOnly() const;
    bool isEmpty() const;
    bool canUndo() const;

    bool canRun(EditCommand command, bool clipboardHasText) const;
    void run(EditCommand command) const;

private:
    QPointer<QTextEdit> m_text;
    QPointer<QLineEdit> m_line;
};

} // namespace fusato
