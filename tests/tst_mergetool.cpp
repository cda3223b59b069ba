#include "libreoffice.h"
#include "mainwindow.h"
#include "merge.h"
#include "richtextio.h"
#include "testfiles.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

// Runs fusato-merge as a user would, with no display to lean on.
class tst_MergeTool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void run_data();
    void run();
    void markupStaysText();
    void sameLetterAsThePreview_data();
    void sameLetterAsThePreview();
    void windows1252Fields();
    void tooLargeTemplate_data();
    void tooLargeTemplate();
    void memoryFollowsTheTemplate_data();
    void memoryFollowsTheTemplate();

private:
    struct Output
    {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    static Output runTool(const QStringList &arguments);
};

static QString dataFile(const QString &name)
{
    return QStringLiteral(FUSATO_TEST_DATA) + u"/merge/"_s + name;
}

// The plain text of the output, whatever its format; a trailing empty
// paragraph does not count.
static QString textOf(const QByteArray &output, const QString &format)
{
    QString text;
    if (format == u"rtf") {
        QTextDocument document;
        if (!fusato::loadRichText(output, &document))
            return u"<not RTF>"_s;
        text = document.toPlainText();
    } else if (format == u"html") {
        QTextDocument document;
        document.setHtml(QString::fromUtf8(output));
        text = document.toPlainText();
    } else {
        text = QString::fromUtf8(output);
    }
    text.replace(u"\r\n"_s, u"\n"_s);
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// The tool as it is shipped, when the package was unzipped for the tests (on
// Windows, with only the plugins and DLLs the package holds); else the build's.
static QString mergeTool()
{
    const QString package = qEnvironmentVariable("FUSATO_PACKAGE_DIR");
    return package.isEmpty() ? QStringLiteral(FUSATO_MERGE_TOOL) : package + u"/fusato-merge.exe"_s;
}

tst_MergeTool::Output tst_MergeTool::runTool(const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s); // would fail without a display, were it obeyed
    tool.setProcessEnvironment(env);
    tool.start(mergeTool(), arguments);
    Output output;
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit)
        return output;
    output.exitCode = tool.exitCode();
    output.out = tool.readAllStandardOutput();
    output.err = tool.readAllStandardError();
    return output;
}

void tst_MergeTool::run_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("format");   // of the output, when it succeeds
    QTest::addColumn<QString>("merged");   // its text, when it succeeds
    QTest::addColumn<QString>("errorPart"); // part of the message, when it fails

    const QString letter = dataFile(u"lettre.rtf"_s);
    const QString merged = u"Bonjour M. DUPONT,\nCode : £4#"_s;
    QTest::newRow("rtf by default") << QStringList{letter, u"M.;DUPONT"_s} << 0 << u"rtf"_s << merged << QString();
    QTest::newRow("--to rtf") << QStringList{u"--to"_s, u"rtf"_s, letter, u"M.;DUPONT"_s} << 0 << u"rtf"_s << merged
                              << QString();
    QTest::newRow("--to html") << QStringList{u"--to"_s, u"html"_s, letter, u"M.;DUPONT"_s} << 0 << u"html"_s
                               << merged << QString();
    QTest::newRow("--to=text") << QStringList{u"--to=text"_s, letter, u"M.;DUPONT"_s} << 0 << u"text"_s << merged
                               << QString();
    QTest::newRow("option after the operands") << QStringList{letter, u"M.;DUPONT"_s, u"--to"_s, u"text"_s} << 0
                                               << u"text"_s << merged << QString();
    QTest::newRow("default fields") << QStringList{u"--to"_s, u"text"_s, letter} << 0 << u"text"_s
                                    << u"Bonjour Titre Nom,\nCode : Code"_s << QString();
    QTest::newRow("empty field argument") << QStringList{u"--to"_s, u"text"_s, letter, QString()} << 0 << u"text"_s
                                          << u"Bonjour Titre Nom,\nCode : Code"_s << QString();
    QTest::newRow("fields kept as written") << QStringList{u"--to"_s, u"text"_s, letter, u" a ;;x;y;z=1"_s} << 0
                                            << u"text"_s << u"Bonjour  a  ,\nCode : z=1"_s << QString();
#ifndef Q_OS_WIN // where every quote of the command line is a quoting mark
    // Fusato's caller has unquoted the field list: the quotes left are text.
    QTest::newRow("quotes kept as written")
        << QStringList{u"--to"_s, u"text"_s, letter, u"Résidence \"Les Pins\";Paris;;;75001"_s} << 0 << u"text"_s
        << u"Bonjour Résidence \"Les Pins\" Paris,\nCode : 75001"_s << QString();
#endif
    QTest::newRow("plain-text template") << QStringList{u"--to"_s, u"text"_s, dataFile(u"lettre.txt"_s), u"a;b"_s}
                                         << 0 << u"text"_s << u"Madame b\n£99#"_s << QString();
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << QString() << QString() << QString();
    const QString address = dataFile(u"adresse.rtf"_s);
    const QString patient = u"M.;DUPONT;12 rue des Lilas;;75001;Paris;"_s;
    QTest::newRow("--date, lines of blank fields gone")
        << QStringList{u"--to"_s, u"text"_s, u"--date"_s, u"2026-12-16"_s, address, patient} << 0 << u"text"_s
        << u"Paris, le 16 décembre 2026\n\nM. DUPONT\n12 rue des Lilas\n75001 Paris\nLe 16/12/2026"_s << QString();
    QTest::newRow("--date=, in RTF") << QStringList{u"--date=2027-01-01"_s, address, u"M.;DUPONT;;Bât. B;;;0102"_s}
                                     << 0 << u"rtf"_s
                                     << u"Paris, le 1er janvier 2027\n\nM. DUPONT\n\nBât. B\n \nTél : 0102\n"
                                        u"Le 01/01/2027"_s
                                     << QString();

    QTest::newRow("no template") << QStringList() << 2 << QString() << QString() << u"modèle"_s;
    QTest::newRow("unknown format") << QStringList{u"--to"_s, u"pdf"_s, letter} << 2 << QString() << QString()
                                    << u"pdf"_s;
    QTest::newRow("--to without format") << QStringList{letter, u"--to"_s} << 2 << QString() << QString()
                                         << u"--to"_s;
    QTest::newRow("unknown option") << QStringList{u"--vite"_s, letter} << 2 << QString() << QString()
                                    << u"--vite"_s;
    QTest::newRow("no such day") << QStringList{u"--date"_s, u"2026-02-30"_s, letter} << 2 << QString() << QString()
                                 << u"date invalide « 2026-02-30 »"_s;
    QTest::newRow("date not YYYY-MM-DD") << QStringList{u"--date=16/12/2026"_s, letter} << 2 << QString()
                                         << QString() << u"date invalide « 16/12/2026 »"_s;
    QTest::newRow("--date without date") << QStringList{letter, u"--date"_s} << 2 << QString() << QString()
                                         << u"--date"_s;
    QTest::newRow("too many arguments") << QStringList{letter, u"a"_s, u"b"_s} << 2 << QString() << QString()
                                        << u"trop"_s;
    QTest::newRow("missing file") << QStringList{dataFile(u"absent.rtf"_s)} << 1 << QString() << QString()
                                  << u"introuvable"_s;
    QTest::newRow("dash file after --") << QStringList{u"--"_s, u"--help"_s} << 1 << QString() << QString()
                                        << u"introuvable"_s;
    QTest::newRow("folder") << QStringList{QStringLiteral(FUSATO_TEST_DATA)} << 1 << QString() << QString()
                            << u"dossier"_s;
    // A byte-order mark for UTF-8, then a byte that is not: where it stops is said.
    QTest::newRow("undecodable template") << QStringList{dataFile(u"undecodable.txt"_s)} << 1 << QString()
                                          << QString() << u"Erreur au chargement du flux (octet 11)"_s;
}

void tst_MergeTool::run()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, format);
    QFETCH(QString, merged);
    QFETCH(QString, errorPart);

    const Output output = runTool(arguments);
    QCOMPARE(output.exitCode, exitCode);
    if (exitCode != 0) {
        QVERIFY(output.out.isEmpty());
        QVERIFY2(QString::fromUtf8(output.err).contains(errorPart), output.err.constData());
        QVERIFY(QString::fromUtf8(output.err).startsWith(u"fusato-merge : "_s));
        return;
    }
    QVERIFY2(output.err.isEmpty(), output.err.constData());
    if (format.isEmpty()) {
        QVERIFY(output.out.startsWith("Utilisation : fusato-merge"));
        return;
    }
    if (format == u"rtf")
        QVERIFY(output.out.startsWith("{\\rtf1"));
    if (format == u"html")
        QVERIFY(output.out.contains("<html") || output.out.contains("<!DOCTYPE"));
    QCOMPARE(textOf(output.out, format), merged);
}

// A value is text: markup in it must come out as the characters typed, in
// every format, and a word processor must read it so. (A semicolon would
// end the field, so the entity goes without one, as lenient readers take it.)
void tst_MergeTool::markupStaysText()
{
    const QString template_ = dataFile(u"balises.txt"_s);
    const QString fields = u"{\\b x};\\par;<b>y</b>;&amp"_s;
    const QString literal = u"{\\b x}|\\par|<b>y</b>|&amp"_s;
    for (const QString &format : {u"rtf"_s, u"html"_s, u"text"_s}) {
        const Output output = runTool({u"--to"_s, format, template_, fields});
        QCOMPARE(output.exitCode, 0);
        QCOMPARE(textOf(output.out, format), literal);
    }
    const Output rtf = runTool({template_, fields});
    const fusato::test::ConversionResult read =
        fusato::test::convertRtfWithLibreOffice(rtf.out, u"txt:Text (encoded):UTF8"_s);
    QVERIFY2(read, qPrintable(read.errorMessage));
    QString text = QString::fromUtf8(read.output);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QCOMPARE(text.trimmed(), literal);
}

void tst_MergeTool::sameLetterAsThePreview_data()
{
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QString>("fields");
    QTest::newRow("RTF template") << dataFile(u"lettre.rtf"_s) << u"M.;DUPONT;Jean"_s;
    QTest::newRow("RTF template, lists, a table") << dataFile(u"courrier.rtf"_s) << u"Mme;MARTIN;Claire;3 rue Haute"_s;
    // Its text has no font of its own: it takes the editors'.
    QTest::newRow("plain-text template") << dataFile(u"lettre.txt"_s) << u"a;b"_s;
    QTest::newRow("dates, lines of blank fields") << dataFile(u"adresse.rtf"_s) << u"M.;DUPONT;;Bât. B;;Paris;"_s;
}

// One merge, whichever way it is asked for: fusato-merge writes the bytes
// that the window's preview puts on the clipboard, in RTF and in HTML, on
// the same day.
void tst_MergeTool::sameLetterAsThePreview()
{
    QFETCH(QString, templateFile);
    QFETCH(QString, fields);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(fusato::test::writeBytes(directory.filePath(u"fusato_1.rtf"_s), fusato::test::readBytes(templateFile)));
    QGuiApplication::clipboard()->clear();
    TForm1::Startup startup;
    startup.fieldArgument = fields;
    startup.settingsFile = directory.filePath(u"fusato.INI"_s);
    startup.templateDirectory = directory.path();
    fusato::setLetterDate(QDate(2026, 12, 16));
    auto window = std::make_unique<TForm1>(startup);
    window->show(); // loads the template and previews it
    QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(u"text/rtf"_s));
    const QByteArray previewRtf = QGuiApplication::clipboard()->mimeData()->data(u"text/rtf"_s);
    const QString previewHtml = QGuiApplication::clipboard()->mimeData()->html();
    window.reset();
    fusato::setLetterDate(QDate());

    const QString day = u"--date=2026-12-16"_s;
    const Output rtf = runTool({u"--to"_s, u"rtf"_s, day, templateFile, fields});
    QCOMPARE(rtf.exitCode, 0);
    QCOMPARE(rtf.out, previewRtf);
    const Output html = runTool({u"--to"_s, u"html"_s, day, templateFile, fields});
    QCOMPARE(html.exitCode, 0);
    QCOMPARE(QString::fromUtf8(html.out), previewHtml);
}

// A host that passes Windows-1252 (or Latin-1) bytes keeps its accents.
void tst_MergeTool::windows1252Fields()
{
#ifdef Q_OS_WIN
    QSKIP("Windows hands the program its command line as UTF-16");
#else
    QProcess shell;
    shell.start(u"/bin/sh"_s, {u"-c"_s, u"exec \"$0\" --to text \"$1\" \"$(printf 'R\\351sidence \\200;\\340 Paris')\""_s,
                               QStringLiteral(FUSATO_MERGE_TOOL), dataFile(u"lettre.rtf"_s)});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(textOf(shell.readAllStandardOutput(), u"text"_s), u"Bonjour Résidence € à Paris,\nCode : £4#"_s);
#endif
}

// Refused before it is read, with the reason: never an abort for lack of memory.
void tst_MergeTool::tooLargeTemplate_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("file one byte over") << u"file"_s;
#ifdef Q_OS_UNIX
    // A device tells no size and never ends.
    QTest::newRow("endless device") << u"/dev/zero"_s;
#endif
}

void tst_MergeTool::tooLargeTemplate()
{
    QFETCH(QString, source);
    QTemporaryDir directory;
    QString path = source;
    if (source == u"file") {
        path = directory.filePath(u"énorme.rtf"_s);
        QVERIFY(fusato::test::writeBytes(path, "{\\rtf1\\ansi Bonjour \\'a3" "0#}"));
        QVERIFY(QFile::resize(path, qint64(64) * 1024 * 1024 + 1)); // sparse
    }
    const Output output = runTool({u"--to"_s, u"text"_s, path});
    QCOMPARE(output.exitCode, 1);
    QVERIFY(output.out.isEmpty());
    QCOMPARE(QString::fromUtf8(output.err).trimmed(),
             u"fusato-merge : impossible de lire « %1 » : Fichier trop volumineux pour un modèle (plus de 64 Mo)"_s
                 .arg(path));
}

#ifdef Q_OS_UNIX
// The peak resident memory of one run of fusato-merge, in bytes; -1 when it
// did not end well.
static qint64 peakMemory(const QStringList &arguments)
{
    std::vector<QByteArray> store{QByteArrayLiteral(FUSATO_MERGE_TOOL)};
    for (const QString &argument : arguments)
        store.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : store)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return qint64(usage.ru_maxrss) * 1024;
}
#endif

// Templates of about 4 MB, as a practice would never write but might
// paste: lines of plain text, and RTF paragraphs in several formats, with a
// placeholder a line as in a letter.
static QByteArray largeTemplate(bool rtf)
{
    QByteArray bytes = rtf ? "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Tahoma;}{\\f1 Arial;}}"
                             "{\\colortbl;\\red255\\green0\\blue0;}\\pard\\f0\\fs16 "
                           : "";
    for (int line = 0; bytes.size() < 4 * 1024 * 1024; ++line) {
        const QByteArray number = QByteArray::number(line % 7);
        if (rtf) {
            bytes += "\\b Examen clinique du \\'a3" + number + "#\\b0 , \\i\\cf1 tension art\\'e9rielle "
                     "normale\\i0\\cf0 , \\f1 sans particularit\\'e9\\f0\\par\r\n";
        } else {
            bytes += "Examen clinique du \xa3" + number + "#, tension art\xe9rielle normale, sans "
                     "particularit\xe9.\r\n";
        }
    }
    if (rtf)
        bytes += "}";
    return bytes;
}

void tst_MergeTool::memoryFollowsTheTemplate_data()
{
    QTest::addColumn<bool>("rtf");
    QTest::newRow("plain text") << false;
    QTest::newRow("RTF") << true;
}

// What the merge holds grows with the template, at most ten times its size
// beyond what the program takes anyway.
void tst_MergeTool::memoryFollowsTheTemplate()
{
#ifndef Q_OS_UNIX
    QSKIP("the peak memory of a child is read with wait4");
#else
    QFETCH(bool, rtf);
    QTemporaryDir directory;
    const QString small = directory.filePath(u"petit.rtf"_s);
    const QString large = directory.filePath(u"grand.rtf"_s);
    QVERIFY(fusato::test::writeBytes(small, "{\\rtf1\\ansi Bonjour \\'a3" "0#}"));
    const QByteArray bytes = largeTemplate(rtf);
    QVERIFY(fusato::test::writeBytes(large, bytes));
    const qint64 base = peakMemory({u"--to"_s, u"text"_s, small});
    const qint64 peak = peakMemory({u"--to"_s, u"text"_s, large});
    QVERIFY(base > 0);
    QVERIFY(peak > 0);
    const double times = double(peak - base) / double(bytes.size());
    QVERIFY2(times <= 10, qPrintable(u"%1 times the template's size"_s.arg(times, 0, 'f', 1)));
#endif
}

QTEST_MAIN(tst_MergeTool)
#include "tst_mergetool.moc"
