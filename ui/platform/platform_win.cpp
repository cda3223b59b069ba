#include "platform.h"

#include "fieldtable.h"
#include "windowsclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qwindowsmime_p.h>

#include <qt_windows.h>
#include <ole2.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace fusato::platform {

QString fieldArgument(int, char *[])
{
    // The practice software's gateway quotes the whole field list; the raw
    // command line is read with the rule it was written for, not the C
    // runtime's, which treats backslashes and quotes differently.
    const auto *line = reinterpret_cast<const char16_t *>(GetCommandLineW());
    return fieldArgumentFromCommandLine(line ? QStringView(line) : QStringView());
}

// "text/rtf" on the clipboard under the name word processors and the rich
// edit control look for, "Rich Text Format", both ways. Qt 6.4 has no
// converter of its own for it: on writing it would register the MIME type's
// text as the format's name.
class RichTextFormat final : public QNativeInterface::Private::QWindowsMime
{
public:
    explicit RichTextFormat(UINT format) : m_format(format) {}

    bool canConvertFromMime(const FORMATETC &format, const QMimeData *data) const override
    {
        return isRtf(format) && data->hasFormat(mimeType());
    }

    bool convertFromMime(const FORMATETC &format, const QMimeData *data, STGMEDIUM *medium) const override
    {
        if (!canConvertFromMime(format, data))
            return false;
        // A format that cannot be rendered is refused, and the reader takes
        // another one; the letter is never cut or empty.
        HGLOBAL memory = windows::globalBytes(data->data(mimeType()));
        if (!memory)
            return false;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        return true;
    }

    QList<FORMATETC> formatsForMime(const QString &type, const QMimeData *) const override
    {
        if (type != mimeType())
            return {};
        return {nativeFormat()};
    }

    bool canConvertToMime(const QString &type, IDataObject *source) const override
    {
        FORMATETC format = nativeFormat();
        return type == mimeType() && source->QueryGetData(&format) == S_OK;
    }

    QVariant convertToMime(const QString &type, IDataObject *source, QMetaType) const override
    {
        if (!canConvertToMime(type, source))
            return {};
        FORMATETC format = nativeFormat();
        STGMEDIUM medium{};
        if (source->GetData(&format, &medium) != S_OK)
            return {};
        QByteArray rtf;
        if (medium.tymed == TYMED_HGLOBAL) {
            if (const auto *bytes = static_cast<const char *>(GlobalLock(medium.hGlobal))) {
                rtf = QByteArray(bytes, qsizetype(GlobalSize(medium.hGlobal)));
                GlobalUnlock(medium.hGlobal);
            }
        }
        ReleaseStgMedium(&medium);
        if (const qsizetype end = rtf.indexOf('\0'); end >= 0)
            rtf.truncate(end);
        return rtf;
    }

    QString mimeForFormat(const FORMATETC &format) const override
    {
        return isRtf(format) ? mimeType() : QString();
    }

private:
    static QString mimeType() { return u"text/rtf"_s; }
    FORMATETC nativeFormat() const
    {
        return FORMATETC{CLIPFORMAT(m_format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    }
    bool isRtf(const FORMATETC &format) const
    {
        return m_format && format.cfFormat == m_format && (format.tymed & TYMED_HGLOBAL);
    }

    UINT m_format;
};

namespace windows {

HGLOBAL globalBytes(QByteArrayView bytes, LockMemory lock)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(bytes.size()) + 1);
    if (!memory)
        return nullptr;
    auto *copy = static_cast<char *>(lock(memory));
    if (!copy) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(copy, bytes.data(), size_t(bytes.size()));
    copy[bytes.size()] = '\0';
    GlobalUnlock(memory);
    return memory;
}

Outcome registerRichTextFormat(RegisterFormat registerFormat)
{
    using QNativeInterface::Private::QWindowsApplication;
    // Offscreen, say, the clipboard is not the system's: nothing to name.
    auto *application = qGuiApp ? qGuiApp->nativeInterface<QWindowsApplication>() : nullptr;
    if (!application)
        return {};
    const UINT format = registerFormat(L"Rich Text Format");
    if (!format) {
        return {u"Windows a refusé le format \"Rich Text Format\" au presse-papiers : les courriers copiés "
                u"pourront être collés sans leur mise en forme dans les traitements de texte."_s};
    }
    application->registerMime(new RichTextFormat(format));
    return {};
}

} // namespace windows

Outcome registerClipboardFormats()
{
    // Once, with the platform, before any copy or paste; it stays until the
    // program ends, so that the flush at exit still finds it.
    static const Outcome registered = windows::registerRichTextFormat();
    return registered;
}

Outcome keepClipboardAlive()
{
    if (!QGuiApplication::clipboard()->ownsClipboard())
        return {};
    // Render every format now, while everything that renders them is still
    // there, so that the clipboard no longer needs us. Another program may
    // hold the clipboard open for a moment.
    HRESULT flushed = E_FAIL;
    for (int attempt = 0; attempt < 10; ++attempt) {
        flushed = OleFlushClipboard();
        if (flushed != CLIPBRD_E_CANT_OPEN)
            break;
        Sleep(50);
    }
    if (FAILED(flushed)) {
        return {u"Le courrier copié ne restera pas dans le presse-papiers après la fermeture : "
                u"un autre programme occupe le presse-papiers.\r\n\r\n"
                u"Vous pouvez encore le coller tant que ce message est ouvert."_s};
    }
    return {};
}

// A logoff or shutdown reaches the window as a close (Qt's commitDataRequest
// closes every window), which runs the shutdown; the display never goes
// away under a running program.
void onSessionEnd(QObject *, std::function<void()>)
{
}

void onDisplayLost(QObject *, std::function<void()>)
{
}

} // namespace fusato::platform
