/*
 * Runs the clipboard_reader program beside the test binary as a child process and turns its output
 * into Qt values, so tests see the clipboard as another program would. runReader is the single
 * path for each query: its exit status decides whether bytes come back at all.
 * readHtmlClipboardFormat is separate and works on bytes alone, checking that the "HTML Format"
 * header offsets agree with the data they point into.
 */
#include "nativeclipboard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace fusato::test {

// Returns standard output only on exit status 0; status 1 (format absent) returns nothing
// silently, while other statuses, crashes or timeouts also warn.
static std::optional<QByteArray> runReader(const QString &argument)
{
    QProcess reader;
    reader.start(QCoreApplication::applicationDirPath() + u"/clipboard_reader.exe"_s, {argument});
    // When this process owns the clipboard, it renders each format the
    // reader asks for: its messages must flow meanwhile.
    const QDeadlineTimer deadline(30000);
    // Polls every 20 ms up to 30 s, pumping events between polls, because a blocking wait would
    // stall this process's rendering of formats it owns.
    while (!reader.waitForFinished(20) && reader.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents();
    // Kills and reaps a reader still running at the deadline so no process outlives the QProcess.
    if (reader.state() != QProcess::NotRunning || reader.exitStatus() != QProcess::NormalExit) {
        reader.kill();
        reader.waitForFinished();
        qWarning("clipboard_reader %s did not finish", qPrintable(argument));
        return std::nullopt;
    }
    if (reader.exitCode() != 0) {
        if (reader.exitCode() != 1)
            qWarning("clipboard_reader %s: status %d", qPrintable(argument), reader.exitCode());
        return std::nullopt;
    }
    return reader.readAllStandardOutput();
}

QStringList nativeClipboardFormats()
{
    // A failed run yields an empty list, and SkipEmptyParts drops the empty piece after the final
    // newline.
    return QString::fromUtf8(runReader(u"--list"_s).value_or(QByteArray())).split(u'\n', Qt::SkipEmptyParts);
}

std::optional<QByteArray> nativeClipboardData(const QString &format)
{
    return runReader(format);
}

QString nativeClipboardText()
{
    const QByteArray bytes = runReader(u"CF_UNICODETEXT"_s).value_or(QByteArray());
    // Halving the size drops an odd trailing byte rather than reading past it.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

HtmlClipboardFormat readHtmlClipboardFormat(const QByteArray &bytes)
{
    HtmlClipboardFormat result;
    QMap<QByteArray, qsizetype> offsets;
    qsizetype headerEnd = 0;
    // Header lines run until a line begins with '<'; lines without a colon or number are skipped,
    // and a repeated name keeps its last value.
    while (headerEnd < bytes.size() && bytes.at(headerEnd) != '<') {
        qsizetype lineEnd = bytes.indexOf('\n', headerEnd);
        if (lineEnd < 0)
            lineEnd = bytes.size();
        const QByteArray line = bytes.mid(headerEnd, lineEnd - headerEnd).trimmed();
        const qsizetype colon = line.indexOf(':');
        bool isNumber = false;
        const qsizetype value = line.mid(colon + 1).toLongLong(&isNumber);
        if (colon > 0 && isNumber)
            offsets.insert(line.left(colon), value);
        headerEnd = lineEnd + 1;
    }
    const qsizetype startHtml = offsets.value("StartHTML", -1);
    const qsizetype endHtml = offsets.value("EndHTML", -1);
    const qsizetype startFragment = offsets.value("StartFragment", -1);
    const qsizetype endFragment = offsets.value("EndFragment", -1);
    const QByteArray startMark = "<!--StartFragment-->";
    // The checks run in order and only the first failure is recorded; for example, a header ending
    // at byte 105 requires StartHTML to be 105.
    if (!bytes.startsWith("Version:"))
        result.problem = u"no Version line first"_s;
    else if (startHtml < 0 || endHtml < 0 || startFragment < 0 || endFragment < 0)
        result.problem = u"an offset is missing"_s;
    else if (startHtml != headerEnd)
        result.problem = u"StartHTML %1 is not the header's end %2"_s.arg(startHtml).arg(headerEnd);
    else if (!(startHtml <= startFragment && startFragment <= endFragment && endFragment <= endHtml
               && endHtml <= bytes.size()))
        result.problem = u"offsets out of order or past the end (%1 bytes)"_s.arg(bytes.size());
    else if (bytes.mid(startFragment - startMark.size(), startMark.size()) != startMark)
        result.problem = u"StartFragment does not follow <!--StartFragment-->"_s;
    else if (!bytes.mid(endFragment).startsWith("<!--EndFragment-->"))
        result.problem = u"EndFragment is not at <!--EndFragment-->"_s;
    // On any problem, html and fragment stay empty.
    if (!result)
        return result;
    result.html = bytes.mid(startHtml, endHtml - startHtml);
    result.fragment = bytes.mid(startFragment, endFragment - startFragment);
    return result;
}

} // namespace fusato::test
