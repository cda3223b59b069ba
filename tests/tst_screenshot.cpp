// Shows the real window, in its style and in French, on a virtual X display of
// its own, and keeps pictures of it in the build folder for review:
// fusato-window.png (the preview selected whole, as after a preview, its
// highlighted words as they are, the template and the preview with the
// addressee in a text box and a footnote), fusato-menu.png, fusato-fonts.png,
// fusato-tabs.png (four long page titles, wrapped on two rows),
// fusato-message.png, fusato-focus.png (each stop of Tab, without and with
// the focus), fusato-logo.png (page 1, whose template opens with a logo
// drawn as a vector metafile), fusato-lists.png (a template's lists in the
// editor and the preview: a list from 3, a roman sub-list from III, the list
// going on at 5, a hyphen bullet), and fusato-window-2x.png drawn at twice
// the size.
//
// The test starts Xvfb itself, then runs this same program again on that
// display to show the window and take the pictures.

#include "completingcombobox.h"
#include "fieldtable.h"
#include "mainwindow.h"
#include "messages.h"
#include "pagecontrol.h"
#include "richedit.h"
#include "rtfreader.h"
#include "settings.h"
#include "stylemanager.h"
#include "testmetafiles.h"
#include "testcarriedgroups.h"
#include "translations.h"
#include "valuelisteditor.h"
#include "xvfbserver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

static constexpr char kChildVariable[] = "FUSATO_SCREENSHOT_OUTPUT";

static QStringList shotNames()
{
    return {u"fusato-window.png"_s,  u"fusato-menu.png"_s, u"fusato-fonts.png"_s, u"fusato-tabs.png"_s,
            u"fusato-message.png"_s, u"fusato-focus.png"_s, u"fusato-logo.png"_s,  u"fusato-lists.png"_s};
}

// The window once more at twice the size, as on a high-density screen.
static const QString kHighDensityShot = u"fusato-window-2x.png"_s;

// --- The child: the window on the virtual display ---------------------------

static void settle(int ms = 150)
{
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

static bool grabScreen(const QRect &area, const QString &path)
{
    const QPixmap pixmap = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                        area.width(), area.height());
    return pixmap.save(path, "PNG");
}

// The addressee in a text box on a line of its own, on the right, and a
// footnote after "bilan", as a template written in Word carries them.
static void addCarriedGroups(fusato::RichEdit *editor, const QString &addressee)
{
    using namespace fusato;
    QTextCursor cursor(editor->document());
    cursor.insertBlock();
    cursor.movePosition(QTextCursor::PreviousBlock);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    cursor.setBlockFormat(right);
    test::insertCarried(cursor, {CarriedGroupKind::TextBox, "{\\shp}", addressee, {}});
    cursor = editor->document()->find(u"bilan"_s);
    cursor.clearSelection();
    QTextCharFormat raised = cursor.charFormat();
    raised.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    test::insertCarried(cursor, {CarriedGroupKind::Footnote, "\\chftn", u"À jeun, le matin."_s, u"1"_s}, raised);
}

static void fillSampleContent(TForm1 &window)
{
    window.ValueListEditor1->fieldTable().setEntries(
        fusato::fieldEntries(u"M.;DUPONT;Jean;12 rue des Lilas;75001;Paris;0102030405"_s));

    auto *editor = window.findChild<fusato::RichEdit *>(u"RichEdit4"_s);
    auto *preview = window.findChild<fusato::RichEdit *>(u"RichEdit44"_s);
    editor->setHtml(u"<p>Cher confrère,</p><p>Je vous adresse <b>£0# £1#</b>, né le …</p>"
                    "<ul><li>examen clinique</li><li>bilan</li></ul><p>Bien confraternellement.</p>"_s);
    preview->setHtml(u"<p>Cher confrère,</p><p>Je vous adresse <b>M. DUPONT</b>, né le …</p>"
                     "<ul><li><span style=\"background:#ffff00\">examen clinique</span></li>"
                     "<li><span style=\"color:#ffffff;background:#1e40c8\">bilan</span></li></ul>"
                     "<p>Bien confraternellement.</p>"_s);
    addCarriedGroups(editor, u"£0# £2# £1#\n£3#\n£4# £5#"_s);
    addCarriedGroups(preview, u"M. Jean DUPONT\n12 rue des Lilas\n75001 Paris"_s);
    preview->selectAll();
    window.PageControl1->setTabText(0, u"Courrier"_s);
    window.PageControl1->setTabText(1, u"Ordonnance"_s);
    editor->setFocus();
    editor->setTextCursor(editor->document()->find(u"Cher"_s));
}

// Each stop of Tab, in its order, as it looks without the focus (left) and
// with it (right): its top left corner, where every control shows it.
static QImage focusPicture(TForm1 &window)
{
    const QStringList stops{u"ValueListEditor1"_s, u"RichEdit4"_s, u"RichEdit44"_s, u"btn_copy"_s, u"btn_save"_s,
                            u"btn_visu"_s, u"Button2"_s, u"ComboBox1"_s, u"Polices"_s};
    constexpr int kMargin = 4;
    const QSize cell(300, 120);
    QImage picture(2 * cell.width() + 3 * kMargin, int(stops.size()) * (cell.height() + kMargin) + kMargin,
                   QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (qsizetype i = 0; i < stops.size(); ++i) {
        auto *control = window.findChild<QWidget *>(stops.at(i));
        if (!control)
            return {};
        const QRect around(control->mapToGlobal(QPoint(-kMargin, -kMargin)),
                           control->size().grownBy(QMargins(kMargin, kMargin, kMargin, kMargin)).boundedTo(cell));
        QWidget *elsewhere = stops.at(i) == u"Button2" ? window.btn_copy : window.Button2;
        for (const bool focused : {false, true}) {
            (focused ? control : elsewhere)->setFocus(Qt::TabFocusReason);
            settle();
            const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, around.x(), around.y(),
                                                                              around.width(), around.height());
            painter.drawPixmap(kMargin + (focused ? cell.width() + kMargin : 0),
                               kMargin + int(i) * (cell.height() + kMargin), shot);
        }
    }
    return picture;
}

// A letterhead whose logo is a vector WMF: a blue band, a red disc, a
// black frame and white text on the band.
static QByteArray logoTemplate()
{
    using fusato::test::words;
    const auto colour = [](QRgb rgb) { return fusato::test::ints({qBlue(rgb) << 16 | qGreen(rgb) << 8 | qRed(rgb)}); };
    fusato::test::WmfBuilder logo;
    logo.record(0x020B, words({0, 0})).record(0x020C, words({1000, 3000})) // window 3000 x 1000
        .record(0x02FC, words({0}) + colour(qRgb(30, 64, 200)) + words({0})).record(0x012D, words({0}))
        .record(0x02FA, words({5, 0, 0}) + colour(0)).record(0x012D, words({1}))
        .record(0x041B, words({800, 3000, 200, 0}))
        .record(0x02FC, words({0}) + colour(qRgb(220, 20, 20)) + words({0})).record(0x012D, words({2}))
        .record(0x0418, words({1000, 1000, 0, 0}))
        .record(0x02FA, words({0, 40, 0}) + colour(0)).record(0x012D, words({3}))
        .record(0x02FC, words({1}) + colour(0) + words({0})).record(0x012D, words({4}))
        .record(0x061C, words({200, 200, 980, 2980, 20, 20}))
        .record(0x02FB, words({-360, 0, 0, 0, 700}) + QByteArray(8, '\0') + QByteArray("DejaVu Sans").leftJustified(32, '\0'))
        .record(0x012D, words({5})).record(0x0102, words({1})).record(0x0209, colour(qRgb(255, 255, 255)))
        .record(0x012E, words({24})).record(0x0521, words({7}) + QByteArray("CABINET", 8) + words({640, 1100})); // padded to a word
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 {\\pict\\wmetafile8\\picwgoal3600\\pichgoal1200\r\n"
           + fusato::test::hexLines(logo.bytes()) + "}\\par Cabinet du Dr Martin\\par 12 rue des Lilas, 75001 Paris\\par}";
}

// Pixels of the logo's red disc.
static int redPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
        }
    }
    return count;
}

static int runChild(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QDir output(qEnvironmentVariable(kChildVariable));
    fusato::installQtTranslations(app);
    fusato::applyStyle(app, QString::fromUtf16(fusato::kDefaultStyleName));

    // A program directory of its own, whose settings show page 4.
    QTemporaryDir programDir;
    const QString settings = programDir.filePath(u"fusato.INI"_s);
    if (!fusato::WriteSettingInteger(u"OPTIONS"_s, u"TAB"_s, 3, settings))
        return 3;
    QFile letterhead(programDir.filePath(u"fusato_1.rtf"_s));
    if (!letterhead.open(QIODevice::WriteOnly) || letterhead.write(logoTemplate()) < 0)
        return 3;
    letterhead.close();
    TForm1::Startup startup;
    startup.fieldArgument = u"M.;DUPONT;Jean;12 rue des Lilas;75001;Paris;0102030405"_s;
    startup.settingsFile = settings;
    startup.templateDirectory = programDir.path();
    TForm1 window(startup);
    window.move(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    // Page 4's controls are made once it shows.
    fillSampleContent(window);
    window.activateWindow();
    settle(400);
    window.updateActionStates();
    settle();
    const QRect area = window.frameGeometry();
    const QStringList names = shotNames();
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        return grabScreen(area, output.filePath(kHighDensityShot)) ? 0 : 1;
    bool ok = grabScreen(area, output.filePath(names[0]));

    // The tools menu, opened from the menu bar, its last entry highlighted.
    QMenuBar *bar = window.MainMenu1;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(window.oUTILS1->menuAction()).center());
    settle(300);
    window.oUTILS1->setActiveAction(window.Lignedecommandestandard1->menuAction());
    settle(300);
    ok = grabScreen(area, output.filePath(names[1])) && ok;
    window.oUTILS1->hide();
    settle();

    // The font list open.
    window.Polices->showPopup();
    settle(300);
    ok = grabScreen(area, output.filePath(names[2])) && ok;
    window.Polices->hidePopup();
    settle();

    // Four titles of 32 to 38 characters: the tabs take two rows.
    const QStringList titles{u"Compte rendu de consultation ORL"_s, u"Courrier au médecin traitant, suivi"_s,
                             u"Certificat médical d'aptitude au sport"_s, u"Ordonnance de kinésithérapie, bilan"_s};
    QStringList designed;
    for (int i = 0; i < 4; ++i) {
        designed << window.PageControl1->tabText(i);
        window.PageControl1->setTabText(i, titles.at(i));
    }
    settle(300);
    ok = grabScreen(area, output.filePath(names[3])) && ok;
    if (const int rows = window.PageControl1->multiRowTabBar()->rowCount(); rows != 2) {
        qWarning("the long titles take %d rows", rows);
        ok = false;
    }
    for (int i = 0; i < 4; ++i)
        window.PageControl1->setTabText(i, designed.at(i));
    settle();

    // Page 1, its template opening with the logo.
    window.PageControl1->setCurrentIndex(0);
    settle(400);
    ok = grabScreen(area, output.filePath(names[6])) && ok;
    window.PageControl1->setCurrentIndex(3);
    settle();

    const QImage focus = focusPicture(window);
    ok = !focus.isNull() && focus.save(output.filePath(names[5]), "PNG") && ok;

    // A template's lists, and their preview, with the letter's labels.
    QFile lists(QStringLiteral(FUSATO_TEST_DATA "/rtf/lists.rtf"));
    auto *editor = window.findChild<fusato::RichEdit *>(u"RichEdit4"_s);
    if (!lists.open(QIODevice::ReadOnly) || !fusato::readRtf(lists.readAll(), editor->document()))
        return 4;
    window.visu4Execute();
    editor->setFocus();
    editor->moveCursor(QTextCursor::Start);
    settle(300);
    ok = grabScreen(area, output.filePath(names[7])) && ok;

    // A message box over the window.
    QTimer::singleShot(400, &app, [&] {
        QWidget *box = QApplication::activeModalWidget();
        ok = grabScreen(QGuiApplication::primaryScreen()->geometry(), output.filePath(names[4])) && ok;
        if (box)
            box->close();
    });
    fusato::showMessageDialog(fusato::MessageKind::Confirmation, u"Fermer ?"_s);
    return ok ? 0 : 1;
}

// --- The test: a display of its own, then the child on it --------------------

class tst_Screenshot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowPictures();
};

// A picture with next to no colours is blank or nearly so.
static int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

void tst_Screenshot::windowPictures()
{
    XvfbServer server;
    // Screen 1 is large enough for the window at twice the size.
    if (const fusato::Outcome started = server.start({u"1280x800x24"_s, u"2400x1200x24"_s}); !started) {
        if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty())
            QSKIP(qPrintable(started.errorMessage));
        QFAIL(qPrintable(started.errorMessage));
    }

    const QString outputDir = QCoreApplication::applicationDirPath();
    QStringList pictures = shotNames();
    pictures << kHighDensityShot;
    for (const QString &name : std::as_const(pictures))
        QFile::remove(QDir(outputDir).filePath(name));

    auto runChild = [&](bool highDensity) {
        QProcess child;
        QProcessEnvironment env = server.environment();
        env.insert(u"DISPLAY"_s, server.display() + (highDensity ? u".1"_s : u".0"_s));
        env.insert(QString::fromLatin1(kChildVariable), outputDir);
        if (highDensity)
            env.insert(u"QT_SCALE_FACTOR"_s, u"2"_s);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        return child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit
               && child.exitCode() == 0;
    };
    QVERIFY2(runChild(false), "the window did not take its pictures");
    QVERIFY2(runChild(true), "the window did not take its picture at twice the size");

    const QImage large(QDir(outputDir).filePath(kHighDensityShot));
    QVERIFY(!large.isNull());
    QVERIFY2(large.width() >= 2 * 1101 && large.height() >= 2 * 511, "not drawn at twice the size");
    QVERIFY(distinctColours(large) > 50);

    for (const QString &name : shotNames()) {
        const QString path = QDir(outputDir).filePath(name);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QVERIFY2(image.width() >= 600 && image.height() >= 400, qPrintable(name));
        QVERIFY2(distinctColours(image) > 50, qPrintable(name + u" looks blank"_s));
        qInfo("Picture of the window: %s", qPrintable(QDir::toNativeSeparators(path)));
    }
    // The logo is drawn in the template editor and its preview, not grey.
    QVERIFY2(redPixels(QImage(QDir(outputDir).filePath(u"fusato-logo.png"_s))) > 500, "the logo is not drawn");
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    tst_Screenshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenshot.moc"
