#include "richedit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace fusato {

RichEdit::RichEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setTabChangesFocus(false);
    setAcceptRichText(true);
    hideInactiveSelection();
}

void RichEdit::setReadOnly(bool readOnly)
{
    QTextEdit::setReadOnly(readOnly);
    if (readOnly)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void RichEdit::setPreferredWidth(int width)
{
    if (width == m_preferredWidth)
        return;
    m_preferredWidth = width;
    updateGeometry();
}

QSize RichEdit::sizeHint() const
{
    return QSize(m_preferredWidth, QTextEdit::sizeHint().height());
}

// Only minimumWidth() bounds the width: a splitter may narrow an editor
// far below what QTextEdit would ask for.
QSize RichEdit::minimumSizeHint() const
{
    return QSize(0, QTextEdit::minimumSizeHint().height());
}

// The editor paints an unfocused selection with the inactive highlight
// colours; making them those of plain text keeps the selection without
// showing it.
void RichEdit::hideInactiveSelection()
{
    QPalette pal = palette();
    const QBrush base = pal.brush(QPalette::Inactive, QPalette::Base);
    const QBrush text = pal.brush(QPalette::Inactive, QPalette::Text);
    if (pal.brush(QPalette::Inactive, QPalette::Highlight) == base
        && pal.brush(QPalette::Inactive, QPalette::HighlightedText) == text) {
        return;
    }
    pal.setBrush(QPalette::Inactive, QPalette::Highlight, base);
    pal.setBrush(QPalette::Inactive, QPalette::HighlightedText, text);
    setPalette(pal);
}

bool RichEdit::event(QEvent *event)
{
    const bool result = QTextEdit::event(event);
    // A style sheet sets its palette while polishing.
    if (event->type() == QEvent::Polish)
        hideInactiveSelection();
    return result;
}

void RichEdit::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        hideInactiveSelection();
}

void RichEdit::keyPressEvent(QKeyEvent *event)
{
    const bool tabKey = (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
                        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (tabKey && isReadOnly()) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
    // An unhandled Shift+Tab would go on to the parent, which moves the focus.
    if (tabKey)
        event->accept();
}

bool RichEdit::focusNextPrevChild(bool)
{
    return false;
}

void RichEdit::mousePressEvent(QMouseEvent *event)
{
    m_leftPressed = event->button() == Qt::LeftButton;
    QTextEdit::mousePressEvent(event);
}

void RichEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_leftPressed)
        return;
    m_leftPressed = false;
    if (viewport()->rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void RichEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTextEdit::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}

void RichEdit::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_contextMenu) {
        event->ignore();
        return;
    }
    m_contextMenu->popup(event->globalPos());
    event->accept();
}

} // namespace fusato
