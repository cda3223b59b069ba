// Reading and writing speed of the rich-text layer on a 5 MB letter in the
// rich edit control's style, beside the floor: decoding the same bytes as
// Latin-1 into a QString, measured in the same run.

#include "rtfwriter.h"
#if __has_include("rtfreader.h")
#include "rtfreader.h"
#define FUSATO_HAVE_RTF_READER 1
#endif

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cstdio>
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif
#include <functional>
#include <random>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

#ifndef FUSATO_BENCH_RUNS
#define FUSATO_BENCH_RUNS 7
#endif
constexpr qsizetype kTargetSize = 5 * 1000 * 1000;
constexpr int kRuns = FUSATO_BENCH_RUNS;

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

QList<Paragraph> generateLetter(std::mt19937 &random)
{
    QList<Paragraph> paragraphs;
    std::uniform_int_distribution<int> word(0, int(std::size(kWords)) - 1);
    std::uniform_int_distribution<int> runLength(2, 6);
    std::uniform_int_distribution<int> style(0, 31);
    qsizetype size = 0;
    for (int index = 0; size < kTargetSize; ++index) {
        Paragraph paragraph;
        if (index % 40 == 39) { // a small table row now and then
            for (int cell = 0; cell < 3; ++cell)
                paragraph.cells.append(QStringView(kWords[word(random)]).toString() + u' ' + QStringView(kWords[word(random)]).toString());
            size += 120;
            paragraphs.append(paragraph);
            continue;
        }
        paragraph.bullet = index % 10 >= 7;
        const int runs = 8 + index % 7;
        for (int r = 0; r < runs; ++r) {
            QString text;
            for (int w = runLength(random); w > 0; --w)
                text += QStringView(kWords[word(random)]).toString() + u' ';
            const int s = r % 2 ? style(random) : Plain;
            size += text.size() + 12;
            paragraph.runs.append({text, s});
        }
        paragraphs.append(paragraph);
    }
    return paragraphs;
}

QByteArray toRichEditRtf(const QList<Paragraph> &paragraphs)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 "
                     "Calibri;}{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fnil\\fcharset0 Times New Roman;}}\r\n"
                     "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                     "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
                     "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang12 ";
    bool inList = false;
    for (const Paragraph &paragraph : paragraphs) {
        if (!paragraph.cells.isEmpty()) {
            rtf += "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl ";
            for (const QString &cell : paragraph.cells)
                rtf += richEditText(cell) + "\\cell ";
            rtf += "\\row\\pard\\sa200\\sl276\\slmult1 ";
            inList = false;
            continue;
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
    }
    rtf += "}\r\n";
    return rtf;
}

// The same letter built straight into a document, for writing without the reader.
[[maybe_unused]] void buildDocument(const QList<Paragraph> &paragraphs, QTextDocument &document)
{
    QFont font(u"Calibri"_s);
    font.setPointSize(11);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    QTextList *list = nullptr;
    bool first = true;
    for (const Paragraph &paragraph : paragraphs) {
        if (!first)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        first = false;
        if (!paragraph.cells.isEmpty()) {
            list = nullptr;
            QTextTable *table = cursor.insertTable(1, int(paragraph.cells.size()));
            for (int c = 0; c < paragraph.cells.size(); ++c)
                table->cellAt(0, c).firstCursorPosition().insertText(paragraph.cells.at(c));
            cursor.movePosition(QTextCursor::End);
            continue;
        }
        if (paragraph.bullet) {
            if (list)
                list->add(cursor.block());
            else
                list = cursor.createList(QTextListFormat::ListDisc);
        } else {
            list = nullptr;
        }
        for (const Run &run : paragraph.runs) {
            QTextCharFormat format;
            if (run.style & Bold)
                format.setFontWeight(QFont::Bold);
            if (run.style & Italic)
                format.setFontItalic(true);
            if (run.style & Underline)
                format.setFontUnderline(true);
            if (run.style & Red)
                format.setForeground(Qt::red);
            if (run.style & Serif) {
                format.setFontFamilies({u"Times New Roman"_s});
                format.setFontPointSize(12);
            }
            cursor.insertText(run.text, format);
        }
    }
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
    const QList<Paragraph> letter = generateLetter(random);
    const QByteArray input = toRichEditRtf(letter);
    std::printf("Letter: %lld bytes of RTF, %lld paragraphs; median processor time of %d runs\n\n",
                static_cast<long long>(input.size()), static_cast<long long>(letter.size()), kRuns);

    QTextDocument document;
#ifdef FUSATO_HAVE_RTF_READER
    const double readSeconds = medianSeconds([&] {
        QTextDocument target;
        if (!fusato::readRtf(input, &target))
            std::printf("reading failed\n");
    });
    printLine("read (readRtf)", input.size(), readSeconds, latin1Floor(input), 10);
    if (!fusato::readRtf(input, &document)) {
        std::printf("reading failed\n");
        return 1;
    }
    const char *source = "write (document read)";
#else
    std::printf("read: the RTF reader is not part of this build\n");
    buildDocument(letter, document);
    const char *source = "write (document built)";
#endif

    QByteArray output;
    const double writeSeconds = medianSeconds([&] { output = fusato::writeRtf(document); });
    printLine(source, output.size(), writeSeconds, latin1Floor(output), 5);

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
