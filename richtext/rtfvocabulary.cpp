#include "rtfvocabulary.h"

#include "textmodel.h"

using namespace Qt::StringLiterals;

namespace fusato {

QChar windows1252Char(uchar byte)
{
    return QChar(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte));
}

QString decodeWindows1252(QByteArrayView bytes)
{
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
    return style <= QTextListFormat::ListDecimal && style >= QTextListFormat::ListUpperRoman;
}

namespace {

// One row for each number style: Word's format number and the older keyword.
struct NumberFormat
{
    QTextListFormat::Style style;
    int levelNfc;
    std::string_view pnKeyword;
};

constexpr NumberFormat kNumberFormats[] = {
    {QTextListFormat::ListDecimal, 0, "pndec"},
    {QTextListFormat::ListUpperRoman, 1, "pnucrm"},
    {QTextListFormat::ListLowerRoman, 2, "pnlcrm"},
    {QTextListFormat::ListUpperAlpha, 3, "pnucltr"},
    {QTextListFormat::ListLowerAlpha, 4, "pnlcltr"},
};

const NumberFormat &numberFormat(QTextListFormat::Style style)
{
    for (const NumberFormat &format : kNumberFormats) {
        if (format.style == style)
            return format;
    }
    return kNumberFormats[0];
}

} // namespace

QTextListFormat::Style styleOfLevelNfc(int levelNfc)
{
    if (levelNfc == kLevelNfcBullet)
        return QTextListFormat::ListDisc;
    for (const NumberFormat &format : kNumberFormats) {
        if (format.levelNfc == levelNfc)
            return format.style;
    }
    return QTextListFormat::ListDecimal; // ordinals, Asian counting and the rest count in digits
}

int levelNfcOfStyle(QTextListFormat::Style style)
{
    return isNumberStyle(style) ? numberFormat(style).levelNfc : kLevelNfcBullet;
}

std::string_view pnKeywordOfStyle(QTextListFormat::Style style)
{
    return numberFormat(style).pnKeyword;
}

QTextListFormat::Style styleOfPnKeyword(std::string_view keyword)
{
    for (const NumberFormat &format : kNumberFormats) {
        if (format.pnKeyword == keyword)
            return format.style;
    }
    // Cardinal and ordinal text (\pncard, \pnord, \pnordt) are shown in digits.
    if (keyword == "pncard" || keyword == "pnord" || keyword == "pnordt")
        return QTextListFormat::ListDecimal;
    return QTextListFormat::ListStyleUndefined;
}

static QString romanNumber(int n)
{
    static constexpr struct { int value; const char16_t *digits; } kRoman[] = {
        {1000, u"m"}, {900, u"cm"}, {500, u"d"}, {400, u"cd"}, {100, u"c"}, {90, u"xc"},
        {50, u"l"}, {40, u"xl"}, {10, u"x"}, {9, u"ix"}, {5, u"v"}, {4, u"iv"}, {1, u"i"}};
    if (n <= 0 || n >= 5000)
        return QString::number(n);
    QString result;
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
    for (const BulletGlyph &glyph : kBulletGlyphs) {
        if (glyph.style == style)
            return glyph;
    }
    return kBulletGlyphs[0];
}

const BulletGlyph &bulletGlyphOf(QChar glyph)
{
    for (const BulletGlyph &row : kBulletGlyphs) {
        if (row.text == glyph.unicode() || row.aliases.find(glyph.unicode()) != std::u16string_view::npos)
            return row;
    }
    return kBulletGlyphs[0];
}

namespace {

// One row for each tab leader (TabLeader): its keyword and its line.
struct TabLeaderRow
{
    TabLeader leader;
    std::string_view keyword;
    QLatin1StringView line;
};

constexpr TabLeaderRow kTabLeaders[] = {
    {DotLeader, "\\tldot", "1px dotted"_L1},
    {MiddleDotLeader, "\\tlmdot", "1px dotted"_L1},
    {HyphenLeader, "\\tlhyph", "1px dashed"_L1},
    {UnderlineLeader, "\\tlul", "1px solid"_L1},
    {ThickLeader, "\\tlth", "2px solid"_L1},
    {EqualsLeader, "\\tleq", "3px double"_L1},
};

const TabLeaderRow *tabLeaderRow(QChar leader)
{
    for (const TabLeaderRow &row : kTabLeaders) {
        if (row.leader == leader.unicode())
            return &row;
    }
    return nullptr;
}

} // namespace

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
    return kind > 0 && size_t(kind) <= std::size(kShadingPatterns) ? kShadingPatterns[kind - 1].coverage : 0;
}

const ShadingWords &shadingWords(ShadingTarget target)
{
    for (const ShadingWords &words : kShadingWords) {
        if (words.target == target)
            return words;
    }
    return kShadingWords[0];
}

PictureSignature pictureSignature(QByteArrayView bytes)
{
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
    if (bytes.startsWith(QByteArrayView("\x01\x00\x00\x00", 4)) && bytes.size() >= 44 && bytes.sliced(40, 4) == " EMF")
        return PictureSignature::Emf;
    if (bytes.startsWith("BM"))
        return PictureSignature::Bmp;
    return PictureSignature::Unknown;
}

} // namespace fusato
