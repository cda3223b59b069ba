/*
 * Decodes through MultiByteToWideChar with no flags, so invalid bytes are substituted by the
 * system rather than failing the call.
 */
#include "codepagedecoder.h"

#include <climits>

#include <windows.h>

namespace fusato::rtf {

namespace {

class WindowsDecoder final : public CodePageDecoder
{
public:
    explicit WindowsDecoder(UINT codePage) : m_codePage(codePage) { }

    QString decode(QByteArrayView bytes) override
    {
        // The size is passed to the API as an int, so oversized runs return empty, and so do empty
        // ones.
        if (bytes.isEmpty() || bytes.size() > INT_MAX / 2)
            return {};
        const int size = int(bytes.size());
        // The first call, with a null buffer, measures the output length; the second call fills
        // the buffer.
        const int length = MultiByteToWideChar(m_codePage, 0, bytes.data(), size, nullptr, 0);
        if (length <= 0)
            return {};
        QString text(length, Qt::Uninitialized);
        MultiByteToWideChar(m_codePage, 0, bytes.data(), size, reinterpret_cast<wchar_t *>(text.data()), length);
        return text;
    }

private:
    UINT m_codePage;
};

} // namespace

std::unique_ptr<CodePageDecoder> makeCodePageDecoder(int codePage)
{
    if (codePage <= 0 || !IsValidCodePage(UINT(codePage)))
        return nullptr;
    return std::make_unique<WindowsDecoder>(UINT(codePage));
}

} // namespace fusato::rtf
