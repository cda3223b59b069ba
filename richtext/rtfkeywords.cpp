#include "rtfkeywords.h"

#include "rtfvocabulary.h"

#include <QFont>
#include <QTextOption>

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <vector>

namespace fusato::rtf {

namespace {

// The part of the state that a field belongs to.
template <typename Part> Part &part(StateParts &parts);
template <> CharState &part(StateParts &parts) { return parts.group.chr; }
template <> ParaState &part(StateParts &parts) { return parts.group.para; }
template <> GroupState &part(StateParts &parts) { return parts.group; }
template <> PendingTab &part(StateParts &parts) { return parts.group.para.tab; }
template <> RowDefinition &part(StateParts &parts) { return parts.row; }
template <> CellDefinition &part(StateParts &parts) { return parts.row.pending; }
template <> PictureState &part(StateParts &parts) { return parts.picture; }
template <> PnDefinition &part(StateParts &parts) { return parts.pn; }

template <auto Field> struct FieldOf;
template <typename Part, typename Type, Type Part::*Field> struct FieldOf<Field>
{
    using PartType = Part;
    using ValueType = Type;
    static Type &of(StateParts &parts) { return part<Part>(parts).*Field; }
};

// \b, \b1: on; \b0: off.
template <auto Field>
void flag(StateParts &parts, const Keyword &, int parameter, bool hasParameter)
{
    FieldOf<Field>::of(parts) = !hasParameter || parameter != 0;
}

// The row's value; with a parameter of 0, the field's default (\ul0).
template <auto Field>
void choice(StateParts &parts, const Keyword &row, int parameter, bool hasParameter)
{
    using Type = typename FieldOf<Field>::ValueType;
    FieldOf<Field>::of(parts) = hasParameter && parameter == 0 ? Type{} : Type(row.value);
}

// The row's value, whatever the parameter (\dibitmap0).
template <auto Field>
void value(StateParts &parts, const Keyword &row, int, bool)
{
    FieldOf<Field>::of(parts) = typename FieldOf<Field>::ValueType(row.value);
}

// The parameter, bounded.
template <auto Field, int Min, int Max>
void number(StateParts &parts, const Keyword &, int parameter, bool)
{
    FieldOf<Field>::of(parts) = std::clamp(parameter, Min, Max);
}

// Bits added to a field (cell merges).
template <auto Field>
void addBits(StateParts &parts, const Keyword &row, int, bool)
{
    FieldOf<Field>::of(parts) |= quint8(row.value);
}

void fontSize(StateParts &parts, const Keyword &, int parameter, bool hasParameter)
{
    parts.group.chr.halfPoints = hasParameter && parameter > 0 ? std::min(parameter, 3276) : kDefaultHalfPoints;
}

// \expnd counts quarter points, \expndtw twips.
void quarterPointSpacing(StateParts &parts, const Keyword &, int parameter, bool)
{
    parts.group.chr.letterSpacing = std::clamp(parameter, -8000, 8000) * 5;
}

void pnLevel(StateParts &parts, const Keyword &, int parameter, bool)
{
    parts.pn.level = std::clamp(parameter - 1, 0, kMaxListLevels - 1);
    parts.pn.numbered = true;
    parts.pn.style = QTextListFormat::ListDecimal;
}

void pnBullet(StateParts &parts, const Keyword &, int, bool)
{
    parts.pn.level = 0;
    parts.pn.numbered = false;
    parts.pn.style = QTextListFormat::ListDisc;
}

void pnBody(StateParts &parts, const Keyword &, int, bool)
{
    parts.pn.level = 0;
    parts.pn.numbered = true;
    if (!isNumberStyle(parts.pn.style))
        parts.pn.style = QTextListFormat::ListDecimal; // until a number type says otherwise
}

// \pndec, \pnlcltr...: the style that the shared vocabulary gives the word.
void pnNumberStyle(StateParts &parts, const Keyword &row, int, bool)
{
    parts.pn.numbered = true;
    parts.pn.style = styleOfPnKeyword(row.name);
}

void borderStyle(StateParts &parts, const Keyword &row, int, bool)
{
    if (BorderLine *line = parts.row.target())
        line->style = QTextFrameFormat::BorderStyle(row.value);
}

void borderWidth(StateParts &parts, const Keyword &, int parameter, bool)
{
    if (BorderLine *line = parts.row.target())
        line->width = std::clamp(parameter, 0, 255);
}

void borderColour(StateParts &parts, const Keyword &, int parameter, bool)
{
    if (BorderLine *line = parts.row.target())
        line->colour = std::max(parameter, 0);
}

constexpr int kMax = INT_MAX;

using enum Command;

constexpr Keyword destination(std::string_view name, Destination value, Scope parent = Scope::Body)
{
    return {name, nullptr, Open, parent, int(value), true};
}

constexpr Keyword skip(std::string_view name)
{
    return {name, nullptr, SkipDestination, Scope::Anywhere, 0, true};
}

constexpr Keyword command(std::string_view name, Command what, Scope scope = Scope::Anywhere, int value = 0)
{
    return {name, nullptr, what, scope, value, false};
}

constexpr Keyword field(std::string_view name, Setter set, int value = 0, Scope scope = Scope::Anywhere)
{
    return {name, set, None, scope, value, false};
}

constexpr Keyword character(std::string_view name, char16_t c)
{
    return command(name, Character, Scope::Anywhere, c);
}

const Keyword kKeywords[] = {
    // The header and its tables.
    command("ansi", CodePage, Scope::Body, 1252),
    command("mac", CodePage, Scope::Body, 10000),
    command("pc", CodePage, Scope::Body, 437),
    command("pca", CodePage, Scope::Body, 850),
    command("ansicpg", DocumentCodePage, Scope::Body),
    command("deff", DefaultFont, Scope::Body),
    destination("fonttbl", Destination::FontTable),
    command("f", Font),
    command("fcharset", FontCharset, Scope::FontTable),
    command("cpg", FontCodePage, Scope::FontTable),
    destination("colortbl", Destination::ColourTable),
    command("red", Colour, Scope::ColourTable, 0),
    command("green", Colour, Scope::ColourTable, 1),
    command("blue", Colour, Scope::ColourTable, 2),
    destination("listtable", Destination::ListTable),
    {"list", nullptr, List, Scope::Anywhere, 0, true},
    {"listlevel", nullptr, ListLevel, Scope::Anywhere, 0, true},
    destination("leveltext", Destination::LevelText, Scope::ListTable),
    command("levelnfc", LevelNumberFormat),
    command("levelnfcn", LevelNumberFormat),
    command("levelstartat", LevelStartAt),
    command("listid", ListId),
    destination("listoverridetable", Destination::ListOverrideTable),
    {"listoverride", nullptr, OverrideEntry, Scope::Anywhere, 0, true},

    // Destinations that hold nothing of the text.
    skip("info"), skip("stylesheet"), skip("header"), skip("headerl"), skip("headerr"), skip("headerf"),
    skip("footer"), skip("footerl"), skip("footerr"), skip("footerf"), skip("footnote"),
    skip("annotation"), skip("atnid"), skip("atnauthor"), skip("atndate"), skip("atnref"),
    skip("nonshppict"), skip("nonesttables"), skip("xe"), skip("tc"), skip("txe"), skip("rxe"),
    skip("bkmkstart"), skip("bkmkend"), skip("filetbl"), skip("revtbl"), skip("pgdsctbl"),
    skip("ftnsep"), skip("ftnsepc"), skip("ftncn"), skip("aftnsep"), skip("aftnsepc"),
    skip("aftncn"), skip("template"), skip("comment"), skip("generator"), skip("objdata"),
    skip("objclass"), skip("objname"), skip("themedata"), skip("colorschememapping"),
    skip("latentstyles"), skip("datastore"), skip("xmlnstbl"), skip("rsidtbl"),
    skip("upr"), skip("listname"), skip("levelnumbers"), skip("private"), skip("docvar"),
    skip("fchars"), skip("lchars"), skip("pgp"), skip("mmathPr"), skip("shpinst"), skip("sp"),
    skip("userprops"), skip("wgrffmtfilter"), skip("pnseclvl"), skip("blipuid"),
    skip("expandedcolortbl"), skip("panose"), skip("falt"), skip("fname"),
    skip("listpicture"), skip("datafield"), skip("formfield"), skip("ffdeftext"),
    skip("picprop"), skip("nesttableprops"),
    // Destinations read through: their text is the document's.
    {"shppict", nullptr, Transparent, Scope::Anywhere, 0, true},
    {"field", nullptr, Transparent, Scope::Anywhere, 0, true},
    {"fldrslt", nullptr, Transparent, Scope::Anywhere, 0, true},
    {"shp", nullptr, Transparent, Scope::Anywhere, 0, true},
    {"shprslt", nullptr, Transparent, Scope::Anywhere, 0, true},
    {"object", nullptr, Transparent, Scope::Anywhere, 0, true},
    {"result", nullptr, Transparent, Scope::Anywhere, 0, true},
    {"ud", nullptr, Transparent, Scope::Anywhere, 0, true},
    {"fldinst", nullptr, FieldInstruction, Scope::Body, 0, true},
    {"pict", nullptr, Picture, Scope::Anywhere, 0, true},

    // List labels and the older paragraph numbering.
    destination("pntext", Destination::ListLabel),
    destination("listtext", Destination::ListLabel),
    destination("pn", Destination::PnDefinition),
    destination("pntxtb", Destination::PnTextBefore, Scope::PnDefinition),
    destination("pntxta", Destination::PnTextAfter, Scope::PnDefinition),
    field("pnlvl", pnLevel),
    field("pnlvlblt", pnBullet),
    field("pnlvlbody", pnBody),
    field("pnstart", number<&PnDefinition::start, 0, 1000000>),

    // Characters.
    command("plain", Plain),
    field("fs", fontSize),
    field("cf", number<&CharState::colour, 0, kMax>),
    field("highlight", number<&CharState::background, 0, kMax>),
    field("cb", number<&CharState::background, 0, kMax>),
    field("chcbpat", number<&CharState::background, 0, kMax>),
    field("b", flag<&CharState::bold>),
    field("i", flag<&CharState::italic>),
    field("strike", flag<&CharState::strike>),
    field("striked", flag<&CharState::strike>),
    field("caps", flag<&CharState::caps>),
    field("scaps", flag<&CharState::smallCaps>),
    field("v", flag<&CharState::hidden>),
    field("expndtw", number<&CharState::letterSpacing, -40000, 40000>),
    field("expnd", quarterPointSpacing),
    field("uc", number<&GroupState::unicodeSkip, 0, kMaxUnicodeSkip>),
    command("u", Unicode),

    // Paragraphs.
    command("pard", Pard),
    field("li", number<&ParaState::left, -kMaxLength, kMaxLength>),
    field("lin", number<&ParaState::left, -kMaxLength, kMaxLength>),
    field("ri", number<&ParaState::right, -kMaxLength, kMaxLength>),
    field("rin", number<&ParaState::right, -kMaxLength, kMaxLength>),
    field("fi", number<&ParaState::firstLine, -kMaxLength, kMaxLength>),
    field("sb", number<&ParaState::spaceBefore, 0, kMaxLength>),
    field("sa", number<&ParaState::spaceAfter, 0, kMaxLength>),
    field("sl", number<&ParaState::lineSpacing, -kMaxLength, kMaxLength>),
    field("slmult", flag<&ParaState::lineMultiple>),
    field("pagebb", flag<&ParaState::pageBreakBefore>),
    field("intbl", flag<&ParaState::inTable>),
    field("ilvl", number<&ParaState::listLevel, 0, kMaxListLevels - 1>),
    command("ls", ListNumber),
    command("tx", TabStop),
    command("tb", BarTab),

    // Breaks and special characters.
    command("par", Paragraph),
    command("sect", Section),
    command("page", Page),
    command("line", Line),
    command("tab", Tab),
    command("chftn", FootnoteMark),
    character("emdash", 0x2014),
    character("endash", 0x2013),
    character("emspace", 0x2003),
    character("enspace", 0x2002),
    character("qmspace", 0x2005),
    character("bullet", 0x2022),
    character("lquote", 0x2018),
    character("rquote", 0x2019),
    character("ldblquote", 0x201C),
    character("rdblquote", 0x201D),
    character("zwj", 0x200D),
    character("zwnj", 0x200C),
    character("zwbo", 0x200B),
    character("ltrmark", 0x200E),
    character("rtlmark", 0x200F),

    // Tables.
    command("trowd", RowDefaults, Scope::Body),
    command("cellx", CellX, Scope::Body),
    field("trleft", number<&RowDefinition::left, -kMaxLength, kMaxLength>, 0, Scope::Body),
    field("trgaph", number<&RowDefinition::gap, 0, 31680>, 0, Scope::Body),
    field("trpaddl", number<&RowDefinition::paddingLeft, 0, 31680>, 0, Scope::Body),
    field("trpaddr", number<&RowDefinition::paddingRight, 0, 31680>, 0, Scope::Body),
    field("clpadl", number<&CellDefinition::paddingLeft, 0, 31680>, 0, Scope::Body),
    field("clpadr", number<&CellDefinition::paddingRight, 0, 31680>, 0, Scope::Body),
    command("cell", Cell),
    command("row", Row),
    command("nestcell", NestedCell),
    field("clmgf", addBits<&CellDefinition::merge>, MergeFirst, Scope::Body),
    field("clmrg", addBits<&CellDefinition::merge>, Merged, Scope::Body),
    field("clvmgf", addBits<&CellDefinition::merge>, VerticalMergeFirst, Scope::Body),
    field("clvmrg", addBits<&CellDefinition::merge>, VerticalMerged, Scope::Body),
    command("clbrdrt", BorderTarget, Scope::Body, TopSide),
    command("clbrdrl", BorderTarget, Scope::Body, LeftSide),
    command("clbrdrb", BorderTarget, Scope::Body, BottomSide),
    command("clbrdrr", BorderTarget, Scope::Body, RightSide),
    command("trbrdrt", BorderTarget, Scope::Body, 4 + TopSide),
    command("trbrdrl", BorderTarget, Scope::Body, 4 + LeftSide),
    command("trbrdrb", BorderTarget, Scope::Body, 4 + BottomSide),
    command("trbrdrr", BorderTarget, Scope::Body, 4 + RightSide),
    command("trbrdrh", BorderTarget, Scope::Body, 4 + InsideHorizontal),
    command("trbrdrv", BorderTarget, Scope::Body, 4 + InsideVertical),
    // Paragraph borders are not kept; their lines must not land on a cell.
    command("brdrt", BorderTarget, Scope::Body, -1),
    command("brdrl", BorderTarget, Scope::Body, -1),
    command("brdrb", BorderTarget, Scope::Body, -1),
    command("brdrr", BorderTarget, Scope::Body, -1),
    command("box", BorderTarget, Scope::Body, -1),
    field("brdrw", borderWidth, 0, Scope::Body),
    field("brdrcf", borderColour, 0, Scope::Body),

    // Pictures.
    field("pngblip", value<&PictureState::kind>, int(PictureState::Kind::Png), Scope::Picture),
    field("jpegblip", value<&PictureState::kind>, int(PictureState::Kind::Jpeg), Scope::Picture),
    field("wmetafile", value<&PictureState::kind>, int(PictureState::Kind::Metafile), Scope::Picture),
    field("emfblip", value<&PictureState::kind>, int(PictureState::Kind::Metafile), Scope::Picture),
    field("macpict", value<&PictureState::kind>, int(PictureState::Kind::Unknown), Scope::Picture),
    field("pmmetafile", value<&PictureState::kind>, int(PictureState::Kind::Unknown), Scope::Picture),
    field("dibitmap", value<&PictureState::kind>, int(PictureState::Kind::Bitmap), Scope::Picture),
    field("wbitmap", value<&PictureState::kind>, int(PictureState::Kind::Unknown), Scope::Picture),
    field("picw", number<&PictureState::width, 0, kMax>, 0, Scope::Picture),
    field("pich", number<&PictureState::height, 0, kMax>, 0, Scope::Picture),
    field("picwgoal", number<&PictureState::goalWidth, 0, kMax>, 0, Scope::Picture),
    field("pichgoal", number<&PictureState::goalHeight, 0, kMax>, 0, Scope::Picture),
    field("picscalex", number<&PictureState::scaleX, 1, 10000>, 0, Scope::Picture),
    field("picscaley", number<&PictureState::scaleY, 1, 10000>, 0, Scope::Picture),
    command("bin", Binary),
};

// The words of the shared vocabulary's rows, which a value added there brings.
std::vector<Keyword> vocabularyKeywords()
{
    std::vector<Keyword> rows;
    for (const FontFamilyRow &row : fontFamilyRows())
        rows.push_back(command(row.keyword, FontFamily, Scope::FontTable, row.hint));
    for (const std::string_view keyword : pnKeywords())
        rows.push_back(field(keyword, pnNumberStyle, 0, Scope::PnDefinition));
    for (const AlignmentRow &row : alignmentRows())
        rows.push_back(field(row.keyword, choice<&ParaState::alignment>, int(row.alignment)));
    for (const UnderlineRow &row : underlineRows())
        rows.push_back(field(row.keyword, choice<&CharState::underline>, int(row.kind)));
    for (const VerticalRow &row : verticalRows())
        rows.push_back(field(row.keyword, choice<&CharState::vertical>, row.alignment));
    for (const TabKindRow &row : tabKindRows()) {
        if (!row.keyword.empty())
            rows.push_back(field(row.keyword, value<&PendingTab::kind>, row.type));
    }
    for (const TabLeaderRow &row : tabLeaderRows())
        rows.push_back(field(row.keyword, value<&PendingTab::leader>, row.leader));
    for (const BorderRow &row : borderRows()) {
        if (!row.keyword.empty())
            rows.push_back(field(row.keyword, borderStyle, row.style, Scope::Body));
    }
    return rows;
}

} // namespace

const Keyword *findKeyword(std::string_view name)
{
    static const std::vector<Keyword> vocabulary = vocabularyKeywords();
    static const std::unordered_map<std::string_view, const Keyword *> index = [] {
        std::unordered_map<std::string_view, const Keyword *> map;
        map.reserve(std::size(kKeywords) + vocabulary.size());
        for (const Keyword &row : kKeywords)
            map.emplace(row.name, &row);
        for (const Keyword &row : vocabulary)
            map.emplace(row.name, &row); // a synonym's row after the first
        return map;
    }();
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

} // namespace fusato::rtf
