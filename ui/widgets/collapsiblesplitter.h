#pragma once

#include <QColor>
#include <QWidget>

namespace fusato {

class RichEdit;

// A splitter bar that sets the width of the editor on its left; the widget on
// its right takes the rest. Dragging shows where the bar will land and applies
// the width on release (Escape cancels). The button in the middle of the bar
// narrows the editor to its collapsed width and, at the next click, gives the
// width back.
class CollapsibleSplitter : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor buttonColor READ buttonColor WRITE setButtonColor)
    Q_PROPERTY(QColor buttonHoverColor READ buttonHoverColor WRITE setButtonHoverColor)
    Q_PROPERTY(QColor arrowColor READ arrowColor WRITE setArrowColor)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor)
public:
    static constexpr int CollapsedWidth = 30;
    static constexpr int SmallestRestWidth = 30;
    static constexpr int ButtonLength = 100;
    static constexpr int ClickSlop = 6;

    CollapsibleSplitter(RichEdit *sized, int barWidth, QWidget *parent = nullptr);

    bool isCollapsed() const { return m_collapsed; }
    // The editor's width, never below its minimum width.
    int sizedWidth() const;
    void setSizedWidth(int width);

    QRect buttonRect() const;
    bool isDragging() const { return m_dragging; }

    QColor buttonColor() const { return m_buttonColor; }
    void setButtonColor(const QColor &color);
    QColor buttonHoverColor() const { return m_buttonHoverColor; }
    void setButtonHoverColor(const QColor &color);
    QColor arrowColor() const { return m_arrowColor; }
    void setArrowColor(const QColor &color);
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor &color);

    QSize sizeHint() const override;

Q_SIGNALS:
    void collapsedChanged(bool collapsed);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void toggleCollapsed();
    void startDrag();
    void endDrag(bool apply);
    int draggedWidth(int globalX) const;
    void updateCursor(const QPoint &pos);

    RichEdit *m_sized;
    QWidget *m_landingLine = nullptr;
    int m_restoreWidth = 0;
    bool m_collapsed = false;
    bool m_pressed = false;
    bool m_pressedOnButton = false;
    bool m_dragging = false;
    bool m_hover = false;
    int m_pressGlobalX = 0;
    int m_pressWidth = 0;
    int m_dragWidth = 0;
    QColor m_buttonColor;
    QColor m_buttonHoverColor;
    QColor m_arrowColor;
    QColor m_lineColor;
};

} // namespace fusato
