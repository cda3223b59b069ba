#include "richedit.h"

#include "carriedgroupview.h"
#include "clipboardpayload.h"
#include "picturedata.h"
#include "rtfreader.h"
#include "rtfvocabulary.h"
#include "textmodel.h"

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
#include <QTextList>
#include <QTextTable>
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
// drawn as if nothing were selected. Either way the list labels that Qt
// draws otherwise than the letter are drawn again over Qt's.
void RichEdit::paintEvent(QPaintEvent *event)
{
    const QScrollBar *across = horizontalScrollBar();
    const QPoint offset(isRightToLeft() ? across->maximum() - across->value() : across->value(),
                        verticalScrollBar()->value());
    const QRect area = event->rect().translated(offset);
    if (m_controlFocused || !textCursor().hasSelection())
        QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    painter.translate(-offset);
    painter.setClipRect(area, Qt::IntersectClip);
    if (!m_controlFocused && textCursor().hasSelection()) {
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        context.clip = area;
        for (const ExtraSelection &extra : extraSelections())
            context.selections.append({extra.cursor, extra.format});
        document()->documentLayout()->draw(&painter, context);
    }
    paintListLabels(painter, area);
}

// The outermost frame below the root that holds a block: tables and frames
// lay their blocks side by side, in no order of the document's.
static const QTextFrame *outermostFrame(const QTextDocument &document, const QTextBlock &block)
{
    const QTextFrame *outermost = nullptr;
    for (const QTextFrame *frame = document.frameAt(block.position()); frame && frame->parentFrame();
         frame = frame->parentFrame())
        outermost = frame;
    return outermost;
}

// Qt draws a list's label before the block's text, over what lies under the
// block: the background of its cell or frame, or else the editor's.
static QBrush backgroundUnder(const QTextBlock &block, const QBrush &base)
{
    const int position = block.position();
    for (const QTextFrame *frame = block.document()->frameAt(position); frame; frame = frame->parentFrame()) {
        if (const auto *table = qobject_cast<const QTextTable *>(frame)) {
            const QTextTableCell cell = table->cellAt(position);
            if (cell.isValid() && cell.format().background().style() != Qt::NoBrush)
                return cell.format().background();
        }
        if (frame->frameFormat().background().style() != Qt::NoBrush)
            return frame->frameFormat().background();
    }
    return base;
}

// Where Qt's document layout draws a block's label, and where the letter's
// goes instead when the two differ. Both take the format of the paragraph's
// mark, as Word's labels do.
static std::optional<RichEdit::ListLabel> ownListLabel(const QTextBlock &block, const QAbstractTextDocumentLayout &layout)
{
    const QTextList *list = block.textList();
    const QTextLayout *lines = block.layout();
    if (!list || lines->lineCount() == 0)
        return std::nullopt;
    const QTextBlockFormat blockFormat = block.blockFormat();
    const QTextListFormat format = list->format();
    const bool ownBullet = !isNumberStyle(format.style()) && &listBullet(format) != &bulletGlyph(format.style());
    if (blockFormat.marker() != QTextBlockFormat::MarkerType::NoMarker || (!isNumberStyle(format.style()) && !ownBullet))
        return std::nullopt;
    const QString text = listItemLabel(format, list->itemNumber(block));
    const int qtStyle = blockFormat.hasProperty(QTextFormat::ListStyle) ? blockFormat.intProperty(QTextFormat::ListStyle)
                                                                        : format.style();
    const bool qtNumber = isNumberStyle(QTextListFormat::Style(qtStyle));
    const QString qtText = qtNumber ? list->itemText(block) : QString();
    if (qtNumber && qtText == text)
        return std::nullopt;

    // Qt's geometry: the first line's top left, in whole pixels, and the
    // label a space before it, centred on the font's height. The block's
    // bounding rectangle starts where its layout does, as the text control
    // takes it.
    QPointF position = layout.blockBoundingRect(block).topLeft().toPoint();
    const QRectF firstLine = lines->lineAt(0).naturalTextRect();
    position += firstLine.topLeft().toPoint();
    const bool leftToRight = block.textDirection() == Qt::LeftToRight;
    if (!leftToRight)
        position.rx() += firstLine.width();
    const QFontMetrics metrics(block.charFormat().font());
    const int space = metrics.horizontalAdvance(u' ');
    const auto placed = [&](QSizeF size) {
        const qreal x = leftToRight ? position.x() - space - size.width() : position.x() + space;
        return QRectF(QPointF(x, position.y() + metrics.height() / 2 - size.height() / 2), size);
    };

    RichEdit::ListLabel label;
    label.block = block;
    label.text = text;
    label.rect = placed(QSizeF(metrics.horizontalAdvance(text), metrics.height()));
    label.origin = QPointF(label.rect.left(), position.y());
    // Qt's label, a selection's background under it included, and its
    // antialiased edges.
    if (qtNumber) {
        label.cover = placed(QSizeF(metrics.horizontalAdvance(qtText), metrics.height())).adjusted(-1, 0, 1, 0).toAlignedRect();
    } else if (isBulletStyle(QTextListFormat::Style(qtStyle))) {
        const int side = metrics.lineSpacing() / 3;
        label.cover = placed(QSizeF(side, side)).adjusted(-1, -1, 1, 1).toAlignedRect();
    }
    return label;
}

QList<RichEdit::ListLabel> RichEdit::ownListLabels(const QRectF &area) const
{
    QList<ListLabel> labels;
    const QTextDocument &document = *this->document();
    const QAbstractTextDocumentLayout &layout = *document.documentLayout();
    QTextBlock block = document.findBlock(qMax(0, layout.hitTest(area.topLeft(), Qt::FuzzyHit)));
    if (const QTextFrame *frame = outermostFrame(document, block))
        block = document.findBlock(frame->firstPosition());
    for (; block.isValid(); block = block.next()) {
        if (!block.isVisible())
            continue;
        if (block.layout()->lineCount() == 0)
            break; // not laid out yet, nor is what follows
        // The flow goes down the page; a frame's blocks stand beside each other.
        const QTextFrame *frame = outermostFrame(document, block);
        const QTextBlock flow = frame ? document.findBlock(frame->firstPosition()) : block;
        if (layout.blockBoundingRect(flow).top() > area.bottom())
            break;
        const std::optional<ListLabel> label = ownListLabel(block, layout);
        if (label && (label->rect | label->cover).intersects(area))
            labels.append(*label);
    }
    return labels;
}

// Covers Qt's label with what lies under it and draws the letter's, as Qt
// draws its own: in the selection's colours when a selection shown takes the
// paragraph's start.
void RichEdit::paintListLabels(QPainter &painter, const QRectF &area)
{
    const QList<ListLabel> labels = ownListLabels(area);
    if (labels.isEmpty())
        return;
    QList<QAbstractTextDocumentLayout::Selection> selections;
    for (const ExtraSelection &extra : extraSelections())
        selections.append({extra.cursor, extra.format});
    if (m_controlFocused && textCursor().hasSelection()) {
        QTextCharFormat format;
        format.setBackground(palette().brush(QPalette::Active, QPalette::Highlight));
        format.setForeground(palette().brush(QPalette::Active, QPalette::HighlightedText));
        selections.append({textCursor(), format});
    }
    const QBrush base = viewport()->palette().brush(viewport()->backgroundRole());
    for (const ListLabel &label : labels) {
        const QTextCharFormat format = label.block.charFormat();
        const QTextCharFormat *selected = nullptr;
        for (const QAbstractTextDocumentLayout::Selection &selection : std::as_const(selections)) {
            if (selection.cursor.selectionStart() < label.block.position()
                && selection.cursor.selectionEnd() > label.block.position())
                selected = &selection.format;
        }
        painter.save();
        painter.fillRect(label.cover, backgroundUnder(label.block, base));
        painter.setRenderHint(QPainter::Antialiasing);
        QBrush foreground = format.foreground();
        if (selected) {
            painter.fillRect(label.rect, selected->background());
            if (selected->foreground().style() != Qt::NoBrush)
                foreground = selected->foreground();
        }
        if (foreground.style() == Qt::NoBrush)
            foreground = palette().text();
        painter.setPen(QPen(foreground, 0));
        QTextLayout text(label.text, format.font());
        text.setCacheEnabled(true);
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setTextDirection(label.block.textDirection());
        text.setTextOption(option);
        text.beginLayout();
        QTextLine line = text.createLine();
        if (line.isValid())
            line.setLeadingIncluded(true);
        text.endLayout();
        text.draw(&painter, label.origin);
        painter.restore();
    }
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
