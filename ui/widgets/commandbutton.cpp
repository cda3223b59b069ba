#include "commandbutton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace fusato {

CommandButton::CommandButton(QWidget *parent)
    : QToolButton(parent)
{
    // The room of text and image one above the other; paintEvent sets the order.
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

QRect CommandButton::captionRect() const
{
    const int textHeight = fontMetrics().height();
    const int top = (height() - textHeight - Gap - iconSize().height()) / 2;
    return QRect(0, top, width(), textHeight);
}

QRect CommandButton::imageRect() const
{
    const QRect caption = captionRect();
    const QSize image = iconSize();
    return QRect(QPoint((width() - image.width()) / 2, caption.bottom() + 1 + Gap), image);
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);

    // The panel alone, then the caption and the image each in its place,
    // through the style so that they follow the button's state.
    QStyleOptionToolButton panel = option;
    panel.text.clear();
    panel.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, panel);

    QStyleOptionToolButton caption = option;
    caption.rect = captionRect();
    caption.icon = QIcon();
    caption.toolButtonStyle = Qt::ToolButtonTextOnly;
    painter.drawControl(QStyle::CE_ToolButtonLabel, caption);

    QStyleOptionToolButton image = option;
    image.rect = imageRect();
    image.text.clear();
    image.toolButtonStyle = Qt::ToolButtonIconOnly;
    painter.drawControl(QStyle::CE_ToolButtonLabel, image);
}

} // namespace fusato
