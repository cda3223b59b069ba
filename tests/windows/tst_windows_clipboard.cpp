// The Windows clipboard as word processors meet it, on the real Windows
// platform: a preview's copy is offered as "Rich Text Format", "HTML Format"
// and Unicode text to other programs, the RTF they put there is read back,
// and the copy stays once the program is gone.

#include "clipboardpayload.h"
#include "nativeclipboard.h"
#include "platform.h"
#include "preview.h"
#include "richedit.h"
#include "windowsclipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QTextCursor>

#include <qt_windows.h>

#include <cstring>
#include <thread>
#include <memory>

using namespace fusato;
using namespace fusato::test;
using namespace Qt::StringLiterals;

static constexpr char kChildVariable[] = "FUSATO_CLIPBOARD_CHILD";

static void writeLetter(QTextEdit *editor)
{
    editor->setHtml(u"<p>Cher confrère, <b>M. DUPONT</b></p><p>Bilan préopératoire</p>"_s);
}

// The child: copies the letter as a preview does and lets go of the
// clipboard as the program does at its end, then stops at once, without
// Qt's own ending, so that nothing else can hand the copy over.
static int runChild(int argc, char *argv[])
{
    QApplication app(argc, argv);
    platform::registerClipboardFormats();
    QTextEdit preview;
    writeLetter(&preview);
    copyPreview(&preview);
    platform::keepClipboardAlive();
    TerminateProcess(GetCurrentProcess(), 0);
    return 1;
}

// Puts bytes on the clipboard under a registered format name, as another
// program does.
static bool setNativeClipboard(const wchar_t *format, const QByteArray &bytes)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(bytes.size()) + 1);
    if (!memory)
        return false;
    auto *data = static_cast<char *>(GlobalLock(memory));
    std::memcpy(data, bytes.constData(), size_t(bytes.size()));
    data[bytes.size()] = '\0';
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    const bool set = SetClipboardData(RegisterClipboardFormatW(format), memory) != nullptr;
    CloseClipboard();
    return set;
}

class tst_WindowsClipboard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void copyOffersNativeFormats();
    void pasteReadsNativeRtf();
    void copyOutlivesTheProgram();
    void busyClipboardReportedAtExit();
    void memoryRefused();
    void rtfFormatRefused();

private:
    void verifyLetterOnClipboard();
};

void tst_WindowsClipboard::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == u"windows",
             "runs on the Windows platform (QT_QPA_PLATFORM=windows), on a display");
}

// What another program reads: the same RTF as the payload, under the name
// word processors look for; HTML whose offsets hold; the text.
void tst_WindowsClipboard::verifyLetterOnClipboard()
{
    QTextEdit letter;
    writeLetter(&letter);
    const std::unique_ptr<QMimeData> payload(createClipboardPayload(*letter.document()));

    const QStringList formats = nativeClipboardFormats();
    for (const QString &format : {u"Rich Text Format"_s, u"HTML Format"_s, u"CF_UNICODETEXT"_s})
        QVERIFY2(formats.contains(format), qPrintable(format + u" not in: "_s + formats.join(u", ")));
    QVERIFY2(!formats.contains(u"application/x-qt-windows-mime;value=\"Rich Text Format\""_s),
             qPrintable(formats.join(u", ")));

    QCOMPARE(nativeClipboardData(u"Rich Text Format"_s).value_or("<none>"), payload->data(u"text/rtf"_s));

    const HtmlClipboardFormat html = readHtmlClipboardFormat(nativeClipboardData(u"HTML Format"_s).value_or(QByteArray()));
    QVERIFY2(html, qPrintable(html.problem));
    const QString fragment = QString::fromUtf8(html.fragment);
    QVERIFY2(fragment.contains(u"Bilan préopératoire"_s) && fragment.contains(u"M. DUPONT"_s), qPrintable(fragment));
    // The letter's own HTML, formatting included, reaches the other program whole.
    const QString body = QString::fromUtf8(payload->data(u"text/html"_s)).trimmed();
    QVERIFY2(!body.isEmpty() && fragment.contains(body), qPrintable(fragment));

    QCOMPARE(nativeClipboardText().replace(u"\r\n"_s, u"\n"_s), payload->text());
}

void tst_WindowsClipboard::copyOffersNativeFormats()
{
    QTextEdit preview;
    writeLetter(&preview);
    copyPreview(&preview);
    verifyLetterOnClipboard();
}

// RTF from a word processor arrives as "text/rtf", and a paste keeps its
// formatting.
void tst_WindowsClipboard::pasteReadsNativeRtf()
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252 Cher confr\\'e8re, {\\b DUPONT}\\par}";
    QVERIFY(setNativeClipboard(L"Rich Text Format", rtf));
    QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(u"text/rtf"_s));
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(u"text/rtf"_s), rtf);

    RichEdit editor;
    editor.paste();
    QCOMPARE(editor.toPlainText(), u"Cher confrère, DUPONT"_s);
    QTextCursor cursor(editor.document());
    cursor.setPosition(int(editor.toPlainText().indexOf(u"DUPONT"_s)) + 1);
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
}

void tst_WindowsClipboard::copyOutlivesTheProgram()
{
    QVERIFY(setNativeClipboard(L"Rich Text Format", "{\\rtf1 avant}"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), u"1"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    verifyLetterOnClipboard();
}

// Another program holding the clipboard open as Fusato ends: the copy cannot
// be handed over, and the program says so rather than lose the letter
// without a word.
void tst_WindowsClipboard::busyClipboardReportedAtExit()
{
    QTextEdit preview;
    writeLetter(&preview);
    copyPreview(&preview);
    QVERIFY(QGuiApplication::clipboard()->ownsClipboard());

    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    QVERIFY(opened && release);
    bool holding = false;
    std::thread holder([&] {
        holding = OpenClipboard(nullptr);
        SetEvent(opened);
        WaitForSingleObject(release, 10000);
        if (holding)
            CloseClipboard();
    });
    WaitForSingleObject(opened, 10000);
    const Outcome kept = holding ? platform::keepClipboardAlive() : Outcome{};
    SetEvent(release);
    holder.join();
    CloseHandle(opened);
    CloseHandle(release);
    QVERIFY2(holding, "the clipboard could not be held open");
    QVERIFY(!kept);
    QVERIFY2(kept.errorMessage.contains(u"un autre programme occupe le presse-papiers"_s), qPrintable(kept.errorMessage));

    // Once the other program lets go, the letter goes over as usual.
    QVERIFY(platform::keepClipboardAlive());
    verifyLetterOnClipboard();
}

static LPVOID WINAPI refuseLock(HGLOBAL)
{
    return nullptr;
}

static UINT WINAPI refuseFormat(LPCWSTR)
{
    return 0;
}

// The RTF a reader asks for goes into memory of its own; memory that cannot
// be locked is refused, never written through.
void tst_WindowsClipboard::memoryRefused()
{
    const QByteArray rtf = "{\\rtf1 Cher confr\\'e8re}";
    QCOMPARE(platform::windows::globalBytes(rtf, refuseLock), HGLOBAL(nullptr));

    HGLOBAL memory = platform::windows::globalBytes(rtf);
    QVERIFY(memory);
    const auto *bytes = static_cast<const char *>(GlobalLock(memory));
    QVERIFY(bytes);
    QVERIFY(GlobalSize(memory) > SIZE_T(rtf.size()));
    QCOMPARE(QByteArray(bytes, rtf.size() + 1), rtf + '\0');
    GlobalUnlock(memory);
    GlobalFree(memory);
}

// Windows refusing the name "Rich Text Format" is said: letters would then
// reach word processors without their RTF.
void tst_WindowsClipboard::rtfFormatRefused()
{
    const Outcome refused = platform::windows::registerRichTextFormat(refuseFormat);
    QVERIFY(!refused);
    QVERIFY2(refused.errorMessage.contains(u"\"Rich Text Format\""_s) && refused.errorMessage.contains(u"mise en forme"_s),
             qPrintable(refused.errorMessage));
    QVERIFY(platform::registerClipboardFormats());
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return runChild(argc, argv);
    QApplication app(argc, argv);
    if (const Outcome registered = platform::registerClipboardFormats(); !registered)
        qFatal("%s", qUtf8Printable(registered.errorMessage));
    tst_WindowsClipboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windows_clipboard.moc"
