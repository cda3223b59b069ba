#include "richedit.h"

#include "carriedgroupview.h"
#include "clipboardpayload.h"
#include "picturedata.h"
#include "rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QToolTip>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimerEvent>
#include <QTextDocumentFragment>
#include <QUuid>

namespace fusato {

using namespace Qt::StringLiterals;

// Where the clipboard carries RTF: the usual MIME names, and the Windows
// clipboard format as Qt names it.
static const QString kRtfFormats[] = {
    u"text/rtf"_s,
    u"application/rtf"_s,
    u"text/richtext"_s,
    u"application/x-qt-windows-mime;value=\"Rich Text Format\""_s,
};

static QByteArray rtfOf(const QMimeData *source)
{
    for (const QString &format : kRtfFormats) {
        if (source->hasFormat(format)) {
            const QByteArray data = source->data(format);
            if (!data.isEmpty())
                return data;
        }
    }
    return {};
}

static QSet<QString> pictureNames(const QTextDocument &document)
{
    QSet<QString> names;
    for (const PictureRun &run : pictureRuns(document))
        names.insert(run.format.name());
    return names;
}

// Pictures live in the document's resources, which a fragment leaves behind.
static void copyPictures(const QTextDocument &from, QTextDocument &to)
{
    for (const QString &name : pictureNames(to)) {
        const QUrl url(name);
        const QVariant resource = from.resource(QTextDocument::ImageResource, url);
        if (resource.isValid())
            to.addResource(QTextDocument::ImageResource, url, resource);
    }
}

// A picture's name means something only in its own document: pasted pictures
// get new names, so that none replaces a picture the editor already has.
static void adoptPictures(QTextDocument &pasted, QTextDocument &target)
{
    QHash<QString, QString> names;
    QList<PictureRun> runs = pictureRuns(pasted);
    for (PictureRun &run : runs) {
        QString &name = names[run.format.name()];
        if (name.isEmpty()) {
            name = u"rtfpicture:"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
            target.addResource(QTextDocument::ImageResource, QUrl(name),
                               pasted.resource(QTextDocument::ImageResource, QUrl(run.format.name())));
        }
        run.format.setName(name);
    }
    for (const PictureRun &run : std::as_const(runs)) {
        QTextCursor cursor(&pasted);
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(run.format);
    }
}

RichEdit::RichEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setTabChangesFocus(false);
    setAcceptRichText(true);
    showCarriedGroups(document());
}

// Tooltips reach the scroll area through its viewport.
bool RichEdit::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTextEdit::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const CarriedGroupHit hit = carriedGroupAt(*this, help->pos());
    const QString tip = hit ? carriedGroupToolTip(hit.format) : QString();
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, viewport(), hit.rect.toAlignedRect());
    }
    return true;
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

// Unfocused, the editor keeps its selection without showing it. The text
// control would lay the selection over the text even then, and whatever its
// brushes it drops the text's own backgrounds inside it: the document is
// drawn as if nothing were selected.
void RichEdit::paintEvent(QPaintEvent *event)
{
    if (m_controlFocused || !textCursor().hasSelection()) {
        QTextEdit::paintEvent(event);
        return;
    }
    const QScrollBar *across = horizontalScrollBar();
    const QPoint offset(isRightToLeft() ? across->maximum() - across->value() : across->value(),
                        verticalScrollBar()->value());
    const QRect area = event->rect().translated(offset);
    QPainter painter(viewport());
    painter.translate(-offset);
    painter.setClipRect(area, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = area;
    for (const ExtraSelection &extra : extraSelections())
        context.selections.append({extra.cursor, extra.format});
    document()->documentLayout()->draw(&painter, context);
}

// Up to this many characters, laying out to the selection's end takes no
// longer than a screen's worth of painting.
static constexpr int kLayoutAtOnce = 100000;

bool RichEdit::selectionEndLaidOut() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() || document()->characterCount() <= kLayoutAtOnce)
        return true;
    const QTextBlock end = document()->findBlock(cursor.selectionEnd());
    return !end.isValid() || end.layout()->lineCount() > 0;
}

// When the focus comes or goes, the text control repaints the selection, and
// lays the document out up to the selection's end to know where it is: on a
// long preview selected whole, the window would wait for all of it. The
// control then hears of the change once the background layout has reached
// the selection's end; until then the selection shows as without the focus.
void RichEdit::focusChanged(QFocusEvent *event)
{
    m_focusReason = event->reason();
    if (!selectionEndLaidOut()) {
        if (event->gotFocus())
            QAbstractScrollArea::focusInEvent(event);
        else
            QAbstractScrollArea::focusOutEvent(event);
        if (event->gotFocus() != m_controlFocused)
            m_focusWait.start(50, this);
        else
            m_focusWait.stop();
        return;
    }
    m_focusWait.stop();
    m_controlFocused = event->gotFocus();
    if (event->gotFocus())
        QTextEdit::focusInEvent(event);
    else
        QTextEdit::focusOutEvent(event);
}

void RichEdit::focusInEvent(QFocusEvent *event)
{
    focusChanged(event);
}

void RichEdit::focusOutEvent(QFocusEvent *event)
{
    focusChanged(event);
}

void RichEdit::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_focusWait.timerId()) {
        QTextEdit::timerEvent(event);
        return;
    }
    if (!selectionEndLaidOut())
        return;
    QFocusEvent change(hasFocus() ? QEvent::FocusIn : QEvent::FocusOut, m_focusReason);
    focusChanged(&change);
}

void RichEdit::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool tabKey = (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
                        && !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
    // Tab belongs to the text of an editable editor, which Escape leaves
    // instead, Shift+Escape backwards.
    if (!isReadOnly() && event->key() == Qt::Key_Escape && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
        QWidget::focusNextPrevChild(!(modifiers & Qt::ShiftModifier));
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
    // An unhandled Shift+Tab would go on to the parent, which moves the focus.
    if (tabKey)
        event->accept();
}

// A read-only editor has no use for Tab, which moves the focus as it does
// elsewhere.
bool RichEdit::focusNextPrevChild(bool next)
{
    return isReadOnly() && QTextEdit::focusNextPrevChild(next);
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

QMimeData *RichEdit::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return nullptr;
    QTextDocument selection;
    selection.setDefaultFont(document()->defaultFont());
    QTextCursor(&selection).insertFragment(cursor.selection());
    copyPictures(*document(), selection);
    return createClipboardPayload(selection);
}

bool RichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source && (source->hasText() || !rtfOf(source).isEmpty());
}

void RichEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || isReadOnly())
        return;
    const QByteArray rtf = rtfOf(source);
    if (!rtf.isEmpty()) {
        QTextDocument pasted;
        pasted.setDefaultFont(document()->defaultFont());
        if (readRtf(rtf, &pasted)) {
            adoptPictures(pasted, *document());
            QTextCursor cursor = textCursor();
            cursor.insertFragment(QTextDocumentFragment(&pasted));
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        }
    }
    if (source->hasText()) {
        QTextCursor cursor = textCursor();
        cursor.insertText(source->text());
        setTextCursor(cursor);
        ensureCursorVisible();
    }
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
