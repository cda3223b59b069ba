// clipboard_reader: what another Windows program finds on the clipboard,
// read through the plain Win32 clipboard as word processors read it.
//
//   clipboard_reader --list     the formats on offer, one name a line
//   clipboard_reader FORMAT     the bytes of one format on standard output:
//                               a registered name ("Rich Text Format",
//                               "HTML Format") or CF_UNICODETEXT
//
// Text formats end at their terminating NUL, which is not written. Exit
// status: 0 done, 1 no such format on the clipboard, 2 the clipboard could
// not be opened or read, 3 wrong command line.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

static bool openClipboard()
{
    // Another program may hold it for a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (OpenClipboard(nullptr))
            return true;
        Sleep(100);
    }
    return false;
}

static std::string formatName(UINT format)
{
    switch (format) {
    case CF_TEXT: return "CF_TEXT";
    case CF_OEMTEXT: return "CF_OEMTEXT";
    case CF_UNICODETEXT: return "CF_UNICODETEXT";
    case CF_LOCALE: return "CF_LOCALE";
    case CF_DIB: return "CF_DIB";
    case CF_DIBV5: return "CF_DIBV5";
    case CF_BITMAP: return "CF_BITMAP";
    case CF_HDROP: return "CF_HDROP";
    default: break;
    }
    wchar_t name[256];
    const int length = GetClipboardFormatNameW(format, name, 256);
    if (length <= 0)
        return "#" + std::to_string(format);
    char utf8[1024];
    const int size = WideCharToMultiByte(CP_UTF8, 0, name, length, utf8, sizeof utf8, nullptr, nullptr);
    return std::string(utf8, size > 0 ? size_t(size) : 0);
}

static int list()
{
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format))
        std::printf("%s\n", formatName(format).c_str());
    return 0;
}

static int dump(const char *name)
{
    const bool unicode = std::strcmp(name, "CF_UNICODETEXT") == 0;
    const UINT format = unicode ? CF_UNICODETEXT : RegisterClipboardFormatA(name);
    if (!format || !IsClipboardFormatAvailable(format))
        return 1;
    HANDLE handle = GetClipboardData(format);
    const auto *bytes = handle ? static_cast<const char *>(GlobalLock(handle)) : nullptr;
    if (!bytes)
        return 2;
    size_t size = GlobalSize(handle);
    const size_t unit = unicode ? 2 : 1;
    for (size_t i = 0; i + unit <= size; i += unit) {
        if (std::memcmp(bytes + i, "\0\0", unit) == 0) {
            size = i;
            break;
        }
    }
    const bool written = std::fwrite(bytes, 1, size, stdout) == size && std::fflush(stdout) == 0;
    GlobalUnlock(handle);
    return written ? 0 : 2;
}

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: clipboard_reader --list | FORMAT\n", stderr);
        return 3;
    }
    _setmode(_fileno(stdout), _O_BINARY);
    if (!openClipboard())
        return 2;
    const int status = std::strcmp(argv[1], "--list") == 0 ? list() : dump(argv[1]);
    CloseClipboard();
    return status;
}
