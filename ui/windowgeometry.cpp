#include "windowgeometry.h"

#include "settings.h"
#include "windowframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace fusato {

static QMargins frameMargins(const QWidget *window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(),
            outer.right() - inner.right(), outer.bottom() - inner.bottom()};
}

static WindowFrame outerFrame(const QWidget *window)
{
    QRect outer = window->frameGeometry();
    if (window->isMinimized()) {
        const QRect normal = window->normalGeometry();
        if (normal.isValid())
            outer = normal.marginsAdded(frameMargins(window));
    }
    return {outer.x(), outer.y(), outer.width(), outer.height()};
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

static void setOuterFrame(QWidget *window, const WindowFrame &frame)
{
    const QMargins m = frameMargins(window);
    window->resize(boundedSize(qint64(frame.width) - m.left() - m.right()),
                   boundedSize(qint64(frame.height) - m.top() - m.bottom()));
    // A window's position is that of its frame.
    window->move(boundedPosition(frame.left), boundedPosition(frame.top));
}

namespace {

// Before a window is first shown, the outer size restored was given to its
// inside. When the window system first reports a frame, the inside is made
// smaller by it, unless the window was resized in the meantime.
class FrameFitter : public QObject
{
public:
    // One per window: a later restore before the first showing replaces the
    // size to fit.
    static void fitWhenKnown(QWidget *window)
    {
        auto *fitter = static_cast<FrameFitter *>(
            window->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly));
        if (fitter)
            fitter->m_restored = window->size();
        else
            new FrameFitter(window);
    }

private:
    explicit FrameFitter(QWidget *window)
        : QObject(window), m_window(window), m_restored(window->size())
    {
        setObjectName(name());
        window->installEventFilter(this);
    }

    static QString name() { return QStringLiteral("fusato_FrameFitter"); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            break;
        default:
            return false;
        }
        const QMargins m = frameMargins(m_window);
        if (m.isNull())
            return false;
        if (m_window->size() == m_restored && m_window->windowState() == Qt::WindowNoState)
            m_window->resize(m_restored.shrunkBy(m));
        m_window->removeEventFilter(this);
        setObjectName(QString());
        deleteLater();
        return false;
    }

    QWidget *m_window;
    QSize m_restored;
};

} // namespace

bool SaveWindowGeometry(QWidget *window, const QString &path, QString *errorMessage)
{
    return WriteSettingString(ExecutableBaseName(false), window->objectName(),
                              formatWindowGeometry(outerFrame(window)), path, errorMessage);
}

bool RestoreWindowGeometry(QWidget *window, const QString &path, QString *errorMessage)
{
    const QString stored = ReadSettingString(ExecutableBaseName(false), window->objectName(),
                                             formatWindowGeometry(outerFrame(window)), path);
    QSize workArea(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        workArea = screen->availableGeometry().size();

    const bool frameKnown = window->isVisible() || !frameMargins(window).isNull();
    const bool ok = applyWindowGeometry(
        stored, workArea, [window] { return outerFrame(window); },
        [window](const WindowFrame &frame) { setOuterFrame(window, frame); }, errorMessage);
    if (!frameKnown)
        FrameFitter::fitWhenKnown(window);
    return ok;
}

} // namespace fusato
