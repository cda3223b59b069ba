#pragma once

// The RTF reader's first stage: bytes into tokens. Groups, control words
// with their numeric parameter, control symbols, \'xx escapes, runs of text
// and \bin data. It knows nothing of what the words mean.

#include <QByteArrayView>

#include <string_view>

namespace fusato::rtf {

struct Token
{
    enum class Type {
        End,
        GroupStart,  // {
        GroupEnd,    // }
        Word,        // \name, \name123, \name-4
        Symbol,      // \ followed by one character that is not a letter
        Hex,         // \'xx
        Text,        // a run of characters up to the next {, } or backslash
    };
    Type type = Type::End;
    std::string_view text; // the word's name; the text; the symbol's character
    int parameter = 0;     // bounded to the int range
    bool hasParameter = false;
    uchar byte = 0;        // the value of \'xx
    qsizetype offset = 0;  // where the token starts

    // \binN: N bytes of data follow the word, which binary() steps over.
    bool isBinary() const { return type == Type::Word && text == "bin"; }
};

class Tokenizer
{
public:
    Tokenizer(QByteArrayView input, qsizetype start) : m_data(input.data()), m_size(input.size()), m_pos(start) {}

    Token next();

    // Jumps over the rest of the current group, up to its closing brace,
    // which next() gives: a skipped destination. Braces are counted, and
    // \bin data and escaped braces are stepped over.
    void skipGroup();
    // The data that follows a \binN word, read just before: N bytes, at most
    // what is left. Every reading of RTF steps over \bin data this way.
    QByteArrayView binary(const Token &word);

    qsizetype position() const { return m_pos; }
    QByteArrayView input() const { return {m_data, m_size}; }

private:
    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos;
};

} // namespace fusato::rtf
