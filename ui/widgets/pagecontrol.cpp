#include "pagecontrol.h"

#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>

namespace fusato {

MultiRowTabBar::MultiRowTabBar(QWidget *parent)
    : QTabBar(parent)
{
    // Our own layout needs QTabBar's single row to neither scroll nor elide.
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
    setExpanding(false);
    setDrawBase(false);
    setAttribute(Qt::WA_Hover);
    connect(this, &QTabBar::currentChanged, this, [this] { update(); });
}

int MultiRowTabBar::availableWidth() const
{
    if (const auto *tabs = qobject_cast<const QTabWidget *>(parentWidget()))
        return qMax(1, tabs->width());
    return qMax(1, width());
}

int MultiRowTabBar::rowHeight() const
{
    int height = 0;
    for (int i = 0; i < count(); ++i)
        height = qMax(height, tabSizeHint(i).height());
    return height;
}

// Fills rows from the left; with more than one row, each row is stretched to
// the whole width, and the rows turn round so that the current tab's row is
// the last one, next to the pages.
MultiRowTabBar::Layout MultiRowTabBar::layoutFor(int width) const
{
    Layout layout;
    const int n = count();
    layout.rects.resize(n);
    layout.rowOfTab.resize(n);
    if (n == 0)
        return layout;

    QVector<QVector<int>> rows(1);
    int x = 0;
    for (int i = 0; i < n; ++i) {
        const int w = qMin(tabSizeHint(i).width(), width);
        if (x > 0 && x + w > width) {
            rows.append(QVector<int>());
            x = 0;
        }
        rows.last().append(i);
        x += w;
    }
    layout.rows = int(rows.size());

    const int current = currentIndex();
    int currentRow = layout.rows - 1;
    for (int r = 0; r < layout.rows; ++r) {
        if (rows[r].contains(current))
            currentRow = r;
    }

    const int h = rowHeight();
    for (int r = 0; r < layout.rows; ++r) {
        const int shownRow = (r - currentRow - 1 + 2 * layout.rows) % layout.rows;
        const QVector<int> &row = rows[r];
        int natural = 0;
        for (int i : row)
            natural += qMin(tabSizeHint(i).width(), width);
        const int extra = layout.rows > 1 ? width - natural : 0;
        int left = 0;
        for (int k = 0; k < row.size(); ++k) {
            const int i = row[k];
            int w = qMin(tabSizeHint(i).width(), width);
            // Spread the extra room evenly, the remainder on the first tabs.
            w += extra / int(row.size()) + (k < extra % int(row.size()) ? 1 : 0);
            layout.rects[i] = QRect(left, shownRow * h, w, h);
            layout.rowOfTab[i] = shownRow;
            left += w;
        }
    }
    return layout;
}

int MultiRowTabBar::rowCount() const
{
    return layoutFor(width()).rows;
}

QRect MultiRowTabBar::wrappedTabRect(int index) const
{
    const Layout layout = layoutFor(width());
    return index >= 0 && index < layout.rects.size() ? layout.rects[index] : QRect();
}

int MultiRowTabBar::wrappedTabAt(const QPoint &pos) const
{
    const Layout layout = layoutFor(width());
    for (int i = 0; i < layout.rects.size(); ++i) {
        if (layout.rects[i].contains(pos))
            return i;
    }
    return -1;
}

QSize MultiRowTabBar::sizeHint() const
{
    int natural = 0;
    for (int i = 0; i < count(); ++i)
        natural += tabSizeHint(i).width();
    const int available = availableWidth();
    if (natural <= available)
        return QSize(natural, rowHeight());
    return QSize(available, layoutFor(available).rows * rowHeight());
}

QSize MultiRowTabBar::minimumSizeHint() const
{
    return QSize(qMin(sizeHint().width(), 40), sizeHint().height());
}

bool MultiRowTabBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
        const int index = wrappedTabAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        if (index != m_hoverIndex) {
            m_hoverIndex = index;
            update();
        }
        break;
    }
    case QEvent::HoverLeave:
        m_hoverIndex = -1;
        update();
        break;
    default:
        break;
    }
    return QTabBar::event(event);
}

void MultiRowTabBar::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    const Layout layout = layoutFor(width());
    const int current = currentIndex();

    // Tabs of the current row last, the current tab on top of its neighbours.
    QVector<int> order;
    for (int i = 0; i < count(); ++i) {
        if (i != current)
            order.append(i);
    }
    if (current >= 0)
        order.append(current);

    for (int i : order) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        // Where QTabBar's own single row puts the tab: a style may lay the
        // caption out there, whatever rectangle it is given.
        const QRect singleRow = option.rect;
        option.rect = layout.rects[i];
        option.state &= ~QStyle::State_MouseOver;
        if (i == m_hoverIndex && isTabEnabled(i))
            option.state |= QStyle::State_MouseOver;

        // Position within its own row, for the style's rounded ends.
        const int row = layout.rowOfTab[i];
        const bool first = i == 0 || layout.rowOfTab[i - 1] != row;
        const bool last = i == count() - 1 || layout.rowOfTab[i + 1] != row;
        option.position = first && last ? QStyleOptionTab::OnlyOneTab
                          : first       ? QStyleOptionTab::Beginning
                          : last        ? QStyleOptionTab::End
                                        : QStyleOptionTab::Middle;
        option.selectedPosition = QStyleOptionTab::NotAdjacent;
        if (!first && i - 1 == current)
            option.selectedPosition = QStyleOptionTab::PreviousIsSelected;
        else if (!last && i + 1 == current)
            option.selectedPosition = QStyleOptionTab::NextIsSelected;

        if (option.rect.width() < tabSizeHint(i).width())
            option.text = option.fontMetrics.elidedText(option.text, Qt::ElideRight, option.rect.width() - 12);
        painter.drawControl(QStyle::CE_TabBarTabShape, option);

        // The caption as laid out in the single row, moved to the middle of
        // the tab where it is drawn.
        QStyleOptionTab caption = option;
        caption.rect = singleRow;
        painter.save();
        painter.setClipRect(option.rect);
        painter.translate(option.rect.center() - singleRow.center());
        painter.drawControl(QStyle::CE_TabBarTabLabel, caption);
        painter.restore();
    }

    if (hasFocus() && current >= 0) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = layout.rects[current].adjusted(3, 3, -3, -2);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void MultiRowTabBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int index = wrappedTabAt(event->position().toPoint());
    if (index >= 0 && isTabEnabled(index)) {
        Q_EMIT tabBarClicked(index);
        setCurrentIndex(index);
    }
    event->accept();
}

void MultiRowTabBar::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void MultiRowTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void MultiRowTabBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT tabBarDoubleClicked(wrappedTabAt(event->position().toPoint()));
    event->accept();
}

PageControl::PageControl(QWidget *parent)
    : QTabWidget(parent)
{
    setTabBar(new MultiRowTabBar(this));
    // Tab goes from the controls before the pages straight to the page's
    // own; Ctrl+Tab and Ctrl+Shift+Tab change the page from any of them.
    tabBar()->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::NoFocus);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
}

MultiRowTabBar *PageControl::multiRowTabBar() const
{
    return static_cast<MultiRowTabBar *>(tabBar());
}

} // namespace fusato
