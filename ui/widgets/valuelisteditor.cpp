/*
 * Implements the key/value grid as a table view over a FieldTable, whose value cells are edited by
 * a delegate that writes each keystroke into the table. Key presses reach keyPressEvent directly,
 * or, while a cell editor is open, pass through the delegate's event filter to editorKeyPress.
 * That method closes the editor and replays grid keys on the view. Opening an editor records the
 * edit state (row, starting value, whether it changed, whether it created the entry); Escape reads
 * that state, and closing any editor clears it. m_adjusting marks removals made by the view
 * itself, so that currentRowChanged does not remove a second entry because of them.
 */
#include "valuelisteditor.h"

#include "fieldtable.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace fusato {

// Starting widths in pixels, set once in the constructor; the header stays Interactive, so they
// can still be dragged.
static constexpr int kKeyColumnWidth = 29;
static constexpr int kValueColumnWidth = 126;

static Qt::KeyboardModifiers plainModifiers(const QKeyEvent *event)
{
    // The keypad flag is dropped so that keypad Insert, Delete and arrows compare equal to the
    // main keys against NoModifier or ControlModifier.
    return event->modifiers() & ~Qt::KeypadModifier;
}

// Draws the key column like a fixed column, and edits values in a line edit
// whose every change goes straight to the table.
class ValueDelegate : public QStyledItemDelegate
{
public:
    explicit ValueDelegate(ValueListEditor *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        // The row and its starting value are recorded before any textEdited can arrive, so
        // editorTextEdited can match the row.
        m_view->editorOpened(index.row());
        // A persistent index follows the cell when entries are inserted or removed while the
        // editor is open; if its row goes, later edits are dropped.
        const QPersistentModelIndex cell(index);
        QObject::connect(editor, &QLineEdit::textEdited, m_view, [view = m_view, cell](const QString &text) {
            if (cell.isValid())
                view->editorTextEdited(cell.row(), text);
        });
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Called again whenever the table changes, each keystroke included:
        // leave the line edit (and its caret) alone when it already agrees.
        auto *lineEdit = static_cast<QLineEdit *>(editor);
        const QString value = index.data(Qt::EditRole).toString();
        if (lineEdit->text() != value)
            lineEdit->setText(value);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QLineEdit *>(editor)->text());
    }

    // A value cell may run on under the vertical scroll bar: its editor
    // stops at the edge of the view, so that the caret stays in sight.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Clipped to the viewport rectangle, so the line edit never extends under the scroll bar
        // even when the cell does.
        editor->setGeometry(option.rect.intersected(m_view->viewport()->rect()));
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == FieldTable::KeyColumn) {
            // The key cells take the button colours, so they read as part of the header rather
            // than as editable data.
            option->backgroundBrush = option->palette.button();
            option->palette.setBrush(QPalette::Text, option->palette.buttonText());
        }
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor) {
            switch (event->type()) {
            case QEvent::KeyPress:
                // Returning true consumes the key before the line edit or the base filter sees it;
                // for example, Escape and Tab are handled here rather than by the default delegate
                // behaviour.
                if (m_view->editorKeyPress(editor, static_cast<QKeyEvent *>(event)))
                    return true;
                break;
            case QEvent::MouseButtonDblClick:
                // A double-click on a cell being edited still emits dblClick, as one on the grid
                // does.
                if (const auto *mouse = static_cast<QMouseEvent *>(event); mouse->button() == Qt::LeftButton)
                    Q_EMIT m_view->dblClick(mouse->modifiers());
                break;
            default:
                break;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    ValueListEditor *m_view;
};

ValueListEditor::ValueListEditor(QWidget *parent)
    : QTableView(parent)
    , m_table(new FieldTable(this))
    , m_delegate(new ValueDelegate(this))
{
    // The headers are set before the model, which has them measured: a hidden
    // one is not, and one that highlights no section is measured in its own
    // font rather than in bold (see the style).
    QHeaderView *header = horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(8);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    // Double-clicks on the title row reach eventFilter through this filter and emit dblClick.
    header->viewport()->installEventFilter(this);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(8);
    // Rows are the font's height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    setModel(m_table);
    setItemDelegate(m_delegate);
    setColumnWidth(FieldTable::KeyColumn, kKeyColumnWidth);
    setColumnWidth(FieldTable::ValueColumn, kValueColumnWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCornerButtonEnabled(false);
    setWordWrap(false);

    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // DoubleClicked is left out, so a double-click never opens an editor; typing, the edit key or
    // a click on the selected cell does.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::SelectedClicked);
    // Tab is not used to move between cells, so it moves the focus out of the grid.
    setTabKeyNavigation(false);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ValueListEditor::currentRowChanged);
    connect(m_table, &QAbstractItemModel::modelReset, this, [this] { makeCurrent(0); });
    // Every way an editor closes (Escape, Tab, focus loss, grid keys) clears the edit state, so
    // nothing stale is read by the next edit.
    connect(m_delegate, &QAbstractItemDelegate::closeEditor, this, [this] {
        m_editRow = -1;
        m_edited = false;
        m_entryCreatedByEdit = false;
    });
    makeCurrent(0);
}

ValueListEditor::~ValueListEditor() = default;

int ValueListEditor::CurrentFieldNumber() const
{
    const QModelIndex current = currentIndex();
    // With no current index the first row's number, 0, is returned.
    return current.isValid() ? current.row() : 0;
}

bool ValueListEditor::isBlankEntry(int row) const
{
    // Only rows below FieldCount hold an entry; a row past them, as in an empty table, never
    // counts as blank.
    return row >= 0 && row < m_table->FieldCount() && m_table->key(row).isEmpty()
           && m_table->value(row).isEmpty();
}

void ValueListEditor::makeCurrent(int row)
{
    // The row is clamped to the table, e.g. row 5 in a 3-row table becomes 2; the value cell is
    // chosen because the key column is never current.
    row = qBound(0, row, m_table->rowCount() - 1);
    setCurrentIndex(m_table->index(row, FieldTable::ValueColumn));
}

void ValueListEditor::removeEntry(int row)
{
    // The removal changes the current row; the flag keeps currentRowChanged from also removing a
    // blank neighbour.
    m_adjusting = true;
    m_table->removeEntry(row);
    m_adjusting = false;
    const QModelIndex current = currentIndex();
    // If the removal left no current index, or one in the key column, the current index is put
    // back on the value cell of that row, or of the removed row's position clamped.
    if (!current.isValid() || current.column() != FieldTable::ValueColumn)
        makeCurrent(current.isValid() ? current.row() : row);
}

void ValueListEditor::currentRowChanged(const QModelIndex &, const QModelIndex &previous)
{
    if (m_adjusting || !previous.isValid())
        return;
    // Leaving a blank entry removes it; e.g. Insert on row 2 leaves a blank row 2, and moving Up
    // to row 1 removes it again.
    if (isBlankEntry(previous.row())) {
        m_adjusting = true;
        m_table->removeEntry(previous.row());
        m_adjusting = false;
    }
}

bool ValueListEditor::isGridKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = plainModifiers(event);
    switch (event->key()) {
    case Qt::Key_Insert:
    case Qt::Key_Escape:
        // Down is not listed here; it is claimed from shortcuts only while a cell editor is open.
        return modifiers == Qt::NoModifier;
    case Qt::Key_Delete:
        return modifiers == Qt::ControlModifier;
    default:
        return false;
    }
}

bool ValueListEditor::handleGridKey(QKeyEvent *event)
{
    const int row = CurrentFieldNumber();
    const Qt::KeyboardModifiers modifiers = plainModifiers(event);
    switch (event->key()) {
    case Qt::Key_Insert:
        if (modifiers != Qt::NoModifier)
            return false;
        // A blank entry is not multiplied: Insert does nothing unless the current entry has a key,
        // yet the key is still consumed.
        if (row < m_table->FieldCount() && !m_table->key(row).isEmpty()) {
            m_table->insertEntry(row);
            makeCurrent(row);
        }
        return true;
    case Qt::Key_Down:
        // Down on any row but the last is left to the base class, which moves the current row.
        if (modifiers != Qt::NoModifier || row != m_table->rowCount() - 1)
            return false;
        // With 3 keyed entries and row 2 current, an entry is inserted at 3 and becomes current.
        if (row < m_table->FieldCount() && !m_table->key(row).isEmpty()) {
            m_table->insertEntry(row + 1);
            makeCurrent(row + 1);
        }
        return true;
    case Qt::Key_Delete:
        if (modifiers != Qt::ControlModifier)
            return false;
        // On an empty table Ctrl+Delete is consumed and does nothing.
        if (!m_table->isEmpty())
            removeEntry(row);
        return true;
    case Qt::Key_Escape:
        if (modifiers != Qt::NoModifier)
            return false;
        // Outside an editor, Escape removes only an entry whose key and value are both empty.
        if (isBlankEntry(row))
            removeEntry(row);
        return true;
    default:
        return false;
    }
}

void ValueListEditor::keyPressEvent(QKeyEvent *event)
{
    if (handleGridKey(event))
        event->accept();
    else
        QTableView::keyPressEvent(event);
}

bool ValueListEditor::event(QEvent *event)
{
    // Let the grid's own keys win over window shortcuts.
    if (event->type() == QEvent::ShortcutOverride && isGridKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void ValueListEditor::editorOpened(int row)
{
    m_editRow = row;
    m_valueAtEditStart = m_table->value(row);
    m_edited = false;
    // The entry counts as created by this edit when the table held no entries as the editor
    // opened.
    m_entryCreatedByEdit = m_table->isEmpty();
}

void ValueListEditor::editorTextEdited(int row, const QString &text)
{
    if (row != m_editRow)
        return;
    m_edited = true;
    // Every keystroke lands in the table; setEditorData then finds the same text and leaves the
    // caret alone.
    m_table->setValue(row, text);
}

void ValueListEditor::closeCellEditor(QWidget *editor)
{
    // Emitting through the delegate lets the view destroy the editor and run the constructor's
    // handler that clears the edit state.
    Q_EMIT m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool ValueListEditor::editorKeyPress(QWidget *editor, QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = plainModifiers(event);
    const int row = m_editRow;
    switch (event->key()) {
    case Qt::Key_Escape: {
        if (modifiers != Qt::NoModifier)
            return false;
        // Both values and the row are read before closing, because the close handler resets
        // m_edited, m_entryCreatedByEdit and m_editRow.
        const bool changed = m_edited && m_table->value(row) != m_valueAtEditStart;
        // If the table was empty when the edit began and still holds one entry, that entry is
        // removed rather than reverted.
        const bool created = m_entryCreatedByEdit && m_table->FieldCount() == 1;
        closeCellEditor(editor);
        if (created)
            removeEntry(0);
        else if (changed)
            m_table->setValue(row, m_valueAtEditStart);
        else if (isBlankEntry(row))
            removeEntry(row);
        return true;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        closeCellEditor(editor);
        // Shift+Tab arrives as Backtab; both go backwards, and Tab with Shift does too.
        focusNextPrevChild(event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // With modifiers these keys stay with the line edit.
        if (modifiers != Qt::NoModifier)
            return false;
        break;
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        // Plain Delete stays with the text; only Insert and Ctrl+Delete act on the grid.
        if (!isGridKey(event))
            return false;
        break;
    default:
        return false;
    }
    // The value is already in the table: close the editor and act as the grid.
    closeCellEditor(editor);
    // The key is replayed on the view: e.g. Down while editing the last keyed row appends a new
    // entry, and Up moves the current row.
    keyPressEvent(event);
    return true;
}

// The key column is fixed: the grid never scrolls sideways, whatever cell is
// made visible.
void ValueListEditor::updateGeometries()
{
    QTableView::updateGeometries();
    // A zero range keeps the grid from scrolling sideways.
    horizontalScrollBar()->setRange(0, 0);
}

QModelIndex ValueListEditor::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // The key column is never current: every move lands on a value cell.
    const QModelIndex target = QTableView::moveCursor(cursorAction, modifiers);
    if (!target.isValid())
        return target;
    // E.g. Left from a value cell gives the key cell of that row, which is mapped back to the
    // row's value cell.
    return m_table->index(target.row(), FieldTable::ValueColumn);
}

// A row becomes current only through its value cell: presses and drags
// elsewhere leave the current row as it was.
void ValueListEditor::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.column() == FieldTable::ValueColumn) {
        QTableView::mousePressEvent(event);
        return;
    }
    // A press on a key cell or empty area still takes the focus, though the current row stays.
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    event->accept();
}

void ValueListEditor::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.column() == FieldTable::ValueColumn)
        QTableView::mouseMoveEvent(event);
    else
        event->accept();
}

void ValueListEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base runs first; since DoubleClicked is not an edit trigger, it opens no editor.
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT dblClick(event->modifiers());
}

bool ValueListEditor::eventFilter(QObject *watched, QEvent *event)
{
    // A left double-click on the title row emits dblClick like one on the cells; the event still
    // goes on to the base class.
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Q_EMIT dblClick(static_cast<QMouseEvent *>(event)->modifiers());
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace fusato
