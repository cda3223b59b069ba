#include "rtfwriter.h"

#include "carriedgroups.h"
#include "picturedata.h"
#include "rtftokenizer.h"
#include "rtfvocabulary.h"
#include "textmodel.h"

#include <QFont>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextOption>
#include <QSet>
#include <QTextTable>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;
using namespace std::string_view_literals;

namespace fusato {

namespace {

// Document and tables
constexpr auto kDocumentStart = "{\\rtf1\\ansi\\ansicpg1252\\deff"sv;
constexpr auto kUnicodeSkip = "\\uc1"sv;
// Spaces stay spaces: without Word's "do not balance single- and double-byte
// characters", LibreOffice turns runs of blanks into narrow spaces.
constexpr auto kDocumentSettings = "\\dntblnsbdb"sv;
constexpr auto kFontTableStart = "{\\fonttbl"sv;
constexpr auto kColourTableStart = "{\\colortbl;"sv;
constexpr auto kListTableStart = "{\\*\\listtable"sv;
constexpr auto kListOverrideTableStart = "{\\*\\listoverridetable"sv;
constexpr auto kLineEnd = "\r\n"sv;

// Paragraphs
constexpr auto kParagraphStart = "\\pard\\plain"sv;
constexpr auto kInTable = "\\intbl"sv;
constexpr auto kParagraphEnd = "\\par"sv;
constexpr auto kCellEnd = "\\cell"sv;
constexpr auto kRowEnd = "\\row"sv;
constexpr auto kRowStart = "\\trowd"sv;
// A nested table's: its row's definition follows its cells, and readers
// without nested tables read the text of {\nonesttables} instead.
constexpr auto kNestedCellEnd = "\\nestcell"sv;
constexpr auto kNestedRowStart = "{\\*\\nesttableprops"sv;
constexpr auto kNestedRowEnd = "\\nestrow}{\\nonesttables\\par}"sv;

// Room kept before the body for the header (font, colour and list tables),
// which is written last: a guess from the formats in use.
constexpr qsizetype kHeaderRoom = 4096;
constexpr qsizetype kHeaderRoomPerFormat = 64;
constexpr qsizetype kHeaderRoomPerList = 512;

// Pictures: hex digits per line
constexpr qsizetype kHexBytesPerLine = 64;

// Width given to tables whose columns have no fixed width: an A4 page's text
// width with 2.5 cm margins.
constexpr int kPageTextWidth = 9071; // twips
// The space between a cell's edge and its text, as Word sets it by default.
constexpr int kDefaultCellGap = 108; // twips

// Lists: the indent step of the list table's levels.
constexpr int kListLevelIndent = 720; // twips
constexpr int kListLevels = 9;

constexpr qreal kPointsPerPixel = 72.0 / 96.0;
constexpr int kDefaultHalfPoints = 24;
// Colours that carried bytes use keep their places up to this one.
constexpr int kMaxCarriedColours = 4096;

constexpr char kHexDigits[] = "0123456789abcdef";

// Appends to one growing buffer; text escaping writes straight into it.
// Room left at the front takes a header written last, without moving the rest.
class ByteSink
{
public:
    explicit ByteSink(qsizetype capacity, qsizetype headroom = 0)
        : m_headroom(headroom)
    {
        m_data.resize(headroom + qMax<qsizetype>(capacity, 256));
        m_cur = m_data.data() + headroom;
        m_end = m_data.data() + m_data.size();
    }

    // Room for at least n more bytes; write through the pointer, then commit().
    char *room(qsizetype n)
    {
        if (m_end - m_cur < n)
            grow(n);
        return m_cur;
    }
    void commit(char *end) { m_cur = end; }

    void put(char c)
    {
        if (m_cur == m_end)
            grow(1);
        *m_cur++ = c;
    }
    void put(std::string_view s)
    {
        if (s.empty())
            return; // an empty view may have no data, which memcpy must not get
        char *p = room(qsizetype(s.size()));
        std::memcpy(p, s.data(), s.size());
        m_cur = p + s.size();
    }
    void put(const QByteArray &bytes) { put(std::string_view(bytes.constData(), size_t(bytes.size()))); }
    // A control word as the vocabulary names it, without its backslash; none for empty.
    void putWord(std::string_view name)
    {
        if (name.empty())
            return;
        put('\\');
        put(name);
    }
    void putNumber(qint64 n);
    void put(std::string_view controlWord, qint64 n)
    {
        put(controlWord);
        putNumber(n);
    }

    QByteArray take() { return take({}); }

    // The bytes written, after a header.
    QByteArray take(const QByteArray &header)
    {
        m_data.resize(m_cur - m_data.constData());
        m_cur = m_end = nullptr;
        if (header.size() > m_headroom) {
            QByteArray whole;
            whole.reserve(header.size() + m_data.size() - m_headroom);
            whole.append(header);
            whole.append(QByteArrayView(m_data).sliced(m_headroom));
            return whole;
        }
        const qsizetype start = m_headroom - header.size();
        std::memcpy(m_data.data() + start, header.constData(), size_t(header.size()));
        m_data.remove(0, start); // drops the front without moving the bytes
        return std::move(m_data);
    }

private:
    void grow(qsizetype n)
    {
        const qsizetype used = m_cur - m_data.constData();
        m_data.resize(qMax(2 * m_data.size(), used + n));
        m_cur = m_data.data() + used;
        m_end = m_data.data() + m_data.size();
    }

    QByteArray m_data;
    qsizetype m_headroom;
    char *m_cur = nullptr;
    char *m_end = nullptr;
};

static char *putNumber(char *p, qint64 n)
{
    quint64 magnitude = quint64(n);
    if (n < 0) {
        *p++ = '-';
        magnitude = 0 - magnitude;
    }
    char digits[20];
    int count = 0;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    while (count)
        *p++ = digits[--count];
    return p;
}

void ByteSink::putNumber(qint64 n)
{
    m_cur = fusato::putNumber(room(21), n);
}

static char *putChars(char *p, std::string_view s)
{
    if (s.empty())
        return p;
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// The byte of code page 1252 for a character outside ASCII, or -1. The
// C1 controls are not written as bytes: other readers take them for the
// characters that Word puts there.
static int cp1252Byte(char16_t c)
{
    return c >= 0x80 && c < 0xA0 ? -1 : windows1252Byte(c);
}

// The ASCII characters that RTF takes as they are, in text and in names
// (where ';' would end the name).
constexpr auto kPlainAscii = [] {
    std::array<bool, 0x7f> plain{};
    for (char16_t c = 0x20; c < 0x7f; ++c)
        plain[c] = c != u'\\' && c != u'{' && c != u'}' && c != u';';
    return plain;
}();

// Most bytes one UTF-16 unit can take once escaped: "\u-32768?".
constexpr qsizetype kMaxEscapedUnit = 9;

// A name in a font of another code page (a carried font's) takes no 8-bit
// escapes, which would be read in that code page: \u escapes only.
enum class TextKind { Body, Name, UnicodeName };

// Escapes text as 7-bit RTF. In a name (font table, list text) ';' ends the
// destination, so it is written as a hex escape, and the layout characters
// that only body text can hold are dropped.
static char *escapeText(char *p, QStringView text, TextKind kind)
{
    const char16_t *it = text.utf16();
    const char16_t *const end = it + text.size();
    while (it != end) {
        // Most text is plain ASCII: copy it eight characters at a time, then
        // one by one up to the next character that needs escaping.
#if defined(__SSE2__) || defined(_M_X64)
        while (end - it >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(it));
            // Signed comparisons: units from 0x8000 up count as below 0x20.
            __m128i special = _mm_or_si128(_mm_cmplt_epi16(units, _mm_set1_epi16(0x20)),
                                           _mm_cmpgt_epi16(units, _mm_set1_epi16(0x7e)));
            special = _mm_or_si128(special, _mm_cmpeq_epi16(units, _mm_set1_epi16('\\')));
            special = _mm_or_si128(special, _mm_cmpeq_epi16(units, _mm_set1_epi16('{')));
            special = _mm_or_si128(special, _mm_cmpeq_epi16(units, _mm_set1_epi16('}')));
            special = _mm_or_si128(special, _mm_cmpeq_epi16(units, _mm_set1_epi16(';')));
            if (_mm_movemask_epi8(special))
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(units, units));
            p += 8;
            it += 8;
        }
#endif
        while (it != end && *it < 0x7f && kPlainAscii[*it])
            *p++ = char(*it++);
        if (it == end)
            break;
        const char16_t c = *it++;
        if (c >= 0x20 && c < 0x7f) {
            if (c == u'\\' || c == u'{' || c == u'}') {
                *p++ = '\\';
            } else if (c == u';' && kind != TextKind::Body) {
                p = putChars(p, "\\'3b"sv);
                continue;
            }
            *p++ = char(c);
            continue;
        }
        if (kind == TextKind::Body) {
            switch (c) {
            case u'\t': p = putChars(p, "\\tab "sv); continue;
            case 0x2028: p = putChars(p, "\\line "sv); continue;
            case 0x00a0: p = putChars(p, "\\~"sv); continue;
            case 0x00ad: p = putChars(p, "\\-"sv); continue;
            case 0x2011: p = putChars(p, "\\_"sv); continue;
            default: break;
            }
        } else if (c < 0x20) {
            continue;
        }
        const int byte = c >= 0x80 && kind != TextKind::UnicodeName ? cp1252Byte(c) : -1;
        if (byte >= 0) {
            *p++ = '\\';
            *p++ = '\'';
            *p++ = kHexDigits[byte >> 4];
            *p++ = kHexDigits[byte & 0xf];
        } else {
            // \u takes a signed 16-bit number; characters beyond the BMP
            // arrive here as their two surrogates.
            *p++ = '\\';
            *p++ = 'u';
            p = putNumber(p, qint16(c));
            *p++ = '?';
        }
    }
    return p;
}

// Whether text holds East Asian characters: from the CJK radicals to the
// Hangul syllables, the compatibility ideographs and the full-width forms
// (not Qt's frame marks, U+FDD0 and U+FDD1).
static bool isEastAsian(char16_t c)
{
    return (c >= 0x2E80 && c < 0xD800) || (c >= 0xF900 && c < 0xFB00) || (c >= 0xFF00 && c < 0xFFF0);
}

static bool hasEastAsianText(QStringView text)
{
    const char16_t *it = text.utf16();
    const char16_t *const end = it + text.size();
#if defined(__SSE2__) || defined(_M_X64)
    // Thirty-two characters at a time: none from U+2E80 up, the usual case.
    const __m128i limit = _mm_set1_epi16(0x2E7F);
    const auto above = [&limit](const char16_t *units) {
        return _mm_subs_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(units)), limit);
    };
    for (; end - it >= 32; it += 32) {
        const __m128i any = _mm_or_si128(_mm_or_si128(above(it), above(it + 8)), _mm_or_si128(above(it + 16), above(it + 24)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) != 0xFFFF && std::any_of(it, it + 32, isEastAsian))
            return true;
    }
#endif
    return std::any_of(it, end, isEastAsian);
}

// How deep in tables a paragraph stands: \intbl in a cell, and \itapN in
// a table nested N - 1 deep.
static void putTableDepth(ByteSink &out, int depth)
{
    if (depth > 0)
        out.put(kInTable);
    if (depth > 1)
        out.put("\\itap"sv, depth);
}

static void putEscaped(ByteSink &out, QStringView text, TextKind kind)
{
    // In slices, so that one huge paragraph needs no huge reserve.
    constexpr qsizetype kSlice = 4096;
    while (!text.isEmpty()) {
        const QStringView slice = text.first(qMin(kSlice, text.size()));
        out.commit(escapeText(out.room(slice.size() * kMaxEscapedUnit), slice, kind));
        text = text.sliced(slice.size());
    }
}

// Whether bytes are one {\pict ...} group and nothing else, so that they can
// be written back as they came without unbalancing the document.
static bool isPictureGroup(const QByteArray &bytes)
{
    if (!bytes.startsWith("{\\pict") || !bytes.endsWith('}'))
        return false;
    rtf::Tokenizer tokens(bytes, 0);
    int depth = 0;
    for (rtf::Token token = tokens.next(); token.type != rtf::Token::Type::End; token = tokens.next()) {
        if (token.type == rtf::Token::Type::GroupStart) {
            ++depth;
        } else if (token.type == rtf::Token::Type::GroupEnd) {
            if (--depth == 0)
                return tokens.position() == bytes.size();
        } else if (token.isBinary() && tokens.binary(token).size() < token.parameter) {
            return false; // data cut short
        }
    }
    return false;
}

// The styles the list table gives to the levels a list does not use, as
// Word's defaults do: bullets and numbers each cycle through three forms.
static QTextListFormat::Style defaultLevelStyle(bool bullets, int level)
{
    static constexpr QTextListFormat::Style kBullets[] = {
        QTextListFormat::ListDisc, QTextListFormat::ListCircle, QTextListFormat::ListSquare};
    static constexpr QTextListFormat::Style kNumbers[] = {
        QTextListFormat::ListDecimal, QTextListFormat::ListLowerAlpha, QTextListFormat::ListLowerRoman};
    return bullets ? kBullets[level % 3] : kNumbers[level % 3];
}

static qsizetype headerRoom(const QList<QTextFormat> &formats)
{
    // Lists with equal formats share one; their paragraphs' formats do not.
    const auto listParagraphFormats = std::count_if(formats.cbegin(), formats.cend(), [](const QTextFormat &format) {
        return format.isBlockFormat() && format.objectIndex() >= 0;
    });
    return kHeaderRoom + kHeaderRoomPerFormat * formats.size() + kHeaderRoomPerList * listParagraphFormats;
}

class RtfWriter
{
public:
    explicit RtfWriter(const QTextDocument &document);

    QByteArray write();

private:
    struct Font
    {
        QString name;
        bool symbol;
        QFont::StyleHint family;
        int number = 0;   // \fN
        int charset = -1; // a carried font's own \fcharset, -1: the writer's (0, or 2 for symbols)
        int codePage = 0; // a carried font's \cpg
        bool carried = false;
    };
    struct RunFormat
    {
        int id = -1; // equal ids write the same bytes
        int font = 0;
        int link = 0; // index in m_links + 1, 0 for none
        bool image = false;
        bool hidden = false;
        bool carried = false; // a group carried as it came (textmodel.h)
    };
    struct ListInfo
    {
        const QTextList *list;
        int number; // \ls: its Word list's
        int wordList; // into m_wordLists
        int items = 0;
    };
    // A Word list: the document's lists that it numbers, by level.
    using WordList = std::array<const QTextList *, kListLevels>;
    struct ParagraphFormat
    {
        QByteArray properties; // after \pard\plain and \intbl
        const QTextList *list = nullptr;
        bool pageBreak = false; // a new page before the paragraph
        bool computed = false;
    };

    int fontIndex(const QString &name, bool symbol = false, QFont::StyleHint family = QFont::AnyStyle);
    void putRunProperties(const RunFormat &run);
    int colourIndex(const QColor &colour);
    const RunFormat &runFormat(int formatIndex);
    ListInfo &listInfo(const QTextList *list);
    int linkIndex(const QTextCharFormat &format);
    const ParagraphFormat &paragraphFormat(int formatIndex);
    int bulletFont(const BulletGlyph &glyph, int textFont);

    void writeBlocks();
    void writeTable(const QTextTable *table, int depth);
    void writeCell(QTextFrame::iterator it, int depth);
    void writeCellBorders(const QTextTableCellFormat &cell, const QTextTableFormat &table);
    void putShading(ByteSink &out, const Shading &shading, ShadingTarget target);
    void writeBlock(const QTextBlock &block, int depth);
    void writeListLabel(const QTextList *list, int markFont);
    void writeRuns(const QTextBlock &block);
    void writePicture(const QTextImageFormat &format);
    void prepareCarriedGroups();
    int nextFontNumber();

    QByteArray listTable();
    void writeLevel(ByteSink &out, const QTextListFormat &format, int level, bool ownLevel);

    const QTextDocument &m_document;
    const QString m_text; // positions as in the document
    const QList<QTextFormat> m_formats;
    QList<bool> m_eastAsianRuns; // by run id: some text written so is East Asian
    const qreal m_indentWidth;
    QString m_defaultFamily;
    int m_defaultHalfPoints = kDefaultHalfPoints;

    QList<Font> m_fonts;
    QHash<QString, int> m_textFonts;   // name -> position in m_fonts
    QHash<QString, int> m_symbolFonts;
    QList<std::optional<QRgb>> m_colours; // none: a carried automatic entry
    QHash<QRgb, int> m_colourIndexes;

    // What carried groups need: the numbers their bytes use in fonts, colours
    // and lists, kept for them, with the file's entries under those numbers.
    QByteArray m_documentHeader; // the style sheet, among the tables
    QByteArray m_documentBody;   // page properties, headers, footers
    QSet<int> m_reservedFonts;
    int m_nextFont = 0;
    int m_defaultFont = -1;      // \deff: a carried one, or the writer's default
    QList<QByteArray> m_carriedLists;
    QList<QByteArray> m_carriedOverrides;
    QSet<int> m_reservedListNumbers;
    int m_nextList = 1;

    QList<RunFormat> m_runFormats; // by format index; id -1 until first used
    QHash<QByteArray, int> m_runIds;
    QList<QByteArray> m_runProperties; // by id
    QList<QByteArray> m_links; // field instructions, by RunFormat::link - 1
    QHash<QByteArray, int> m_linkIndexes;
    QList<ParagraphFormat> m_paragraphFormats; // by format index

    QHash<const QTextList *, qsizetype> m_listIndexes;
    QList<ListInfo> m_lists;
    QList<WordList> m_wordLists;
    QList<int> m_wordListNumbers; // \ls and \listid of each Word list, clear of the carried ones
    const QTextList *m_lastList = nullptr; // the list of the paragraph written last

    ByteSink m_body;
};

RtfWriter::RtfWriter(const QTextDocument &document)
    : m_document(document)
    , m_text(document.toRawText())
    , m_formats(document.allFormats())
    , m_indentWidth(document.indentWidth())
    , m_runFormats(m_formats.size())
    , m_paragraphFormats(m_formats.size())
    , m_body(2 * m_text.size() + 1024, headerRoom(m_formats))
{
    const QFont font = document.defaultFont();
    m_defaultFamily = font.family();
    qreal points = font.pointSizeF();
    if (points <= 0 && font.pixelSize() > 0)
        points = font.pixelSize() * kPointsPerPixel;
    if (points > 0)
        m_defaultHalfPoints = qMax(1, qRound(points * 2));
    prepareCarriedGroups();
    const int defaultFont = fontIndex(m_defaultFamily, false, font.styleHint()); // the \deff, unless carried
    if (m_defaultFont < 0)
        m_defaultFont = defaultFont;

    // Runs of East Asian text name their font for those characters too
    // (\dbch), which readers that tell the scripts apart draw them in.
    // Decided for all the runs written alike, so that the output depends
    // neither on how the document split its text nor on its formats' count.
    if (!hasEastAsianText(m_text))
        return;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        qsizetype position = block.position();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (hasEastAsianText(QStringView(m_text).sliced(position, fragment.length()))) {
                const int id = runFormat(fragment.charFormatIndex()).id;
                m_eastAsianRuns.resize(qMax(m_eastAsianRuns.size(), qsizetype(id) + 1));
                m_eastAsianRuns[id] = true;
            }
            position += fragment.length();
        }
    }
}

inline void RtfWriter::putRunProperties(const RunFormat &run)
{
    m_body.put(m_runProperties.at(run.id));
    if (!m_eastAsianRuns.isEmpty() && run.id < m_eastAsianRuns.size() && m_eastAsianRuns.at(run.id))
        m_body.put("\\dbch\\f"sv, run.font);
}

// One entry for each name; its family kind is the first one given. A
// carried entry of that name serves, when its characters are the writer's.
int RtfWriter::fontIndex(const QString &name, bool symbol, QFont::StyleHint family)
{
    QHash<QString, int> &fonts = symbol ? m_symbolFonts : m_textFonts;
    const auto it = fonts.constFind(name);
    if (it != fonts.constEnd()) {
        Font &font = m_fonts[*it];
        if (font.family == QFont::AnyStyle && !font.carried)
            font.family = family;
        return font.number;
    }
    const int number = nextFontNumber();
    fonts.insert(name, int(m_fonts.size()));
    m_fonts.append({name, symbol, family, number});
    return number;
}

// The writer's own fonts are numbered around those that carried bytes use.
int RtfWriter::nextFontNumber()
{
    while (m_reservedFonts.contains(m_nextFont))
        ++m_nextFont;
    return m_nextFont++;
}

// Carried groups are written as they came, so they keep the numbers they
// had in their file's font, colour and list tables: the entries of those
// tables that they use are written under the same numbers, and the
// writer's own entries take the other numbers. Nothing changes for a
// document that carries nothing.
void RtfWriter::prepareCarriedGroups()
{
    const bool anyCarried = std::any_of(m_formats.cbegin(), m_formats.cend(), [](const QTextFormat &format) {
        return format.objectType() == CarriedGroupObject;
    });
    const QByteArray groups = m_document.rootFrame()->frameFormat().property(DocumentGroups).toByteArray();
    if (!anyCarried && groups.isEmpty())
        return;

    CarriedReferences references;
    if (!groups.isEmpty() && isBalancedRtf(groups)) {
        const DocumentParts parts = splitDocumentGroups(groups);
        m_documentHeader = parts.header;
        m_documentBody = parts.body;
        addReferences(groups, references);
    }
    if (anyCarried) {
        // Only the groups in the text: formats of deleted ones linger.
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFormat &format = m_formats.at(it.fragment().charFormatIndex());
                if (format.objectType() == CarriedGroupObject)
                    addReferences(format.property(CarriedGroup).toByteArray(), references);
            }
        }
    }
    const std::optional<FileTables> tables = carriedTables(m_document);

    // The lists they use, and what those lists use in their turn.
    if (tables) {
        QSet<int> listIds;
        for (const QByteArray &group : tables->overrides) {
            CarriedReferences own;
            addReferences(group, own);
            if (!own.lists.intersects(references.lists))
                continue;
            m_carriedOverrides.append(group);
            listIds.unite(own.listIds);
            references.fonts.unite(own.fonts);
        }
        for (const QByteArray &group : tables->lists) {
            CarriedReferences own;
            addReferences(group, own);
            if (!own.listIds.intersects(listIds))
                continue;
            m_carriedLists.append(group);
            references.fonts.unite(own.fonts);
            references.listIds.unite(own.listIds);
        }
    }
    m_reservedListNumbers = references.lists;
    m_reservedListNumbers.unite(references.listIds);

    m_reservedFonts = references.fonts;
    if (tables && tables->fonts.contains(tables->defaultFont)) {
        m_defaultFont = tables->defaultFont;
        m_reservedFonts.insert(m_defaultFont);
    }
    if (tables) {
        // In number order, so that of two entries of one name the first serves.
        QList<int> numbers = m_reservedFonts.values();
        std::sort(numbers.begin(), numbers.end());
        for (const int number : std::as_const(numbers)) {
            const auto entry = tables->fonts.constFind(number);
            if (entry == tables->fonts.cend())
                continue;
            Font font{entry->name, entry->charset == 2, entry->family, number, entry->charset, entry->codePage, true};
            const bool writersOwn = (font.charset == 0 || font.charset == 2 || font.charset < 0)
                && (font.codePage == 0 || font.codePage == 1252);
            QHash<QString, int> &names = font.symbol ? m_symbolFonts : m_textFonts;
            if (writersOwn && !names.contains(font.name))
                names.insert(font.name, int(m_fonts.size()));
            m_fonts.append(font);
        }
    }

    // Colours are numbered by their place: the file's, up to the last one
    // used, keep theirs.
    int lastColour = 0;
    for (const int index : std::as_const(references.colours))
        lastColour = std::max(lastColour, std::min(index, kMaxCarriedColours));
    for (int index = 1; index <= lastColour; ++index) {
        const std::optional<QColor> colour = tables && index < tables->colours.size() ? tables->colours.at(index) : std::nullopt;
        if (!colour) {
            m_colours.append(std::nullopt);
            continue;
        }
        const QRgb rgb = colour->rgb() | 0xff000000u;
        m_colours.append(rgb);
        if (!m_colourIndexes.contains(rgb))
            m_colourIndexes.insert(rgb, index);
    }
}

int RtfWriter::colourIndex(const QColor &colour)
{
    const QRgb rgb = colour.rgb() | 0xff000000u;
    const auto it = m_colourIndexes.constFind(rgb);
    if (it != m_colourIndexes.constEnd())
        return *it;
    m_colours.append(rgb);
    const int index = int(m_colours.size()); // 0 is the automatic colour
    m_colourIndexes.insert(rgb, index);
    return index;
}

// The character properties of a format, in one fixed order, computed once
// for each format in use: font, size, bold, italic, underline, strike-out,
// capitals, spacing, vertical position, colour, highlight.
const RtfWriter::RunFormat &RtfWriter::runFormat(int formatIndex)
{
    RunFormat &run = m_runFormats[formatIndex];
    if (run.id >= 0)
        return run;

    const QTextCharFormat format = m_formats.at(formatIndex).toCharFormat();
    run.image = format.isImageFormat();
    run.hidden = format.objectType() == HiddenTextObject;
    run.carried = format.objectType() == CarriedGroupObject;
    run.link = linkIndex(format);

    QString family;
    if (format.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
        if (!families.isEmpty())
            family = families.constFirst();
    }
    if (family.isEmpty() && format.hasProperty(QTextFormat::OldFontFamily))
        family = format.stringProperty(QTextFormat::OldFontFamily);
    if (family.isEmpty())
        family = m_defaultFamily;
    run.font = fontIndex(family, false, format.hasProperty(QTextFormat::FontStyleHint) ? format.fontStyleHint() : QFont::AnyStyle);

    int halfPoints = m_defaultHalfPoints;
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        halfPoints = qMax(1, qRound(format.fontPointSize() * 2));
    else if (format.hasProperty(QTextFormat::FontPixelSize) && format.intProperty(QTextFormat::FontPixelSize) > 0)
        halfPoints = qMax(1, qRound(format.intProperty(QTextFormat::FontPixelSize) * kPointsPerPixel * 2));

    ByteSink out(64);
    out.put("\\f"sv, run.font);
    out.put("\\fs"sv, halfPoints);
    if (format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() >= QFont::DemiBold)
        out.put("\\b"sv);
    if (format.fontItalic())
        out.put("\\i"sv);
    if (const RtfUnderline underline = rtfUnderline(format); underline != RtfUnderline::None)
        out.putWord(underlineRow(underline).keyword);
    if (format.fontStrikeOut())
        out.put("\\strike"sv);
    if (format.hasProperty(QTextFormat::FontCapitalization)) {
        if (format.fontCapitalization() == QFont::AllUppercase)
            out.put("\\caps"sv);
        else if (format.fontCapitalization() == QFont::SmallCaps)
            out.put("\\scaps"sv);
    }
    if (format.hasProperty(QTextFormat::FontLetterSpacing)
        && format.fontLetterSpacingType() == QFont::AbsoluteSpacing && pixelsToTwips(format.fontLetterSpacing()))
        out.put("\\expndtw"sv, pixelsToTwips(format.fontLetterSpacing()));

    out.putWord(verticalKeyword(format.verticalAlignment()));

    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        out.put("\\cf"sv, colourIndex(format.foreground().color()));
    // A highlight, unless the background was read as character shading. A
    // cell's first paragraph mark has the cell's format, whose background is
    // the cell's (\clcbpat), not its characters'.
    if (const std::optional<Shading> shading = format.objectType() == QTextFormat::TableCellObject
                                                   ? std::nullopt
                                                   : shadingOf(format)) {
        if (shading->kept)
            putShading(out, *shading, ShadingTarget::Character);
        else
            out.put("\\highlight"sv, colourIndex(*shading->background));
    }

    const QByteArray properties = out.take();
    const auto it = m_runIds.constFind(properties);
    if (it != m_runIds.constEnd()) {
        run.id = *it;
    } else {
        run.id = int(m_runProperties.size());
        m_runProperties.append(properties);
        m_runIds.insert(properties, run.id);
    }
    return run;
}

// A link becomes Word's HYPERLINK field. Quotes and backslashes in the
// target are percent-encoded, so that nothing can end its string early.
int RtfWriter::linkIndex(const QTextCharFormat &format)
{
    if (!format.isAnchor())
        return 0;
    const QString href = format.anchorHref();
    if (href.isEmpty())
        return 0;
    // A place in the document is a bookmark (\\l); the rest is the target.
    const bool bookmark = href.startsWith(u'#');
    QString target = bookmark ? href.sliced(1) : href;
    target.replace(u'"', u"%22"_s).replace(u'\\', u"%5C"_s);
    if (target.isEmpty())
        return 0;
    ByteSink out(64 + 9 * target.size());
    out.put(bookmark ? "{\\field{\\*\\fldinst{HYPERLINK \\\\l \""sv : "{\\field{\\*\\fldinst{HYPERLINK \""sv);
    putEscaped(out, target, TextKind::Name);
    out.put("\"}}{\\fldrslt"sv);
    const QByteArray instruction = out.take();
    const auto it = m_linkIndexes.constFind(instruction);
    if (it != m_linkIndexes.constEnd())
        return *it;
    m_links.append(instruction);
    m_linkIndexes.insert(instruction, int(m_links.size()));
    return int(m_links.size());
}

static int listLevel(const QTextList *list)
{
    return qBound(0, list->format().intProperty(ListLevel), kListLevels - 1);
}

// Each list of the document is a level of a Word list. A deeper list that
// opens under an item of the list above it is that list's next level, as
// Word has it, unless that level already numbers a list of another format.
RtfWriter::ListInfo &RtfWriter::listInfo(const QTextList *list)
{
    const auto it = m_listIndexes.constFind(list);
    if (it != m_listIndexes.constEnd())
        return m_lists[*it];
    const int level = listLevel(list);
    int wordList = -1;
    if (m_lastList && level > listLevel(m_lastList)) {
        const int above = m_lists.at(m_listIndexes.value(m_lastList)).wordList;
        const QTextList *&slot = m_wordLists[above][size_t(level)];
        if (!slot || slot->format() == list->format()) {
            slot = slot ? slot : list;
            wordList = above;
        }
    }
    if (wordList < 0) {
        m_wordLists.append(WordList{});
        m_wordLists.last()[size_t(level)] = list;
        while (m_reservedListNumbers.contains(m_nextList))
            ++m_nextList;
        m_wordListNumbers.append(m_nextList++);
        wordList = int(m_wordLists.size()) - 1;
    }
    m_listIndexes.insert(list, m_lists.size());
    m_lists.append({list, m_wordListNumbers.at(wordList), wordList});
    return m_lists.last();
}

// A bullet's font, or the text's for a bullet without a font of its own.
int RtfWriter::bulletFont(const BulletGlyph &glyph, int textFont)
{
    return glyph.font.isEmpty() ? textFont : fontIndex(QString(glyph.font), glyph.symbolFont);
}

// A glyph as the rich edit control writes it: a byte of its font, or a
// character of the text's.
static void putGlyphByte(ByteSink &out, const BulletGlyph &glyph)
{
    if (glyph.font.isEmpty()) {
        putEscaped(out, QString(QChar(glyph.text)), TextKind::Name);
        return;
    }
    if (glyph.byte >= 0x20 && glyph.byte < 0x7f) {
        out.put(glyph.byte);
        return;
    }
    const auto byte = uchar(glyph.byte);
    out.put("\\'"sv);
    out.put(kHexDigits[byte >> 4]);
    out.put(kHexDigits[byte & 0xf]);
}

QByteArray RtfWriter::write()
{
    writeBlocks();

    // The tables come last because the body adds to them; the list table
    // adds fonts, so it comes before the font table.
    const QByteArray lists = listTable();

    ByteSink out(1024 + m_documentHeader.size() + m_documentBody.size());
    out.put(kDocumentStart, m_defaultFont);
    out.put(kUnicodeSkip);
    out.put(kFontTableStart);
    QList<const Font *> fonts;
    for (const Font &font : std::as_const(m_fonts))
        fonts.append(&font);
    std::sort(fonts.begin(), fonts.end(), [](const Font *a, const Font *b) { return a->number < b->number; });
    for (const Font *font : std::as_const(fonts)) {
        out.put("{\\f"sv, font->number);
        out.putWord(fontFamilyKeyword(font->family));
        const int charset = font->charset >= 0 ? font->charset : font->symbol ? 2 : font->carried ? -1 : 0;
        if (charset >= 0)
            out.put("\\fcharset"sv, charset);
        if (font->codePage)
            out.put("\\cpg"sv, font->codePage);
        out.put(' ');
        const bool ownCodePage = (charset < 0 || charset == 0) && (font->codePage == 0 || font->codePage == 1252);
        putEscaped(out, font->name, ownCodePage ? TextKind::Name : TextKind::UnicodeName);
        out.put(";}"sv);
    }
    out.put('}');
    out.put(kColourTableStart);
    for (const std::optional<QRgb> &rgb : std::as_const(m_colours)) {
        if (rgb) {
            out.put("\\red"sv, qRed(*rgb));
            out.put("\\green"sv, qGreen(*rgb));
            out.put("\\blue"sv, qBlue(*rgb));
        }
        out.put(';');
    }
    out.put('}');
    out.put(m_documentHeader);
    out.put(lists);
    out.put(kDocumentSettings);
    out.put(kLineEnd);
    if (!m_documentBody.isEmpty()) {
        out.put(m_documentBody);
        out.put(kLineEnd);
    }

    m_body.put('}');
    return m_body.take(out.take());
}

// The tables of a frame that are not inside another table, in order.
static void collectTables(const QTextFrame *frame, QList<const QTextTable *> &tables)
{
    for (const QTextFrame *child : frame->childFrames()) {
        if (const auto *table = qobject_cast<const QTextTable *>(child))
            tables.append(table);
        else
            collectTables(child, tables);
    }
}

// Walks the blocks in order; a table writes its own blocks. Frames other
// than tables only group blocks and leave no trace in RTF.
void RtfWriter::writeBlocks()
{
    QList<const QTextTable *> found;
    collectTables(m_document.rootFrame(), found);
    QList<std::pair<int, const QTextTable *>> tables; // by first position
    tables.reserve(found.size());
    for (const QTextTable *table : std::as_const(found))
        tables.append({table->firstPosition(), table});
    std::sort(tables.begin(), tables.end());

    qsizetype nextTable = 0;
    int nextTableStart = tables.isEmpty() ? INT_MAX : tables.constFirst().first;
    for (QTextBlock block = m_document.begin(); block.isValid();) {
        if (block.position() >= nextTableStart) {
            const QTextTable *table = tables.at(nextTable++).second;
            nextTableStart = nextTable < tables.size() ? tables.at(nextTable).first : INT_MAX;
            writeTable(table, 1);
            block = m_document.findBlock(table->lastPosition() + 1);
            continue;
        }
        // Qt keeps an empty block before a table that opens the document:
        // no paragraph of the text, unless one was read there.
        const bool placeHolder = nextTableStart == 1 && block.position() == 0 && block.length() == 1
            && !block.blockFormat().boolProperty(KeptEmptyParagraph);
        if (!placeHolder) {
            writeBlock(block, 0);
            m_body.put(kParagraphEnd);
            m_body.put(kLineEnd);
        }
        block = block.next();
    }
}

static void appendBlocks(QTextFrame::iterator it, QList<QTextBlock> &blocks);

// The blocks of a frame in order, flattened: a table gives its cells'
// blocks, row by row.
static void appendFrameBlocks(const QTextFrame *frame, QList<QTextBlock> &blocks)
{
    const auto *table = qobject_cast<const QTextTable *>(frame);
    if (!table) {
        appendBlocks(frame->begin(), blocks);
        return;
    }
    for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() == row && cell.column() == column)
                appendBlocks(cell.begin(), blocks);
        }
    }
}

static void appendBlocks(QTextFrame::iterator it, QList<QTextBlock> &blocks)
{
    for (; !it.atEnd(); ++it) {
        if (const QTextFrame *child = it.currentFrame())
            appendFrameBlocks(child, blocks);
        else if (const QTextBlock block = it.currentBlock(); block.isValid())
            blocks.append(block);
    }
}

// The right edge of each column, in twips from the table's left edge: fixed
// widths as they are, percentages of the table's width, and an even share of
// what is left for the others. A table without a width takes a page's width.
static QList<int> columnEdges(const QTextTable *table)
{
    const QTextTableFormat format = table->format();
    const int columns = table->columns();

    int tableWidth = kPageTextWidth;
    const QTextLength width = format.width();
    if (width.type() == QTextLength::FixedLength && width.rawValue() > 0)
        tableWidth = pixelsToTwips(width.rawValue());
    else if (width.type() == QTextLength::PercentageLength && width.rawValue() > 0)
        tableWidth = qRound(kPageTextWidth * width.rawValue() / 100);

    const QList<QTextLength> constraints = format.columnWidthConstraints();
    QList<int> widths(columns, 0);
    int used = 0;
    int shared = 0;
    for (int column = 0; column < columns; ++column) {
        const QTextLength length = column < constraints.size() ? constraints.at(column) : QTextLength();
        if (length.type() == QTextLength::FixedLength && length.rawValue() > 0)
            widths[column] = pixelsToTwips(length.rawValue());
        else if (length.type() == QTextLength::PercentageLength && length.rawValue() > 0)
            widths[column] = qRound(tableWidth * length.rawValue() / 100);
        else
            ++shared;
        used += widths.at(column);
    }
    // Shares rounded so that together they fill the width exactly.
    const int rest = tableWidth - used;
    QList<int> edges(columns);
    int edge = 0;
    int shares = 0;
    for (int column = 0; column < columns; ++column) {
        int columnWidth = widths.at(column);
        if (!columnWidth) {
            columnWidth = qRound(qreal(rest) * (shares + 1) / shared) - qRound(qreal(rest) * shares / shared);
            ++shares;
        }
        edge += qMax(columnWidth, kMinimumColumnWidth);
        edges[column] = edge;
    }
    return edges;
}

// A cell's borders (cellBorders()). No border, no words: a borderless
// table stays borderless.
void RtfWriter::writeCellBorders(const QTextTableCellFormat &cell, const QTextTableFormat &table)
{
    static constexpr std::string_view kKeywords[] = {"\\clbrdrt"sv, "\\clbrdrl"sv, "\\clbrdrb"sv, "\\clbrdrr"sv};
    const std::array<CellBorder, 4> borders = cellBorders(cell, table);
    for (size_t side = 0; side < borders.size(); ++side) {
        const CellBorder &border = borders[side];
        if (!border)
            continue;
        m_body.put(kKeywords[side]);
        m_body.putWord(borderKeyword(border.style));
        m_body.put("\\brdrw"sv, qBound(1, pixelsToTwips(border.width), 75));
        if (border.colour)
            m_body.put("\\brdrcf"sv, colourIndex(*border.colour));
    }
}

// A shading as it was read, or a background set otherwise (\clcbpat,
// \chcbpat, \cbpat), with its colours in the colour table.
void RtfWriter::putShading(ByteSink &out, const Shading &shading, ShadingTarget target)
{
    const ShadingWords &words = shadingWords(target);
    const auto putWord = [&out](std::string_view word, qint64 value) {
        out.put('\\');
        out.put(word);
        out.putNumber(value);
    };
    if (shading.pattern)
        putWord(words.pattern, colourIndex(*shading.pattern));
    if (shading.background)
        putWord(words.background, colourIndex(*shading.background));
    if (shading.amount > 0)
        putWord(words.amount, qBound(0, shading.amount, 10000));
    if (const std::string_view pattern = shadingPatternKeyword(shading.kind, target); !pattern.empty()) {
        out.put('\\');
        out.put(pattern);
    }
}

// Each row with its own cells: a cell that spans columns is one cell that
// ends where its last column does, cells merged down are marked so, and the
// empty grid cells a shorter row does not have (CellAbsent) are left out at its
// ends. A table nested in a cell (depth 2 and more) is written as Word
// writes it: its paragraphs say their depth, its cells end with \nestcell,
// and each row's definition comes after its cells.
void RtfWriter::writeTable(const QTextTable *table, int depth)
{
    const int rows = table->rows();
    const int columns = table->columns();
    if (rows <= 0 || columns <= 0)
        return;
    const QTextTableFormat format = table->format();
    const int left = format.intProperty(TableLeft);
    const QList<int> edges = columnEdges(table);
    const auto edgeBefore = [&](int column) { return left + (column > 0 ? edges.at(column - 1) : 0); };

    struct RowCell
    {
        QTextTableCell cell;
        QTextTableCellFormat format;
        int lastColumn;
        bool mergedDown; // continues the cell above
    };
    QList<RowCell> cells;
    for (int row = 0; row < rows; ++row) {
        cells.clear();
        for (int column = 0; column < columns; ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.column() != column)
                continue; // inside a cell that spans columns
            const int span = cell.columnSpan();
            cells.append({cell, cell.format().toTableCellFormat(), column + span - 1, cell.row() != row});
            column += span - 1;
        }
        // A cell with content is never left out, whatever it is marked.
        const auto absent = [](const RowCell &c) {
            return !c.mergedDown && c.format.boolProperty(CellAbsent) && c.cell.firstPosition() == c.cell.lastPosition();
        };
        while (!cells.isEmpty() && absent(cells.constLast()))
            cells.removeLast();
        qsizetype first = 0;
        while (first < cells.size() && absent(cells.at(first)))
            ++first;
        if (first == cells.size()) { // a row of absent cells: one empty cell keeps it
            cells = {cells.isEmpty() ? RowCell{table->cellAt(row, 0), {}, 0, false} : cells.constFirst()};
            first = 0;
        }

        const QTextTableCellFormat &firstFormat = cells.at(first).format;
        const qreal gap = firstFormat.hasProperty(QTextFormat::TableCellLeftPadding) ? firstFormat.leftPadding()
            : format.hasProperty(QTextFormat::TableCellPadding)                       ? format.cellPadding()
                                                                                      : -1;
        const auto putDefinition = [&] {
            m_body.put(kRowStart);
            m_body.put("\\trgaph"sv, gap >= 0 ? pixelsToTwips(gap) : kDefaultCellGap);
            // A right padding of its own: Word's row padding, in twips.
            if (firstFormat.hasProperty(QTextFormat::TableCellRightPadding) && firstFormat.rightPadding() != gap) {
                m_body.put("\\trpaddl"sv, pixelsToTwips(gap));
                m_body.put("\\trpaddr"sv, pixelsToTwips(firstFormat.rightPadding()));
                m_body.put("\\trpaddfl3\\trpaddfr3"sv);
            }
            const int rowLeft = edgeBefore(cells.at(first).cell.column());
            if (rowLeft)
                m_body.put("\\trleft"sv, rowLeft);
            for (qsizetype i = first; i < cells.size(); ++i) {
                const RowCell &c = cells.at(i);
                if (c.cell.rowSpan() > 1)
                    m_body.put(c.mergedDown ? "\\clvmrg"sv : "\\clvmgf"sv);
                if (!absent(c)) {
                    writeCellBorders(c.format, format);
                    if (const std::optional<Shading> shading = shadingOf(c.format))
                        putShading(m_body, *shading, ShadingTarget::Cell);
                }
                m_body.put("\\cellx"sv, edgeBefore(c.lastColumn + 1));
            }
            m_body.put(kLineEnd);
        };
        if (depth == 1)
            putDefinition();
        for (qsizetype i = first; i < cells.size(); ++i) {
            const RowCell &c = cells.at(i);
            if (c.mergedDown) { // continued from above
                m_body.put(kParagraphStart);
                putTableDepth(m_body, depth);
            } else {
                writeCell(c.cell.begin(), depth);
            }
            m_body.put(depth == 1 ? kCellEnd : kNestedCellEnd);
            m_body.put(kLineEnd);
        }
        if (depth == 1) {
            m_body.put(kRowEnd);
        } else {
            m_body.put(kNestedRowStart);
            putDefinition();
            m_body.put(kNestedRowEnd);
        }
        m_body.put(kLineEnd);
    }
}

// A cell's paragraphs and the tables nested in it, each paragraph but the
// last ended; the caller ends the cell. Tables nested deeper than the
// reader reads them are written flattened, and so is any other frame.
void RtfWriter::writeCell(QTextFrame::iterator it, int depth)
{
    bool paragraphOpen = false;
    const auto paragraph = [&](const QTextBlock &block) {
        if (paragraphOpen) {
            m_body.put(kParagraphEnd);
            m_body.put(kLineEnd);
        }
        writeBlock(block, depth);
        paragraphOpen = true;
    };
    for (; !it.atEnd(); ++it) {
        if (const QTextFrame *frame = it.currentFrame()) {
            const auto *table = qobject_cast<const QTextTable *>(frame);
            if (table && depth < kMaxTableDepth) {
                if (paragraphOpen) {
                    m_body.put(kParagraphEnd);
                    m_body.put(kLineEnd);
                }
                paragraphOpen = false;
                writeTable(table, depth + 1);
            } else {
                QList<QTextBlock> blocks;
                appendFrameBlocks(frame, blocks);
                for (const QTextBlock &block : std::as_const(blocks))
                    paragraph(block);
            }
        } else if (const QTextBlock block = it.currentBlock(); block.isValid() && !isTableLeadIn(block)) {
            paragraph(block);
        }
    }
    if (!paragraphOpen) {
        m_body.put(kParagraphStart);
        putTableDepth(m_body, depth);
    }
}

// The properties of a paragraph format, computed once for each format in
// use: list, alignment, indents, spacing, tab stops.
const RtfWriter::ParagraphFormat &RtfWriter::paragraphFormat(int formatIndex)
{
    ParagraphFormat &paragraph = m_paragraphFormats[formatIndex];
    if (paragraph.computed)
        return paragraph;
    paragraph.computed = true;

    const QTextBlockFormat format = m_formats.at(formatIndex).toBlockFormat();
    const QTextList *list = qobject_cast<const QTextList *>(m_document.objectForFormat(format));
    paragraph.list = list;

    ByteSink out(64);
    if (list) {
        const int level = qBound(0, list->format().intProperty(ListLevel), kListLevels - 1);
        out.put("\\ls"sv, listInfo(list).number);
        out.put("\\ilvl"sv, level);
    }

    if (format.hasProperty(QTextFormat::BlockAlignment))
        out.putWord(alignmentKeyword(format.alignment() & Qt::AlignHorizontal_Mask));

    const ParagraphIndents indents = shownIndents(format, list, m_indentWidth);
    if (indents.firstLine)
        out.put("\\fi"sv, indents.firstLine);
    if (indents.left)
        out.put("\\li"sv, indents.left);
    if (indents.right)
        out.put("\\ri"sv, indents.right);
    if (format.hasProperty(QTextFormat::BlockTopMargin) && pixelsToTwips(format.topMargin()))
        out.put("\\sb"sv, pixelsToTwips(format.topMargin()));
    if (format.hasProperty(QTextFormat::BlockBottomMargin) && pixelsToTwips(format.bottomMargin()))
        out.put("\\sa"sv, pixelsToTwips(format.bottomMargin()));

    // Line spacing: a share of a line (\slmult1, 240 a line), however
    // small, at least or exactly a height. Qt's added distance between lines
    // has no RTF.
    if (const LineHeightRow *row = lineHeightRow(QTextBlockFormat::LineHeightTypes(format.lineHeightType()))) {
        const qreal lineHeight = format.lineHeight();
        const int sl = qRound(lineHeight * (qreal(row->twips) / row->units));
        if (lineHeight > 0 && (sl > 0 || row->multiple)) {
            out.put("\\sl"sv, row->sign * sl);
            out.putWord(row->keyword);
        }
    }

    const QList<QTextOption::Tab> tabs = format.tabPositions();
    const QString leaders = format.stringProperty(TabLeaders);
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        out.putWord(tabKindRow(tabs.at(i).type).keyword);
        if (i < leaders.size())
            out.putWord(tabLeaderKeyword(leaders.at(i)));
        out.put("\\tx"sv, qMax(0, pixelsToTwips(tabs.at(i).position)));
    }

    if (const std::optional<Shading> shading = shadingOf(format))
        putShading(out, *shading, ShadingTarget::Paragraph);
    static constexpr std::string_view kBorderSides[] = {"\\brdrt"sv, "\\brdrl"sv, "\\brdrb"sv,
                                                        "\\brdrr"sv, "\\brdrbtw"sv, "\\brdrbar"sv};
    const ParagraphBorders borders = paragraphBorders(format);
    for (size_t side = 0; side < borders.size(); ++side) {
        if (!borders[side])
            continue;
        const ParagraphBorder &border = *borders[side];
        out.put(kBorderSides[side]);
        out.putWord(borderKeyword(border.style));
        if (border.width > 0)
            out.put("\\brdrw"sv, border.width);
        if (border.space > 0)
            out.put("\\brsp"sv, border.space);
        if (border.colour)
            out.put("\\brdrcf"sv, colourIndex(*border.colour));
    }

    paragraph.properties = out.take();
    paragraph.pageBreak = format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    return paragraph;
}

void RtfWriter::writeBlock(const QTextBlock &block, int depth)
{
    const ParagraphFormat &paragraph = paragraphFormat(block.blockFormatIndex());
    const RunFormat mark = runFormat(block.charFormatIndex());

    m_body.put(kParagraphStart);
    putTableDepth(m_body, depth);
    // The older numbering comes before Word's (\ls), which overrides it for
    // the readers that know both.
    if (paragraph.list)
        writeListLabel(paragraph.list, mark.font);
    m_body.put(paragraph.properties);
    if (paragraph.pageBreak && depth == 0)
        m_body.put("\\page"sv);
    writeRuns(block);
    // The paragraph mark's own format: an empty paragraph keeps its height.
    putRunProperties(mark);
    m_lastList = paragraph.list;
}

// The label for readers without Word's list table: {\pntext} shows it to
// readers that know no numbering, {\*\pn} lets the rich edit control number
// the paragraph itself. Each numbered paragraph starts at its own number,
// so that the control shows it whatever it takes for the same list: a list
// that goes on after a paragraph, or after a deeper level, or one that
// starts at 4. Readers that know either skip {\pntext}.
void RtfWriter::writeListLabel(const QTextList *list, int markFont)
{
    ListInfo &info = listInfo(list);
    ++info.items;
    const QTextListFormat format = list->format();
    const QTextListFormat::Style style = format.style();

    if (!isNumberStyle(style)) {
        const BulletGlyph &glyph = listBullet(format);
        const int font = bulletFont(glyph, markFont);
        m_body.put("{\\pntext\\f"sv, font);
        m_body.put(' ');
        putGlyphByte(m_body, glyph);
        m_body.put("\\tab}{\\*\\pn\\pnlvlblt\\pnf"sv, font);
        m_body.put("\\pnindent0{\\pntxtb "sv);
        putGlyphByte(m_body, glyph);
        m_body.put("}}"sv);
        return;
    }

    const QString prefix = listNumberPrefix(format);
    const QString suffix = listNumberSuffix(format);
    const int number = listStart(format) + info.items - 1;
    m_body.put("{\\pntext\\f"sv, markFont);
    m_body.put(' ');
    putEscaped(m_body, listItemLabel(format, info.items - 1), TextKind::Name);
    m_body.put("\\tab}{\\*\\pn\\pnlvlbody\\pnf"sv, markFont);
    m_body.put("\\pnindent0\\pnstart"sv, number);
    m_body.put('\\');
    m_body.put(pnKeywordOfStyle(style));
    if (!prefix.isEmpty()) {
        m_body.put("{\\pntxtb "sv);
        putEscaped(m_body, prefix, TextKind::Name);
        m_body.put('}');
    }
    if (!suffix.isEmpty()) {
        m_body.put("{\\pntxta "sv);
        putEscaped(m_body, suffix, TextKind::Name);
        m_body.put('}');
    }
    m_body.put('}');
}

void RtfWriter::writeRuns(const QTextBlock &block)
{
    // Neighbouring fragments that write the same properties share one group,
    // so that the output does not depend on how the document split them.
    int open = -1;
    int link = 0;
    const auto closeRun = [&] {
        if (open >= 0)
            m_body.put('}');
        open = -1;
    };
    const auto openLink = [&](const RunFormat &run) {
        if (link == run.link)
            return;
        closeRun();
        if (link)
            m_body.put("}}"sv);
        link = run.link;
        if (link)
            m_body.put(m_links.at(link - 1));
    };
    const auto openRun = [&](const RunFormat &run) {
        openLink(run);
        if (open != run.id) {
            closeRun();
            m_body.put('{');
            putRunProperties(run);
            m_body.put(' ');
            open = run.id;
        }
    };

    // Fragments follow each other: their positions need no lookup.
    qsizetype position = block.position();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const RunFormat &run = runFormat(fragment.charFormatIndex());
        const QStringView text = QStringView(m_text).sliced(position, fragment.length());
        position += text.size();
        if (run.carried) {
            // Each object is its group, in the format of its place.
            const QByteArray group = m_formats.at(fragment.charFormatIndex()).property(CarriedGroup).toByteArray();
            openLink(run);
            closeRun();
            if (group.isEmpty() || !isBalancedRtf(group))
                continue;
            for (qsizetype i = 0; i < text.size(); ++i) {
                m_body.put('{');
                putRunProperties(run);
                m_body.put(' ');
                m_body.put(group);
                m_body.put('}');
            }
            continue;
        }
        if (run.hidden) {
            // Each object is a group of hidden text.
            const QString hidden = m_formats.at(fragment.charFormatIndex()).stringProperty(HiddenText);
            openLink(run);
            closeRun();
            for (qsizetype i = 0; i < text.size(); ++i) {
                m_body.put('{');
                putRunProperties(run);
                m_body.put("\\v "sv);
                putEscaped(m_body, hidden, TextKind::Body);
                m_body.put('}');
            }
            continue;
        }
        qsizetype start = 0;
        if (run.image) {
            const QTextImageFormat image = m_formats.at(fragment.charFormatIndex()).toImageFormat();
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text.at(i) != QChar::ObjectReplacementCharacter)
                    continue;
                if (i > start) {
                    openRun(run);
                    putEscaped(m_body, text.sliced(start, i - start), TextKind::Body);
                }
                openLink(run);
                closeRun();
                writePicture(image);
                start = i + 1;
            }
        }
        if (start == text.size())
            continue;
        openRun(run);
        putEscaped(m_body, text.sliced(start), TextKind::Body);
    }
    closeRun();
    if (link)
        m_body.put("}}"sv);
}

void RtfWriter::writePicture(const QTextImageFormat &format)
{
    // A picture Qt cannot show (a metafile, say) goes back as it came.
    const QVariant raw = format.property(RawPicture);
    if (raw.typeId() == QMetaType::QByteArray) {
        const QByteArray group = raw.toByteArray();
        if (isPictureGroup(group)) {
            m_body.put(group);
            return;
        }
    }

    const PictureData picture = pictureData(m_document, format);
    if (!picture)
        return;
    const QSizeF size = pictureDisplaySize(format, picture.pixelSize);
    m_body.put("{\\pict"sv);
    m_body.put(picture.type == PictureData::Type::Png ? "\\pngblip"sv : "\\jpegblip"sv);
    m_body.put("\\picw"sv, picture.pixelSize.width());
    m_body.put("\\pich"sv, picture.pixelSize.height());
    m_body.put("\\picwgoal"sv, pixelsToTwips(size.width()));
    m_body.put("\\pichgoal"sv, pixelsToTwips(size.height()));
    m_body.put(kLineEnd);

    const QByteArray &bytes = picture.bytes;
    const qsizetype lines = (bytes.size() + kHexBytesPerLine - 1) / kHexBytesPerLine;
    char *p = m_body.room(bytes.size() * 2 + lines * 2);
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        *p++ = kHexDigits[data[i] >> 4];
        *p++ = kHexDigits[data[i] & 0xf];
        if ((i + 1) % kHexBytesPerLine == 0 || i + 1 == bytes.size())
            p = putChars(p, kLineEnd);
    }
    m_body.commit(p);
    m_body.put('}');
}

// Word's list table: one list for each Word list, each with its own
// numbering. A list of the first level alone is a simple, one-level list;
// the others have all nine levels, theirs and Word's default forms (after
// the level above) for the others, so that a list demoted in Word still
// looks right.
QByteArray RtfWriter::listTable()
{
    if (m_wordLists.isEmpty() && m_carriedLists.isEmpty() && m_carriedOverrides.isEmpty())
        return {};
    ByteSink out(1024 * m_wordLists.size());
    out.put(kListTableStart);
    for (const QByteArray &group : std::as_const(m_carriedLists))
        out.put(group);
    for (qsizetype w = 0; w < m_wordLists.size(); ++w) {
        const WordList &levels = m_wordLists.at(w);
        const int number = m_wordListNumbers.at(w);
        out.put("{\\list\\listtemplateid"sv, number);
        if (std::count(levels.cbegin(), levels.cend(), nullptr) == kListLevels - 1 && levels[0]) {
            // One level is enough, and keeps many short lists small.
            out.put("\\listsimple1"sv);
            writeLevel(out, levels[0]->format(), 0, true);
        } else {
            out.put("\\listhybrid"sv);
            const QTextList *near = *std::find_if(levels.cbegin(), levels.cend(), [](const QTextList *l) { return l; });
            for (int i = 0; i < kListLevels; ++i) {
                near = levels[size_t(i)] ? levels[size_t(i)] : near;
                writeLevel(out, near->format(), i, levels[size_t(i)] != nullptr);
            }
        }
        out.put("{\\listname ;}\\listid"sv, number);
        out.put('}');
    }
    out.put('}');
    out.put(kListOverrideTableStart);
    for (const QByteArray &group : std::as_const(m_carriedOverrides))
        out.put(group);
    for (const int number : std::as_const(m_wordListNumbers)) {
        out.put("{\\listoverride\\listid"sv, number);
        out.put("\\listoverridecount0\\ls"sv, number);
        out.put('}');
    }
    out.put('}');
    return out.take();
}

void RtfWriter::writeLevel(ByteSink &out, const QTextListFormat &format, int level, bool ownLevel)
{
    const QTextListFormat::Style ownStyle = format.style();
    const bool bullets = !isNumberStyle(ownStyle);
    const QTextListFormat::Style style = ownLevel ? ownStyle : defaultLevelStyle(bullets, level);

    out.put("{\\listlevel\\levelnfc"sv, levelNfcOfStyle(style));
    out.put("\\leveljc0\\levelfollow0\\levelstartat"sv, ownLevel ? listStart(format) : 1);
    out.put("{\\leveltext"sv);
    int font = -1;
    if (!isNumberStyle(style)) {
        // Word's list table gives symbol glyphs by their private-use code
        // points; a bullet without a font of its own takes the text's.
        const BulletGlyph &glyph = ownLevel ? listBullet(format) : bulletGlyph(style);
        if (!glyph.font.isEmpty())
            font = bulletFont(glyph, -1);
        out.put("\\'01"sv);
        if (glyph.codePoint < 0x80) {
            out.put(char(glyph.codePoint));
        } else {
            out.put("\\u"sv, qint16(glyph.codePoint));
            out.put(" ?"sv);
        }
        out.put(";}{\\levelnumbers;}"sv);
    } else {
        // \'NN counts the characters that follow; \'0L stands for the number.
        constexpr qsizetype kMaxAffix = 100;
        const QString prefix = ownLevel ? listNumberPrefix(format).left(kMaxAffix) : QString();
        const QString suffix = ownLevel ? listNumberSuffix(format).left(kMaxAffix) : u"."_s;
        const qsizetype length = prefix.size() + 1 + suffix.size();
        char *p = out.room(8);
        *p++ = '\\';
        *p++ = '\'';
        *p++ = kHexDigits[length >> 4];
        *p++ = kHexDigits[length & 0xf];
        out.commit(p);
        putEscaped(out, prefix, TextKind::Name);
        out.put("\\'0"sv);
        out.put(kHexDigits[level]);
        putEscaped(out, suffix, TextKind::Name);
        out.put(";}{\\levelnumbers\\'"sv);
        const qsizetype position = prefix.size() + 1;
        out.put(kHexDigits[position >> 4]);
        out.put(kHexDigits[position & 0xf]);
        out.put(";}"sv);
    }
    if (font >= 0)
        out.put("\\f"sv, font);
    out.put("\\fi"sv, -kListHangingIndent);
    out.put("\\li"sv, kListLevelIndent * (level + 1));
    out.put('}');
}

} // namespace

QByteArray writeRtf(const QTextDocument &document)
{
    return RtfWriter(document).write();
}

QByteArray escapeRtfText(QStringView text)
{
    QByteArray out(text.size() * kMaxEscapedUnit, Qt::Uninitialized);
    out.truncate(escapeText(out.data(), text, TextKind::Body) - out.data());
    return out;
}

} // namespace fusato
