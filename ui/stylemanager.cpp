#include "stylemanager.h"

#include "messages.h"
#include "resources.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QMetaEnum>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <functional>

namespace fusato {

using namespace Qt::StringLiterals;

namespace {

// An icon that is made the first time it is drawn or measured.
class DeferredIconEngine : public QIconEngine
{
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : m_make(std::move(make))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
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
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon &icon()
    {
        if (m_icon.isNull())
            m_icon = m_make();
        return m_icon;
    }

    std::function<QIcon()> m_make;
    QIcon m_icon;
};

// Fusion, with the style's own drawing.
class KamriStyle : public QProxyStyle
{
public:
    explicit KamriStyle(QStyle *fusion)
        : QProxyStyle(fusion)
    {
    }

    // The menu bar and the toolbar each make a button, shown only when they
    // overflow, whose picture Fusion loads from an image file: the first
    // such load scans every image format plugin and the icon themes. The
    // picture is the same, loaded when the button first draws it.
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (standardIcon == SP_ToolBarHorizontalExtensionButton || standardIcon == SP_ToolBarVerticalExtensionButton) {
            QStyle *base = baseStyle();
            const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
            return QIcon(new DeferredIconEngine([base, standardIcon, direction] {
                QStyleOption directed;
                directed.direction = direction;
                return base->standardIcon(standardIcon, &directed, nullptr);
            }));
        }
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
};

} // namespace

static QString styleResource(const QString &name, QStringView suffix)
{
    initUiResources();
    if (name.isEmpty() || name.contains(u'/'))
        return {};
    QFile file(u":/styles/"_s + name + suffix);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

QPalette paletteFor(const QString &name, const QPalette &base)
{
    QPalette palette = base;
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    const QMetaEnum groups = QMetaEnum::fromType<QPalette::ColorGroup>();
    const QStringList lines = styleResource(name, u".palette").split(u'\n');
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        QString role = line.left(equals).trimmed();
        const QColor colour = QColor::fromString(line.mid(equals + 1).trimmed());
        int group = -1; // every group
        if (const qsizetype colon = role.indexOf(u':'); colon >= 0) {
            bool ok = false;
            group = groups.keyToValue(role.left(colon).toLatin1().constData(), &ok);
            if (!ok)
                continue;
            role = role.mid(colon + 1);
        }
        bool ok = false;
        const int value = roles.keyToValue(role.toLatin1().constData(), &ok);
        if (!ok || !colour.isValid())
            continue;
        if (group < 0)
            palette.setColor(QPalette::ColorRole(value), colour);
        else
            palette.setColor(QPalette::ColorGroup(group), QPalette::ColorRole(value), colour);
    }
    return palette;
}

QString styleSheetFor(const QString &name)
{
    return styleResource(name, u".qss");
}

bool applyStyle(QApplication &app, const QString &name)
{
    const QString sheet = styleSheetFor(name);
    if (sheet.isEmpty()) {
        showMessageDialog(MessageKind::Error, u"Style '%1' non trouvé"_s.arg(name));
        return false;
    }
    // The sheet is drawn over Fusion, the same on every platform.
    if (QStyle *fusion = QStyleFactory::create(u"Fusion"_s)) {
        auto *style = new KamriStyle(fusion);
        app.setStyle(style);
        app.setPalette(paletteFor(name, style->standardPalette()));
    }
    app.setStyleSheet(sheet);
    return true;
}

} // namespace fusato
