#pragma once

#include <QTabBar>
#include <QTabWidget>
#include <QVector>

namespace fusato {

// A tab bar that puts its tabs on several rows when they do not fit in one,
// each row then stretched to the whole width, the row of the current tab next
// to the pages. QTabBar lays tabs out on one row only, so this bar does its
// own layout, painting and hit testing, and leaves the rest to QTabBar.
class MultiRowTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit MultiRowTabBar(QWidget *parent = nullptr);

    int rowCount() const;
    // Where tab index is drawn, in this bar's coordinates.
    QRect wrappedTabRect(int index) const;
    int wrappedTabAt(const QPoint &pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct Layout
    {
        QVector<QRect> rects; // by tab index
        QVector<int> rowOfTab;
        int rows = 0;
    };
    Layout layoutFor(int width) const;
    int availableWidth() const;
    int rowHeight() const;

    int m_hoverIndex = -1;
};

// The tab control of the pages, with the multi-row tab bar.
class PageControl : public QTabWidget
{
    Q_OBJECT
public:
    explicit PageControl(QWidget *parent = nullptr);

    MultiRowTabBar *multiRowTabBar() const;
};

} // namespace fusato
