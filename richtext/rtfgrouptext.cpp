#include "rtfgrouptext.h"

#include "rtfkeywords.h"
#include "rtftokenizer.h"
#include "rtfvocabulary.h"
#include "rtfwriter.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace fusato {

using namespace rtf;

namespace {

// The destinations that the reader carries whole rather than reads: their
// text is what a carried group shows.
constexpr std::string_view kCarriedTextDestinations[] = {
    "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
    "footnote", "shpinst", "shptxt", "do", "dptxbxtext",
};

bool holdsCarriedText(std::string_view name)
{
    return std::find(std::begin(kCarriedTextDestinations), std::end(kCarriedTextDestinations), name)
           != std::end(kCarriedTextDestinations);
}

// Separates paragraphs, cells and carried destinations in the text; such a unit may have no bytes
// at all.
constexpr char16_t kBreak = 0x2029;
// Stands for a footnote mark or a hex byte below 0x20, neither of which has a readable character.
constexpr char16_t kObject = 0xFFFC;

class GroupTextReader
{
public:
    explicit GroupTextReader(QByteArrayView rtf)
        : m_rtf(rtf)
        , m_tokenizer(rtf, 0)
    {
    }

    RtfGroupText read();

private:
    // One per open group, pushed by openGroup and popped by closeGroup; the outermost level is
    // never popped.
    struct Level
    {
        quint8 unicodeSkip = 1;
        bool destination = false; // opened a destination that holds text
    };

    void word(const Token &token);
    void command(const Keyword &row, const Token &token);
    void text(const Token &token);
    void symbol(const Token &token);
    void openGroup();
    void closeGroup();
    void openDestination(const Token &token);
    // One character, unless it is the fallback of a \u, which joins the \u's bytes.
    void character(char16_t c, qsizetype begin, qsizetype end);
    void append(char16_t c, qsizetype begin, qsizetype end);

    QByteArrayView m_rtf;
    Tokenizer m_tokenizer;
    std::vector<Level> m_levels{Level{}};
    RtfGroupText m_out;
    int m_fallbackLeft = 0;
    // Set by \*: the next control word, unless it is a known destination, has its whole group
    // skipped.
    bool m_ignorable = false;
    // Where the last control word ended when no blank delimits it, or -1 after any other token. A
    // unit that begins exactly there gets afterWord.
    qsizetype m_undelimitedWordEnd = -1;
};

RtfGroupText GroupTextReader::read()
{
    // Half the input's size is only a guess at the text's length.
    m_out.text.reserve(m_rtf.size() / 2);
    m_out.units.reserve(m_rtf.size() / 2);
    for (Token token = m_tokenizer.next(); token.type != Token::Type::End; token = m_tokenizer.next()) {
        switch (token.type) {
        case Token::Type::GroupStart: openGroup(); break;
        case Token::Type::GroupEnd: closeGroup(); break;
        case Token::Type::Word: word(token); break;
        case Token::Type::Symbol: symbol(token); break;
        case Token::Type::Hex:
            m_ignorable = false;
            character(token.byte < 0x20 ? kObject : windows1252Char(token.byte).unicode(), token.offset,
                      m_tokenizer.position());
            break;
        case Token::Type::Text: text(token); break;
        case Token::Type::End: break;
        }
        // Word tokens set this themselves in word(), so other tokens clear it only after their
        // characters were appended.
        if (token.type != Token::Type::Word)
            m_undelimitedWordEnd = -1;
    }
    return std::move(m_out);
}

void GroupTextReader::openGroup()
{
    m_fallbackLeft = 0;
    m_ignorable = false;
    m_levels.push_back({m_levels.back().unicodeSkip, false});
}

// A closing brace without its opening one (a footnote carried from its
// mark on) closes nothing.
void GroupTextReader::closeGroup()
{
    m_fallbackLeft = 0;
    m_ignorable = false;
    if (m_levels.size() < 2)
        return;
    // A zero-length break after a text-holding destination keeps its text apart from what follows.
    if (m_levels.back().destination)
        append(kBreak, m_tokenizer.position(), m_tokenizer.position());
    m_levels.pop_back();
}

void GroupTextReader::openDestination(const Token &token)
{
    // The break has no bytes, since begin and end are both the control word's start, so replacing
    // it removes nothing.
    append(kBreak, token.offset, token.offset);
    m_levels.back().destination = true;
}

void GroupTextReader::word(const Token &token)
{
    const bool ignorable = m_ignorable;
    m_ignorable = false;
    const qsizetype end = m_tokenizer.position();
    const auto delimit = [&] {
        // A blank before end was consumed as the word's delimiter, so nothing inserted later can
        // run into the word.
        m_undelimitedWordEnd = end > 0 && m_rtf.at(end - 1) != ' ' ? end : -1;
    };
    // These names are checked before the keyword table and before the \* rule, so they always open
    // a destination.
    if (holdsCarriedText(token.text)) {
        openDestination(token);
        delimit();
        return;
    }
    const Keyword *row = findKeyword(token.text);
    // Behind \*, an unknown word or a known non-destination skips its whole group; an unknown word
    // without \* is dropped alone.
    if (!row || (ignorable && !row->destination)) {
        if (ignorable)
            m_tokenizer.skipGroup();
        delimit();
        return;
    }
    command(*row, token);
    delimit();
}

void GroupTextReader::command(const Keyword &row, const Token &token)
{
    // A fallback character may be a control word that gives text.
    if (m_fallbackLeft > 0) {
        switch (row.command) {
        case Command::Character: case Command::Tab: case Command::Line: case Command::Binary:
            --m_fallbackLeft;
            if (row.command == Command::Binary)
                m_tokenizer.binary(token);
            m_out.units.back().end = m_tokenizer.position();
            return;
        default:
            break;
        }
    }
    if (token.text == "uc") {
        // The value is clamped to 0..kMaxUnicodeSkip so that it fits the quint8 field.
        m_levels.back().unicodeSkip = quint8(std::clamp(token.parameter, 0, kMaxUnicodeSkip));
        return;
    }
    const qsizetype end = m_tokenizer.position();
    switch (row.command) {
    case Command::Transparent: case Command::CarryInline: case Command::ShapePart:
        // A shape's result repeats its text for older readers: merged too.
        openDestination(token);
        return;
    case Command::Open: case Command::SkipDestination: case Command::Picture: case Command::FieldInstruction:
    case Command::CarryDocument:
        // A non-destination use skips nothing, and reading goes on with the next token.
        if (row.destination)
            m_tokenizer.skipGroup();
        return;
    case Command::Character:
        append(char16_t(row.value), token.offset, end);
        return;
    case Command::Tab:
        append(u'\t', token.offset, end);
        return;
    case Command::Paragraph: case Command::Section: case Command::Page: case Command::Line:
    case Command::Cell: case Command::Row: case Command::NestedCell:
        append(kBreak, token.offset, end);
        return;
    case Command::FootnoteMark:
        append(kObject, token.offset, end);
        return;
    case Command::Unicode:
        append(char16_t(token.parameter), token.offset, end);
        // The next unicodeSkip characters are the fallback, which character() or command() merges
        // into this unit.
        m_fallbackLeft = m_levels.back().unicodeSkip;
        return;
    case Command::Binary:
        // Outside a fallback, \bin's data is consumed so that its bytes are not read as tokens.
        m_tokenizer.binary(token);
        return;
    default:
        return;
    }
}

void GroupTextReader::symbol(const Token &token)
{
    const char c = token.text.front();
    if (c == '*') {
        m_ignorable = true;
        return;
    }
    m_ignorable = false;
    const qsizetype end = m_tokenizer.position();
    switch (c) {
    case '\\': case '{': case '}': character(char16_t(c), token.offset, end); return;
    case '~': character(0x00A0, token.offset, end); return;
    case '-': character(0x00AD, token.offset, end); return;
    case '_': character(0x2011, token.offset, end); return;
    case '\t': character(u'\t', token.offset, end); return;
    // A backslash before a line end is a paragraph. It is appended directly and is never taken as
    // a fallback.
    case '\r': case '\n': append(kBreak, token.offset, end); return;
    default: return;
    }
}

// Line ends and other control bytes are not text; a TAB is.
void GroupTextReader::text(const Token &token)
{
    m_ignorable = false;
    for (size_t i = 0; i < token.text.size(); ++i) {
        const uchar byte = uchar(token.text[i]);
        // Skipped bytes get no unit, so copyUpTo keeps them as bytes between units.
        if (byte < 0x20 && byte != '\t')
            continue;
        const qsizetype at = token.offset + qsizetype(i);
        // Each byte is its own one-byte unit, decoded as Windows-1252.
        character(windows1252Char(byte).unicode(), at, at + 1);
    }
}

void GroupTextReader::character(char16_t c, qsizetype begin, qsizetype end)
{
    if (m_fallbackLeft > 0) {
        --m_fallbackLeft;
        m_out.units.back().end = end;
        return;
    }
    append(c, begin, end);
}

void GroupTextReader::append(char16_t c, qsizetype begin, qsizetype end)
{
    m_out.text.append(QChar(c));
    // afterWord is true only when this unit starts exactly where an undelimited control word
    // ended.
    m_out.units.append({begin, end, begin == m_undelimitedWordEnd, m_levels.back().unicodeSkip});
}

} // namespace

RtfGroupText rtfGroupText(QByteArrayView rtf)
{
    return GroupTextReader(rtf).read();
}

// Expects text made by rtfGroupText from the same rtf, and replacements in ascending position
// without overlap, since copied only moves forward.
QByteArray replaceRtfText(QByteArrayView rtf, const RtfGroupText &text, const QList<RtfTextReplacement> &replacements)
{
    QByteArray out;
    out.reserve(rtf.size() + 64);
    qsizetype copied = 0;
    // Up to a character's bytes, which give way to new ones. A control word
    // just before them that no blank ends gets one, so that it does not run
    // into what follows.
    const auto copyUpTo = [&](const RtfTextUnit &unit) {
        out.append(rtf.sliced(copied, unit.begin - copied));
        // For example, in \b0abc, replacing a with 5 would give \b05 and change the parameter; the
        // blank makes it \b0 5bc.
        if (unit.afterWord)
            out.append(' ');
        copied = unit.end;
    };
    for (const RtfTextReplacement &replacement : replacements) {
        // A replacement of zero characters inserts nothing.
        if (replacement.length <= 0)
            continue;
        const RtfTextUnit &first = text.units.at(replacement.position);
        copyUpTo(first);
        QByteArray escaped = escapeRtfText(replacement.text);
        // The escapes have one fallback character each.
        if (first.unicodeSkip != 1 && escaped.contains("\\u"))
            escaped = "{\\uc1 " + escaped + '}';
        out.append(escaped);
        // Each further unit of the span only has its own bytes dropped; markup between the units,
        // such as a brace or \b, is still copied.
        for (qsizetype i = replacement.position + 1; i < replacement.position + replacement.length; ++i)
            copyUpTo(text.units.at(i));
    }
    // Bytes after the last replaced unit are copied unchanged.
    out.append(rtf.sliced(copied));
    return out;
}

} // namespace fusato
