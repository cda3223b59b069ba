/*
 * Tests for the message helpers. errorBoxText must end a message with a full stop unless it
 * already ends in one or a comma, and must leave an empty message empty. For each MessageKind,
 * showMessageDialog must show exactly one box with the expected caption and buttons, and return
 * the answer given by the key pressed.
 */
#include "messages.h"
#include "testdialogs.h"

#include <QApplication>
#include <QTest>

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
    // A slash is not taken as an ending, so a full stop is still added.
    QTest::newRow("slash") << u"a/"_s << u"a/."_s;
    // An empty message stays empty rather than becoming a lone full stop.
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
    // The kind is stored as an int and cast back to MessageKind in dialogs().
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("result");
    const QStringList ok{u"OK"_s};
    const QStringList okCancel{u"OK"_s, u"Annuler"_s};
    QTest::newRow("warning") << int(MessageKind::Warning) << u"Avertissement"_s << ok << u"Return"_s << true;
    QTest::newRow("error") << int(MessageKind::Error) << u"Erreur"_s << ok << u"Return"_s << true;
    QTest::newRow("information") << int(MessageKind::Information) << u"Informations"_s << ok << u"Return"_s << true;
    QTest::newRow("confirm, enter") << int(MessageKind::Confirmation) << u"Confirmer"_s << okCancel << u"Return"_s << true;
    QTest::newRow("confirm, escape") << int(MessageKind::Confirmation) << u"Confirmer"_s << okCancel << u"Escape"_s << false;
}

void tst_Messages::dialogs()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QStringList, buttons);
    QFETCH(QString, answer);
    QFETCH(bool, result);

    // Starts as the opposite of the expected result, so the check fails if the lambda never
    // assigns it.
    bool answered = !result;
    const QList<test::Box> boxes = test::boxesDuring(
        [&] { answered = showMessageDialog(MessageKind(kind), u"Fermer ?"_s); }, answer);
    QCOMPARE(answered, result);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().caption, caption);
    QStringList seenButtons = boxes.first().buttons;
    // Both lists are sorted first, so only the set of button labels is compared, not their order.
    seenButtons.sort();
    buttons.sort();
    QCOMPARE(seenButtons, buttons);
}

QTEST_MAIN(tst_Messages)
#include "tst_messages.moc"
