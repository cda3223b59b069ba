/*
 * Lookup functions over constant tables, shared by the RTF reader and writer. Each function
 * searches its table through firstRow, so the first row that passes the test wins. A format read
 * back from a synonym row, such as brdrth or pnord, therefore writes as the earlier row with the
 * same Qt value. Functions that return a reference fall back to a fixed row of the same static
 * table. Functions that return a pointer or an empty view mean "no row".
 */
#include "rtfvocabulary.h"

#include "textmodel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace fusato {

namespace {

// Every lookup of a table: the first row that passes a test, or none. A
// value of several rows is written as the first one's, so rows order it.
template <typename Row, size_t N, typename Test>
const Row *firstRow(const Row (&rows)[N], Test test)
{
    // std::find_if stops at the first match and returns end() when nothing matches; that case
    // becomes nullptr.
    const auto found = std::find_if(std::begin(rows), std::end(rows), test);
    return found == std::end(rows) ? nullptr : &*found;
}

template <typename Row, size_t N, typename Test>
const Row &firstRow(const Row (&rows)[N], Test test, const Row &otherwise)
{
    // otherwise is returned by reference, so it must outlive the caller's use of it. Every call
    // here passes a row of a static table.
    const Row *row = firstRow(rows, test);
    return row ? *row : otherwise;
}

} // namespace

QChar windows1252Char(uchar byte)
{
    // Only 0x80 to 0x9F go through the table: 0x85 reads slot 5. Every other byte is its own code
    // point, so 0x41 stays 'A' and 0xE9 stays U+00E9.
    return QChar(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte));
}

QString decodeWindows1252(QByteArrayView bytes)
{
    // Each byte gives exactly one UTF-16 unit, so the string is sized once and every slot is
    // written by the loop. Empty input gives an empty string.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes)
        *out++ = windows1252Char(uchar(byte));
    return text;
}

bool isBulletStyle(QTextListFormat::Style style)
{
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
        || style == QTextListFormat::ListSquare;
}

bool isNumberStyle(QTextListFormat::Style style)
{
    // Qt numbers list styles negatively, from ListDecimal at -4 down to ListUpperRoman at -8. This
    // range holds decimal, both alphas and both romans. The bullets (-1 to -3) and
    // ListStyleUndefined (0) lie outside it.
    return style <= QTextListFormat::ListDecimal && style >= QTextListFormat::ListUpperRoman;
}

namespace {

// One row for each list style: Word's format number, the older keyword
// (numbers only) and HTML's names.
struct NumberFormat
{
    QTextListFormat::Style style;
    int levelNfc;
    std::string_view pnKeyword;
    QLatin1StringView css;
    QLatin1StringView htmlType;
};

constexpr NumberFormat kNumberFormats[] = {
    {QTextListFormat::ListDecimal, 0, "pndec", "decimal"_L1, "1"_L1},
    {QTextListFormat::ListUpperRoman, 1, "pnucrm", "upper-roman"_L1, "I"_L1},
    {QTextListFormat::ListLowerRoman, 2, "pnlcrm", "lower-roman"_L1, "i"_L1},
    {QTextListFormat::ListUpperAlpha, 3, "pnucltr", "upper-alpha"_L1, "A"_L1},
    {QTextListFormat::ListLowerAlpha, 4, "pnlcltr", "lower-alpha"_L1, "a"_L1},
    {QTextListFormat::ListDisc, kLevelNfcBullet, {}, "disc"_L1, {}},
    {QTextListFormat::ListCircle, kLevelNfcBullet, {}, "circle"_L1, {}},
    {QTextListFormat::ListSquare, kLevelNfcBullet, {}, "square"_L1, {}},
    // Ordinals and cardinal and ordinal text count in digits.
    {QTextListFormat::ListDecimal, 5, "pnord", "decimal"_L1, "1"_L1},
    {QTextListFormat::ListDecimal, 6, "pncard", "decimal"_L1, "1"_L1},
    {QTextListFormat::ListDecimal, 7, "pnordt", "decimal"_L1, "1"_L1},
};
// The row that listStyleRow falls back to. The static_assert stops compilation if a reordering
// moves the disc away from it.
constexpr size_t kDiscRow = 5;
static_assert(kNumberFormats[kDiscRow].style == QTextListFormat::ListDisc);

// The row of a number style; any other style numbers in digits.
const NumberFormat &numberFormat(QTextListFormat::Style style)
{
    // The pnKeyword test skips the bullet rows. ListDecimal matches the pndec row before pnord,
    // pncard and pnordt.
    return firstRow(kNumberFormats,
                    [&](const NumberFormat &format) { return format.style == style && !format.pnKeyword.empty(); },
                    kNumberFormats[0]);
}

// The row of any style; a style of no row is a disc.
const NumberFormat &listStyleRow(QTextListFormat::Style style)
{
    // Unlike numberFormat, this test takes bullet rows too. An unknown style, ListStyleUndefined
    // included, gets the disc's "disc" and an empty <ol> type.
    return firstRow(kNumberFormats,
                    [&](const NumberFormat &format) { return format.style == style; }, kNumberFormats[kDiscRow]);
}

} // namespace

QTextListFormat::Style styleOfLevelNfc(int levelNfc)
{
    // Rows 5 to 7 (pnord, pncard, pnordt) all read back as ListDecimal, while levelNfcOfStyle
    // writes decimal as 0. So \levelnfc6 does not survive a round trip as 6.
    if (levelNfc == kLevelNfcBullet)
        return QTextListFormat::ListDisc;
    const NumberFormat *found = firstRow(kNumberFormats,
                                         [&](const NumberFormat &format) { return format.levelNfc == levelNfc; });
    return found ? found->style : QTextListFormat::ListDecimal; // ordinals, Asian counting and the rest count in digits
}

int levelNfcOfStyle(QTextListFormat::Style style)
{
    // Non-number styles, including the bullets and ListStyleUndefined, are written as the bullet
    // format 23.
    return isNumberStyle(style) ? numberFormat(style).levelNfc : kLevelNfcBullet;
}

std::string_view pnKeywordOfStyle(QTextListFormat::Style style)
{
    // A style outside the number range falls to numberFormat's first row, so it gets "pndec".
    return numberFormat(style).pnKeyword;
}

QTextListFormat::Style styleOfPnKeyword(std::string_view keyword)
{
    const NumberFormat *found = firstRow(kNumberFormats,
                                         [&](const NumberFormat &format) { return format.pnKeyword == keyword; });
    return found ? found->style : QTextListFormat::ListStyleUndefined;
}

std::vector<std::string_view> pnKeywords()
{
    std::vector<std::string_view> keywords;
    for (const NumberFormat &format : kNumberFormats) {
        if (!format.pnKeyword.empty())
            keywords.push_back(format.pnKeyword);
    }
    return keywords;
}

QLatin1StringView listStyleCss(QTextListFormat::Style style)
{
    return listStyleRow(style).css;
}

QLatin1StringView listStyleHtmlType(QTextListFormat::Style style)
{
    return listStyleRow(style).htmlType;
}

static QString romanNumber(int n)
{
    static constexpr struct { int value; const char16_t *digits; } kRoman[] = {
        {1000, u"m"}, {900, u"cm"}, {500, u"d"}, {400, u"cd"}, {100, u"c"}, {90, u"xc"},
        {50, u"l"}, {40, u"xl"}, {10, u"x"}, {9, u"ix"}, {5, u"v"}, {4, u"iv"}, {1, u"i"}};
    // Only 1 to 4999 become numerals. With no five-thousand symbol, 4000 is written as "mmmm".
    // Zero, negatives and larger numbers fall back to digits.
    if (n <= 0 || n >= 5000)
        return QString::number(n);
    QString result;
    // This is a greedy walk over descending values, subtractive pairs included. For 1994: m (994
    // left), cm (94), xc (4), iv, giving "mcmxciv".
    for (const auto &[value, digits] : kRoman) {
        for (; n >= value; n -= value)
            result += QStringView(digits);
    }
    return result;
}

static QString alphaNumber(int n)
{
    if (n <= 0)
        return QString::number(n);
    QString result;
    // This is bijective base 26 with no zero digit, so each step subtracts 1 before the modulo and
    // the divide. 26 gives "z". 27 first gives 'a' with n = 26 / 26 = 1, then 'a' again, giving
    // "aa". 28 gives "ab".
    for (; n > 0; n = (n - 1) / 26)
        result.prepend(QChar(u'a' + (n - 1) % 26));
    return result;
}

QString listNumberText(QTextListFormat::Style style, int number)
{
    switch (style) {
    case QTextListFormat::ListLowerAlpha: return alphaNumber(number);
    case QTextListFormat::ListUpperAlpha: return alphaNumber(number).toUpper();
    case QTextListFormat::ListLowerRoman: return romanNumber(number);
    case QTextListFormat::ListUpperRoman: return romanNumber(number).toUpper();
    // Decimal, the bullets and any other style all show plain digits.
    default: return QString::number(number);
    }
}

namespace {

constexpr BulletGlyph kBulletGlyphs[] = {
    {QTextListFormat::ListDisc, "Symbol"_L1, true, '\xB7', 0xF0B7, u'\u2022', u""},
    {QTextListFormat::ListCircle, "Courier New"_L1, false, 'o', u'o', u'\u25E6', u"o\u25CB\uF06F\uF0A1"},
    // Wingdings' square, read as a byte of a symbol font (U+00A7) or in Word's private-use range.
    {QTextListFormat::ListSquare, "Wingdings"_L1, true, '\xA7', 0xF0A7, u'\u25AA',
     u"\u00A7\u25A0\u25FE\uF0A7\uF06E\uF0A8\uF071"},
    // The hyphen bullet, in the text's own font as Word writes it.
    {QTextListFormat::ListDisc, {}, false, '\0', 0x2043, u'\u2043', u""},
};

} // namespace

const BulletGlyph &bulletGlyph(QTextListFormat::Style style)
{
    // The hyphen row shares ListDisc with the first row, so a lookup by style always returns the
    // Symbol-font disc. The hyphen row is reached only through bulletGlyphOf.
    return firstRow(kBulletGlyphs,
                    [&](const BulletGlyph &glyph) { return glyph.style == style; }, kBulletGlyphs[0]);
}

const BulletGlyph &bulletGlyphOf(QChar glyph)
{
    return firstRow(kBulletGlyphs,
                    [&](const BulletGlyph &row) {
                        // A glyph matches a row's plain-text character or any of its aliases. An
                        // empty alias list matches nothing. U+2043 finds the hyphen row, and an
                        // unknown glyph gets the disc row.
                        return row.text == glyph.unicode() || row.aliases.find(glyph.unicode()) != std::u16string_view::npos;
                    },
                    kBulletGlyphs[0]);
}

namespace {

constexpr LineHeightRow kLineHeights[] = {
    {QTextBlockFormat::ProportionalHeight, "slmult1", true, 1, 240, 100, "%"_L1},
    {QTextBlockFormat::MinimumHeight, "slmult0", false, 1, 15, 1, "px"_L1},
    {QTextBlockFormat::FixedHeight, "slmult0", false, -1, 15, 1, "px"_L1},
};

} // namespace

std::span<const LineHeightRow> lineHeightRows()
{
    return kLineHeights;
}

const LineHeightRow *lineHeightRow(QTextBlockFormat::LineHeightTypes type)
{
    // This test uses only the height type. SingleHeight and LineDistanceHeight have no row and
    // give nullptr.
    return firstRow(kLineHeights, [&](const LineHeightRow &row) { return row.type == type; });
}

const LineHeightRow &lineHeightRow(bool multiple, int sl)
{
    return firstRow(kLineHeights,
                    [&](const LineHeightRow &row) {
                        // After \slmult1 the sign of \sl is not tested, and the proportional row
                        // is taken. Without it the sign chooses the row: \sl300 is a minimum and
                        // \sl-300 is fixed, 20 px at 15 twips to a pixel. With \slmult1, \sl360 is
                        // 150 % at 240 twips to 100.
                        return row.multiple == multiple && (multiple || (sl > 0) == (row.sign > 0));
                    },
                    kLineHeights[0]);
}

namespace {

constexpr TabKindRow kTabKinds[] = {
    {{}, QTextOption::LeftTab, 0, TabHang::None, {}},
    {"tqr", QTextOption::RightTab, 0, TabHang::Whole, {}},
    {"tqc", QTextOption::CenterTab, 0, TabHang::Whole, "display:flex; justify-content:center; width:0;"_L1},
    {"tqdec", QTextOption::DelimiterTab, u'.', TabHang::ToDelimiter, {}},
};

} // namespace

std::span<const TabKindRow> tabKindRows()
{
    return kTabKinds;
}

const TabKindRow &tabKindRow(QTextOption::TabType type)
{
    // A kind with no row, such as an unknown TabType, is treated as a left tab with no keyword and
    // no hang.
    return firstRow(kTabKinds, [&](const TabKindRow &row) { return row.type == type; }, kTabKinds[0]);
}

namespace {

constexpr TabLeaderRow kTabLeaders[] = {
    {DotLeader, "tldot", "1px dotted"_L1},
    {MiddleDotLeader, "tlmdot", "1px dotted"_L1},
    {HyphenLeader, "tlhyph", "1px dashed"_L1},
    {UnderlineLeader, "tlul", "1px solid"_L1},
    {ThickLeader, "tlth", "2px solid"_L1},
    {EqualsLeader, "tleq", "3px double"_L1},
};

const TabLeaderRow *tabLeaderRow(QChar leader)
{
    // This compares the leader's UTF-16 unit with each row's TabLeader value. A leader not in the
    // table gives nullptr, which both callers turn into an empty view.
    return firstRow(kTabLeaders, [&](const TabLeaderRow &row) { return row.leader == leader.unicode(); });
}

} // namespace

std::span<const TabLeaderRow> tabLeaderRows()
{
    return kTabLeaders;
}

std::string_view tabLeaderKeyword(QChar leader)
{
    const TabLeaderRow *row = tabLeaderRow(leader);
    return row ? row->keyword : std::string_view();
}

QLatin1StringView tabLeaderLine(QChar leader)
{
    const TabLeaderRow *row = tabLeaderRow(leader);
    return row ? row->line : QLatin1StringView();
}

std::string_view shadingPatternKeyword(int kind, ShadingTarget target)
{
    // Pattern kinds count from 1, so kind 5 reads row 4 (the cross pattern). Zero, negatives and
    // kinds past the table give an empty keyword. The size_t cast is safe for the upper test only
    // because kind is already known to be positive.
    if (kind <= 0 || size_t(kind) > std::size(kShadingPatterns))
        return {};
    const ShadingPattern &row = kShadingPatterns[kind - 1];
    switch (target) {
    case ShadingTarget::Cell: return row.cell;
    case ShadingTarget::Character: return row.character;
    default: return row.paragraph;
    }
}

int shadingPatternCoverage(int kind)
{
    // Coverage is in hundredths of a percent: kind 5 gives 4375, that is 43.75 % of the pattern
    // colour. An out-of-range kind shows none of it.
    return kind > 0 && size_t(kind) <= std::size(kShadingPatterns) ? kShadingPatterns[kind - 1].coverage : 0;
}

const ShadingWords &shadingWords(ShadingTarget target)
{
    // A target with no row falls back to the cell's words.
    return firstRow(kShadingWords,
                    [&](const ShadingWords &words) { return words.target == target; }, kShadingWords[0]);
}

namespace {

constexpr FontFamilyRow kFontFamilies[] = {
    {"fnil", QFont::AnyStyle, {}},
    {"froman", QFont::Serif, "serif"_L1},
    {"fswiss", QFont::SansSerif, "sans-serif"_L1},
    {"fmodern", QFont::TypeWriter, "monospace"_L1},
    {"fscript", QFont::Cursive, "cursive"_L1},
    {"fdecor", QFont::Decorative, "fantasy"_L1},
    // Written as a kind above, which their word reads back as.
    {"fmodern", QFont::Monospace, "monospace"_L1},
    {"fdecor", QFont::Fantasy, "fantasy"_L1},
    // Technical (symbol) and bidirectional fonts: of no kind of face.
    {"ftech", QFont::AnyStyle, {}},
    {"fbidi", QFont::AnyStyle, {}},
};

const FontFamilyRow &fontFamilyRow(QFont::StyleHint hint)
{
    // QFont::Monospace and QFont::Fantasy are values of their own, so only their read-only rows
    // match them. QFont::TypeWriter takes the earlier fmodern row. A hint with no row, for example
    // System, is written as \fnil with no CSS family.
    return firstRow(kFontFamilies, [&](const FontFamilyRow &row) { return row.hint == hint; }, kFontFamilies[0]);
}

} // namespace

std::span<const FontFamilyRow> fontFamilyRows()
{
    return kFontFamilies;
}

std::string_view fontFamilyKeyword(QFont::StyleHint hint)
{
    return fontFamilyRow(hint).keyword;
}

QLatin1StringView fontFamilyCss(QFont::StyleHint hint)
{
    return fontFamilyRow(hint).css;
}

namespace {

// In the order the RTF writer tries them.
constexpr AlignmentRow kAlignments[] = {
    {"ql", {}, {}},
    {"qc", Qt::AlignHCenter, "center"_L1},
    {"qj", Qt::AlignJustify, "justify"_L1},
    {"qr", Qt::AlignRight, "right"_L1},
    {"qd", Qt::AlignJustify, "justify"_L1}, // distributed
};

} // namespace

std::span<const AlignmentRow> alignmentRows()
{
    return kAlignments;
}

std::string_view alignmentKeyword(Qt::Alignment alignment)
{
    // The bit test matches the first row that shares a bit with the value, so AlignRight |
    // AlignAbsolute still gives "qr". The ql row has no bits and never matches, so left alignment
    // gets an empty keyword. Justify matches qj before qd.
    const AlignmentRow *found = firstRow(kAlignments,
                                         [&](const AlignmentRow &row) { return row.alignment & alignment; });
    return found ? found->keyword : std::string_view();
}

QLatin1StringView alignmentCss(Qt::Alignment alignment)
{
    // This is an exact comparison, unlike alignmentKeyword. A value with extra flags, or plain
    // left, has no row and gives empty.
    const AlignmentRow *found = firstRow(kAlignments,
                                         [&](const AlignmentRow &row) { return row.alignment == alignment; });
    return found ? found->css : QLatin1StringView();
}

namespace {

constexpr UnderlineRow kUnderlines[] = {
    {RtfUnderline::None, "ulnone", QTextCharFormat::NoUnderline, {}, false},
    {RtfUnderline::Single, "ul", QTextCharFormat::SingleUnderline, "solid"_L1, false},
    {RtfUnderline::Words, "ulw", QTextCharFormat::SingleUnderline, "solid"_L1, false},
    {RtfUnderline::Double, "uldb", QTextCharFormat::SingleUnderline, "double"_L1, false},
    {RtfUnderline::Dotted, "uld", QTextCharFormat::DotLine, "dotted"_L1, false},
    {RtfUnderline::Dash, "uldash", QTextCharFormat::DashUnderline, "dashed"_L1, false},
    {RtfUnderline::DashDot, "uldashd", QTextCharFormat::DashDotLine, "dashed"_L1, false},
    {RtfUnderline::DashDotDot, "uldashdd", QTextCharFormat::DashDotDotLine, "dashed"_L1, false},
    {RtfUnderline::Wave, "ulwave", QTextCharFormat::WaveUnderline, "wavy"_L1, false},
    {RtfUnderline::Thick, "ulth", QTextCharFormat::SingleUnderline, "solid"_L1, true},
    {RtfUnderline::ThickDotted, "ulthd", QTextCharFormat::DotLine, "dotted"_L1, true},
    {RtfUnderline::ThickDash, "ulthdash", QTextCharFormat::DashUnderline, "dashed"_L1, true},
    {RtfUnderline::ThickDashDot, "ulthdashd", QTextCharFormat::DashDotLine, "dashed"_L1, true},
    {RtfUnderline::ThickDashDotDot, "ulthdashdd", QTextCharFormat::DashDotDotLine, "dashed"_L1, true},
    {RtfUnderline::LongDash, "ulldash", QTextCharFormat::DashUnderline, "dashed"_L1, false},
    {RtfUnderline::ThickLongDash, "ulthldash", QTextCharFormat::DashUnderline, "dashed"_L1, true},
    {RtfUnderline::HeavyWave, "ulhwave", QTextCharFormat::WaveUnderline, "wavy"_L1, true},
    {RtfUnderline::DoubleWave, "ululdbwave", QTextCharFormat::WaveUnderline, "wavy"_L1, false},
};

} // namespace

std::span<const UnderlineRow> underlineRows()
{
    return kUnderlines;
}

const UnderlineRow &underlineRow(RtfUnderline kind)
{
    // The fallback is row 1, the single underline, not row 0, so an unknown kind still draws a
    // line.
    return firstRow(kUnderlines, [&](const UnderlineRow &row) { return row.kind == kind; }, kUnderlines[1]);
}

RtfUnderline underlineOfStyle(QTextCharFormat::UnderlineStyle style)
{
    // Several kinds share a Qt style, and the first wins. DashUnderline maps back to the thin
    // Dash, and SingleUnderline maps back to Single rather than Words, Double or Thick.
    const UnderlineRow *found = firstRow(kUnderlines, [&](const UnderlineRow &row) { return row.style == style; });
    return found ? found->kind : RtfUnderline::None; // the spell checker's
}

namespace {

constexpr VerticalRow kVerticals[] = {
    {"nosupersub", QTextCharFormat::AlignNormal, {}},
    {"super", QTextCharFormat::AlignSuperScript, "super"_L1},
    {"sub", QTextCharFormat::AlignSubScript, "sub"_L1},
};

const VerticalRow *verticalRow(QTextCharFormat::VerticalAlignment alignment)
{
    return firstRow(kVerticals, [&](const VerticalRow &row) { return row.alignment == alignment; });
}

} // namespace

std::span<const VerticalRow> verticalRows()
{
    return kVerticals;
}

std::string_view verticalKeyword(QTextCharFormat::VerticalAlignment alignment)
{
    const VerticalRow *row = verticalRow(alignment);
    // The AlignNormal row has empty CSS, so text on the line gets no keyword even though
    // "nosupersub" is in the table. Alignments with no row, such as AlignTop, also give empty.
    return row && !row->css.isEmpty() ? row->keyword : std::string_view();
}

QLatin1StringView verticalCss(QTextCharFormat::VerticalAlignment alignment)
{
    const VerticalRow *row = verticalRow(alignment);
    return row ? row->css : QLatin1StringView();
}

namespace {

constexpr BorderRow kBorders[] = {
    {"brdrs", QTextFrameFormat::BorderStyle_Solid, "solid"_L1},
    {"brdrdb", QTextFrameFormat::BorderStyle_Double, "double"_L1},
    {"brdrdot", QTextFrameFormat::BorderStyle_Dotted, "dotted"_L1},
    {"brdrdash", QTextFrameFormat::BorderStyle_Dashed, "dashed"_L1},
    {"brdrdashd", QTextFrameFormat::BorderStyle_DotDash, "dashed"_L1},
    {"brdrdashdd", QTextFrameFormat::BorderStyle_DotDotDash, "dashed"_L1},
    {"brdrinset", QTextFrameFormat::BorderStyle_Inset, "inset"_L1},
    {"brdroutset", QTextFrameFormat::BorderStyle_Outset, "outset"_L1},
    {"brdrnone", QTextFrameFormat::BorderStyle_None, "none"_L1},
    {{}, QTextFrameFormat::BorderStyle_Groove, "groove"_L1},
    {{}, QTextFrameFormat::BorderStyle_Ridge, "ridge"_L1},
    // Lines that Qt draws as one of the above.
    {"brdrth", QTextFrameFormat::BorderStyle_Solid, "solid"_L1},
    {"brdrsh", QTextFrameFormat::BorderStyle_Solid, "solid"_L1},
    {"brdrhair", QTextFrameFormat::BorderStyle_Solid, "solid"_L1},
    {"brdrtriple", QTextFrameFormat::BorderStyle_Double, "double"_L1},
    {"brdrdashsm", QTextFrameFormat::BorderStyle_Dashed, "dashed"_L1},
};

} // namespace

std::span<const BorderRow> borderRows()
{
    return kBorders;
}

std::string_view borderKeyword(QTextFrameFormat::BorderStyle style)
{
    // Rows without a keyword (groove, ridge) are skipped. Those styles fall back to "brdrs", and
    // solid itself matches "brdrs" before the synonym rows.
    return firstRow(kBorders,
                    [&](const BorderRow &row) { return row.style == style && !row.keyword.empty(); }, kBorders[0])
        .keyword;
}

QLatin1StringView borderCss(QTextFrameFormat::BorderStyle style)
{
    // Every row counts here, so groove and ridge keep their own CSS. A style with no row gets
    // "solid".
    return firstRow(kBorders, [&](const BorderRow &row) { return row.style == style; }, kBorders[0]).css;
}

PictureSignature pictureSignature(QByteArrayView bytes)
{
    // Tests run in order, and the first match wins. Literals that contain a zero byte are given
    // with an explicit length, because as C strings they would end at that byte.
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return PictureSignature::Png;
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return PictureSignature::Jpeg;
    if (bytes.startsWith("\xD7\xCD\xC6\x9A"))
        return PictureSignature::PlaceableWmf;
    // A metafile header: in memory or on disk, nine 16-bit words, Windows 3.0 or earlier.
    if ((bytes.startsWith(QByteArrayView("\x01\x00\x09\x00", 4)) || bytes.startsWith(QByteArrayView("\x02\x00\x09\x00", 4)))
        && bytes.size() >= 18 && (bytes.sliced(4, 2) == QByteArrayView("\x00\x03", 2) || bytes.sliced(4, 2) == QByteArrayView("\x00\x01", 2)))
        return PictureSignature::Wmf;
    // The size checks here and in the metafile test come before sliced(), which needs its whole
    // range inside the view. A shorter buffer simply fails the test.
    if (bytes.startsWith(QByteArrayView("\x01\x00\x00\x00", 4)) && bytes.size() >= 44 && bytes.sliced(40, 4) == " EMF")
        return PictureSignature::Emf;
    // This two-byte test comes last, so any longer signature above is preferred over it.
    if (bytes.startsWith("BM"))
        return PictureSignature::Bmp;
    return PictureSignature::Unknown;
}

} // namespace fusato
