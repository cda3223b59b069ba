#include "testdialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTimer>

namespace fusato::test {

using namespace Qt::StringLiterals;

QList<Box> boxesDuring(const std::function<void()> &action, const QString &answer)
{
    QList<Box> boxes;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        Box seen{box->windowTitle(), box->text(), box->icon(), {}, QGuiApplication::clipboard()->text()};
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            seen.buttons << button->text();
            if (button->text() == answer)
                chosen = button;
        }
        boxes << seen;
        if (answer == u"Escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (answer == u"Return")
            QTest::keyClick(box, Qt::Key_Return);
        else if (chosen)
            chosen->click();
        else
            box->done(0);
    });
    timer.start();
    action();
    return boxes;
}

QStringList texts(const QList<Box> &boxes)
{
    QStringList result;
    for (const Box &box : boxes)
        result << box.text;
    return result;
}

} // namespace fusato::test
