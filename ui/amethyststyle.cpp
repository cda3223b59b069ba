/*
 * Draws the application's controls as a QProxyStyle over Fusion, describing most of them as a Box
 * (a background, up to four edges and four corner radii) that drawBox paints. The state-reading
 * helpers (toolButtonBox, buttonBox, comboBox, tabBox and others) turn a style option's state into
 * a Box. The placement helpers (parentOf, inToolBar, onButtonPanel, inComboBox, isComboList)
 * decide which widgets get this look; everything they do not match falls through to Fusion. The
 * size, metric and rectangle overrides share constants with the painting code, so a padding or
 * width changed in one place must change in the other. polish sets minimum sizes that unpolish
 * removes only while they are unchanged.
 */
#include "amethyststyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QIconEngine>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace fusato {

using namespace Qt::StringLiterals;

namespace {

// The colours of the style.
namespace colour {
const QColor plum(0x2a1a3f);           // text
const QColor deepPlum(0x4a2c73);       // pressed and focused borders, arrows
// An alias, not a colour of its own: changing deepPlum also changes the border of the control that
// has the focus.
const QColor focused = deepPlum;       // the border of the control with the focus
const QColor amethyst(0x7b4fb3);       // selections, focused borders
const QColor border(0x9a7cc4);         // frames of the controls
const QColor lightBorder(0xb9a2d8);    // editors, separating lines
const QColor paleLine(0xc9b6e2);
const QColor hoverBorder(0x9b72d0);
const QColor disabledText(0xa99bbb);
const QColor lavender(0xece4f5);       // window
const QColor pane(0xf7f3fb);           // pages, menus
const QColor panel(0xddd0ee);          // the button row
const QColor pressed(0xcdb7ea);
const QColor white(0xffffff);
} // namespace colour

// One side of a box's border.
struct Edge
{
    // A side is drawn only when its width is above zero and its colour is valid and not fully
    // transparent, so a default Edge draws nothing.
    int width = 0;
    QColor color;
};

// A box as a style sheet draws one: a background filling the border's
// rectangle, a gradient spread over it, and a border of up to four sides
// with rounded corners.
struct Box
{
    // A default-constructed QBrush has style Qt::NoBrush, which drawBox skips. So a default Box
    // fills nothing, draws no sides and has square corners.
    QBrush background;
    Edge top, right, bottom, left;
    int topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0; // corner radii
};

static QBrush gradient(const QColor &top, const QColor &bottom)
{
    // ObjectBoundingMode maps 0..1 onto whatever shape is filled, so one brush runs from top to
    // bottom of any rectangle or rounded path without knowing its size.
    QLinearGradient g(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

static Box box(const QBrush &background, const QColor &borderColor, int radius = 0)
{
    Box b;
    b.background = background;
    // An invalid colour such as QColor() gives zero-width sides, so the Box has no border at all.
    // Qt::transparent is valid: it keeps a width of 1, which counts in positions and in
    // insideBorder, but drawSide paints nothing for it.
    b.top = b.right = b.bottom = b.left = {borderColor.isValid() ? 1 : 0, borderColor};
    b.topLeft = b.topRight = b.bottomLeft = b.bottomRight = radius;
    return b;
}

// Radii that do not fit the rectangle are dropped, pairwise.
static void fitRadii(const QRect &r, Box &b)
{
    // The widths are checked before the heights, and the height checks see any radii already
    // zeroed. Example: a 6-pixel-wide rectangle with radii of 4 on both top corners gives 8 > 6,
    // so both become 0 and the left and right checks then find nothing to drop there.
    if (b.topLeft + b.topRight > r.width())
        b.topLeft = b.topRight = 0;
    if (b.bottomLeft + b.bottomRight > r.width())
        b.bottomLeft = b.bottomRight = 0;
    if (b.topLeft + b.bottomLeft > r.height())
        b.topLeft = b.bottomLeft = 0;
    if (b.topRight + b.bottomRight > r.height())
        b.topRight = b.bottomRight = 0;
}

// The rounded outline the background fills, half a border inside the box.
static QPainterPath roundedOutline(const QRectF &r, const Box &b)
{
    // Each straight run sits at half a side's width inside the rectangle, the centre line of that
    // side's stroke. The fill therefore stops under the middle of the border rather than showing
    // past its outer edge on antialiased corners.
    QPainterPath path;
    const qreal top = r.top() + b.top.width / 2.0;
    const qreal right = r.right() - b.right.width / 2.0;
    const qreal bottom = r.bottom() - b.bottom.width / 2.0;
    const qreal left = r.left() + b.left.width / 2.0;
    path.moveTo(r.left() + b.topLeft, top);
    path.lineTo(r.right() - b.topRight, top);
    // Each corner's arc is sized by twice its radius less the border width and sweeps a quarter
    // turn clockwise, from 90 to 0 degrees here, then 0 to -90, 270 to 180 and 180 to 90 going
    // round the box.
    path.arcTo(right - 2 * b.topRight + b.right.width, top, 2 * b.topRight - b.right.width,
               2 * b.topRight - b.top.width, 90, -90);
    path.lineTo(right, r.bottom() - b.bottomRight);
    path.arcTo(right - 2 * b.bottomRight + b.right.width, bottom - 2 * b.bottomRight + b.bottom.width,
               2 * b.bottomRight - b.right.width, 2 * b.bottomRight - b.bottom.width, 0, -90);
    path.lineTo(r.left() + b.bottomLeft, bottom);
    path.arcTo(left, r.bottom() - 2 * b.bottomLeft + b.bottom.width / 2.0, 2 * b.bottomLeft - b.left.width,
               2 * b.bottomLeft - b.bottom.width, 270, -90);
    path.lineTo(left, r.top() + b.topLeft);
    path.arcTo(left, top, 2 * b.topLeft - b.left.width, 2 * b.topLeft - b.top.width, 180, -90);
    path.closeSubpath();
    return path;
}

enum class Side { Top, Right, Bottom, Left };

// The part of a rounded corner that belongs to a side: an eighth of a circle.
static void drawCornerArcs(QPainter *p, Side side, const QRectF &line, int r1, int r2, const QColor &color)
{
    // w is the side's thickness: the strip's height for the top and bottom, its width for the left
    // and right. The pen is that wide and is centred on the arc, so the arc's rectangle is moved
    // in by h and shrunk by w to keep its outer edge on the box's outer edge.
    const qreal w = (side == Side::Top || side == Side::Bottom) ? line.height() : line.width();
    QPen pen(color, w, Qt::SolidLine, Qt::SquareCap);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    const qreal h = w / 2;
    const qreal x1 = line.left(), y1 = line.top(), x2 = line.right(), y2 = line.bottom();
    // Angles are in sixteenths of a degree, and each arc covers 45 degrees. The two sides meeting
    // at a corner each draw half of it; for the top-left corner, the top side sweeps from 135 to
    // 90 and the left side from 135 to 180.
    switch (side) {
    case Side::Top:
        if (r1)
            p->drawArc(QRectF(x1 - r1 + h, y1 + h, 2 * r1 - w, 2 * r1 - w), 135 * 16, -45 * 16);
        if (r2)
            p->drawArc(QRectF(x2 - r2 + h, y1 + h, 2 * r2 - w, 2 * r2 - w), 45 * 16, 45 * 16);
        break;
    case Side::Bottom:
        if (r1)
            p->drawArc(QRectF(x1 - r1 + h, y2 - 2 * r1 + h, 2 * r1 - w, 2 * r1 - w), -90 * 16, -45 * 16);
        if (r2)
            p->drawArc(QRectF(x2 - r2 + h, y2 - 2 * r2 + h, 2 * r2 - w, 2 * r2 - w), -90 * 16, 45 * 16);
        break;
    case Side::Left:
        if (r1)
            p->drawArc(QRectF(x1 + h, y1 - r1 + h, 2 * r1 - w, 2 * r1 - w), 135 * 16, 45 * 16);
        if (r2)
            p->drawArc(QRectF(x1 + h, y2 - r2 + h, 2 * r2 - w, 2 * r2 - w), 180 * 16, 45 * 16);
        break;
    case Side::Right:
        if (r1)
            p->drawArc(QRectF(x2 - 2 * r1 + h, y1 - r1 + h, 2 * r1 - w, 2 * r1 - w), 45 * 16, -45 * 16);
        if (r2)
            p->drawArc(QRectF(x2 - 2 * r2 + h, y2 - r2 + h, 2 * r2 - w, 2 * r2 - w), 315 * 16, 45 * 16);
        break;
    }
}

static void drawSide(QPainter *p, Side side, const QRectF &line, int r1, int r2, const Edge &edge)
{
    // Skips zero-width, invalid or fully transparent sides, which box() produces for
    // Qt::transparent and QColor().
    if (edge.width <= 0 || !edge.color.isValid() || edge.color.alpha() == 0)
        return;
    p->setPen(Qt::NoPen);
    // The straight part is a filled rectangle with no pen. Only the rounded ends need a stroked
    // arc.
    p->setBrush(edge.color);
    p->drawRect(line);
    if (r1 || r2)
        drawCornerArcs(p, side, line, r1, r2, edge.color);
}

// b is taken by value because fitRadii changes it to suit this rectangle; the caller's Box keeps
// its radii.
static void drawBox(QPainter *p, const QRect &rect, Box b)
{
    // An empty rectangle draws nothing, and nothing is saved on the painter.
    if (rect.isEmpty())
        return;
    fitRadii(rect, b);
    // The save and restore keep the antialiasing hint, pen and brush set here from leaking into
    // the caller's painter.
    p->save();
    const QRectF r(rect);
    const bool rounded = b.topLeft || b.topRight || b.bottomLeft || b.bottomRight;
    if (b.background.style() != Qt::NoBrush) {
        // Only a rounded box needs the antialiased path. A square one is filled directly over the
        // whole rectangle.
        if (rounded) {
            p->setRenderHint(QPainter::Antialiasing);
            p->fillPath(roundedOutline(r, b), b.background);
        } else {
            p->fillRect(rect, b.background);
        }
    }
    // Bottom, right, left, top: each side over the ones before.
    p->setRenderHint(QPainter::Antialiasing);
    // Each side's strip stops short of a rounded corner by that corner's radius, and the arcs fill
    // the gap. With radius 0 the strips reach the corners and overlap there, and the side drawn
    // later, the top last, covers the earlier ones.
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    drawSide(p, Side::Bottom,
             QRectF(QPointF(x + b.bottomLeft, y + h - b.bottom.width), QPointF(x + w - b.bottomRight, y + h)),
             b.bottomLeft, b.bottomRight, b.bottom);
    drawSide(p, Side::Right,
             QRectF(QPointF(x + w - b.right.width, y + b.topRight), QPointF(x + w, y + h - b.bottomRight)),
             b.topRight, b.bottomRight, b.right);
    drawSide(p, Side::Left, QRectF(QPointF(x, y + b.topLeft), QPointF(x + b.left.width, y + h - b.bottomLeft)),
             b.topLeft, b.bottomLeft, b.left);
    drawSide(p, Side::Top, QRectF(QPointF(x + b.topLeft, y), QPointF(x + w - b.topRight, y + b.top.width)),
             b.topLeft, b.topRight, b.top);
    p->restore();
}

static QRect insideBorder(const QRect &r, const Box &b)
{
    // The rectangle inside all four sides' widths; a zero-width side takes nothing off.
    return r.adjusted(b.left.width, b.top.width, -b.right.width, -b.bottom.width);
}

// Where a control sits.

static const QWidget *parentOf(const QWidget *widget)
{
    // Null-safe, so the placement helpers can take the null widget that Qt passes for options
    // drawn without one.
    return widget ? widget->parentWidget() : nullptr;
}

static bool inToolBar(const QWidget *widget)
{
    return qobject_cast<const QToolBar *>(parentOf(widget));
}

// The command buttons, on the panel at the foot of the window.
static bool onButtonPanel(const QWidget *widget)
{
    const QWidget *parent = parentOf(widget);
    // Matched by object name; polish, unpolish and PE_Widget test the same "Panel4" name, so a
    // rename must change all four.
    return parent && parent->objectName() == u"Panel4";
}

static bool inComboBox(const QWidget *widget)
{
    return qobject_cast<const QComboBox *>(parentOf(widget));
}

// The list of a combo box, in its popup.
static bool isComboList(const QWidget *widget)
{
    // The popup puts a container between the list view and its combo box, hence the grandparent.
    return qobject_cast<const QAbstractItemView *>(widget) && qobject_cast<const QComboBox *>(parentOf(parentOf(widget)));
}

static bool isMenu(const QWidget *widget)
{
    return qobject_cast<const QMenu *>(widget);
}

// The boxes of the controls.

static Box toolButtonBox(const QStyleOption *option)
{
    // Used for tool buttons on any parent, except that those on the button panel take buttonBox
    // instead.
    const QStyle::State state = option->state;
    const bool enabled = state & QStyle::State_Enabled;
    const bool hover = enabled && (state & QStyle::State_MouseOver);
    // Pressed or checked buttons take the pressed fill. Only a checked button under the pointer
    // and not held down takes the other fill.
    if (state & (QStyle::State_Sunken | QStyle::State_On))
        return box(hover && (state & QStyle::State_On) && !(state & QStyle::State_Sunken) ? QColor(0xbea3e2) : colour::pressed,
                   colour::amethyst, 3);
    if (hover)
        return box(QColor(0xf3ecfb), colour::hoverBorder, 3);
    // The idle button keeps a one-pixel transparent border, so its box has the same border width
    // as when hovered but shows no line.
    return box(Qt::NoBrush, Qt::transparent, 3);
}

// Each later state replaces the Box chosen before it. box() resets every side to width 1, so the
// focus step, which thickens the sides to 2, has to come last.
static Box buttonBox(const QStyleOption *option, bool isDefault)
{
    const QStyle::State state = option->state;
    const bool enabled = state & QStyle::State_Enabled;
    Box b = box(gradient(QColor(0xfbf8fe), QColor(0xe0d3f0)), colour::border, 3);
    // A disabled button keeps the plain gradient and a pale border and ignores hover, press,
    // default and focus.
    if (!enabled) {
        b = box(b.background, colour::paleLine, 3);
        return b;
    }
    if (state & QStyle::State_MouseOver)
        b = box(gradient(colour::white, QColor(0xeadcfa)), colour::amethyst, 3);
    if (state & (QStyle::State_Sunken | QStyle::State_On))
        b = box(colour::pressed, colour::deepPlum, 3);
    // Being the default button changes only the border colour and keeps the fill that hover or
    // press chose.
    if (isDefault)
        b = box(b.background, colour::deepPlum, 3);
    // Twice as thick, so that the keyboard's place shows at a glance.
    if (state & QStyle::State_HasFocus) {
        b = box(b.background, colour::focused, 3);
        b.top.width = b.right.width = b.bottom.width = b.left.width = 2;
    }
    return b;
}

static Box comboBox(const QStyleOption *option)
{
    const QStyle::State state = option->state;
    if (!(state & QStyle::State_Enabled))
        return box(colour::lavender, colour::paleLine, 2);
    // Hover and focus both turn the border amethyst; the frame fill stays lavender in every state.
    const bool active = state & (QStyle::State_HasFocus | QStyle::State_MouseOver);
    return box(colour::lavender, active ? colour::amethyst : colour::border, 2);
}

// Shared by sizeFromContents and subControlRect: the size hint makes room for exactly the
// drop-down that subControlRect places.
static constexpr int kComboDropDownWidth = 13;
// At least 17 pixels inside the border.
static constexpr int kComboBoxMinimumHeight = 17 + 2;
// At least 64 pixels inside the padding (14 on either side) and the border.
static constexpr int kPushButtonMinimumWidth = 64 + 28 + 2;

// An arrow pointing down, 8 by 5 pixels, centred in rect.
static void drawDownArrow(QPainter *p, const QRect &rect, const QColor &color)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(color);
    // Integer division centres the arrow on whole pixels. Example: a 14-by-12 rectangle at (0,0)
    // gives an origin of (3,3). The half-pixel offsets below put the triangle's corners on pixel
    // centres: 7 wide, 4 high.
    const QPointF origin(rect.x() + (rect.width() - 8) / 2, rect.y() + (rect.height() - 5) / 2);
    const QPointF points[] = {origin + QPointF(0.5, 0.5), origin + QPointF(7.5, 0.5), origin + QPointF(4, 4.5)};
    p->drawPolygon(points, 3);
    p->restore();
}

// The tabs: each one a box above the pages, the selected one open onto them.
static Box tabBox(const QStyleOption *option)
{
    // The Box has no bottom side, so the tab stays open towards the pane. The selected tab has a
    // thicker top edge, and its pane fill is the fill PE_FrameTabWidget gives the pane.
    const QStyle::State state = option->state;
    Box b;
    const QColor edge = (state & QStyle::State_Selected) ? colour::amethyst : colour::border;
    b.left = b.right = {1, edge};
    b.top = {(state & QStyle::State_Selected) ? 2 : 1, edge};
    b.topLeft = b.topRight = 4;
    if (state & QStyle::State_Selected)
        b.background = colour::pane;
    else if (state & QStyle::State_MouseOver)
        b.background = gradient(QColor(0xfaf6fe), QColor(0xe5d8f5));
    else
        b.background = gradient(QColor(0xefe7f8), QColor(0xd6c6ea));
    return b;
}

// A tab's margins within the rectangle the tab bar gives it.
static QMargins tabMargins(const QStyleOption *option)
{
    // Unselected tabs start 2 pixels lower, so the selected one stands taller, and every tab
    // leaves a one-pixel gap on its right. CT_TabBarTab, CE_TabBarTabShape and CE_TabBarTabLabel
    // all use these margins, so they must agree.
    return QMargins(0, (option->state & QStyle::State_Selected) ? 0 : 2, 1, 0);
}

static constexpr QMargins kTabPadding(12, 2, 12, 2);
static constexpr int kTabMinimumWidth = 24;

// Only right and bottom lines, so neighbouring sections share one dividing line rather than
// doubling it.
static Box headerBox()
{
    Box b;
    b.background = gradient(QColor(0xf3ecfb), QColor(0xd6c6ea));
    b.right = {1, colour::lightBorder};
    b.bottom = {1, colour::border};
    return b;
}

// Used both to size a section and to place its label; SE_HeaderLabel also takes off the one-pixel
// line that CT_HeaderSection adds.
static constexpr QMargins kHeaderPadding(4, 2, 4, 2);

static bool isVertical(const QStyleOption *option)
{
    // Any option without State_Horizontal counts as vertical.
    return !(option->state & QStyle::State_Horizontal);
}

// The one-pixel line lies on the side towards the content, left or top. subControlRect starts the
// groove one pixel in on that same side, so the slider never covers the line.
static Box scrollGrooveBox(const QStyleOption *option)
{
    Box b;
    b.background = QColor(0xefe8f7);
    if (isVertical(option))
        b.left = {1, colour::panel};
    else
        b.top = {1, colour::panel};
    return b;
}

// Menus.

static constexpr QMargins kMenuItemPadding(18, 4, 24, 4);

// The menu bar's gradient, spread over the whole bar.
static QBrush menuBarBackground(const QRect &bar)
{
    // The gradient is laid out in the whole bar's coordinates. Both the empty area and each item
    // fill with it against the bar's rectangle, so the colours run on across items instead of
    // starting again in each one.
    QLinearGradient g(bar.topLeft(), QPointF(bar.left(), bar.top() + bar.height()));
    g.setColorAt(0, QColor(0x5e3a8f));
    g.setColorAt(1, colour::deepPlum);
    return g;
}
// Added to an item's size in sizeFromContents and taken off again for its text in CE_MenuBarItem.
static constexpr QMargins kMenuBarItemPadding(9, 3, 9, 3);

// An icon that is made the first time it is drawn or measured.
class DeferredIconEngine : public QIconEngine
{
public:
    // make runs only when the icon is first painted or measured, and its result is kept.
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : m_make(std::move(make))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Every override goes through icon(), so the first call of any kind builds the picture.
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString key() const override { return u"fusato-deferred"_s; }
    // A clone copies the function and any icon already made, so a clone made after first use does
    // not build it again.
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon &icon()
    {
        // A null result is not kept as made: make runs again on the next call.
        if (m_icon.isNull())
            m_icon = m_make();
        return m_icon;
    }

    std::function<QIcon()> m_make;
    QIcon m_icon;
};

} // namespace

// The Fusion style made here becomes the base style; QProxyStyle takes ownership of it.
AmethystStyle::AmethystStyle()
    : QProxyStyle(QStyleFactory::create(u"Fusion"_s))
{
}

void AmethystStyle::polish(QWidget *widget)
{
    // The branches below are exclusive and the first match wins, so a widget that is both named
    // "Panel4" and a push button would get only the panel treatment.
    QProxyStyle::polish(widget);
    // Read-only text editors get their own base colour.
    if (auto *edit = qobject_cast<QTextEdit *>(widget); edit && edit->isReadOnly()) {
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Base, QColor(0xfdfcff));
        edit->setPalette(pal);
    } else if (widget->objectName() == u"Panel4") {
        // Without this attribute a plain widget does not draw its styled background, and
        // PE_Widget's panel drawing below would not run for it.
        widget->setAttribute(Qt::WA_StyledBackground);
    } else if (widget->inherits("fusato::CollapsibleSplitter")) {
        QPalette pal = widget->palette();
        pal.setColor(QPalette::Window, QColor(0xd6c6ea));
        widget->setPalette(pal);
        widget->setProperty("buttonColor", QColor(0x9a74cc));
        widget->setProperty("buttonHoverColor", QColor(0x6a3fa0));
        widget->setProperty("arrowColor", colour::white);
        widget->setProperty("lineColor", colour::deepPlum);
    } else if (qobject_cast<QToolButton *>(widget) || qobject_cast<QTabBar *>(widget)) {
        // Hover events give these widgets State_MouseOver, which toolButtonBox and tabBox read for
        // their hover look.
        widget->setAttribute(Qt::WA_Hover);
    } else if (qobject_cast<QPushButton *>(widget)) {
        widget->setMinimumWidth(kPushButtonMinimumWidth);
    } else if (qobject_cast<QComboBox *>(widget)) {
        widget->setMinimumHeight(kComboBoxMinimumHeight);
    }
}

void AmethystStyle::unpolish(QWidget *widget)
{
    // Only what polish set is undone, and a minimum size only while it still has the style's
    // value, so a size the widget set for itself later is kept.
    if (widget->objectName() == u"Panel4")
        widget->setAttribute(Qt::WA_StyledBackground, false);
    else if (qobject_cast<QPushButton *>(widget) && widget->minimumWidth() == kPushButtonMinimumWidth)
        widget->setMinimumWidth(0);
    else if (qobject_cast<QComboBox *>(widget) && widget->minimumHeight() == kComboBoxMinimumHeight)
        widget->setMinimumHeight(0);
    QProxyStyle::unpolish(widget);
}

// Measurements chosen to match the boxes drawn below; unlisted metrics come from Fusion.
int AmethystStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_MenuBarPanelWidth:
        return 0;
    case PM_MenuBarHMargin:
        return 2;
    case PM_MenuBarVMargin:
        return 1;
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return 2;
    case PM_ToolBarFrameWidth:
        return 1; // the toolbar's padding
    case PM_ToolBarItemMargin:
        return 0;
    case PM_ToolBarItemSpacing:
        return 1;
    case PM_ScrollBarExtent:
        return 14;
    case PM_ScrollBarSliderMin:
        // subControlRect reads this through proxy() as the shortest the slider may become.
        return 28; // the handle's 24 pixels and its margins
    // Tab spacing and shifts are zero because kTabPadding and tabMargins in sizeFromContents do
    // that work.
    case PM_TabBarTabHSpace:
    case PM_TabBarTabVSpace:
    case PM_TabBarTabShiftVertical:
    case PM_TabBarTabShiftHorizontal:
    case PM_TabBarBaseOverlap:
        return 0;
    case PM_ComboBoxFrameWidth:
        return 1;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int AmethystStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                             QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_Table_GridLineColor:
        // The colour is returned as its packed RGBA value, the int form that this hint uses.
        return int(QColor(0xd8cbe9).rgba());
    case SH_ComboBox_PopupFrameStyle:
        return QFrame::NoFrame; // the list draws the border
    default:
        break;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QSize AmethystStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                      const QWidget *widget) const
{
    switch (type) {
    case CT_MenuBarItem:
        return size.grownBy(kMenuBarItemPadding);
    case CT_MenuItem:
        // A separator keeps the width it is given and is 7 pixels high, the 1-pixel line that
        // CE_MenuItem paints with 3 pixels above and below.
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            if (item->menuItemType == QStyleOptionMenuItem::Separator)
                return QSize(size.width(), 7); // a line and its margins
            int width = size.width();
            if (item->text.contains(u'\t'))
                width += 12; // between the caption and the shortcut
            // Every item adds the menu's widest icon, so captions line up whether or not an item
            // has an icon; CE_MenuItem moves its text right by the same amount.
            width += item->maxIconWidth; // the room of the menu's icons, shown or not
            return QSize(width, size.height()).grownBy(kMenuItemPadding);
        }
        break;
    case CT_ToolButton:
        if (inToolBar(widget) || onButtonPanel(widget))
            return size + QSize(2, 2) + QSize(3, 3); // the border; the base style's margins
        break;
    case CT_ComboBox:
        // The padding, the border and the drop-down with its own border;
        // at least 17 pixels inside the border.
        return QSize(size.width() + 4 + 2 + kComboDropDownWidth + 1 + 2, qMax(size.height(), 17) + 2);
    case CT_LineEdit:
        if (inComboBox(widget))
            break;
        return size + QSize(4, 4); // the border and the padding
    case CT_PushButton:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            Q_UNUSED(button);
            // Example: a 40-by-16 label gives max(40 + 30, 94) = 94 wide and 16 + 8 = 24 high.
            return QSize(qMax(size.width() + 28 + 2, kPushButtonMinimumWidth), size.height() + 6 + 2);
        }
        break;
    case CT_TabBarTab: {
        const QMargins margins = tabMargins(option);
        const int topBorder = (option->state & State_Selected) ? 2 : 1;
        // Example for an unselected tab with 30-by-16 contents: the padding gives 54 by 20, the
        // border 56 by 21, the margins 57 by 23. A selected tab reaches 57 by 22, with its extra
        // top border offset by its missing top margin.
        return QSize(qMax(size.width(), kTabMinimumWidth), size.height())
            .grownBy(kTabPadding)
            .grownBy(QMargins(1, topBorder, 1, 0))
            .grownBy(margins);
    }
    case CT_HeaderSection:
        if (const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option)) {
            const int margin = proxy()->pixelMetric(PM_HeaderMargin, header, widget);
            // Qt measures a section in the header's font made bold, the look of
            // a highlighted section; a header that never highlights one is
            // measured in its own font, and no bold font is loaded for it.
            const auto *view = qobject_cast<const QHeaderView *>(widget);
            // A header whose sections never highlight is measured in its own font, so no bold font
            // is loaded just for measuring.
            const QFontMetrics metrics = view && !view->highlightSections() ? view->fontMetrics() : header->fontMetrics;
            const QSize text = metrics.size(0, header->text);
            // A section with a null text has no leading margin, only the trailing one.
            const QSize contents((header->text.isNull() ? 0 : margin) + text.width() + margin,
                                 margin + text.height() + margin);
            // The extra pixel each way is the section's right and bottom line from headerBox.
            return contents.grownBy(kHeaderPadding) + QSize(1, 1);
        }
        break;
    case CT_ScrollBar:
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            // A fixed hint, 14 thick to match PM_ScrollBarExtent and 58 long.
            if (bar->orientation == Qt::Horizontal)
                return QSize(58, 14);
            return QSize(14, 58);
        }
        break;
    default:
        break;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect AmethystStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    switch (element) {
    case SE_ShapedFrameContents:
        if (isComboList(widget))
            return option->rect.adjusted(1, 1, -1, -1);
        break;
    case SE_HeaderLabel:
        // The right and bottom line is taken off before the padding, the reverse of the sizing in
        // CT_HeaderSection.
        return option->rect.adjusted(0, 0, -1, -1).marginsRemoved(kHeaderPadding);
    case SE_LineEditContents:
        if (inComboBox(widget))
            return option->rect;
        // The 2 pixels on each side match the 4 that CT_LineEdit adds.
        return option->rect.adjusted(2, 2, -2, -2);
    case SE_TabWidgetTabPane:
    case SE_TabWidgetTabContents:
        if (const auto *frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame *>(option)) {
            // The pane starts under the tabs, its border under their last row of pixels.
            const int top = qMax(0, frame->tabBarSize.height() - 1);
            const QRect pane = option->rect.adjusted(0, top, 0, 0);
            // The contents sit one pixel inside the pane's border drawn by PE_FrameTabWidget.
            return element == SE_TabWidgetTabPane ? pane : pane.adjusted(1, 1, -1, -1);
        }
        break;
    default:
        break;
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

QRect AmethystStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                    const QWidget *widget) const
{
    switch (control) {
    case CC_ComboBox: {
        const QRect r = option->rect;
        // Inside a border of 1 and a padding of 3 on the left, 1 on the right.
        const QRect dropDown(r.right() - 1 - kComboDropDownWidth, r.top() + 1, kComboDropDownWidth + 1, r.height() - 2);
        switch (subControl) {
        case SC_ComboBoxFrame:
        case SC_ComboBoxListBoxPopup:
            return r;
        case SC_ComboBoxArrow:
            return dropDown;
        case SC_ComboBoxEditField:
            // Its padding keeps one pixel from the drop-down.
            return QRect(QPoint(r.left() + 4, r.top() + 1), QPoint(dropDown.left() - 2, r.bottom() - 1));
        default:
            break;
        }
        break;
    }
    case CC_ScrollBar:
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            const bool vertical = bar->orientation == Qt::Vertical;
            // The groove gives up one pixel on the side of scrollGrooveBox's line. There are no
            // arrow buttons, so the rest of the bar's length belongs to the groove.
            const QRect groove = vertical ? bar->rect.adjusted(1, 0, 0, 0) : bar->rect.adjusted(0, 1, 0, 0);
            const int length = vertical ? groove.height() : groove.width();
            const int range = bar->maximum - bar->minimum;
            int sliderLength = length;
            if (range > 0) {
                // The slider takes the share of the groove that a page is of the whole scrollable
                // span; qint64 keeps the product from overflowing. Example: length 200, pageStep
                // 10, range 90 give 200 * 10 / 100 = 20, raised to the 28-pixel minimum.
                sliderLength = int(qint64(length) * bar->pageStep / (range + bar->pageStep));
                sliderLength = qBound(proxy()->pixelMetric(PM_ScrollBarSliderMin, bar, widget), sliderLength, length);
            }
            // The slider's offset runs from 0 to the groove length less the slider length,
            // reversed for an upside-down bar.
            const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                      length - sliderLength, bar->upsideDown);
            const QRect slider = vertical ? QRect(groove.left(), groove.top() + start, groove.width(), sliderLength)
                                          : QRect(groove.left() + start, groove.top(), sliderLength, groove.height());
            switch (subControl) {
            case SC_ScrollBarGroove:
                return groove;
            case SC_ScrollBarSlider:
                return slider;
            case SC_ScrollBarSubPage:
                // The page areas are the groove on either side of the slider; clicking them pages
                // the bar.
                return vertical ? QRect(groove.topLeft(), QPoint(groove.right(), slider.top() - 1))
                                : QRect(groove.topLeft(), QPoint(slider.left() - 1, groove.bottom()));
            case SC_ScrollBarAddPage:
                return vertical ? QRect(QPoint(groove.left(), slider.bottom() + 1), groove.bottomRight())
                                : QRect(QPoint(slider.right() + 1, groove.top()), groove.bottomRight());
            case SC_ScrollBarAddLine:
            case SC_ScrollBarSubLine:
                // Empty arrow rectangles leave no place for step buttons to be hit or drawn.
                return QRect();
            default:
                break;
            }
        }
        break;
    default:
        break;
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

void AmethystStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    switch (element) {
    case PE_Widget:
        // Drawn only because polish gave this panel WA_StyledBackground; other widgets go on to
        // Fusion.
        if (widget && widget->objectName() == u"Panel4") {
            Box b;
            b.background = colour::panel;
            b.top = {1, colour::lightBorder};
            drawBox(painter, option->rect, b);
            return;
        }
        break;
    case PE_PanelMenuBar:
        // The menu bar's background is painted by CE_MenuBarEmptyArea and CE_MenuBarItem instead.
        return;
    case PE_PanelMenu:
    case PE_FrameMenu:
        // Menus get a pane-coloured box with an amethyst line, and so does any PE_PanelMenu,
        // whatever its widget.
        if (isMenu(widget) || element == PE_PanelMenu) {
            drawBox(painter, option->rect, box(colour::pane, colour::amethyst));
            return;
        }
        break;
    case PE_PanelButtonTool:
        // Tool buttons on the button panel are drawn like push buttons; every other tool button
        // gets the flatter tool-button box.
        if (onButtonPanel(widget)) {
            drawBox(painter, option->rect, buttonBox(option, false));
            return;
        }
        drawBox(painter, option->rect, toolButtonBox(option));
        return;
    case PE_PanelButtonCommand:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            drawBox(painter, option->rect, buttonBox(option, button->features & QStyleOptionButton::DefaultButton));
            return;
        }
        break;
    // Nothing drawn: the default button shows in buttonBox's border colour, and tool buttons have
    // their box from PE_PanelButtonTool.
    case PE_FrameDefaultButton:
    case PE_FrameButtonTool:
        return;
    case PE_FrameFocusRect:
        // Focus shows in the buttons' borders.
        if (qobject_cast<const QAbstractButton *>(widget))
            return;
        break;
    case PE_FrameTabWidget:
        drawBox(painter, option->rect, box(colour::pane, colour::border));
        return;
    case PE_FrameTabBarBase:
        return;
    case PE_Frame:
    case PE_FrameLineEdit:
        // The combo list test must come first: the list is also an item view and would otherwise
        // take the item-view border.
        if (isComboList(widget)) {
            drawBox(painter, option->rect, box(Qt::NoBrush, colour::amethyst));
            return;
        }
        if (qobject_cast<const QTextEdit *>(widget)) {
            drawBox(painter, option->rect,
                    box(Qt::NoBrush, (option->state & State_HasFocus) ? colour::focused : colour::lightBorder));
            return;
        }
        if (qobject_cast<const QAbstractItemView *>(widget)) {
            drawBox(painter, option->rect,
                    box(Qt::NoBrush, (option->state & State_HasFocus) ? colour::focused : colour::border));
            return;
        }
        break;
    case PE_PanelLineEdit:
        // Inside a combo box the combo's own frame is the editor's background, so nothing is drawn
        // here.
        if (inComboBox(widget))
            return;
        drawBox(painter, option->rect,
                box(colour::white, (option->state & State_HasFocus) ? colour::amethyst : colour::border));
        return;
    case PE_IndicatorArrowDown:
        if (qobject_cast<const QComboBox *>(widget)) {
            drawDownArrow(painter, option->rect, (option->state & State_Enabled) ? colour::deepPlum : colour::disabledText);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AmethystStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    switch (element) {
    // The toolbar gets a gradient with a lighter line at its foot.
    case CE_ToolBar: {
        Box b;
        b.background = gradient(QColor(0xf8f4fc), colour::panel);
        b.bottom = {1, colour::lightBorder};
        drawBox(painter, option->rect, b);
        return;
    }
    case CE_MenuBarEmptyArea:
        // Without a widget, the item's own rectangle stands in for the bar's.
        painter->fillRect(option->rect, menuBarBackground(widget ? widget->rect() : option->rect));
        return;
    case CE_MenuBarItem:
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            const bool pressed = option->state & State_Sunken;
            const bool selected = option->state & State_Selected;
            painter->fillRect(option->rect, menuBarBackground(widget ? widget->rect() : option->rect));
            // A pressed item shows a pane-coloured box with plum text, a hovered one a coloured
            // box; the box() calls with QColor() give them no border.
            if (pressed)
                drawBox(painter, option->rect, box(colour::pane, QColor(), 2));
            else if (selected)
                drawBox(painter, option->rect, box(QColor(0x9b72d0), QColor(), 2));
            QPalette pal = item->palette;
            pal.setColor(QPalette::ButtonText, pressed ? colour::plum : colour::white);
            int flags = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
            // The mnemonic underline shows only when the style says shortcuts are underlined.
            if (!proxy()->styleHint(SH_UnderlineShortcut, item, widget))
                flags |= Qt::TextHideMnemonic;
            drawItemText(painter, option->rect.marginsRemoved(kMenuBarItemPadding), flags, pal,
                         item->state & State_Enabled, item->text, QPalette::ButtonText);
            return;
        }
        break;
    case CE_MenuEmptyArea:
        return;
    case CE_MenuItem:
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            if (item->menuItemType == QStyleOptionMenuItem::Separator) {
                painter->fillRect(option->rect.adjusted(6, 3, -6, -3), colour::paleLine);
                return;
            }
            const bool enabled = item->state & State_Enabled;
            const bool selected = item->state & State_Selected;
            if (selected)
                drawBox(painter, option->rect, box(enabled ? colour::amethyst : QColor(0xe3d8f1), QColor(), 2));
            const QColor text = !enabled ? colour::disabledText : selected ? colour::white : colour::plum;
            QPalette pal = item->palette;
            pal.setColor(QPalette::ButtonText, text);
            QRect textRect = option->rect.marginsRemoved(kMenuItemPadding);
            // The text starts after the menu's icon column and stops before the width the menu
            // keeps for shortcuts, matching the room sizeFromContents added.
            textRect.setLeft(textRect.left() + item->maxIconWidth);
            textRect.setWidth(textRect.width() - item->reservedShortcutWidth);
            QString caption = item->text;
            QString shortcut;
            // A tab in the item's text separates the caption from its shortcut. Both are drawn in
            // the palette's colour, with enabled passed as true because the colour already tells
            // the disabled state.
            if (const qsizetype tab = caption.indexOf(u'\t'); tab >= 0) {
                shortcut = caption.mid(tab + 1);
                caption.truncate(tab);
            }
            int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
            if (!proxy()->styleHint(SH_UnderlineShortcut, item, widget))
                flags |= Qt::TextHideMnemonic;
            drawItemText(painter, textRect, flags, pal, true, caption, QPalette::ButtonText);
            if (!shortcut.isEmpty()) {
                // From the end of the caption's room to the item's end.
                const QRect shortcutRect(textRect.topRight(), QPoint(option->rect.right(), textRect.bottom()));
                drawItemText(painter, shortcutRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip | Qt::TextSingleLine,
                             pal, true, shortcut, QPalette::ButtonText);
            }
            if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
                QStyleOptionMenuItem arrow = *item;
                const QRect r = option->rect;
                // An 8-by-8 arrow at the item's right edge, vertically centred, in the text's
                // colour.
                arrow.rect = QRect(r.right() - 7, r.top() + (r.height() - 8) / 2, 8, 8);
                arrow.palette.setColor(QPalette::ButtonText, text);
                arrow.palette.setColor(QPalette::WindowText, text);
                proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
            }
            return;
        }
        break;
    case CE_ShapedFrame:
        // A combo's popup list gets its border from PE_Frame whatever its frame shape.
        if (isComboList(widget)) {
            proxy()->drawPrimitive(PE_Frame, option, painter, widget);
            return;
        }
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
            frame && (frame->frameShape == QFrame::StyledPanel || frame->frameShape == QFrame::Panel
                      || frame->frameShape == QFrame::Box)) {
            // Only panel and box shapes on text editors and item views become the one-pixel border
            // of PE_Frame; other frames keep Fusion's.
            if (qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QAbstractItemView *>(widget)) {
                proxy()->drawPrimitive(PE_Frame, option, painter, widget);
                return;
            }
        }
        break;
    case CE_TabBarTabShape: {
        const QRect r = option->rect.marginsRemoved(tabMargins(option));
        drawBox(painter, r, tabBox(option));
        return;
    }
    case CE_TabBarTabLabel:
        if (const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option)) {
            QStyleOptionTab label = *tab;
            const int topBorder = (option->state & State_Selected) ? 2 : 1;
            // The label's rectangle is the tab's box less its margins, border and padding, the
            // reverse of CT_TabBarTab, so the text sits where the size hint made room for it.
            label.rect = option->rect.marginsRemoved(tabMargins(option))
                             .marginsRemoved(QMargins(1, topBorder, 1, 0))
                             .marginsRemoved(kTabPadding);
            QProxyStyle::drawControl(element, &label, painter, widget);
            return;
        }
        break;
    case CE_Header:
        if (const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option)) {
            // The section and label go through proxy(), so a style placed over this one can still
            // replace either part.
            proxy()->drawControl(CE_HeaderSection, header, painter, widget);
            QStyleOptionHeader label = *header;
            label.rect = proxy()->subElementRect(SE_HeaderLabel, header, widget);
            proxy()->drawControl(CE_HeaderLabel, &label, painter, widget);
            return;
        }
        break;
    case CE_HeaderSection:
        drawBox(painter, option->rect, headerBox());
        return;
    case CE_HeaderLabel:
        if (const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option)) {
            const QRect r = option->rect;
            QPalette pal = header->palette;
            pal.setColor(QPalette::ButtonText, colour::plum);
            // The text is plum in every state, with the section's own alignment and always centred
            // vertically.
            drawItemText(painter, r, header->textAlignment | Qt::AlignVCenter, pal,
                         header->state & State_Enabled, header->text, QPalette::ButtonText);
            return;
        }
        break;
    case CE_PushButtonBevel:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            drawBox(painter, option->rect, buttonBox(option, button->features & QStyleOptionButton::DefaultButton));
            return;
        }
        break;
    case CE_ScrollBarAddLine:
    case CE_ScrollBarSubLine:
    case CE_ScrollBarAddPage:
    case CE_ScrollBarSubPage:
        // Nothing drawn: the groove box painted in drawComplexControl already covers the page
        // areas, and the arrows have no place.
        return;
    case CE_ScrollBarSlider: {
        // The handle, inside margins of 2 along the bar and 3 across it.
        const QRect r = isVertical(option) ? option->rect.adjusted(3, 2, -3, -2) : option->rect.adjusted(2, 3, -2, -3);
        const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
        // The hover colour shows only when the pointer is on the slider itself, not anywhere over
        // the bar.
        const bool hover = slider && (option->state & State_MouseOver) && (slider->activeSubControls & SC_ScrollBarSlider);
        drawBox(painter, r, box(hover ? QColor(0x8f66c6) : QColor(0xb89ad9), QColor(), 4));
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void AmethystStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                       const QWidget *widget) const
{
    switch (control) {
    case CC_ComboBox:
        if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option)) {
            const Box frame = comboBox(option);
            // The frame first, then the drop-down box over its right part, then the arrow inside
            // that box's left line.
            drawBox(painter, option->rect, frame);
            const QRect dropDown = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
            Box drop;
            // The drop-down lightens only when the pointer is over that part and the combo is
            // enabled.
            const bool hover = (option->state & State_MouseOver) && (option->activeSubControls & SC_ComboBoxArrow)
                               && (option->state & State_Enabled);
            drop.background = hover ? QBrush(QColor(0xd7c4ef)) : gradient(QColor(0xf8f4fc), QColor(0xdccdef));
            drop.left = {1, colour::paleLine};
            drawBox(painter, dropDown, drop);
            QStyleOption arrow = *option;
            arrow.rect = insideBorder(dropDown, drop);
            proxy()->drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
            return;
        }
        break;
    case CC_ToolButton:
        if (const auto *button = qstyleoption_cast<const QStyleOptionToolButton *>(option)) {
            // Only toolbar and button-panel tool buttons are drawn here: the panel box, then the
            // label one pixel inside it, in plum or the disabled colour. Others go to Fusion.
            if (onButtonPanel(widget) || inToolBar(widget)) {
                proxy()->drawPrimitive(PE_PanelButtonTool, button, painter, widget);
                QStyleOptionToolButton label = *button;
                label.rect = button->rect.adjusted(1, 1, -1, -1);
                label.palette.setColor(QPalette::ButtonText,
                                       (button->state & State_Enabled) ? colour::plum : colour::disabledText);
                proxy()->drawControl(CE_ToolButtonLabel, &label, painter, widget);
                return;
            }
        }
        break;
    case CC_ScrollBar:
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            // The groove box covers the whole bar, and only the slider is drawn on top of it,
            // matching the empty page and arrow drawing in drawControl.
            drawBox(painter, option->rect, scrollGrooveBox(option));
            QStyleOptionSlider slider = *bar;
            slider.rect = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
            // A slider rectangle that is not valid is not drawn.
            if (slider.rect.isValid())
                proxy()->drawControl(CE_ScrollBarSlider, &slider, painter, widget);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// The menu bar and the toolbar each make a button, shown only when they
// overflow, whose picture Fusion loads from an image file: the first such
// load scans every image format plugin and the icon themes. The picture is
// the same, loaded when the button first draws it.
QIcon AmethystStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    if (standardIcon == SP_ToolBarHorizontalExtensionButton || standardIcon == SP_ToolBarVerticalExtensionButton) {
        QStyle *base = baseStyle();
        const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
        // The base style and layout direction are captured now; when the icon is first needed, the
        // base style is asked with an option carrying only that direction and no widget.
        return QIcon(new DeferredIconEngine([base, standardIcon, direction] {
            QStyleOption directed;
            directed.direction = direction;
            return base->standardIcon(standardIcon, &directed, nullptr);
        }));
    }
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

} // namespace fusato
