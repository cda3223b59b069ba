// Start-up of Fusato, the figure users feel dozens of times a day: from its
// start to the moment its window is shown and the clipboard holds the merged
// preview (four stored templates previewed), with the peak memory. Beside it,
// measured in the same run, a bare Qt Widgets program that shows one window
// with one QTextEdit and puts a text on the clipboard.

#include "rtfwriter.h"
#include "startupprobe.h"
#ifndef Q_OS_WIN
#include "xvfbserver.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

static constexpr int kRuns = 15;
static const char kFieldArgument[] = "M.;DUPONT;Jean;12 rue des Lilas;75001;Paris;0102030405";

// A letter as the practice writes them: a heading, a few formatted
// paragraphs with placeholders, a bulleted list.
static QByteArray letterRtf(int page)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat body;
    body.setFontFamilies({u"Arial"_s});
    body.setFontPointSize(10);
    QTextCharFormat heading = body;
    heading.setFontWeight(QFont::Bold);
    heading.setFontPointSize(14);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    cursor.insertText(u"Docteur Martin, médecine générale — courrier %1"_s.arg(page), heading);
    cursor.insertBlock(QTextBlockFormat());
    for (int i = 0; i < 12; ++i) {
        cursor.insertText(u"£0# £1# £2#, demeurant £3# à £5#, a été reçu(e) ce jour. "_s, body);
        QTextCharFormat emphasis = body;
        emphasis.setFontItalic(true);
        cursor.insertText(u"Examen clinique sans particularité, tension artérielle normale. "_s, emphasis);
        cursor.insertBlock();
    }
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    bullets.setIndent(0);
    cursor.insertList(bullets);
    cursor.insertText(u"Bilan sanguin complet"_s, body);
    cursor.insertBlock();
    cursor.insertText(u"Électrocardiogramme"_s, body);
    return fusato::writeRtf(document);
}

// On Windows the program's folder holds the runtime it loads, as installed:
// the DLLs, qt.conf, the plugins and the translations beside the benchmark.
static bool copyRuntime(const QString &programDir)
{
#ifdef Q_OS_WIN
    const QDir runtime(QCoreApplication::applicationDirPath());
    QDirIterator it(runtime.path(), {u"*.dll"_s, u"qt.conf"_s, u"*.qm"_s}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = runtime.relativeFilePath(it.next());
        const QString target = QDir(programDir).filePath(relative);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(it.filePath(), target))
            return false;
    }
#else
    Q_UNUSED(programDir);
#endif
    return true;
}

struct Figures
{
    double ms = 0;
    double rssKb = 0;
    double cpuMs = 0;
};

int main(int argc, char *argv[])
{
    // The letters are built offscreen; the programs measured get the X display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qunsetenv("QT_QPA_PLATFORM");

    QTemporaryDir programDir;
    // The programs' paths, or on Windows their names beside the benchmark.
    const QDir here(QCoreApplication::applicationDirPath());
    const QString built = here.filePath(QStringLiteral(FUSATO_EXECUTABLE));
    const QString fusato = programDir.filePath(QFileInfo(built).fileName());
    if (!QFile::copy(built, fusato) || !copyRuntime(programDir.path())) {
        std::fprintf(stderr, "cannot copy the fusato executable\n");
        return 1;
    }
    for (int page = 1; page <= 4; ++page) {
        QFile file(programDir.filePath(u"fusato_%1.rtf"_s.arg(page)));
        if (!file.open(QIODevice::WriteOnly) || file.write(letterRtf(page)) < 0) {
            std::fprintf(stderr, "cannot write the templates\n");
            return 1;
        }
    }

    QString display;
#ifndef Q_OS_WIN
    XvfbServer xvfb;
    const MeasuringDisplay measuring = measuringDisplay(xvfb);
    if (!measuring) {
        std::fprintf(stderr, "cannot start Xvfb: %s\n", qPrintable(measuring.errorMessage));
        return 1;
    }
    display = measuring.display;
#endif

    const struct Program { const char *name; QString path; QStringList arguments; } programs[] = {
        { "bare Qt window", here.filePath(QStringLiteral(BARE_EXECUTABLE)), {} },
        { "fusato", fusato, { QString::fromUtf8(kFieldArgument) } },
    };
    std::vector<double> ms[2], rss[2], cpu[2];
    // Warm the file cache and the font cache once, then alternate.
    for (const Program &p : programs)
        probeStartup(display, p.path, p.arguments, 20000);
    for (int run = 0; run < kRuns; ++run) {
        for (int i = 0; i < 2; ++i) {
            const StartupSample s = probeStartup(display, programs[i].path, programs[i].arguments, 20000);
            if (!s.ok) {
                std::fprintf(stderr, "%s: %s\n", programs[i].name, qPrintable(s.error));
                return 1;
            }
            ms[i].push_back(s.readyMs);
            rss[i].push_back(double(s.peakRssKb));
            cpu[i].push_back(s.cpuMs);
        }
    }

    Figures f[2];
    for (int i = 0; i < 2; ++i)
        f[i] = { median(ms[i]), median(rss[i]), median(cpu[i]) };
    std::printf("start-up to window shown and clipboard filled, median of %d runs\n", kRuns);
    for (int i = 0; i < 2; ++i)
        std::printf("  %-16s %8.1f ms   peak RSS %8.1f MB   processor %8.1f ms\n", programs[i].name, f[i].ms,
                    f[i].rssKb / 1024.0, f[i].cpuMs);
    std::printf("ratio fusato / bare: time %.2fx, memory %.2fx (goal: 1.3x or less)\n",
                f[1].ms / f[0].ms, f[1].rssKb / f[0].rssKb);
    // Wall time grows with the machine's load; processor time much less so.
    std::printf("ratio fusato / bare: processor time %.2fx\n", f[1].cpuMs / f[0].cpuMs);
    return 0;
}
