#include "stylemanager.h"

#include "messages.h"
#include "resources.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

namespace fusato {

using namespace Qt::StringLiterals;

QString styleSheetFor(const QString &name)
{
    initUiResources();
    if (name.isEmpty() || name.contains(u'/'))
        return {};
    QFile file(u":/styles/"_s + name + u".qss"_s);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool applyStyle(QApplication &app, const QString &name)
{
    const QString sheet = styleSheetFor(name);
    if (sheet.isEmpty()) {
        showMessageDialog(MessageKind::Error, u"Style '%1' non trouvé"_s.arg(name));
        return false;
    }
    // The sheet is drawn over Fusion, the same on every platform.
    if (QStyle *fusion = QStyleFactory::create(u"Fusion"_s))
        app.setStyle(fusion);
    app.setStyleSheet(sheet);
    return true;
}

} // namespace fusato
