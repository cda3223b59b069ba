/*
 * Finds a decoder for a Windows code page number and turns byte runs in that code page into text.
 * Qt's converters are tried first under a few candidate names. On Windows, the system's
 * MultiByteToWideChar is used when Qt knows none of those names. Otherwise the result is nullptr.
 * Neither decoder keeps state between calls.
 */
#include "codepage.h"

#include <QByteArrayList>
#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace fusato {

namespace {

class QtDecoder final : public CodePageDecoder
{
public:
    // Stateless: bytes left over at the end of one call are not carried into the next.
    explicit QtDecoder(const char *name) : m_decoder(name, QStringConverter::Flag::Stateless) {}
    bool isValid() const { return m_decoder.isValid(); }
    QString decode(QByteArrayView bytes) override { return m_decoder.decode(bytes); }

private:
    QStringDecoder m_decoder;
};

#ifdef Q_OS_WIN
// MultiByteToWideChar, as the Windows rich edit control decodes.
class WindowsDecoder final : public CodePageDecoder
{
public:
    explicit WindowsDecoder(UINT codePage) : m_codePage(codePage) {}

    QString decode(QByteArrayView bytes) override
    {
        QString text;
        // Strict decoding: one invalid byte makes the whole run fail, rather than being silently
        // substituted.
        if (convert(bytes, &text))
            return text;
        // A byte that stands for nothing spoils the whole run: read it one
        // character at a time.
        text.clear();
        for (qsizetype i = 0; i < bytes.size();) {
            const bool lead = IsDBCSLeadByteEx(m_codePage, BYTE(bytes[i]));
            // A lead byte in last place has no trail byte, so the loop stops and that character is
            // dropped.
            if (lead && i + 1 == bytes.size())
                break;
            const qsizetype length = lead ? 2 : 1;
            QString character;
            if (convert(bytes.sliced(i, length), &character)) {
                text += character;
                i += length;
            } else {
                text += QChar(QChar::ReplacementCharacter);
                ++i;
            }
        }
        return text;
    }

private:
    bool convert(QByteArrayView bytes, QString *text) const
    {
        if (bytes.isEmpty())
            return true;
        const int size = int(bytes.size());
        // A null buffer makes this first call return the needed length only; MB_ERR_INVALID_CHARS
        // makes it return 0 on any invalid byte.
        const int length = MultiByteToWideChar(m_codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
        if (length <= 0)
            return false;
        text->resize(length);
        return MultiByteToWideChar(m_codePage, MB_ERR_INVALID_CHARS, bytes.data(), size,
                                   reinterpret_cast<wchar_t *>(text->data()), length)
            == length;
    }

    UINT m_codePage;
};
#endif

} // namespace

std::unique_ptr<CodePageDecoder> codePageDecoder(int codePage)
{
    QByteArrayList names;
    switch (codePage) {
    case 10000: names = { "macintosh" }; break;
    case 28591: names = { "ISO-8859-1" }; break;
    case 65001: names = { "UTF-8" }; break;
    case 1361: names = { "windows-1361", "johab" }; break;
    default:
        // For example, 1251 tries "windows-1251", then "cp1251", then "IBM1251", and the first
        // name Qt accepts wins.
        names = { "windows-" + QByteArray::number(codePage), "cp" + QByteArray::number(codePage),
                  "IBM" + QByteArray::number(codePage) };
    }
    for (const QByteArray &name : std::as_const(names)) {
        auto decoder = std::make_unique<QtDecoder>(name.constData());
        if (decoder->isValid())
            return decoder;
    }
#ifdef Q_OS_WIN
    // The sign check comes first because a negative number would wrap to a large value when cast
    // to UINT.
    if (codePage > 0 && IsValidCodePage(UINT(codePage)))
        return std::make_unique<WindowsDecoder>(UINT(codePage));
#endif
    return nullptr;
}

} // namespace fusato
