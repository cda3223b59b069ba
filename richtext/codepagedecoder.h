#pragma once

// The system's decoder for a Windows code page other than 1252 (which is
// built in). Qt names code pages only through ICU, and Qt for Windows is
// built without it, so Windows decodes through its own API instead: one
// implementation per platform.

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace fusato::rtf {

class CodePageDecoder
{
public:
    virtual ~CodePageDecoder() = default;
    // Whole characters only: the caller keeps a lone lead byte back.
    virtual QString decode(QByteArrayView bytes) = 0;
};

// nullptr when the system does not know the code page.
std::unique_ptr<CodePageDecoder> makeCodePageDecoder(int codePage);

} // namespace fusato::rtf
