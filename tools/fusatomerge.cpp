// fusato-merge: merges a field list into a template without a window, the
// way Fusato's preview does, and writes the result on standard output.

#include "clipboardpayload.h"
#include "fieldtable.h"
#include "htmlwriter.h"
#include "merge.h"
#include "richtextio.h"
#include "rtfwriter.h"
#include "templates.h"
#include "textdecoding.h"

#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringEncoder>
#include <QStringList>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <qt_windows.h>
#endif

using namespace fusato;
using namespace Qt::StringLiterals;

enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

static const char kUsage[] =
    "Utilisation : fusato-merge [--to rtf|html|text] [--date AAAA-MM-JJ] MODÈLE [CHAMPS]\n"
    "\n"
    "Fusionne les champs dans le modèle comme le fait l'aperçu de Fusato, et\n"
    "écrit le courrier obtenu sur la sortie standard.\n"
    "\n"
    "  MODÈLE       le fichier modèle, en RTF ou en texte brut\n"
    "  CHAMPS       les champs séparés par des points-virgules, comme l'argument\n"
    "               que reçoit Fusato ; sans lui, les six champs par défaut\n"
    "  --to FORMAT  le format de sortie : rtf (par défaut), html ou text\n"
    "  --date DATE  la date que donnent £DATE# et £DATE LONGUE#, en AAAA-MM-JJ ;\n"
    "               sans elle, celle du jour\n"
    "  --help       affiche cette aide\n";

#ifdef Q_OS_WIN
// The console a stream shows on, if it shows on one rather than going to a
// pipe or a file.
static HANDLE consoleOf(FILE *stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// A console takes text through its Unicode API, whatever its code page; in
// pieces, which its buffer takes whole.
static bool writeConsole(HANDLE console, QStringView text)
{
    constexpr qsizetype kPiece = 8 * 1024;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype length = std::min(kPiece, text.size() - at);
        // A surrogate pair stays whole.
        if (at + length < text.size() && text.at(at + length - 1).isHighSurrogate())
            --length;
        DWORD written = 0;
        if (!WriteConsoleW(console, text.utf16() + at, DWORD(length), &written, nullptr) || written == 0)
            return false;
        at += qsizetype(written);
    }
    return true;
}
#endif

// Messages in French reach a Windows console through its Unicode API; a pipe
// or a file gets UTF-8 there.
static void writeText(FILE *stream, const QString &text)
{
#ifdef Q_OS_WIN
    if (HANDLE console = consoleOf(stream)) {
        std::fflush(stream);
        writeConsole(console, text);
        return;
    }
    std::fputs(text.toUtf8().constData(), stream);
#else
    std::fputs(text.toLocal8Bit().constData(), stream);
#endif
}

static void printError(const QString &message)
{
    writeText(stderr, u"fusato-merge : "_s + message + u'\n');
}

static int usageError(const QString &message)
{
    printError(message);
    writeText(stderr, u"Essayez « fusato-merge --help ».\n"_s);
    return UsageError;
}

// Qt's own notices (fonts, runtime folders) are not the command's business.
static void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        writeText(stderr, message + u'\n');
}

// The arguments after the program's path, read as Fusato reads its own: on
// Windows from the raw command line, with the practice software's quoting
// rule; elsewhere as the caller split and unquoted them, their bytes decoded
// as Fusato decodes its field argument.
static QStringList commandArguments(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    const auto *line = reinterpret_cast<const char16_t *>(GetCommandLineW());
    return commandLineArguments(line ? QStringView(line) : QStringView()).mid(1);
#else
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(decodeUtf8OrWindows1252(argv[i]));
    return arguments;
#endif
}

// Exactly YYYY-MM-DD, a day of the calendar; anything else is invalid.
static QDate isoDate(QStringView text)
{
    if (text.size() != 10)
        return {};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? text[i] != u'-' : (text[i] < u'0' || text[i] > u'9'))
            return {};
    }
    return QDate(text.sliced(0, 4).toInt(), text.sliced(5, 2).toInt(), text.sliced(8, 2).toInt());
}

static bool writeOut(QByteArrayView bytes)
{
    return std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
}

// In pieces: the whole text encoded at once would take half as much memory
// again. The encoder carries a surrogate pair cut between two pieces.
static bool writeUtf8(QStringView text)
{
    constexpr qsizetype kPiece = 64 * 1024;
    QStringEncoder utf8(QStringConverter::Utf8);
    for (qsizetype at = 0; at < text.size(); at += kPiece) {
        const QByteArray piece = utf8.encode(text.sliced(at, std::min(kPiece, text.size() - at)));
        if (!writeOut(piece))
            return false;
    }
    return true;
}

static QString unreadableReason(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return u"fichier introuvable"_s;
    if (info.isDir())
        return u"c'est un dossier"_s;
    if (!info.isReadable())
        return u"lecture refusée"_s;
    return u"erreur de lecture"_s;
}

int main(int argc, char *argv[])
{
    const QStringList arguments = commandArguments(argc, argv);

    QString format = u"rtf"_s;
    std::optional<QString> date;
    QStringList operands;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-") {
            operands.append(argument);
        } else if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"--help" || argument == u"-h") {
            writeText(stdout, QString::fromUtf8(kUsage));
            return Success;
        } else if (argument == u"--to") {
            if (++i == arguments.size())
                return usageError(u"--to demande un format : rtf, html ou text"_s);
            format = arguments.at(i);
        } else if (argument.startsWith(u"--to=")) {
            format = argument.mid(5);
        } else if (argument == u"--date") {
            if (++i == arguments.size())
                return usageError(u"--date demande une date : AAAA-MM-JJ"_s);
            date = arguments.at(i);
        } else if (argument.startsWith(u"--date=")) {
            date = argument.mid(7);
        } else {
            return usageError(u"option inconnue « %1 »"_s.arg(argument));
        }
    }
    if (format != u"rtf" && format != u"html" && format != u"text")
        return usageError(u"format inconnu « %1 » : rtf, html ou text"_s.arg(format));
    const QDate letterDay = date ? isoDate(*date) : QDate();
    if (date && !letterDay.isValid())
        return usageError(u"date invalide « %1 » : AAAA-MM-JJ attendu"_s.arg(*date));
    if (operands.isEmpty())
        return usageError(u"il manque le modèle"_s);
    if (operands.size() > 2)
        return usageError(u"trop d'arguments"_s);
    const QString templatePath = operands.at(0);
    const QString fieldArgument = operands.value(1);

    // Documents need a GUI application for their fonts, but never a display.
    qInstallMessageHandler(quietMessages);
    char platformOption[] = "-platform";
    char platformName[] = "offscreen";
    char *qtArgv[] = {argv[0], platformOption, platformName, nullptr};
    int qtArgc = 3;
    QGuiApplication app(qtArgc, qtArgv);

    TemplateFileBytes file = readTemplateFileBytes(templatePath);
    if (!file) {
        const QString why = file.status == TemplateFileBytes::Status::TooLarge ? templateTooLargeReason()
                                                                              : unreadableReason(templatePath);
        printError(u"impossible de lire « %1 » : %2"_s.arg(templatePath, why));
        return Failure;
    }

    // The template as the window's editor holds it, and the letter as its
    // preview does: the same font, the same merge.
    QByteArray rtf;
    QString text;
    {
        auto templateDocument = std::make_unique<QTextDocument>();
        templateDocument->setDefaultFont(letterFont());
        const RtfReadResult loaded = loadRichText(file.bytes, templateDocument.get());
        file.bytes.clear();
        if (!loaded) {
            printError(u"« %1 » : %2 (octet %3)"_s.arg(templatePath, loadErrorMessage()).arg(loaded.offset));
            return Failure;
        }
        setLetterDate(letterDay);
        FieldTable fields;
        fields.setEntries(fieldArgument.isEmpty() ? defaultFieldEntries() : fieldEntries(fieldArgument));
        QTextDocument letter;
        letter.setDefaultFont(letterFont());
        const LetterResult merged = mergeLetter(std::move(templateDocument), &letter, fields);
        if (!merged) {
            printError(u"« %1 » : %2"_s.arg(templatePath, merged.errorMessage));
            return Failure;
        }
        // Only the format asked for is made.
        if (format == u"rtf")
            rtf = writeRtf(letter);
        else if (format == u"html")
            text = writeHtml(letter);
        else
            text = clipboardPlainText(letter);
    } // the letter is dropped before its text is encoded

#ifdef Q_OS_WIN
    // The letter's text on a console is read, as the messages are; its
    // bytes, RTF or UTF-8, go to a pipe or a file as they are.
    if (HANDLE console = consoleOf(stdout); console && format != u"rtf") {
        if (!writeConsole(console, text)) {
            printError(u"impossible d'écrire sur la sortie standard"_s);
            return Failure;
        }
        return Success;
    }
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const bool written = format == u"rtf" ? writeOut(rtf) : writeUtf8(text);
    if (!written || std::fflush(stdout) != 0) {
        printError(u"impossible d'écrire sur la sortie standard"_s);
        return Failure;
    }
    return Success;
}
