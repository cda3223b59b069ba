// Large templates, timed as whole processes beside `unrtf --text` reading the
// same files in the same run: Fusato's start-up with 5 MB templates (plain
// text, and RTF with 30 000 paragraphs) to the moment its window is shown and
// the clipboard holds the letter, and `fusato-merge --to text`. Then the peak
// memory of fusato-merge against the template's size, up to a template of
// about 47 MB, and what it says of a template over the size limit when its
// address space is held to 2 GB.
//
//   bench_templates [--runs N] [--before DIR]
//
// --before DIR also measures DIR/fusato and DIR/fusato-merge (an earlier
// build) in the same run, for a before-and-after comparison.

#include "startupprobe.h"
#include "xvfbserver.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

static const char kFieldArgument[] = "M.;DUPONT;Jean;12 rue des Lilas;75001;Paris;0102030405";
static constexpr int kStartupTimeoutMs = 120000;
static constexpr rlim_t kAddressSpaceLimit = rlim_t(2) << 30;

// Words of a practice's letters, accents included, in Windows-1252.
static const char *const kWords[] = {
    "patient", "examen", "clinique", "tension", "art\xe9rielle", "normale", "m\xe9""decin",
    "traitement", "bilan", "sanguin", "\xe9lectrocardiogramme", "courrier", "re\xe7u",
    "ce", "jour", "sans", "particularit\xe9", "suivi", "r\xe9gulier", "conseill\xe9",
};
static constexpr int kWordCount = int(std::size(kWords));

// Plain text of about `size` bytes: lines of a letter with placeholders,
// ended by CR LF, as a template saved from a text editor.
static QByteArray plainTemplate(qsizetype size)
{
    QByteArray text;
    text.reserve(size + 200);
    for (int line = 0; text.size() < size; ++line) {
        text += "Le ";
        for (int w = 0; w < 9; ++w) {
            text += kWords[(line * 7 + w * 3) % kWordCount];
            text += ' ';
        }
        text += "\xa3" "0# \xa3" "1# \xa3" "2#, \xa3" + QByteArray::number(line % 7) + "#.\r\n";
    }
    return text;
}

// RTF of `paragraphs` paragraphs as the rich edit control writes them: runs
// in bold, in italic red and in another font, each with a placeholder, and
// accents as \'xx escapes. 30 000 paragraphs make about 5 MB.
static QByteArray richTemplate(int paragraphs)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1036"
                     "{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n"
                     "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                     "\\viewkind4\\uc1\\pard\\f0\\fs16\\lang1036 ";
    auto words = [](int seed) {
        QByteArray run;
        for (int w = 0; w < 4; ++w) {
            for (const char *c = kWords[(seed + w * 3) % kWordCount]; *c; ++c) {
                if (uchar(*c) >= 0x80)
                    run += "\\'" + QByteArray::number(uchar(*c), 16);
                else
                    run += *c;
            }
            run += ' ';
        }
        return run;
    };
    for (int p = 0; p < paragraphs; ++p) {
        rtf += "\\b " + words(p) + "\\'a3" + QByteArray::number(p % 7) + "#\\b0  ";
        rtf += "\\i\\cf1 " + words(p + 1) + "\\'a3" "1#\\i0\\cf0  ";
        rtf += "\\f1 " + words(p + 2) + "\\'a3" "2#\\f0\\par\r\n";
    }
    rtf += "}\r\n";
    return rtf;
}

static bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct ProcessRun
{
    bool ok = false;    // exited with status 0
    double ms = 0;      // wall clock, fork to exit
    double peakMb = 0;  // peak resident set
    int status = 0;     // exit status, or -signal
    QByteArray errors;  // its standard error
};

// Runs a program to its end, its output thrown away and its error kept.
static ProcessRun runProcess(const QString &program, const QStringList &arguments, rlim_t addressSpace = 0)
{
    const ExecArguments exec(program, arguments);

    FILE *errorFile = std::tmpfile();
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(fileno(errorFile), STDERR_FILENO);
        if (addressSpace) {
            const rlimit limit{addressSpace, addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(exec.argv()[0], exec.argv());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    ProcessRun run;
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.peakMb = double(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    run.ok = run.status == 0;
    std::rewind(errorFile);
    char chunk[4096];
    while (const size_t n = std::fread(chunk, 1, sizeof chunk, errorFile))
        run.errors.append(chunk, qsizetype(n));
    std::fclose(errorFile);
    return run;
}

static double megabytes(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

struct Case
{
    const char *name;
    QStringList files; // the templates, fusato_1.rtf on
};

struct Timing
{
    double ms = 0;
    double peakMb = 0;
    QString error;
};

// `unrtf --text` over each file in turn: the floor.
static double unrtfFloor(const QStringList &files, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        double ms = 0;
        for (const QString &file : files)
            ms += runProcess(u"/usr/bin/unrtf"_s, {u"--text"_s, file}).ms;
        times.push_back(ms);
    }
    return median(times);
}

static Timing startupTime(const QString &display, const QString &programDir, int runs)
{
    std::vector<double> times, peaks;
    for (int run = 0; run < runs; ++run) {
        const StartupSample s = probeStartup(display, QDir(programDir).filePath(u"fusato"_s),
                                             {QString::fromUtf8(kFieldArgument)}, kStartupTimeoutMs);
        if (!s.ok)
            return {0, 0, s.error};
        times.push_back(s.readyMs);
        peaks.push_back(double(s.peakRssKb) / 1024.0);
    }
    return {median(times), median(peaks), {}};
}

static Timing mergeTime(const QString &mergeTool, const QString &file, int runs)
{
    std::vector<double> times, peaks;
    for (int run = 0; run < runs; ++run) {
        const ProcessRun r = runProcess(mergeTool, {u"--to"_s, u"text"_s, file, QString::fromUtf8(kFieldArgument)});
        if (!r.ok)
            return {0, 0, u"exit %1: %2"_s.arg(r.status).arg(QString::fromLocal8Bit(r.errors.trimmed()))};
        times.push_back(r.ms);
        peaks.push_back(r.peakMb);
    }
    return {median(times), median(peaks), {}};
}

static void printRatio(const char *what, const char *build, const Timing &t, double floorMs)
{
    if (!t.error.isEmpty()) {
        std::printf("  %-34s %-7s failed: %s\n", what, build, qPrintable(t.error));
        return;
    }
    std::printf("  %-34s %-7s %8.0f ms  peak %6.1f MB   unrtf %7.0f ms   %5.2fx  %s\n", what, build, t.ms,
                t.peakMb, floorMs, t.ms / floorMs, t.ms <= 3 * floorMs ? "ok" : "OVER");
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is known
    int runs = 3;
    QString before;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == u"--before" && i + 1 < args.size())
            before = args[++i];
    }
    if (!QFileInfo(u"/usr/bin/unrtf"_s).isExecutable()) {
        std::fprintf(stderr, "unrtf is missing: scripts/install-deps --test installs it\n");
        return 1;
    }

    struct Build { const char *name; QString fusato; QString merge; };
    std::vector<Build> builds;
    if (!before.isEmpty())
        builds.push_back({"before", QDir(before).filePath(u"fusato"_s), QDir(before).filePath(u"fusato-merge"_s)});
    builds.push_back({"now", QStringLiteral(FUSATO_EXECUTABLE), QStringLiteral(FUSATO_MERGE_EXECUTABLE)});

    QTemporaryDir work;
    const QString plain5 = work.filePath(u"plain-5mb.txt"_s);
    const QString plain4 = work.filePath(u"plain-4mb.txt"_s);
    const QString rich5 = work.filePath(u"rich-30000-paragraphs.rtf"_s);
    const QString tiny = work.filePath(u"tiny.rtf"_s);
    const QString large = work.filePath(u"large-47mb.rtf"_s);
    const qsizetype MB = 1024 * 1024;
    QByteArray largeRtf = richTemplate(30000 * 47 / 5);
    if (!writeFile(plain5, plainTemplate(5 * MB)) || !writeFile(plain4, plainTemplate(4 * MB))
        || !writeFile(rich5, richTemplate(30000)) || !writeFile(tiny, richTemplate(1))
        || !writeFile(large, largeRtf)) {
        std::fprintf(stderr, "cannot write the templates\n");
        return 1;
    }
    largeRtf.clear();
    const qint64 richSize = QFileInfo(rich5).size();
    std::printf("templates: plain text %.1f MB and %.1f MB, RTF of 30 000 paragraphs %.1f MB, large RTF %.1f MB\n",
                megabytes(QFileInfo(plain5).size()), megabytes(QFileInfo(plain4).size()), megabytes(richSize),
                megabytes(QFileInfo(large).size()));

    const Case cases[] = {
        {"plain text 5 MB", {plain5}},
        {"RTF 5 MB, 30 000 paragraphs", {rich5}},
        {"two plain texts of 4 MB", {plain4, plain4}},
    };
    std::vector<double> floors;
    for (const Case &c : cases)
        floors.push_back(unrtfFloor(c.files, runs));

    // Start-up: each build in program folders of its own, with the templates.
    XvfbServer xvfb;
    const MeasuringDisplay measuring = measuringDisplay(xvfb);
    if (!measuring) {
        std::fprintf(stderr, "cannot start Xvfb: %s\n", qPrintable(measuring.errorMessage));
        return 1;
    }
    const QString display = measuring.display;
    std::printf("\nstart-up to window shown and letter on the clipboard, median of %d runs (goal: 3x unrtf or less)\n", runs);
    int folder = 0;
    for (size_t c = 0; c < std::size(cases); ++c) {
        for (const Build &build : builds) {
            const QString dir = work.filePath(u"program-%1"_s.arg(++folder));
            QDir().mkpath(dir);
            bool ok = QFile::copy(build.fusato, QDir(dir).filePath(u"fusato"_s));
            for (qsizetype page = 0; page < cases[c].files.size(); ++page)
                ok = ok && QFile::copy(cases[c].files[page], QDir(dir).filePath(u"fusato_%1.rtf"_s.arg(page + 1)));
            if (!ok) {
                std::fprintf(stderr, "cannot make the program folder\n");
                return 1;
            }
            probeStartup(display, QDir(dir).filePath(u"fusato"_s), {QString::fromUtf8(kFieldArgument)},
                         kStartupTimeoutMs); // warms the file and font caches
            printRatio(cases[c].name, build.name, startupTime(display, dir, runs), floors[c]);
        }
    }

    std::printf("\nfusato-merge --to text, median of %d runs (goal: 3x unrtf or less)\n", runs);
    for (size_t c = 0; c < 2; ++c) {
        for (const Build &build : builds)
            printRatio(cases[c].name, build.name, mergeTime(build.merge, cases[c].files[0], runs), floors[c]);
    }

    std::printf("\npeak memory of fusato-merge --to text beyond a one-paragraph template (goal: 10x the template or less)\n");
    const struct { const char *name; QString file; } sized[] = {
        {"plain text 5 MB", plain5}, {"RTF 5 MB, 30 000 paragraphs", rich5}, {"large RTF", large}};
    for (const Build &build : builds) {
        const Timing base = mergeTime(build.merge, tiny, 1);
        std::printf("  %-34s %-7s peak %6.1f MB\n", "one paragraph", build.name, base.peakMb);
        for (const auto &s : sized) {
            const double size = megabytes(QFileInfo(s.file).size());
            const ProcessRun r = runProcess(build.merge, {u"--to"_s, u"text"_s, s.file}, kAddressSpaceLimit);
            if (!r.ok) {
                std::printf("  %-34s %-7s %6.1f MB: exit %d under a 2 GB address space: %s\n", s.name, build.name,
                            size, r.status, r.errors.trimmed().constData());
                continue;
            }
            const double grown = r.peakMb - base.peakMb;
            std::printf("  %-34s %-7s %6.1f MB: peak %7.1f MB, %7.1f MB more, %5.2fx  %s\n", s.name, build.name,
                        size, r.peakMb, grown, grown / size, grown <= 10 * size ? "ok" : "OVER");
        }
    }

    // Just over the limit: sparse, so that making it costs nothing.
    const QString tooLarge = work.filePath(u"too-large.rtf"_s);
    {
        QFile file(tooLarge);
        if (!file.open(QIODevice::WriteOnly) || file.write(richTemplate(1)) < 0 || !file.resize(qint64(65) * MB)) {
            std::fprintf(stderr, "cannot write the template over the limit\n");
            return 1;
        }
    }
    std::printf("\na 65 MB template, over the limit, fusato-merge under a 2 GB address space (goal: a message, never an abort)\n");
    for (const Build &build : builds) {
        const ProcessRun r = runProcess(build.merge, {u"--to"_s, u"text"_s, tooLarge}, kAddressSpaceLimit);
        std::printf("  %-7s exit %d, peak %.1f MB: %s\n", build.name, r.status, r.peakMb,
                    r.errors.trimmed().constData());
    }
    return 0;
}
