#pragma once

#include <QTableView>

namespace fusato {

class FieldTable;
class ValueDelegate;

// The field list: a two-column key/value grid over a FieldTable. The key
// column is fixed (never selected, never edited); values are edited in place
// and reach the table at every keystroke. Insert adds an entry before the
// current one, Down on the last row appends one, Ctrl+Delete removes the
// current one, and an entry whose key and value are both empty is removed
// when its row is left or on Escape.
class ValueListEditor : public QTableView
{
    Q_OBJECT
public:
    explicit ValueListEditor(QWidget *parent = nullptr);
    ~ValueListEditor() override;

    FieldTable &fieldTable() { return *m_table; }
    const FieldTable &fieldTable() const { return *m_table; }

    // The position of the current row's entry: 0 for the first row.
    int CurrentFieldNumber() const;

Q_SIGNALS:
    // A double-click anywhere on the grid, its title row included, with the
    // keys held then.
    void dblClick(Qt::KeyboardModifiers modifiers);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;

private:
    friend class ValueDelegate;

    // Keys of the grid, as opposed to those of the text being edited.
    static bool isGridKey(const QKeyEvent *event);
    bool handleGridKey(QKeyEvent *event);
    bool editorKeyPress(QWidget *editor, QKeyEvent *event);
    void editorOpened(int row);
    void editorTextEdited(int row, const QString &text);
    void closeCellEditor(QWidget *editor);
    void currentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    bool isBlankEntry(int row) const;
    void removeEntry(int row);
    void makeCurrent(int row);

    FieldTable *m_table;
    ValueDelegate *m_delegate;
    // The edit in progress: the row, its value when the edit began, whether
    // the text changed since, and whether the edit created the entry (typing
    // in the blank row of an empty table).
    int m_editRow = -1;
    QString m_valueAtEditStart;
    bool m_edited = false;
    bool m_entryCreatedByEdit = false;
    bool m_adjusting = false;
};

} // namespace fusato
