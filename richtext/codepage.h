#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace fusato {

// Text in a Windows code page (RTF's \ansicpg and \fcharset, 8-bit plain
// text). Each call stands alone: bytes that stand for no character become
// U+FFFD, and a character cut short at the end is dropped.
class CodePageDecoder
{
public:
    virtual ~CodePageDecoder() = default;
    virtual QString decode(QByteArrayView bytes) = 0;
};

// Through Qt's converters (ICU's where Qt has them), else through the
// system's own tables on Windows, whose Qt comes without ICU. Nothing when
// neither knows the code page.
std::unique_ptr<CodePageDecoder> codePageDecoder(int codePage);

} // namespace fusato
