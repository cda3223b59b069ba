#include "collapsiblesplitter.h"

#include "richedit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace fusato {

CollapsibleSplitter::CollapsibleSplitter(RichEdit *sized, int barWidth, QWidget *parent)
    : QWidget(parent)
    , m_sized(sized)
{
    setFixedWidth(barWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::SizeHorCursor);
}

QSize CollapsibleSplitter::sizeHint() const
{
    return QSize(width(), ButtonLength);
}

int CollapsibleSplitter::sizedWidth() const
{
    return m_sized->preferredWidth();
}

void CollapsibleSplitter::setSizedWidth(int width)
{
    m_sized->setPreferredWidth(qMax(width, m_sized->minimumWidth()));
}

QRect CollapsibleSplitter::buttonRect() const
{
    return QRect(0, (height() - ButtonLength) / 2, width(), ButtonLength);
}

void CollapsibleSplitter::setButtonColor(const QColor &color)
{
    m_buttonColor = color;
    update();
}

void CollapsibleSplitter::setButtonHoverColor(const QColor &color)
{
    m_buttonHoverColor = color;
    update();
}

void CollapsibleSplitter::setArrowColor(const QColor &color)
{
    m_arrowColor = color;
    update();
}

void CollapsibleSplitter::setLineColor(const QColor &color)
{
    m_lineColor = color;
}

void CollapsibleSplitter::toggleCollapsed()
{
    if (m_collapsed) {
        setSizedWidth(m_restoreWidth);
        m_collapsed = false;
    } else {
        m_restoreWidth = sizedWidth();
        setSizedWidth(CollapsedWidth);
        m_collapsed = true;
    }
    update();
    Q_EMIT collapsedChanged(m_collapsed);
}

// The width the editor gets for the bar dragged to globalX: at least the
// collapsed width, and the widget on the right keeps a little room.
int CollapsibleSplitter::draggedWidth(int globalX) const
{
    int width = m_pressWidth + (globalX - m_pressGlobalX);
    if (const QWidget *sheet = parentWidget()) {
        const int room = sheet->contentsRect().right() + 1 - m_sized->x() - this->width();
        width = qMin(width, room - SmallestRestWidth);
    }
    return qMax(width, CollapsedWidth);
}

void CollapsibleSplitter::startDrag()
{
    m_dragging = true;
    m_dragWidth = m_pressWidth;
    if (QWidget *sheet = parentWidget()) {
        if (!m_landingLine) {
            m_landingLine = new QWidget(sheet);
            m_landingLine->setObjectName(objectName() + u"_line");
            m_landingLine->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_landingLine->setAutoFillBackground(true);
        }
        QPalette pal = m_landingLine->palette();
        pal.setColor(QPalette::Window, m_lineColor.isValid() ? m_lineColor : palette().color(QPalette::Dark));
        m_landingLine->setPalette(pal);
        m_landingLine->setGeometry(m_sized->x() + m_dragWidth, y(), width(), height());
        m_landingLine->raise();
        m_landingLine->show();
    }
    grabKeyboard();
}

void CollapsibleSplitter::endDrag(bool apply)
{
    m_dragging = false;
    m_pressed = false;
    releaseKeyboard();
    if (m_landingLine)
        m_landingLine->hide();
    if (apply && m_dragWidth != m_pressWidth) {
        setSizedWidth(m_dragWidth);
        if (m_collapsed) {
            m_collapsed = false;
            Q_EMIT collapsedChanged(false);
        }
        update();
    }
}

void CollapsibleSplitter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_dragging) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_pressGlobalX = qRound(event->globalPosition().x());
    m_pressWidth = m_sized->width();
    m_pressedOnButton = buttonRect().contains(event->position().toPoint());
    if (!m_pressedOnButton)
        startDrag();
}

void CollapsibleSplitter::mouseMoveEvent(QMouseEvent *event)
{
    const int globalX = qRound(event->globalPosition().x());
    if (m_pressed && !m_dragging && qAbs(globalX - m_pressGlobalX) >= ClickSlop)
        startDrag();
    if (m_dragging) {
        m_dragWidth = draggedWidth(globalX);
        if (m_landingLine)
            m_landingLine->move(m_sized->x() + m_dragWidth, y());
        return;
    }
    if (!m_pressed)
        updateCursor(event->position().toPoint());
}

void CollapsibleSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_dragging) {
        m_dragWidth = draggedWidth(qRound(event->globalPosition().x()));
        endDrag(true);
        return;
    }
    m_pressed = false;
    if (m_pressedOnButton && buttonRect().contains(event->position().toPoint()))
        toggleCollapsed();
}

void CollapsibleSplitter::keyPressEvent(QKeyEvent *event)
{
    if (m_dragging && event->key() == Qt::Key_Escape) {
        endDrag(false);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CollapsibleSplitter::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

void CollapsibleSplitter::updateCursor(const QPoint &pos)
{
    const bool overButton = buttonRect().contains(pos);
    setCursor(overButton ? Qt::ArrowCursor : Qt::SizeHorCursor);
    if (overButton != m_hover) {
        m_hover = overButton;
        update();
    }
}

void CollapsibleSplitter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);

    const QRect button = buttonRect().adjusted(1, 0, -1, 0);
    QColor fill = m_hover ? m_buttonHoverColor : m_buttonColor;
    if (!fill.isValid())
        fill = m_hover ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(button), 2, 2);

    // Arrows point the way the editor goes at the next click.
    const QColor arrow = m_arrowColor.isValid() ? m_arrowColor : palette().color(QPalette::ButtonText);
    p.setBrush(arrow);
    const qreal cx = button.center().x() + 0.5;
    const qreal half = qMax(1.5, (button.width() - 4) / 2.0);
    const qreal pointsLeft = m_collapsed ? -1 : 1;
    for (const qreal cy : {button.top() + 14.0, button.bottom() - 13.0}) {
        QPainterPath path;
        path.moveTo(cx - pointsLeft * half, cy);
        path.lineTo(cx + pointsLeft * half, cy - half - 1);
        path.lineTo(cx + pointsLeft * half, cy + half + 1);
        path.closeSubpath();
        p.drawPath(path);
    }
    // Grip dots between the arrows.
    p.setBrush(arrow);
    for (int i = -3; i <= 3; ++i)
        p.drawEllipse(QPointF(cx, button.center().y() + 0.5 + i * 6), 1.0, 1.0);
}

} // namespace fusato
