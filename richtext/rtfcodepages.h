#pragma once

// The code pages of RTF text: the document's (\ansicpg) and the fonts'
// (\fcharset, \cpg), for \'xx escapes and 8-bit text.

#include "codepagedecoder.h"

#include <QString>

#include <memory>
#include <unordered_map>

namespace fusato::rtf {

struct CodePage
{
    int number = 1252;
    bool multiByte = false;
    QString table; // 256 characters, for single-byte code pages
    std::unique_ptr<CodePageDecoder> decoder; // for multi-byte ones

    bool isLeadByte(uchar b) const
    {
        if (number == 932)
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        return b >= 0x81 && b <= 0xFE;
    }
};

// The code page of a font's \fcharset; 0 for the document's own.
int codePageOfCharset(int charset);

// Code pages by number, made once each. One that the system cannot decode
// falls back to Windows-1252.
class CodePages
{
public:
    CodePage *get(int number);

private:
    std::unordered_map<int, std::unique_ptr<CodePage>> m_pages;
};

} // namespace fusato::rtf
