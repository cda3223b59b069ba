#include "rtfreader.h"

#include "carriedgroups.h"
#include "rtfbuilder.h"
#include "rtfcodepages.h"
#include "rtfheader.h"
#include "rtfkeywords.h"
#include "rtfstate.h"
#include "rtftokenizer.h"

#include <QTextDocument>

#include <algorithm>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace fusato {

QString RtfReadResult::description() const
{
    switch (status) {
    case Status::Ok:
        return u"RTF read"_s;
    case Status::NotRtf:
        return u"not RTF: no \"{\\rtf\" at offset %1"_s.arg(offset);
    case Status::Undecodable:
        return u"neither RTF nor text: undecodable at offset %1"_s.arg(offset);
    }
    return {};
}

namespace rtf {
namespace {

// Characters that QTextCursor::insertText() would take for block or frame
// breaks never come from escapes, nor does NUL. Other control characters
// are kept, so that what the writer writes of a document reads back whole.
bool isTextCharacter(char32_t c)
{
    return c != 0 && c != u'\n' && c != u'\r' && c != 0x2029 && c != 0xFDD0 && c != 0xFDD1;
}

// Reads one RTF document: the tokenizer's tokens go through a stack of group
// states; control words act through the keyword table; the header's tables
// are built here, and the document's content by the DocumentBuilder.
class Reader
{
public:
    Reader(QByteArrayView input, qsizetype start, QTextDocument *document)
        : m_tokenizer(input, start)
        , m_builder(document, m_fonts, m_colours, m_lists, m_row, m_tokenizer)
    {
        m_states.reserve(kMaxGroupDepth + 1);
    }

    void read();

private:
    GroupState &state() { return m_states.back(); }
    // A nested table's row is defined apart, after its cells, so that the
    // row of the table around it keeps its definition.
    RowDefinition &rowBeingDefined()
    {
        return state().destination == Destination::NestedRowProperties ? m_nestedRow : m_row;
    }

    // tokens
    void openGroup();
    void closeGroup(bool byBrace);
    void word(const Token &token);
    void command(const Keyword &row, const Token &token);
    void symbol(char c);
    void hex(uchar byte);
    void text(std::string_view text);
    void skipGroup();

    // text, decoded in the code page of its font
    CodePage *currentCodePage();
    void appendBytes(const char *bytes, qsizetype length);
    void flushBytes();
    void appendText(QStringView text);
    void appendUnicode(int value);

    // destinations
    void beginDestination(Destination destination);
    void endDestination(const GroupState &closed, qsizetype end);
    void endField();
    void endParagraph();

    // groups carried as they came
    void carry(const Keyword &row, const Token &token);
    void endCapture(const GroupState &closed, qsizetype end);
    qsizetype footnoteAfterMark(qsizetype mark);
    bool onlyWordsBefore(qsizetype offset);
    bool shapeHoldsText(bool *picture);
    FileTables fileTables() const;

    Tokenizer m_tokenizer;
    std::vector<GroupState> m_states;
    bool m_done = false;
    bool m_ignorable = false;      // after \*
    bool m_closedByBrace = true;   // false while closing the groups left open at the end

    // code pages
    CodePages m_codePages;
    int m_ansiCodePage = 1252;
    int m_cachedFont = std::numeric_limits<int>::min();
    CodePage *m_cachedCodePage = nullptr;
    QByteArray m_pendingBytes;     // multi-byte characters waiting to be decoded
    CodePage *m_pendingCodePage = nullptr;
    bool m_needTrailByte = false;
    int m_unicodeSkip = 0;         // fallback characters still to skip after \u

    // the header's tables, and the definitions made outside the groups
    FontTable m_fonts;
    ColourTable m_colours;
    ListTables m_lists;
    PnDefinition m_pn;
    RowDefinition m_row;
    RowDefinition m_nestedRow;
    PictureState m_picture;
    QString m_levelText;
    QString m_pnText;
    QString m_label;               // \pntext, \listtext
    QString m_fieldInstruction;
    int m_footnotes = 0;
    int m_endnotes = 0;

    // the carried group being read (they do not nest: one inside another is
    // part of its bytes), and the footnote mark that its bytes start with
    CarriedGroupKind m_carriedKind = CarriedGroupKind::Other;
    qsizetype m_carriedStart = 0;
    CharState m_carriedFormat;
    QString m_carriedText;
    QString m_carriedMark;
    bool m_markPending = false;
    qsizetype m_markStart = 0;    // the mark's \chftn, or its group's '{'
    qsizetype m_markFootnote = 0; // the '{' of the footnote that follows it
    CharState m_markFormat;
    // what the document keeps of its own
    QByteArray m_documentGroups;
    bool m_sectionEnded = false;  // later sections' properties are not kept
    qsizetype m_pictureShapeEnd = 0; // the end of the last shape read through
    bool m_carried = false;
    QList<QByteArray> m_listGroups;
    QList<QByteArray> m_overrideGroups;

    DocumentBuilder m_builder;
};

void Reader::read()
{
    m_builder.begin();
    while (!m_done) {
        const Token token = m_tokenizer.next();
        switch (token.type) {
        case Token::Type::End:
            m_done = true;
            break;
        case Token::Type::GroupStart:
            openGroup();
            break;
        case Token::Type::GroupEnd:
            closeGroup(true);
            break;
        case Token::Type::Word:
            word(token);
            break;
        case Token::Type::Symbol:
            symbol(token.text.front());
            break;
        case Token::Type::Hex:
            hex(token.byte);
            break;
        case Token::Type::Text:
            text(token.text);
            break;
        }
        m_done = m_done || m_states.empty();
    }
    // Groups left open are closed at the end; the outermost one stays for
    // the last paragraph's formats.
    while (m_states.size() > 1)
        closeGroup(false);
    flushBytes();
    m_builder.end(m_states.empty() ? nullptr : &m_states.back(), m_label);
    if (m_carried || !m_documentGroups.isEmpty())
        m_builder.setDocumentGroups(m_documentGroups, fileTables());
    m_states.clear();
}

void Reader::openGroup()
{
    flushBytes();
    m_unicodeSkip = 0;
    m_ignorable = false;
    if (m_states.size() >= size_t(kMaxGroupDepth)) {
        skipGroup();
        m_tokenizer.next(); // its closing brace
        return;
    }
    GroupState next = m_states.empty() ? GroupState() : state();
    next.opensDestination = false;
    next.capture = Capture::None;
    next.start = m_tokenizer.position() - 1;
    m_states.push_back(next);
}

void Reader::closeGroup(bool byBrace)
{
    flushBytes();
    m_unicodeSkip = 0;
    m_ignorable = false;
    m_closedByBrace = byBrace;
    if (m_states.empty())
        return;
    if (m_states.size() == 1) {
        // The outermost group closed: the document ends here.
        m_done = true;
        return;
    }
    const GroupState closed = m_states.back();
    // A font entry without its ';' ends with its group (not with a {\*\panose} in it).
    if (m_fonts.pending() && m_states.size() <= m_fonts.depth())
        m_fonts.commit();
    m_states.pop_back();
    if (closed.opensDestination)
        endDestination(closed, m_tokenizer.position());
    if (closed.capture != Capture::None)
        endCapture(closed, m_tokenizer.position());
}

// The rest of the current group is skipped; its closing brace is read next.
void Reader::skipGroup()
{
    m_tokenizer.skipGroup();
}

void Reader::symbol(char c)
{
    m_ignorable = false;
    if (m_states.empty())
        return;
    switch (c) {
    case '*':
        m_ignorable = true;
        return;
    case '\\': case '{': case '}':
        flushBytes();
        if (m_unicodeSkip > 0) {
            --m_unicodeSkip;
            return;
        }
        appendBytes(&c, 1);
        return;
    case '~':
        flushBytes();
        appendText(u"\u00A0");
        return;
    case '-':
        flushBytes();
        appendText(u"\u00AD");
        return;
    case '_':
        flushBytes();
        appendText(u"\u2011");
        return;
    case '\r': case '\n':
        word(Token{Token::Type::Word, "par"});
        return;
    case '\t':
        word(Token{Token::Type::Word, "tab"});
        return;
    default:
        return;
    }
}

void Reader::hex(uchar byte)
{
    m_ignorable = false;
    if (m_unicodeSkip > 0) {
        --m_unicodeSkip;
        return;
    }
    if (m_states.empty())
        return;
    if (state().destination == Destination::LevelText && byte < 0x20) {
        // The length byte of \leveltext, and its level placeholders (0 to 8).
        flushBytes();
        m_levelText.append(QChar(char16_t(byte)));
        return;
    }
    if (!isTextCharacter(byte))
        return;
    appendBytes(reinterpret_cast<const char *>(&byte), 1);
}

void Reader::text(std::string_view text)
{
    m_ignorable = false;
    if (m_states.empty())
        return;
    const char *p = text.data();
    const qsizetype length = qsizetype(text.size());
    const Destination destination = state().destination;
    if (destination == Destination::Picture) {
        for (qsizetype i = 0; i < length; ++i) {
            const char c = p[i];
            const int v = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'         ? c - 'a' + 10
                : c >= 'A' && c <= 'F'         ? c - 'A' + 10
                                               : -1;
            if (v < 0)
                continue;
            if (m_picture.pendingNibble < 0) {
                m_picture.pendingNibble = v;
            } else {
                m_picture.data.append(char(m_picture.pendingNibble * 16 + v));
                m_picture.pendingNibble = -1;
            }
        }
        return;
    }
    if (destination == Destination::ListTable || destination == Destination::ListOverrideTable
        || destination == Destination::PnDefinition)
        return; // structure, whose text is not wanted
    // Line ends and other control characters are not text; a TAB is.
    qsizetype i = 0;
    while (i < length) {
        qsizetype j = i;
        while (j < length && uchar(p[j]) >= 0x20)
            ++j;
        if (j > i) {
            qsizetype from = i;
            if (m_unicodeSkip > 0) {
                const qsizetype skipped = std::min<qsizetype>(m_unicodeSkip, j - i);
                m_unicodeSkip -= int(skipped);
                from += skipped;
            }
            if (from < j)
                appendBytes(p + from, j - from);
        }
        if (j < length) {
            if (p[j] == '\t') {
                flushBytes();
                if (m_unicodeSkip > 0)
                    --m_unicodeSkip;
                else
                    appendText(u"\t");
            }
            ++j;
        }
        i = j;
    }
}

CodePage *Reader::currentCodePage()
{
    const GroupState &s = state();
    if (s.destination == Destination::FontTable)
        return m_codePages.get(m_fonts.pendingCodePage() ? m_fonts.pendingCodePage() : m_ansiCodePage);
    if (s.chr.font != m_cachedFont || !m_cachedCodePage) {
        const FontEntry *font = m_fonts.find(s.chr.font);
        m_cachedCodePage = m_codePages.get(font && font->codePage ? font->codePage : m_ansiCodePage);
        m_cachedFont = s.chr.font;
    }
    return m_cachedCodePage;
}

void Reader::appendBytes(const char *bytes, qsizetype length)
{
    CodePage *page = currentCodePage();
    if (m_pendingCodePage && m_pendingCodePage != page)
        flushBytes();
    qsizetype i = 0;
    while (i < length) {
        const uchar b = uchar(bytes[i]);
        if (m_needTrailByte) {
            m_pendingBytes.append(char(b));
            m_needTrailByte = false;
            ++i;
            continue;
        }
        if (b < 0x80) {
            qsizetype j = i;
            while (j < length && uchar(bytes[j]) < 0x80)
                ++j;
            flushBytes();
            // ASCII is the same in every code page read here.
            const QLatin1StringView ascii(bytes + i, j - i);
            if (state().destination == Destination::Body)
                m_builder.appendText(ascii, state());
            else
                appendText(QString(ascii));
            i = j;
            continue;
        }
        if (page->multiByte) {
            m_pendingBytes.append(char(b));
            m_pendingCodePage = page;
            m_needTrailByte = page->number != 65001 && page->isLeadByte(b);
        } else {
            flushBytes();
            const QChar c = page->table.at(b);
            appendText(QStringView(&c, 1));
        }
        ++i;
    }
}

void Reader::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    CodePage *page = m_pendingCodePage;
    const QByteArray bytes = m_pendingBytes;
    const bool leadAlone = m_needTrailByte;
    m_pendingBytes.clear();
    m_pendingCodePage = nullptr;
    m_needTrailByte = false;
    if (page && page->decoder) {
        QString text = page->decoder->decode(leadAlone ? QByteArrayView(bytes).chopped(1) : QByteArrayView(bytes));
        text.removeIf([](QChar c) { return !isTextCharacter(c.unicode()); });
        if (leadAlone)
            text.append(QChar::ReplacementCharacter);
        appendText(text);
    }
}

void Reader::appendText(QStringView text)
{
    switch (state().destination) {
    case Destination::Body:
        m_builder.appendText(text, state());
        break;
    case Destination::FontTable:
        m_fonts.appendName(text);
        break;
    case Destination::ColourTable:
        for (QChar c : text) {
            if (c == u';')
                m_colours.commit();
        }
        break;
    case Destination::LevelText:
        m_levelText.append(text);
        break;
    case Destination::ListLabel:
        m_label.append(text);
        break;
    case Destination::PnTextBefore:
    case Destination::PnTextAfter:
        m_pnText.append(text);
        break;
    case Destination::FieldInstruction:
        m_fieldInstruction.append(text);
        break;
    case Destination::CarriedText:
        if (!state().chr.hidden && m_carriedText.size() < kMaxCarriedText)
            m_carriedText.append(text);
        break;
    default:
        break;
    }
}

void Reader::appendUnicode(int value)
{
    if (value < 0)
        value += 65536;
    if (value < 0 || value > 0x10FFFF || !isTextCharacter(char32_t(value)))
        return;
    if (value < 0x10000) {
        const QChar c{char16_t(value)};
        appendText(QStringView(&c, 1));
        return;
    }
    const char32_t ucs4 = char32_t(value);
    appendText(QString::fromUcs4(&ucs4, 1));
}

void Reader::beginDestination(Destination destination)
{
    GroupState &s = state();
    s.destination = destination;
    s.opensDestination = true;
}

static bool inScope(Scope scope, Destination destination)
{
    switch (scope) {
    case Scope::Anywhere: return true;
    case Scope::Body: return destination == Destination::Body || destination == Destination::NestedRowProperties;
    case Scope::ColourTable: return destination == Destination::ColourTable;
    case Scope::FontTable: return destination == Destination::FontTable;
    case Scope::ListTable: return destination == Destination::ListTable;
    case Scope::Picture: return destination == Destination::Picture;
    case Scope::PnDefinition: return destination == Destination::PnDefinition;
    }
    return false;
}

void Reader::word(const Token &token)
{
    const bool ignorable = m_ignorable;
    m_ignorable = false;
    flushBytes();
    if (m_states.empty())
        return;

    const Keyword *row = findKeyword(token.text);
    if (!row || (ignorable && !row->destination)) {
        if (ignorable)
            skipGroup();
        return;
    }
    if (!inScope(row->scope, state().destination)) {
        // A destination found where it does not belong (a font table in a
        // picture's data, a level text outside a list) is not the document's.
        if (row->destination)
            skipGroup();
        return;
    }
    // A fallback character after \u may be a control word only when it is
    // one of those that produce text.
    if (m_unicodeSkip > 0) {
        switch (row->command) {
        case Command::Character: case Command::Tab: case Command::Line: case Command::Binary:
            --m_unicodeSkip;
            if (row->command == Command::Binary)
                m_tokenizer.binary(token);
            return;
        default:
            break;
        }
    }
    if (row->set) {
        StateParts parts{state(), rowBeingDefined(), m_picture, m_pn};
        row->set(parts, *row, token.parameter, token.hasParameter);
        return;
    }
    command(*row, token);
}

void Reader::command(const Keyword &row, const Token &token)
{
    GroupState &s = state();
    const Destination destination = s.destination;
    const int parameter = token.parameter;
    switch (row.command) {
    case Command::None:
        break;
    case Command::CodePage:
        m_ansiCodePage = row.value;
        m_cachedCodePage = nullptr;
        break;
    case Command::DocumentCodePage:
        if (parameter > 0 && parameter < 100000) {
            m_ansiCodePage = parameter;
            m_cachedCodePage = nullptr;
        }
        break;
    case Command::DefaultFont:
        m_fonts.setDefaultFont(parameter);
        m_cachedCodePage = nullptr;
        break;
    case Command::Font:
        if (destination == Destination::FontTable)
            m_fonts.begin(parameter, m_states.size());
        else
            s.chr.font = parameter;
        break;
    case Command::FontCharset:
        m_fonts.setCodePage(codePageOfCharset(parameter), false);
        m_fonts.setCharset(parameter);
        break;
    case Command::FontCodePage:
        if (parameter > 0 && parameter < 100000) {
            m_fonts.setCodePage(parameter, true);
            m_fonts.setGivenCodePage(parameter);
        }
        break;
    case Command::FontFamily:
        m_fonts.setFamily(QFont::StyleHint(row.value));
        break;
    case Command::Colour:
        m_colours.setComponent(row.value, parameter);
        break;
    case Command::List:
        if (destination == Destination::ListTable) {
            m_lists.beginList();
            if (m_states.size() > 1)
                s.capture = Capture::List;
        }
        break;
    case Command::ListLevel:
        if (destination == Destination::ListTable)
            m_lists.beginLevel();
        break;
    case Command::LevelNumberFormat:
        if (destination == Destination::ListTable)
            m_lists.setLevelFormat(parameter);
        break;
    case Command::LevelStartAt:
        if (destination == Destination::ListTable)
            m_lists.setLevelStart(parameter);
        break;
    case Command::ListId:
        if (destination == Destination::ListTable)
            m_lists.setListId(parameter);
        else if (destination == Destination::ListOverrideTable)
            m_lists.setOverrideListId(parameter);
        break;
    case Command::OverrideEntry:
        m_lists.beginOverride();
        if (destination == Destination::ListOverrideTable && m_states.size() > 1)
            s.capture = Capture::Override;
        break;
    case Command::ListNumber:
        if (destination == Destination::ListOverrideTable)
            m_lists.addOverride(parameter);
        else
            s.para.listOverride = parameter < 0 ? -1 : parameter;
        break;

    case Command::SkipDestination:
        skipGroup();
        break;
    case Command::Open: {
        const auto opened = Destination(row.value);
        switch (opened) {
        case Destination::PnDefinition: m_pn = PnDefinition(); break;
        case Destination::PnTextBefore: case Destination::PnTextAfter: m_pnText.clear(); break;
        case Destination::LevelText: m_levelText.clear(); break;
        default: break;
        }
        beginDestination(opened);
        break;
    }
    case Command::Picture:
        if (destination == Destination::Body && !s.chr.hidden) {
            m_picture = PictureState();
            m_picture.start = token.offset; // the group is kept from \pict on
            beginDestination(Destination::Picture);
        } else if (destination != Destination::Picture) {
            skipGroup();
        }
        break;
    case Command::Transparent:
        break;
    case Command::FieldInstruction:
        m_fieldInstruction.clear();
        beginDestination(Destination::FieldInstruction);
        break;
    case Command::CarryInline:
        carry(row, token);
        break;
    case Command::CarryDocument:
        // Only the first section's headers and footers: the document has one.
        if (!m_sectionEnded && m_states.size() > 1 && onlyWordsBefore(token.offset))
            s.capture = Capture::Document;
        skipGroup();
        break;
    case Command::ShapePart: {
        const bool inCarried = destination == Destination::Carried || destination == Destination::CarriedText;
        const auto part = Destination(row.value);
        if (part == Destination::Body) {
            if (inCarried)
                skipGroup(); // a carried shape's result repeats its text
        } else if (!inCarried) {
            skipGroup();
        } else if (part == Destination::CarriedText) {
            beginDestination(Destination::CarriedText);
        }
        break;
    }
    case Command::Endnote:
        if ((destination == Destination::Carried || destination == Destination::CarriedText)
            && m_carriedKind == CarriedGroupKind::Footnote) {
            m_carriedKind = CarriedGroupKind::Endnote;
            if (!m_carriedMark.isEmpty()) {
                --m_footnotes;
                m_carriedMark = QString::number(++m_endnotes);
            }
        }
        break;
    case Command::PageProperty:
        if (!m_sectionEnded) {
            QByteArrayView word = m_tokenizer.input().sliced(token.offset, m_tokenizer.position() - token.offset);
            if (word.endsWith(' '))
                word.chop(1);
            m_documentGroups.append(word);
        }
        break;

    case Command::Plain: {
        const int link = s.chr.link;
        s.chr = CharState();
        s.chr.link = link;
        break;
    }
    case Command::Unicode:
        appendUnicode(parameter);
        m_unicodeSkip = s.unicodeSkip;
        break;
    case Command::Character: {
        const QChar c(char16_t(row.value));
        appendText(QStringView(&c, 1));
        break;
    }
    case Command::Tab:
        appendText(u"\t");
        break;
    case Command::Line:
        appendText(u"\u2028");
        break;
    case Command::FootnoteMark:
        if (destination != Destination::Body)
            break;
        // A mark that a footnote follows is carried with it.
        if (const qsizetype start = footnoteAfterMark(token.offset); start >= 0) {
            m_markPending = true;
            m_markStart = start;
            m_markFormat = s.chr;
        } else {
            appendText(QString::number(++m_footnotes));
        }
        break;

    case Command::Pard:
        s.para = ParaState();
        break;
    case Command::Paragraph:
        if (destination == Destination::Body) {
            m_builder.finishParagraph(s, m_label);
            m_label.clear();
        } else if (destination == Destination::CarriedText) {
            appendText(u"\n");
        }
        break;
    case Command::Section:
        if (destination == Destination::Body) {
            m_sectionEnded = true;
            if (m_builder.endSection(s, m_label))
                m_label.clear();
        } else if (destination == Destination::CarriedText) {
            appendText(u"\n");
        }
        break;
    case Command::Page:
        if (destination == Destination::Body && m_builder.pageBreak(s, m_label))
            m_label.clear();
        break;
    case Command::TabStop:
        s.para.tabs = m_builder.addTabStop(s.para.tabs, s.para.tab, parameter);
        s.para.tab = PendingTab();
        break;
    case Command::BarTab:
        s.para.tab = PendingTab(); // a vertical bar, not a stop: not kept
        break;

    case Command::Cell:
        if (destination == Destination::Body) {
            m_builder.endCell(s, m_label);
            m_label.clear();
        } else if (destination == Destination::CarriedText) {
            appendText(u"\t");
        }
        break;
    case Command::Row:
        if (destination == Destination::Body) {
            m_builder.endRow(s, m_label);
            m_label.clear();
        } else if (destination == Destination::CarriedText) {
            appendText(u"\n");
        }
        break;
    case Command::NestedCell:
        if (destination == Destination::Body) {
            m_builder.endNestedCell(s, m_label);
            m_label.clear();
        }
        break;
    case Command::NestedRow:
        if (destination == Destination::Body || destination == Destination::NestedRowProperties) {
            m_builder.endNestedRow(s, m_label, m_nestedRow);
            m_label.clear();
        }
        break;

    case Command::Binary: {
        const QByteArrayView data = m_tokenizer.binary(token);
        if (destination == Destination::Picture)
            m_picture.data.append(data);
        break;
    }
    }
}

void Reader::endDestination(const GroupState &closed, qsizetype end)
{
    switch (closed.destination) {
    case Destination::FontTable:
        m_cachedCodePage = nullptr;
        m_builder.tablesChanged();
        break;
    case Destination::ColourTable:
        m_colours.finish();
        m_builder.tablesChanged();
        break;
    case Destination::FieldInstruction:
        endField();
        break;
    case Destination::Picture:
        if (state().destination == Destination::Body) {
            // A group cut short by the end of the input is not kept: written
            // back, it would unbalance the braces.
            QByteArray raw;
            if (m_closedByBrace) {
                const QByteArrayView input = m_tokenizer.input();
                raw = QByteArray("{").append(input.sliced(m_picture.start, end - m_picture.start));
            }
            m_builder.insertPicture(m_picture, raw, state());
        }
        break;
    case Destination::LevelText:
        m_lists.setLevelText(m_levelText);
        break;
    case Destination::PnTextBefore:
        m_pn.before = m_pnText;
        break;
    case Destination::PnTextAfter:
        m_pn.after = m_pnText;
        break;
    case Destination::PnDefinition:
        state().para.pn = m_lists.addPn(m_pn);
        break;

    default:
        break;
    }
}

// A group that the model has no place for is read for its text alone, and
// its bytes are kept when it closes. A shape that only holds a picture is
// read through, as pictures are.
void Reader::carry(const Keyword &row, const Token &token)
{
    GroupState &s = state();
    auto kind = CarriedGroupKind(row.value);
    // Its group is carried whole: text before the word is the document's,
    // and the group is then left as it was before groups were carried.
    if (m_states.size() <= 1 || !onlyWordsBefore(token.offset)) {
        if (kind != CarriedGroupKind::TextBox || row.name != "shp")
            skipGroup();
        return;
    }
    if (kind == CarriedGroupKind::TextBox) {
        // Shapes inside a picture's shape are read through with it, unscanned:
        // scanning each of them again would cost as much as their depth.
        if (m_tokenizer.position() < m_pictureShapeEnd)
            return;
        bool picture = false;
        if (!shapeHoldsText(&picture)) {
            if (picture)
                return;
            kind = CarriedGroupKind::Other;
        }
    }
    m_carriedKind = kind;
    m_carriedStart = s.start;
    m_carriedFormat = s.chr;
    m_carriedText.clear();
    m_carriedMark.clear();
    if (kind == CarriedGroupKind::Footnote && m_markPending && m_markFootnote == s.start) {
        m_carriedStart = m_markStart;
        m_carriedFormat = m_markFormat;
        m_carriedMark = QString::number(++m_footnotes);
    }
    m_markPending = false;
    s.capture = Capture::Inline;
    beginDestination(kind == CarriedGroupKind::Footnote ? Destination::CarriedText : Destination::Carried);
}

void Reader::endCapture(const GroupState &closed, qsizetype end)
{
    const qsizetype start = closed.capture == Capture::Inline ? m_carriedStart : closed.start;
    // A group cut short by the end of the input is not kept: written back,
    // it would unbalance the braces.
    if (!m_closedByBrace || start < 0 || end - start > kMaxCarriedGroup)
        return;
    QByteArray bytes = m_tokenizer.input().sliced(start, end - start).toByteArray();
    switch (closed.capture) {
    case Capture::Inline:
        m_carried = true;
        m_builder.insertCarried(bytes, m_carriedKind, m_carriedText.trimmed(), m_carriedMark, m_carriedFormat, state());
        break;
    case Capture::Document:
        m_documentGroups.append(bytes);
        break;
    case Capture::List:
        m_listGroups.append(bytes);
        break;
    case Capture::Override:
        m_overrideGroups.append(bytes);
        break;
    case Capture::None:
        break;
    }
}

// Where the bytes of a footnote start when its mark is the one just read and
// the footnote's group comes next: at the mark, or at the group that holds
// the mark and nothing else. -1 when no footnote follows.
qsizetype Reader::footnoteAfterMark(qsizetype mark)
{
    const auto blank = [](const Token &token) {
        return token.type == Token::Type::Text
            && std::all_of(token.text.cbegin(), token.text.cend(), [](char c) { return c == ' ' || c == '\r' || c == '\n'; });
    };
    Tokenizer scan = m_tokenizer;
    Token token = scan.next();
    while (blank(token))
        token = scan.next();
    qsizetype start = -1;
    if (token.type == Token::Type::GroupStart) {
        start = mark;
    } else if (token.type == Token::Type::GroupEnd && m_states.size() > 1) {
        // {\super\chftn}{\footnote ...}: the mark's group, when it holds only words
        if (!onlyWordsBefore(mark))
            return -1;
        start = state().start;
        token = scan.next();
        while (blank(token))
            token = scan.next();
    }
    if (start < 0 || token.type != Token::Type::GroupStart)
        return -1;
    m_markFootnote = token.offset;
    token = scan.next();
    if (token.type == Token::Type::Symbol && token.text == "*")
        token = scan.next();
    return token.type == Token::Type::Word && token.text == "footnote" ? start : -1;
}

// Whether the current group holds only control words before offset.
bool Reader::onlyWordsBefore(qsizetype offset)
{
    Tokenizer inside(m_tokenizer.input().first(offset), state().start + 1);
    for (Token token = inside.next(); token.type != Token::Type::End; token = inside.next()) {
        const bool blank = token.type == Token::Type::Text
            && std::all_of(token.text.cbegin(), token.text.cend(), [](char c) { return c == ' ' || c == '\r' || c == '\n'; });
        const bool star = token.type == Token::Type::Symbol && token.text == "*";
        if (token.type != Token::Type::Word && !star && !blank)
            return false;
        if (token.type == Token::Type::Word && token.text == "bin")
            return false;
    }
    return true;
}

// Whether the shape whose group is being read holds text (a text box), and
// whether it holds a picture.
bool Reader::shapeHoldsText(bool *picture)
{
    Tokenizer scan = m_tokenizer;
    bool text = false;
    int depth = 0;
    for (Token token = scan.next(); token.type != Token::Type::End; token = scan.next()) {
        if (token.type == Token::Type::GroupStart) {
            ++depth;
        } else if (token.type == Token::Type::GroupEnd) {
            if (--depth < 0)
                break;
        } else if (token.type == Token::Type::Word) {
            if (token.text == "bin")
                scan.binary(token);
            else if (token.text == "shptxt" || token.text == "dptxbxtext")
                text = true;
            else if (token.text == "pict")
                *picture = true;
        }
    }
    if (!text)
        m_pictureShapeEnd = scan.position();
    return text;
}

FileTables Reader::fileTables() const
{
    FileTables tables;
    for (auto it = m_fonts.entries().cbegin(); it != m_fonts.entries().cend(); ++it) {
        const FontEntry &entry = it.value();
        CarriedFont font{entry.name, entry.family, entry.charset, entry.givenCodePage};
        // A font without a character set is read in the file's code page.
        if (!font.codePage && font.charset < 0 && m_ansiCodePage != 1252)
            font.codePage = m_ansiCodePage;
        tables.fonts.insert(it.key(), font);
    }
    tables.defaultFont = m_fonts.defaultFont();
    tables.colours = QList<std::optional<QColor>>(m_colours.entries().cbegin(), m_colours.entries().cend());
    tables.lists = m_listGroups;
    tables.overrides = m_overrideGroups;
    return tables;
}

// A HYPERLINK field makes the text after it, in its group, a link.
void Reader::endField()
{
    const QString text = m_fieldInstruction.trimmed();
    if (!text.startsWith(u"HYPERLINK", Qt::CaseInsensitive))
        return;
    QString target;
    QString bookmark;
    // HYPERLINK "target" \l "bookmark" \o "tip"...
    qsizetype i = 9;
    bool bookmarkNext = false;
    while (i < text.size()) {
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        if (i >= text.size())
            break;
        QString argument;
        if (text.at(i) == u'"') {
            const qsizetype end = text.indexOf(u'"', i + 1);
            argument = text.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? text.size() : end + 1;
        } else {
            const qsizetype start = i;
            while (i < text.size() && !text.at(i).isSpace())
                ++i;
            argument = text.mid(start, i - start);
            if (argument.startsWith(u'\\')) {
                // Switches with an argument (\o, \t, \m) have theirs skipped.
                bookmarkNext = argument == u"\\l";
                continue;
            }
        }
        if (bookmarkNext) {
            bookmark = argument;
            bookmarkNext = false;
        } else if (target.isEmpty()) {
            target = argument;
        }
    }
    if (!bookmark.isEmpty())
        target += u'#' + bookmark;
    if (target.isEmpty())
        return;
    state().chr.link = m_builder.addLink(target);
}

} // namespace
} // namespace rtf

RtfReadResult readRtf(QByteArrayView rtf, QTextDocument *document)
{
    RtfReadResult result;
    qsizetype start = 0;
    if (rtf.startsWith("\xEF\xBB\xBF"))
        start = 3;
    while (start < rtf.size() && (rtf[start] == ' ' || rtf[start] == '\t' || rtf[start] == '\r'
                                  || rtf[start] == '\n' || rtf[start] == '\f' || rtf[start] == '\v'))
        ++start;
    const QByteArrayView head = rtf.sliced(start);
    if (!head.startsWith("{\\rtf") || (head.size() > 5 && ((head[5] >= 'a' && head[5] <= 'z') || (head[5] >= 'A' && head[5] <= 'Z')))) {
        result.status = RtfReadResult::Status::NotRtf;
        result.offset = start;
        return result;
    }

    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    rtf::Reader(rtf, start, document).read();
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
    return result;
}

} // namespace fusato
