#include "stylemanager.h"

#include "messages.h"
#include "resources.h"

#include "amethyststyle.h"

#include <QApplication>
#include <QFile>
#include <QMetaEnum>

namespace fusato {

using namespace Qt::StringLiterals;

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

bool applyStyle(QApplication &app, const QString &name)
{
    if (name != QStringView(kDefaultStyleName)) {
        showMessageDialog(MessageKind::Error, u"Style '%1' non trouvé"_s.arg(name));
        return false;
    }
    auto *style = new AmethystStyle;
    app.setStyle(style);
    app.setPalette(paletteFor(name, style->standardPalette()));
    return true;
}

} // namespace fusato
