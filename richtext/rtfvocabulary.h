#pragma once

// What the RTF reader and writer both encode, in one place: code page 1252,
// the list styles, the bullet glyphs, the values of the formats, the picture
// signatures and the texts that cannot hold control characters.
// The settings file and plain-text decoders use the code page too.
//
// A format's values are tables of one row each: its control word (without
// the backslash), Qt's value, and what CSS or the HTML writer calls it. The
// keyword table reads every row's word; a word reads as the first row that
// has it and a value writes as the first row that has it, so a row that only
// reads (a synonym) comes after the one that writes.

#include "textmodel.h"

#include <QByteArrayView>
#include <QFont>
#include <QString>
#include <QTextCharFormat>
#include <QTextFormat>
#include <QTextListFormat>
#include <QTextOption>

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace fusato {

// --- Code page 1252 ---------------------------------------------------------
// Built in rather than asked of ICU: loading ICU's converters would cost every
// start of the program. Its five unassigned bytes stand for the C1 controls,
// as Windows and ICU have them, so that every byte decodes and encodes back.

// 0x80 to 0x9F; the rest of the code page is Latin-1.
inline constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QChar windows1252Char(uchar byte);

// The bytes 0x80 to 0x9F by their character, in a table of 64 slots that
// windows1252Slot() tells the 32 characters apart in: the writer asks for each
// character of text outside Latin-1.
namespace detail {
constexpr int windows1252Slot(char16_t c)
{
    return (c * 461 >> 8) & 63;
}
inline constexpr std::array<quint8, 64> kWindows1252Slots = [] {
    std::array<quint8, 64> slots{};
    for (int i = 0; i < 32; ++i)
        slots[size_t(windows1252Slot(kWindows1252High[i]))] = quint8(0x80 + i);
    return slots;
}();
} // namespace detail

// The byte for a character, or -1 when code page 1252 has none.
inline int windows1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    const int byte = detail::kWindows1252Slots[size_t(detail::windows1252Slot(c))];
    return byte && kWindows1252High[byte - 0x80] == c ? byte : -1;
}

QString decodeWindows1252(QByteArrayView bytes);

// --- List number formats ----------------------------------------------------

bool isBulletStyle(QTextListFormat::Style style);
bool isNumberStyle(QTextListFormat::Style style);

// Word's list table numbers its formats (\levelnfcN); 23 is a bullet and 255
// no label at all.
inline constexpr int kLevelNfcBullet = 23;
inline constexpr int kLevelNfcNone = 255;
QTextListFormat::Style styleOfLevelNfc(int levelNfc);
int levelNfcOfStyle(QTextListFormat::Style style);

// The older paragraph numbering (\pndec, \pnlcltr, ...): the keyword of a
// number style, and the style of a keyword ("pndec"), or ListStyleUndefined.
std::string_view pnKeywordOfStyle(QTextListFormat::Style style);
QTextListFormat::Style styleOfPnKeyword(std::string_view keyword);
// Every keyword of the older numbering's number styles, for the reader.
std::vector<std::string_view> pnKeywords();

// A number as a list label shows it in a style: "4", "d", "IV".
QString listNumberText(QTextListFormat::Style style, int number);

// How HTML names a style that browsers draw: its list-style-type ("lower-alpha")
// and, for numbers, <ol>'s type ("a"). A style of no row is a disc.
QLatin1StringView listStyleCss(QTextListFormat::Style style);
QLatin1StringView listStyleHtmlType(QTextListFormat::Style style);

// --- Bullet glyphs ----------------------------------------------------------
// One row for each bullet: how Word writes it, and what Qt draws for it.
// Qt has three bullet styles; a bullet that none of them draws ("⁃") keeps
// the nearest style and its own character (ListBullet, textmodel.h), which
// the editors draw and every writer writes.

struct BulletGlyph
{
    QTextListFormat::Style style; // the nearest Qt style
    QLatin1StringView font;       // empty: the text's own font
    bool symbolFont;              // \fcharset2: the byte is the glyph
    char byte;                    // the glyph's byte in the font, as the rich edit control writes it
    char16_t codePoint;           // the same glyph as Word's list table writes it (\uN)
    char16_t text;                // the bullet in plain text, as LibreOffice's text export writes it
    std::u16string_view aliases;  // other characters that stand for it in the usual fonts
};
// The bullet of a style: the first row that has it.
const BulletGlyph &bulletGlyph(QTextListFormat::Style style);
// The bullet that a glyph stands for, from any of the usual fonts; a disc
// for one it does not know.
const BulletGlyph &bulletGlyphOf(QChar glyph);

// --- Line heights ---------------------------------------------------------------
// RTF's \slN gives a line's height in twips, at least (N > 0) or exactly
// (N < 0); after \slmult1, N counts 240ths of a single line.

struct LineHeightRow
{
    QTextBlockFormat::LineHeightTypes type;
    std::string_view keyword; // the \slmult that follows \sl
    bool multiple;            // \slmult1
    int sign;                 // of \sl
    int twips;                // of \sl, for `units` of Qt's height
    int units;
    QLatin1StringView css;    // line-height's unit
};
std::span<const LineHeightRow> lineHeightRows();
// The row of a Qt height type, or none when RTF has no such height.
const LineHeightRow *lineHeightRow(QTextBlockFormat::LineHeightTypes type);
// The row of \slN, with or without \slmult1 (N not 0).
const LineHeightRow &lineHeightRow(bool multiple, int sl);

// --- Tab kinds -----------------------------------------------------------------

// What of the text after a tab stands to the left of its stop, which the
// HTML lays out itself as browsers have no stops.
enum class TabHang : quint8 { None, ToDelimiter, Whole };

struct TabKindRow
{
    std::string_view keyword; // empty: the default, left
    QTextOption::TabType type;
    char16_t delimiter;        // the stop's delimiter when it gives none
    TabHang hang;
    QLatin1StringView hangBox; // the style of the box the hanging text stands in; empty: a plain one
};
std::span<const TabKindRow> tabKindRows();
// A kind's row; a kind of no row is a left tab.
const TabKindRow &tabKindRow(QTextOption::TabType type);

// --- Tab leaders --------------------------------------------------------------

struct TabLeaderRow
{
    TabLeader leader;
    std::string_view keyword;
    QLatin1StringView line;
};
std::span<const TabLeaderRow> tabLeaderRows();
// A leader's RTF keyword ("tldot") and the line that HTML draws for it
// ("1px dotted"); empty for none.
std::string_view tabLeaderKeyword(QChar leader);
QLatin1StringView tabLeaderLine(QChar leader);

// --- Shading ------------------------------------------------------------------
// A table cell, characters or a paragraph are shaded with a pattern colour
// over a background colour, by a share of the pattern colour (\clshdngN,
// 1/100 %) or by a pattern. Qt and HTML draw one colour, their blend, and
// the RTF written back says what was read.

enum class ShadingTarget { Cell, Character, Paragraph };

// One row for each pattern: its keyword for each target, and how much of
// the pattern colour it shows, in 1/100 %.
struct ShadingPattern
{
    std::string_view cell;
    std::string_view character;
    std::string_view paragraph;
    int coverage;
};
inline constexpr ShadingPattern kShadingPatterns[] = {
    {"clbghoriz", "chbghoriz", "bghoriz", 2500},
    {"clbgvert", "chbgvert", "bgvert", 2500},
    {"clbgfdiag", "chbgfdiag", "bgfdiag", 2500},
    {"clbgbdiag", "chbgbdiag", "bgbdiag", 2500},
    {"clbgcross", "chbgcross", "bgcross", 4375},
    {"clbgdcross", "chbgdcross", "bgdcross", 4375},
    {"clbgdkhor", "chbgdkhoriz", "bgdkhoriz", 5000},
    {"clbgdkvert", "chbgdkvert", "bgdkvert", 5000},
    {"clbgdkfdiag", "chbgdkfdiag", "bgdkfdiag", 5000},
    {"clbgdkbdiag", "chbgdkbdiag", "bgdkbdiag", 5000},
    {"clbgdkcross", "chbgdkcross", "bgdkcross", 7500},
    {"clbgdkdcross", "chbgdkdcross", "bgdkdcross", 7500},
};
// The keyword of a pattern (a row of kShadingPatterns + 1) for a target.
std::string_view shadingPatternKeyword(int kind, ShadingTarget target);
int shadingPatternCoverage(int kind);

// The colour and share keywords of each target: pattern colour, background
// colour, share.
struct ShadingWords
{
    ShadingTarget target;
    std::string_view pattern;
    std::string_view background;
    std::string_view amount;
};
inline constexpr ShadingWords kShadingWords[] = {
    {ShadingTarget::Cell, "clcfpat", "clcbpat", "clshdng"},
    {ShadingTarget::Character, "chcfpat", "chcbpat", "chshdng"},
    {ShadingTarget::Paragraph, "cfpat", "cbpat", "shading"},
};
const ShadingWords &shadingWords(ShadingTarget target);

// --- Font families ---------------------------------------------------------------
// The kind of face a font table gives a font, for readers that fall back on
// it when the font is missing.

struct FontFamilyRow
{
    std::string_view keyword;
    QFont::StyleHint hint;
    QLatin1StringView css; // the generic family; empty: none
};
std::span<const FontFamilyRow> fontFamilyRows();
// The word of a kind ("froman"); a kind of no row is written as \fnil.
std::string_view fontFamilyKeyword(QFont::StyleHint hint);
// CSS's generic family of a kind ("serif"), or empty.
QLatin1StringView fontFamilyCss(QFont::StyleHint hint);

// --- Paragraph alignment -----------------------------------------------------

struct AlignmentRow
{
    std::string_view keyword;
    Qt::Alignment alignment; // none: Qt's default, left
    QLatin1StringView css;   // text-align
};
std::span<const AlignmentRow> alignmentRows();
// The word of the first row that shares a bit with an alignment ("qc"), or
// empty: Qt adds AlignAbsolute to left and right when it reads HTML.
std::string_view alignmentKeyword(Qt::Alignment alignment);
// The text-align of a horizontal alignment ("center"), or empty.
QLatin1StringView alignmentCss(Qt::Alignment alignment);

// --- Underlines -------------------------------------------------------------

struct UnderlineRow
{
    RtfUnderline kind;
    std::string_view keyword;
    QTextCharFormat::UnderlineStyle style; // what Qt draws it as
    QLatin1StringView css;                 // text-decoration-style; empty: no line
    bool thick;
};
std::span<const UnderlineRow> underlineRows();
// A kind's row; a kind of no row is drawn and written as a single line.
const UnderlineRow &underlineRow(RtfUnderline kind);
// The kind that is a Qt style's own: the first that Qt draws so, or none.
RtfUnderline underlineOfStyle(QTextCharFormat::UnderlineStyle style);

// --- Raised and lowered text ---------------------------------------------------

struct VerticalRow
{
    std::string_view keyword;
    QTextCharFormat::VerticalAlignment alignment;
    QLatin1StringView css; // vertical-align; empty: on the line
};
std::span<const VerticalRow> verticalRows();
// The word of raised or lowered text ("super"); empty for text on the line.
std::string_view verticalKeyword(QTextCharFormat::VerticalAlignment alignment);
// The vertical-align of raised or lowered text ("super"), or empty.
QLatin1StringView verticalCss(QTextCharFormat::VerticalAlignment alignment);

// --- Border styles -------------------------------------------------------------

struct BorderRow
{
    std::string_view keyword; // empty: Word has no such line
    QTextFrameFormat::BorderStyle style;
    QLatin1StringView css;    // border-style
};
std::span<const BorderRow> borderRows();
// The word of a style; one that RTF has no word for is written as a plain line.
std::string_view borderKeyword(QTextFrameFormat::BorderStyle style);
// The border-style of a style ("dashed").
QLatin1StringView borderCss(QTextFrameFormat::BorderStyle style);

// --- Picture signatures -----------------------------------------------------

enum class PictureSignature { Unknown, Png, Jpeg, Wmf, PlaceableWmf, Emf, Bmp };
PictureSignature pictureSignature(QByteArrayView bytes);

// --- Names and list texts -----------------------------------------------------
// Font names and the texts around a list number hold no control character
// (below U+0020): the ones a file has are dropped, and none is written.

inline QString withoutControls(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() < 0x20; });
    return text;
}

} // namespace fusato
