/*
 * Splits RTF bytes into tokens, one per call to next(): group braces, runs of plain text, control
 * words with an optional signed number, control symbols, and \'hh bytes. next() moves m_pos
 * through m_data up to m_size. Text and word tokens are views into that input, so it must outlive
 * them. skipGroup() and binary() build on next() and share the same position; binary() must be
 * called straight after a \bin word so that its payload is stepped over rather than read as
 * tokens.
 */
#include "rtftokenizer.h"

#include <QtAlgorithms>

#include <algorithm>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace fusato::rtf {

static bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

static int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

Token Tokenizer::next()
{
    Token token;
    // At the end of input the token goes back with its type unset, which skipGroup() takes as End.
    token.offset = m_pos;
    if (m_pos >= m_size)
        return token;
    const char c = m_data[m_pos];
    if (c == '{' || c == '}') {
        token.type = c == '{' ? Token::Type::GroupStart : Token::Type::GroupEnd;
        ++m_pos;
        return token;
    }
    // A text run stops only at a backslash or a brace; newlines and every other byte stay in the
    // text.
    if (c != '\\') {
        const qsizetype start = m_pos;
        // Text is most of a document: looked through sixteen bytes at a time.
#if defined(__SSE2__) || defined(_M_X64)
        while (m_size - m_pos >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_data + m_pos));
            const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')),
                                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('{'))),
                                               _mm_cmpeq_epi8(bytes, _mm_set1_epi8('}')));
            if (const int mask = _mm_movemask_epi8(stops)) {
                // Bit i of the mask is set where byte i is a stop. The trailing zero count is
                // therefore the first stop: a brace at byte 5 moves m_pos by 5, and the loop below
                // then exits at once.
                m_pos += qCountTrailingZeroBits(quint32(mask));
                break;
            }
            m_pos += 16;
        }
#endif
        // Also finishes the last fewer than sixteen bytes.
        while (m_pos < m_size && m_data[m_pos] != '\\' && m_data[m_pos] != '{' && m_data[m_pos] != '}')
            ++m_pos;
        token.type = Token::Type::Text;
        token.text = std::string_view(m_data + start, size_t(m_pos - start));
        return token;
    }

    ++m_pos; // the backslash
    if (m_pos >= m_size)
        return next(); // a backslash that ends the input is nothing
    const char first = m_data[m_pos];
    if (isLetter(first)) {
        const qsizetype nameStart = m_pos;
        while (m_pos < m_size && isLetter(m_data[m_pos]))
            ++m_pos;
        token.type = Token::Type::Word;
        token.text = std::string_view(m_data + nameStart, size_t(m_pos - nameStart));
        bool negative = false;
        // A minus counts only before a digit, so in "\li-x" the '-' is left as text.
        if (m_pos + 1 < m_size && m_data[m_pos] == '-' && isDigit(m_data[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        qint64 value = 0;
        while (m_pos < m_size && isDigit(m_data[m_pos])) {
            token.hasParameter = true;
            // Capped at INT_MAX, so an overlong parameter cannot overflow.
            value = std::min<qint64>(value * 10 + (m_data[m_pos] - '0'), std::numeric_limits<int>::max());
            ++m_pos;
        }
        // One space after a control word is its delimiter and is consumed.
        if (m_pos < m_size && m_data[m_pos] == ' ')
            ++m_pos;
        token.parameter = int(negative ? -value : value);
        return token;
    }

    ++m_pos;
    token.type = Token::Type::Symbol;
    // A control symbol's text is the one character after the backslash: "\~" gives "~".
    token.text = std::string_view(m_data + m_pos - 1, 1);
    if (first == '\'') {
        const int high = m_pos < m_size ? hexValue(m_data[m_pos]) : -1;
        const int low = m_pos + 1 < m_size ? hexValue(m_data[m_pos + 1]) : -1;
        // Without two hex digits it stays a Symbol whose text is "'".
        if (high >= 0 && low >= 0) {
            m_pos += 2;
            token.type = Token::Type::Hex;
            token.byte = uchar(high * 16 + low);
        }
    }
    return token;
}

void Tokenizer::skipGroup()
{
    int depth = 1;
    for (;;) {
        const qsizetype start = m_pos;
        const Token token = next();
        switch (token.type) {
        case Token::Type::End:
            return;
        case Token::Type::GroupStart:
            ++depth;
            break;
        case Token::Type::GroupEnd:
            if (--depth == 0) {
                // Rewinds to the closing brace so that the caller's next() reads it and closes the
                // group.
                m_pos = start;
                return;
            }
            break;
        default:
            // Steps over \bin data so that braces inside it are not counted.
            if (token.isBinary())
                binary(token);
            break;
        }
    }
}

QByteArrayView Tokenizer::binary(const Token &word)
{
    // A negative length becomes 0, and a length past the end is cut to the bytes that remain.
    const qsizetype length = std::clamp<qsizetype>(word.parameter, 0, m_size - m_pos);
    const QByteArrayView data(m_data + m_pos, length);
    m_pos += length;
    return data;
}

} // namespace fusato::rtf
