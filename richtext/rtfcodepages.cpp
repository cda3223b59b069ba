#include "rtfcodepages.h"

#include "rtfvocabulary.h"


namespace fusato::rtf {

int codePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return 28591; // symbol: bytes kept as they are, the font draws them
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0; // 1 (default) and the rest: the document's code page
    }
}

static bool isMultiByteCodePage(int number)
{
    return number == 932 || number == 936 || number == 949 || number == 950 || number == 1361
        || number == 65001;
}

// The page's table of characters, and its decoder when it is multi-byte.
static void build(CodePage &page)
{
    page.table.resize(256);
    // Latin-1, the symbol fonts' code page, is the first 256 characters.
    if (page.number == 28591) {
        for (int b = 0; b < 256; ++b)
            page.table[b] = QChar(b);
        return;
    }
    // Windows-1252, the code page of nearly every RTF file, is built in.
    if (page.number != 1252)
        page.decoder = makeCodePageDecoder(page.number);
    if (!page.decoder) {
        page.number = 1252;
        for (int b = 0; b < 256; ++b)
            page.table[b] = windows1252Char(uchar(b));
    }
    page.multiByte = isMultiByteCodePage(page.number);
    if (!page.multiByte && page.decoder) {
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString decoded = page.decoder->decode(QByteArrayView(&byte, 1));
            page.table[b] = decoded.size() == 1 ? decoded.at(0) : (b < 128 ? QChar(b) : QChar(QChar::ReplacementCharacter));
        }
    }
}

CodePage *CodePages::get(int number)
{
    auto it = m_pages.find(number);
    if (it != m_pages.end())
        return it->second.get();
    auto page = std::make_unique<CodePage>();
    page->number = number;
    build(*page);
    CodePage *result = page.get();
    m_pages.emplace(number, std::move(page));
    return result;
}

} // namespace fusato::rtf
