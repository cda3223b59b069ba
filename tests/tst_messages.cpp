#include "messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace fusato;
using namespace Qt::StringLiterals;

class tst_Messages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void errorBoxFullStop_data();
    void errorBoxFullStop();
    void dialogs_data();
    void dialogs();
};

void tst_Messages::errorBoxFullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << u"''x'' n'est pas une valeur entière valide"_s
                            << u"''x'' n'est pas une valeur entière valide."_s;
    QTest::newRow("full stop") << u"Fin."_s << u"Fin."_s;
    QTest::newRow("comma") << u"a,"_s << u"a,"_s;
    QTest::newRow("slash") << u"a/"_s << u"a/."_s;
    QTest::newRow("empty") << QString() << QString();
}

void tst_Messages::errorBoxFullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(errorBoxText(message), shown);
}

void tst_Messages::dialogs_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("result");
    const QStringList ok{u"OK"_s};
    const QStringList okCancel{u"OK"_s, u"Annuler"_s};
    QTest::newRow("warning") << int(MessageKind::Warning) << u"Avertissement"_s << ok << int(Qt::Key_Return) << true;
    QTest::newRow("error") << int(MessageKind::Error) << u"Erreur"_s << ok << int(Qt::Key_Return) << true;
    QTest::newRow("information") << int(MessageKind::Information) << u"Informations"_s << ok << int(Qt::Key_Return) << true;
    QTest::newRow("confirm, enter") << int(MessageKind::Confirmation) << u"Confirmer"_s << okCancel << int(Qt::Key_Return) << true;
    QTest::newRow("confirm, escape") << int(MessageKind::Confirmation) << u"Confirmer"_s << okCancel << int(Qt::Key_Escape) << false;
}

void tst_Messages::dialogs()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QStringList, buttons);
    QFETCH(int, key);
    QFETCH(bool, result);

    QString seenCaption;
    QStringList seenButtons;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        seenCaption = box->windowTitle();
        for (QAbstractButton *b : box->buttons())
            seenButtons.append(b->text());
        QTest::keyClick(box, Qt::Key(key));
    });
    QCOMPARE(showMessageDialog(MessageKind(kind), u"Fermer ?"_s), result);
    QCOMPARE(seenCaption, caption);
    seenButtons.sort();
    buttons.sort();
    QCOMPARE(seenButtons, buttons);
}

QTEST_MAIN(tst_Messages)
#include "tst_messages.moc"
