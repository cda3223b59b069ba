/*
 * Builds a Qt decoder for a code page by trying candidate names in order. The first name Qt
 * recognises is used, and nullptr is returned when none is recognised.
 */
#include "codepagedecoder.h"

#include <QByteArrayList>
#include <QStringDecoder>

namespace fusato::rtf {

namespace {

class QtDecoder final : public CodePageDecoder
{
public:
    explicit QtDecoder(QStringDecoder decoder) : m_decoder(std::move(decoder)) { }
    QString decode(QByteArrayView bytes) override { return m_decoder.decode(bytes); }

private:
    QStringDecoder m_decoder;
};

} // namespace

std::unique_ptr<CodePageDecoder> makeCodePageDecoder(int codePage)
{
    QByteArrayList names;
    switch (codePage) {
    case 10000: names = { "macintosh" }; break;
    case 28591: names = { "ISO-8859-1" }; break;
    case 65001: names = { "UTF-8" }; break;
    // Qt may know code page 1361 under either name, so both are tried.
    case 1361: names = { "windows-1361", "johab" }; break;
    default:
        names = { "windows-" + QByteArray::number(codePage), "cp" + QByteArray::number(codePage),
                  "IBM" + QByteArray::number(codePage) };
    }
    for (const QByteArray &name : std::as_const(names)) {
        // Stateless means each decode call starts fresh, with no leftover bytes from earlier runs.
        QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid())
            return std::make_unique<QtDecoder>(std::move(decoder));
    }
    return nullptr;
}

} // namespace fusato::rtf
