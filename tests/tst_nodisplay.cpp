// The programs started where no display can be reached (no DISPLAY, or an
// X server that has gone): each says so on standard error and ends with
// status 1, never with an abort and its core dump.

#include "clipboardtransfer.h"
#include "xvfbserver.h"

#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_NoDisplay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void endsWithAMessage_data();
    void endsWithAMessage();

private:
    QString m_goneDisplay;
};

void tst_NoDisplay::initTestCase()
{
    // A display that answered a moment ago, as when the session ends.
    XvfbServer server;
    const fusato::Outcome started = server.start({u"640x480x24"_s});
    QVERIFY2(started, qPrintable(started.errorMessage));
    m_goneDisplay = server.display();
    QVERIFY(server.stop());
}

void tst_NoDisplay::endsWithAMessage_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("displayGone"); // else no DISPLAY at all

    QMimeData data;
    data.setText(u"Bonjour M. DUPONT"_s);
    const QByteArray payload = fusato::packMimeData(data);
    for (const bool gone : {false, true}) {
        const char *where = gone ? "display gone" : "no DISPLAY";
        QTest::addRow("fusato, %s", where) << QStringLiteral(FUSATO_EXECUTABLE) << QStringList{u"M.;DUPONT"_s}
                                           << QByteArray() << gone;
        QTest::addRow("keeper, %s", where) << QStringLiteral(FUSATO_CLIPBOARD_KEEPER) << QStringList{u"4194305"_s}
                                           << payload << gone;
    }
}

void tst_NoDisplay::endsWithAMessage()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(bool, displayGone);

    QTemporaryDir dir; // where a core dump would land
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    if (displayGone)
        env.insert(u"DISPLAY"_s, m_goneDisplay);
    else
        env.remove(u"DISPLAY"_s);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.start(program, arguments);
    QVERIFY(process.waitForStarted(30000));
    process.write(input);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));

    const QString said = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString name = QFileInfo(program).fileName();
    QVERIFY2(said.contains(name + u" : démarrage impossible, aucun affichage n'a pu être ouvert."_s),
             qPrintable(said));
}

QTEST_GUILESS_MAIN(tst_NoDisplay)
#include "tst_nodisplay.moc"
