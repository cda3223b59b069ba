#include "windowgeometry.h"

#include "settings.h"
#include "windowframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <optional>

namespace fusato {

using namespace Qt::StringLiterals;

// The frame that the window system reports around the window's inside; null
// until it is known. While a window manager frames a window, Qt may work the
// frame out from a frame window not sized yet: negative margins, which are
// not known either.
static QMargins reportedFrame(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    if (!handle)
        return {};
    const QMargins frame = handle->frameMargins();
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return {};
    return frame;
}

// A window without a window manager has no frame and never reports one:
// everything asked of it is then right as it stands.
static bool frameKnown(const QWidget *window)
{
    return !reportedFrame(window).isNull();
}

// A hand-edited geometry may hold any 32-bit value; Qt computes edges from
// position and size, so both are kept within what a widget can hold.
static int boundedPosition(qint64 value)
{
    return int(std::clamp<qint64>(value, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

static int boundedSize(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, QWIDGETSIZE_MAX));
}

namespace {

// What was asked of a window before its frame was known. Meanwhile the outer
// size stands for the inside and a position for the frame's; once the frame
// is known the inside is made smaller by it, unless the window was resized
// in between, and a centred window is centred again on its real outer size.
class PendingFrame : public QObject
{
public:
    static PendingFrame *find(const QWidget *window)
    {
        return window->findChild<PendingFrame *>(name(), Qt::FindDirectChildrenOnly);
    }

    static PendingFrame *obtain(QWidget *window)
    {
        PendingFrame *pending = find(window);
        return pending ? pending : new PendingFrame(window);
    }

    // The outer size asked for, while the inside still has it.
    std::optional<QSize> outerSize() const
    {
        if (m_outerSize && m_window->size() == *m_outerSize && m_window->windowState() == Qt::WindowNoState)
            return m_outerSize;
        return std::nullopt;
    }
    void setOuterSize(std::optional<QSize> size) { m_outerSize = size; }
    void centreWhenKnown() { m_centre = true; }

    // Applies what is pending, the frame being known; then goes.
    void settle()
    {
        m_window->removeEventFilter(this);
        if (m_handle)
            m_handle->removeEventFilter(this);
        setObjectName(QString());
        deleteLater();
        if (const std::optional<QSize> outer = outerSize())
            m_window->resize(outer->shrunkBy(reportedFrame(m_window)).expandedTo(QSize(0, 0)));
        if (m_centre)
            centreWindow(m_window);
    }

private:
    explicit PendingFrame(QWidget *window)
        : QObject(window), m_window(window)
    {
        setObjectName(name());
        window->installEventFilter(this);
        watchHandle();
    }

    static QString name() { return u"fusato_PendingFrame"_s; }

    // The window's platform side, which reports the frame, exists from the
    // first showing on.
    void watchHandle()
    {
        if (m_handle || !m_window->windowHandle())
            return;
        m_handle = m_window->windowHandle();
        m_handle->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            watchHandle();
        } else if (watched == m_handle) {
            switch (event->type()) {
            case QEvent::Expose:
            case QEvent::Move:
            case QEvent::Resize:
                // While the window manager takes the window in, Qt may
                // work the frame out from a frame window not laid out yet;
                // once the window shows, it has its frame.
                if (m_handle->isExposed() && frameKnown(m_window))
                    settle();
                break;
            default:
                break;
            }
        }
        return false;
    }

    QWidget *m_window;
    QWindow *m_handle = nullptr;
    std::optional<QSize> m_outerSize;
    bool m_centre = false;
};

} // namespace

static WindowFrame outerFrame(const QWidget *window)
{
    const QMargins frame = reportedFrame(window);
    QRect outer = window->geometry().marginsAdded(frame);
    if (const PendingFrame *pending = PendingFrame::find(window)) {
        if (const std::optional<QSize> size = pending->outerSize())
            outer.setSize(*size);
    } else if (window->isMinimized()) {
        const QRect normal = window->normalGeometry();
        if (normal.isValid())
            outer = normal.marginsAdded(frame);
    }
    return {outer.x(), outer.y(), outer.width(), outer.height()};
}

// Places the window's frame. Qt moves a window by its frame, but only from
// the frame margins it last passed to the widget, which may lag behind those
// the window system reports: the inside is placed instead, once the frame is
// known.
static void moveFrameTo(QWidget *window, int left, int top)
{
    const QMargins frame = reportedFrame(window);
    if (frame.isNull())
        window->move(left, top);
    else
        window->setGeometry(QRect(QPoint(left + frame.left(), top + frame.top()), window->size()));
}

// The frame's position and the inside's size, the outer size less the frame.
static void setOuterFrame(QWidget *window, const WindowFrame &frame)
{
    const QMargins m = reportedFrame(window);
    window->resize(boundedSize(qint64(frame.width) - m.left() - m.right()),
                   boundedSize(qint64(frame.height) - m.top() - m.bottom()));
    moveFrameTo(window, boundedPosition(frame.left), boundedPosition(frame.top));
    if (!m.isNull()) {
        if (PendingFrame *pending = PendingFrame::find(window))
            pending->setOuterSize(std::nullopt);
    } else {
        // Read back: the window's own limits may have changed the size.
        PendingFrame::obtain(window)->setOuterSize(window->size());
    }
}

bool SaveWindowGeometry(QWidget *window, const QString &path, QString *errorMessage)
{
    return WriteSettingString(ExecutableBaseName(false), window->objectName(),
                              formatWindowGeometry(outerFrame(window)), path, errorMessage);
}

bool RestoreWindowGeometry(QWidget *window, const QString &path, QString *errorMessage)
{
    const QString own = formatWindowGeometry(outerFrame(window));
    const QString stored = ReadSettingString(ExecutableBaseName(false), window->objectName(), own, path);
    // A window that keeps its own geometry keeps its own inside too.
    if (stored == own)
        return true;
    QSize workArea(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        workArea = screen->availableGeometry().size();
    return applyWindowGeometry(
        stored, workArea, [window] { return outerFrame(window); },
        [window](const WindowFrame &frame) { setOuterFrame(window, frame); }, errorMessage);
}

void centreWindow(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Where the frame is known at the first showing (on Windows), the window
    // takes its outer size before it is centred on it.
    if (PendingFrame *pending = PendingFrame::find(window); pending && frameKnown(window))
        pending->settle();
    const QRect whole = screen->geometry();
    const QRect desktop = screen->virtualGeometry();
    const WindowFrame outer = outerFrame(window);
    const int left = whole.left() + (whole.width() - outer.width) / 2;
    const int top = whole.top() + (whole.height() - outer.height) / 2;
    window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    moveFrameTo(window, std::max(left, desktop.left()), std::max(top, desktop.top()));
    // Until the window is framed, a move places its inside rather than its
    // frame, and its outer size is a guess.
    if (!frameKnown(window))
        PendingFrame::obtain(window)->centreWhenKnown();
}

} // namespace fusato
