// Reading and writing speed of the rich-text layer on a 5 MB letter in the
// rich edit control's style, beside the floor: decoding the same bytes as
// Latin-1 into a QString, measured in the same run.

#include "rtfreader.h"
#include "rtfwriter.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kTargetSize = 5 * 1000 * 1000;
constexpr int kRuns = 7;

const char16_t *const kWords[] = {
    u"Madame", u"Monsieur", u"cher", u"confrère", u"je", u"vous", u"adresse", u"votre", u"patiente",
    u"née", u"le", u"été", u"à", u"où", u"très", u"cœur", u"hôpital", u"fièvre", u"élevée", u"Noël",
    u"ça", u"déjà", u"garçon", u"sûr", u"naïf", u"français", u"bientôt", u"après", u"rendez-vous",
    u"examen", u"résultats", u"analyse", u"sanguine", u"tension", u"artérielle", u"traitement",
    u"posologie", u"comprimé", u"matin", u"soir", u"pendant", u"jours", u"courrier", u"échographie",
    u"abdominale", u"prévue", u"en", u"août", u"Dr", u"Lefèvre", u"œdème", u"des", u"membres",
    u"inférieurs", u"réévaluation", u"dans", u"trois", u"semaines", u"cordialement", u"et", u"de",
    u"la", u"pour", u"avec", u"une", u"bilan", u"complet", u"coût", u"12,50 €"};

enum Style { Plain = 0, Bold = 1, Italic = 2, Underline = 4, Red = 8, Serif = 16 };

struct Run
{
    QString text;
    int style;
};
struct Paragraph
{
    QList<Run> runs;
    bool bullet = false;
    QList<QString> cells; // a table row when not empty
};

// Text as the rich edit control writes it: code page 1252 as \'xx.
QByteArray richEditText(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += char(u);
        } else if (u == u'€' || u == u'œ') {
            out += u == u'€' ? "\\'80" : "\\'9c";
        } else if (u <= 0xff) {
            out += "\\'" + QByteArray::number(u, 16);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

// One paragraph of a letter: words in runs of a few, every other run in
// another format; now and then bullets, and a row of a small table.
Paragraph randomParagraph(std::mt19937 &random, int index)
{
    std::uniform_int_distribution<int> word(0, int(std::size(kWords)) - 1);
    std::uniform_int_distribution<int> runLength(2, 6);
    std::uniform_int_distribution<int> style(1, 31);
    const auto randomWord = [&] { return QStringView(kWords[word(random)]).toString(); };
    Paragraph paragraph;
    if (index % 40 == 39) {
        for (int cell = 0; cell < 3; ++cell)
            paragraph.cells.append(randomWord() + u' ' + randomWord());
        return paragraph;
    }
    paragraph.bullet = index % 10 >= 7;
    const int runs = 8 + index % 7;
    for (int r = 0; r < runs; ++r) {
        QString text;
        for (int w = runLength(random); w > 0; --w)
            text += randomWord() + u' ';
        paragraph.runs.append({text, r % 2 ? style(random) : Plain});
    }
    return paragraph;
}

// The paragraph as the rich edit control writes it: properties switched on
// and off in place, bullets with their {\pntext} labels.
QByteArray richEditParagraph(const Paragraph &paragraph, bool &inList)
{
    QByteArray rtf;
    if (!paragraph.cells.isEmpty()) {
        rtf += "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl ";
        for (const QString &cell : paragraph.cells)
            rtf += richEditText(cell) + "\\cell ";
        rtf += "\\row\\pard\\sa200\\sl276\\slmult1 ";
        inList = false;
        return rtf;
    }
    if (paragraph.bullet && !inList)
        rtf += "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
               "\\fi-360\\li720\\sa200\\sl276\\slmult1 ";
    else if (paragraph.bullet)
        rtf += "{\\pntext\\f1\\'B7\\tab}";
    else if (inList)
        rtf += "\\pard\\sa200\\sl276\\slmult1 ";
    inList = paragraph.bullet;
    for (const Run &run : paragraph.runs) {
        QByteArray on, off;
        if (run.style & Bold) { on += "\\b"; off += "\\b0"; }
        if (run.style & Italic) { on += "\\i"; off += "\\i0"; }
        if (run.style & Underline) { on += "\\ul"; off += "\\ulnone"; }
        if (run.style & Red) { on += "\\cf1"; off += "\\cf0"; }
        if (run.style & Serif) { on += "\\f2\\fs24"; off += "\\f0\\fs22"; }
        if (!on.isEmpty())
            rtf += on + ' ';
        rtf += richEditText(run.text);
        if (!off.isEmpty())
            rtf += off + ' ';
    }
    rtf += "\\par\r\n";
    return rtf;
}

// A letter of kTargetSize bytes in the rich edit control's style.
QByteArray richEditLetter(std::mt19937 &random, int *paragraphs)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 "
                     "Calibri;}{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fnil\\fcharset0 Times New Roman;}}\r\n"
                     "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                     "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
                     "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang12 ";
    rtf.reserve(kTargetSize + 4096);
    bool inList = false;
    int index = 0;
    while (rtf.size() < kTargetSize - 3)
        rtf += richEditParagraph(randomParagraph(random, index++), inList);
    rtf += "}\r\n";
    *paragraphs = index;
    return rtf;
}

// The thread's processor time: other programs on a busy machine do not count.
double threadSeconds()
{
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
#else
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed() / 1e9;
#endif
}

// Median time of kRuns runs, in seconds.
double medianSeconds(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const double start = threadSeconds();
        work();
        times.push_back(threadSeconds() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double latin1Floor(const QByteArray &bytes)
{
    qsizetype sink = 0;
    const double seconds = medianSeconds([&] { sink += QString::fromLatin1(bytes).size(); });
    if (sink != bytes.size() * kRuns)
        std::printf("unexpected Latin-1 length\n");
    return seconds;
}

void printLine(const char *what, qsizetype bytes, double seconds, double floorSeconds, double goal)
{
    const double megabytes = bytes / 1e6;
    std::printf("%-28s %8.2f MB  %9.2f ms  %9.1f MB/s   floor %7.2f ms  %9.1f MB/s   ratio %5.2f (goal <= %.0f)\n",
                what, megabytes, seconds * 1e3, megabytes / seconds, floorSeconds * 1e3,
                megabytes / floorSeconds, seconds / floorSeconds, goal);
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef M_MMAP_THRESHOLD
    // Large blocks stay in the heap once freed, so that neither the work nor
    // the floor pays for touching fresh pages on each run (costly in a VM).
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
    QGuiApplication application(argc, argv);

    std::mt19937 random(20240611);
    int paragraphs = 0;
    const QByteArray input = richEditLetter(random, &paragraphs);
    std::printf("Letter: %lld bytes of RTF, %d paragraphs; median processor time of %d runs\n\n",
                static_cast<long long>(input.size()), paragraphs, kRuns);

    const double readSeconds = medianSeconds([&] {
        QTextDocument target;
        if (!fusato::readRtf(input, &target))
            std::printf("reading failed\n");
    });
    printLine("read (readRtf)", input.size(), readSeconds, latin1Floor(input), 10);

    QTextDocument document;
    if (!fusato::readRtf(input, &document)) {
        std::printf("reading failed\n");
        return 1;
    }
    QByteArray output;
    const double writeSeconds = medianSeconds([&] { output = fusato::writeRtf(document); });
    printLine("write (writeRtf)", output.size(), writeSeconds, latin1Floor(output), 5);

    // What any writer pays before writing a byte: Qt's walk over the document.
    qsizetype fragments = 0;
    const double walkSeconds = medianSeconds([&] {
        fragments = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it)
                fragments += it.fragment().charFormatIndex() >= 0;
        }
    });
    std::printf("\nwalking the document's %lld blocks and %lld fragments alone: %.2f ms\n",
                static_cast<long long>(document.blockCount()), static_cast<long long>(fragments),
                walkSeconds * 1e3);
    return 0;
}
