/*
 * Maps each RTF control word to a Keyword row that tells the reader what to do with it. A row
 * names a Command to act on, a destination to open, skip or carry, or a Setter that writes the
 * word's parameter into one field of the reader's state. Setters are templates over a pointer to
 * member: FieldOf splits it into its struct and type, and part picks the object in StateParts that
 * holds that struct. Rows come from the fixed kKeywords table, from shading rows built for each
 * target, and from the shared vocabulary's rows. findKeyword indexes them all by name once, on its
 * first call.
 */
#include "rtfkeywords.h"

#include "rtfvocabulary.h"

#include <QFont>
#include <QTextOption>

#include <algorithm>
#include <climits>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace fusato::rtf {

namespace {

// The part of the state that a field belongs to.
template <typename Part> Part &part(StateParts &parts);
// Each struct a setter may write gets one specialization here. The primary template has no
// definition, so a setter for a field of any other struct does not link.
template <> CharState &part(StateParts &parts) { return parts.group.chr; }
template <> ParaState &part(StateParts &parts) { return parts.group.para; }
template <> GroupState &part(StateParts &parts) { return parts.group; }
// Tab stop words write the pending tab held in the current group's paragraph state.
template <> PendingTab &part(StateParts &parts) { return parts.group.para.tab; }
template <> RowDefinition &part(StateParts &parts) { return parts.row; }
// Cell words write the row's pending cell, which cellEdge appends at \cellx.
template <> CellDefinition &part(StateParts &parts) { return parts.row.pending; }
template <> PictureState &part(StateParts &parts) { return parts.picture; }
template <> PnDefinition &part(StateParts &parts) { return parts.pn; }

template <auto Field> struct FieldOf;
// Matches a pointer to a data member and yields its struct and member type, so each setter needs
// only the member as its template argument.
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
    // \b and \b1 set the field, as does any non-zero parameter such as \b5. Only an explicit 0
    // clears it.
    FieldOf<Field>::of(parts) = !hasParameter || parameter != 0;
}

// The row's value; with a parameter of 0, the field's default (\ul0).
template <auto Field>
void choice(StateParts &parts, const Keyword &row, int parameter, bool hasParameter)
{
    using Type = typename FieldOf<Field>::ValueType;
    // A parameter of 0 stores the value-initialised type, 0 for an enum or int. Any other
    // parameter, or none, stores the row's value.
    FieldOf<Field>::of(parts) = hasParameter && parameter == 0 ? Type{} : Type(row.value);
}

// The row's value, whatever the parameter (\dibitmap0).
template <auto Field>
void value(StateParts &parts, const Keyword &row, int, bool)
{
    // Picture kinds are words, not switches, so any parameter still stores the row's value.
    FieldOf<Field>::of(parts) = typename FieldOf<Field>::ValueType(row.value);
}

// The parameter, bounded.
template <auto Field, int Min, int Max>
void number(StateParts &parts, const Keyword &, int parameter, bool)
{
    // The parameter is clamped to the row's bounds whether or not one was given, so a value past a
    // bound stores that bound.
    FieldOf<Field>::of(parts) = std::clamp(parameter, Min, Max);
}

// Bits added to a field (cell merges).
template <auto Field>
void addBits(StateParts &parts, const Keyword &row, int, bool)
{
    // Bits accumulate, so \clmgf then \clvmgf leaves both set. They clear only when cellEdge or
    // rowDefaults replaces the pending cell.
    FieldOf<Field>::of(parts) |= quint8(row.value);
}

void fontSize(StateParts &parts, const Keyword &, int parameter, bool hasParameter)
{
    // \fs24 stores 24 half points, that is 12 points. No parameter, 0 or a negative value restores
    // kDefaultHalfPoints, and values cap at 3276.
    parts.group.chr.halfPoints = hasParameter && parameter > 0 ? std::min(parameter, 3276) : kDefaultHalfPoints;
}

// \expnd counts quarter points, \expndtw twips.
void quarterPointSpacing(StateParts &parts, const Keyword &, int parameter, bool)
{
    // A quarter point is 5 twips, so \expnd4 stores 20. Clamping to ±8000 first keeps the result
    // within the ±40000 that the \expndtw row allows.
    parts.group.chr.letterSpacing = std::clamp(parameter, -8000, 8000) * 5;
}

void pnLevel(StateParts &parts, const Keyword &, int parameter, bool)
{
    // \pnlvl counts from 1 and the level from 0. \pnlvl1 is level 0, \pnlvl0 clamps to 0, and
    // values past the cap become kMaxListLevels - 1.
    parts.pn.level = std::clamp(parameter - 1, 0, kMaxListLevels - 1);
    parts.pn.numbered = true;
    parts.pn.style = QTextListFormat::ListDecimal;
}

void pnBullet(StateParts &parts, const Keyword &, int, bool)
{
    // A bullet \pn is always level 0 and unnumbered. It keeps the disc style unless listMembership
    // finds a glyph in its text before.
    parts.pn.level = 0;
    parts.pn.numbered = false;
    parts.pn.style = QTextListFormat::ListDisc;
}

void pnBody(StateParts &parts, const Keyword &, int, bool)
{
    parts.pn.level = 0;
    parts.pn.numbered = true;
    // A number style set earlier in the group is kept, so \pnlvlbody gives the same style whether
    // \pndec comes before or after it.
    if (!isNumberStyle(parts.pn.style))
        parts.pn.style = QTextListFormat::ListDecimal; // until a number type says otherwise
}

// \pndec, \pnlcltr...: the style that the shared vocabulary gives the word.
void pnNumberStyle(StateParts &parts, const Keyword &row, int, bool)
{
    parts.pn.numbered = true;
    // The style is looked up by the word's own name, so all the \pn number words share this one
    // setter.
    parts.pn.style = styleOfPnKeyword(row.name);
}

// \trowd: a new row's definition.
void rowDefaults(StateParts &parts, const Keyword &, int, bool)
{
    // Clears the previous row's cells, pending cell and border target, so the following \cellx
    // words build a fresh row.
    parts.row = RowDefinition();
}

// \cellx: the pending cell's right edge ends its definition.
void cellEdge(StateParts &parts, const Keyword &, int parameter, bool)
{
    RowDefinition &row = parts.row;
    // Past kMaxTableColumns the cell is dropped. The pending definition is still reset below, so
    // its properties do not reach the next cell.
    if (row.cells.size() < size_t(kMaxTableColumns)) {
        row.pending.right = std::clamp(parameter, -kMaxLength, kMaxLength);
        row.cells.push_back(row.pending);
    }
    row.pending = CellDefinition();
    // Resetting the target keeps later \brdr words from changing the cell that has just ended.
    row.borderTarget = -1;
}

// \clbrdrt, \trbrdrh...: the border that the \brdr words after it describe.
void borderTarget(StateParts &parts, const Keyword &row, int, bool)
{
    // Only the target is set here; the \brdr words that follow find it through changeBorders.
    parts.row.borderTarget = row.value;
}

// The border lines that the \brdr... words describe: a cell's or a row's
// side, or a paragraph's sides.
template <typename Change>
void changeBorders(StateParts &parts, Change change)
{
    const int target = parts.row.borderTarget;
    auto &paragraph = parts.group.para.borders;
    // Targets from kParagraphBorderTarget upward name one paragraph line, and the box target
    // changes the first four lines together. Any other target goes to the row, whose target() may
    // give null, and then nothing changes.
    if (target >= kParagraphBorderTarget && target < kParagraphBorderTarget + int(paragraph.size()))
        change(paragraph[size_t(target - kParagraphBorderTarget)]);
    else if (target == kParagraphBoxTarget)
        std::for_each(paragraph.begin(), paragraph.begin() + 4, change);
    else if (BorderLine *line = parts.row.target())
        change(*line);
}

void borderStyle(StateParts &parts, const Keyword &row, int, bool)
{
    // The row's value is taken as a QTextFrameFormat border style as it stands.
    changeBorders(parts, [&](BorderLine &line) { line.style = QTextFrameFormat::BorderStyle(row.value); });
}

void borderWidth(StateParts &parts, const Keyword &, int parameter, bool)
{
    // Widths clamp to 0..255.
    changeBorders(parts, [&](BorderLine &line) { line.width = std::clamp(parameter, 0, 255); });
}

void borderColour(StateParts &parts, const Keyword &, int parameter, bool)
{
    // A negative colour index is stored as 0.
    changeBorders(parts, [&](BorderLine &line) { line.colour = std::max(parameter, 0); });
}

void borderSpace(StateParts &parts, const Keyword &, int parameter, bool)
{
    // Spacing clamps to 0..31680.
    changeBorders(parts, [&](BorderLine &line) { line.space = std::clamp(parameter, 0, 31680); });
}

// Shading: the part's, by the row's value (ShadingWord) for its colour
// and share words, and the pattern's row for a pattern word.
template <typename Part> ShadingState &shadingOf(StateParts &parts) { return part<Part>(parts).shading; }
// The values that a shading word's row carries; shadingWord reads them back from row.value.
enum ShadingWord { PatternColour, BackgroundColour, Share };
template <typename Part>
void shadingWord(StateParts &parts, const Keyword &row, int parameter, bool)
{
    ShadingState &shading = shadingOf<Part>(parts);
    switch (row.value) {
    case PatternColour: shading.pattern = std::max(parameter, 0); break;
    case BackgroundColour: shading.background = std::max(parameter, 0); break;
    // Any other value is the share, clamped to 0..10000.
    default: shading.amount = std::clamp(parameter, 0, 10000); break;
    }
}
template <typename Part>
void shadingPattern(StateParts &parts, const Keyword &row, int, bool)
{
    // The pattern's kind number, from 1 up to the count of kShadingPatterns, as addShadingWords
    // assigns it.
    shadingOf<Part>(parts).kind = quint8(row.value);
}

// The upper bound for fields with no cap of their own, such as colour indexes and picture sizes.
constexpr int kMax = INT_MAX;

using enum Command;

// Row builders. Each fixes the Command, scope and final flag that one kind of row shares, and only
// field supplies a setter.
constexpr Keyword destination(std::string_view name, Destination value, Scope parent = Scope::Body)
{
    return {name, nullptr, Open, parent, int(value), true};
}

constexpr Keyword skip(std::string_view name)
{
    // Skipped destinations are recognised at any scope.
    return {name, nullptr, SkipDestination, Scope::Anywhere, 0, true};
}

constexpr Keyword carry(std::string_view name, CarriedGroupKind kind)
{
    // The carried group's kind travels in the row's value.
    return {name, nullptr, CarryInline, Scope::Body, int(kind), true};
}

constexpr Keyword document(std::string_view name)
{
    return {name, nullptr, CarryDocument, Scope::Body, 0, true};
}

constexpr Keyword page(std::string_view name)
{
    // Page and section words have no setter and are recognised only in the body scope.
    return {name, nullptr, PageProperty, Scope::Body, 0, false};
}

constexpr Keyword command(std::string_view name, Command what, Scope scope = Scope::Anywhere, int value = 0)
{
    return {name, nullptr, what, scope, value, false};
}

constexpr Keyword field(std::string_view name, Setter set, int value = 0, Scope scope = Scope::Anywhere)
{
    // A setter row leaves the command at None, so the setter alone handles the word.
    return {name, set, None, scope, value, false};
}

constexpr Keyword character(std::string_view name, char16_t c)
{
    // The character's code is stored in the row's value.
    return command(name, Character, Scope::Anywhere, c);
}

// The fixed rows that findKeyword indexes first, so a row here wins over a shading or vocabulary
// row with the same name. Several words share a field: \cb and \highlight both set the background,
// and \li and \lin both set the left indent.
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
    skip("info"), skip("annotation"), skip("atnid"), skip("atnauthor"), skip("atndate"), skip("atnref"),
    skip("nonshppict"), skip("nonesttables"), skip("xe"), skip("tc"), skip("txe"), skip("rxe"),
    skip("bkmkstart"), skip("bkmkend"), skip("filetbl"), skip("revtbl"), skip("template"), skip("comment"), skip("generator"), skip("objdata"),
    skip("objclass"), skip("objname"), skip("themedata"), skip("colorschememapping"),
    skip("latentstyles"), skip("datastore"), skip("xmlnstbl"), skip("rsidtbl"),
    skip("upr"), skip("listname"), skip("levelnumbers"), skip("private"), skip("docvar"),
    skip("fchars"), skip("lchars"), skip("pgp"), skip("mmathPr"), skip("sp"),
    skip("userprops"), skip("wgrffmtfilter"), skip("pnseclvl"), skip("blipuid"),
    skip("expandedcolortbl"), skip("panose"), skip("falt"), skip("fname"),
    skip("listpicture"), skip("datafield"), skip("formfield"), skip("ffdeftext"),
    skip("picprop"),
    destination("nesttableprops", Destination::NestedRowProperties),
    // Destinations read through: their text is the document's.
    {"shppict", nullptr, Transparent, Scope::Anywhere, 0, true},
    {"field", nullptr, Transparent, Scope::Anywhere, 0, true},
    {"fldrslt", nullptr, Transparent, Scope::Anywhere, 0, true},
    {"shprslt", nullptr, ShapePart, Scope::Anywhere, int(Destination::Body), true},
    {"object", nullptr, Transparent, Scope::Anywhere, 0, true},
    {"result", nullptr, Transparent, Scope::Anywhere, 0, true},
    {"ud", nullptr, Transparent, Scope::Anywhere, 0, true},
    {"fldinst", nullptr, FieldInstruction, Scope::Body, 0, true},
    {"pict", nullptr, Picture, Scope::Anywhere, 0, true},

    // Groups the document model has no place for, carried as they came:
    // inline where they stand, or with the document (textmodel.h).
    carry("footnote", CarriedGroupKind::Footnote),
    // A shape or drawing object is a text box when it holds text; a shape
    // that only holds a picture is read through, as pictures are.
    carry("shp", CarriedGroupKind::TextBox),
    carry("do", CarriedGroupKind::TextBox),
    command("ftnalt", Endnote),
    // The parts of a carried shape: the instructions hold the text box's
    // text; the result repeats it for older readers.
    {"shpinst", nullptr, ShapePart, Scope::Anywhere, int(Destination::Carried), true},
    {"shptxt", nullptr, ShapePart, Scope::Anywhere, int(Destination::CarriedText), true},
    {"dptxbxtext", nullptr, ShapePart, Scope::Anywhere, int(Destination::CarriedText), true},
    document("stylesheet"), document("pgdsctbl"),
    document("header"), document("headerl"), document("headerr"), document("headerf"),
    document("footer"), document("footerl"), document("footerr"), document("footerf"),
    document("ftnsep"), document("ftnsepc"), document("ftncn"),
    document("aftnsep"), document("aftnsepc"), document("aftncn"),
    // Page and section properties: the paper, its margins and columns, how
    // notes and page numbers run.
    page("paperw"), page("paperh"), page("psz"), page("margl"), page("margr"), page("margt"),
    page("margb"), page("gutter"), page("rtlgutter"), page("margmirror"), page("facingp"),
    page("landscape"), page("pgnstart"), page("titlepg"), page("headery"), page("footery"),
    page("ftnbj"), page("ftntj"), page("ftnstart"), page("ftnrstpg"), page("ftnrestart"),
    page("ftnrstcont"), page("ftnnar"), page("ftnnalc"), page("ftnnauc"), page("ftnnrlc"),
    page("ftnnruc"), page("ftnnchi"), page("aenddoc"), page("aendnotes"), page("aftnbj"),
    page("aftntj"), page("aftnstart"), page("aftnrestart"), page("aftnrstcont"), page("aftnnar"),
    page("aftnnalc"), page("aftnnauc"), page("aftnnrlc"), page("aftnnruc"), page("fet"),
    page("endnotes"), page("enddoc"),
    page("sectd"), page("sbknone"), page("sbkcol"), page("sbkpage"), page("sbkeven"),
    page("sbkodd"), page("cols"), page("colsx"), page("colno"), page("colsr"), page("colw"),
    page("linebetcol"), page("linemod"), page("linex"), page("linestarts"), page("linerestart"),
    page("lineppage"), page("linecont"), page("pgwsxn"), page("pghsxn"), page("marglsxn"),
    page("margrsxn"), page("margtsxn"), page("margbsxn"), page("guttersxn"), page("margmirsxn"),
    page("lndscpsxn"), page("pgnstarts"), page("pgncont"), page("pgnrestart"), page("pgnx"),
    page("pgny"), page("pgndec"), page("pgnucrm"), page("pgnlcrm"), page("pgnucltr"),
    page("pgnlcltr"), page("vertalt"), page("vertalb"), page("vertalc"), page("vertalj"),
    page("endnhere"), page("ltrsect"), page("rtlsect"), page("sectlinegrid"), page("sectdefaultcl"),
    page("sftnbj"), page("sftntj"), page("sftnstart"), page("sftnrstpg"), page("sftnrestart"),
    page("sftnrstcont"), page("sftnnar"), page("sftnnalc"), page("sftnnauc"), page("sftnnrlc"),
    page("sftnnruc"),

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
    field("trowd", rowDefaults, 0, Scope::Body),
    field("cellx", cellEdge, 0, Scope::Body),
    field("trleft", number<&RowDefinition::left, -kMaxLength, kMaxLength>, 0, Scope::Body),
    field("trgaph", number<&RowDefinition::gap, 0, 31680>, 0, Scope::Body),
    field("trpaddl", number<&RowDefinition::paddingLeft, 0, 31680>, 0, Scope::Body),
    field("trpaddr", number<&RowDefinition::paddingRight, 0, 31680>, 0, Scope::Body),
    field("clpadl", number<&CellDefinition::paddingLeft, 0, 31680>, 0, Scope::Body),
    field("clpadr", number<&CellDefinition::paddingRight, 0, 31680>, 0, Scope::Body),
    command("cell", Cell),
    command("row", Row),
    command("nestcell", NestedCell),
    command("nestrow", NestedRow),
    field("itap", number<&ParaState::nesting, 0, kMaxTableDepth + 1>),
    field("clmgf", addBits<&CellDefinition::merge>, MergeFirst, Scope::Body),
    field("clmrg", addBits<&CellDefinition::merge>, Merged, Scope::Body),
    field("clvmgf", addBits<&CellDefinition::merge>, VerticalMergeFirst, Scope::Body),
    field("clvmrg", addBits<&CellDefinition::merge>, VerticalMerged, Scope::Body),
    field("clbrdrt", borderTarget, TopSide, Scope::Body),
    field("clbrdrl", borderTarget, LeftSide, Scope::Body),
    field("clbrdrb", borderTarget, BottomSide, Scope::Body),
    field("clbrdrr", borderTarget, RightSide, Scope::Body),
    field("trbrdrt", borderTarget, 4 + TopSide, Scope::Body),
    field("trbrdrl", borderTarget, 4 + LeftSide, Scope::Body),
    field("trbrdrb", borderTarget, 4 + BottomSide, Scope::Body),
    field("trbrdrr", borderTarget, 4 + RightSide, Scope::Body),
    field("trbrdrh", borderTarget, 4 + InsideHorizontal, Scope::Body),
    field("trbrdrv", borderTarget, 4 + InsideVertical, Scope::Body),
    field("brdrt", borderTarget, kParagraphBorderTarget + ParagraphTop, Scope::Body),
    field("brdrl", borderTarget, kParagraphBorderTarget + ParagraphLeft, Scope::Body),
    field("brdrb", borderTarget, kParagraphBorderTarget + ParagraphBottom, Scope::Body),
    field("brdrr", borderTarget, kParagraphBorderTarget + ParagraphRight, Scope::Body),
    field("brdrbtw", borderTarget, kParagraphBorderTarget + ParagraphBetween, Scope::Body),
    field("brdrbar", borderTarget, kParagraphBorderTarget + ParagraphBar, Scope::Body),
    field("box", borderTarget, kParagraphBoxTarget, Scope::Body),
    field("brsp", borderSpace, 0, Scope::Body),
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

// The shading words, from the shared vocabulary's rows.
template <typename Part>
void addShadingWords(std::vector<Keyword> &rows, ShadingTarget target)
{
    // Cell shading words apply only in the body scope, like the other cell words, while character
    // and paragraph shading words apply anywhere.
    const Scope scope = std::is_same_v<Part, CellDefinition> ? Scope::Body : Scope::Anywhere;
    // The names of the three value words come from the vocabulary for each target, so cell,
    // character and paragraph words differ.
    const ShadingWords &words = shadingWords(target);
    rows.push_back(field(words.pattern, shadingWord<Part>, PatternColour, scope));
    rows.push_back(field(words.background, shadingWord<Part>, BackgroundColour, scope));
    rows.push_back(field(words.amount, shadingWord<Part>, Share, scope));
    // Pattern kinds are numbered from 1, so 0 stays the kind that no pattern word sets.
    for (int kind = 1; kind <= int(std::size(kShadingPatterns)); ++kind)
        rows.push_back(field(shadingPatternKeyword(kind, target), shadingPattern<Part>, kind, scope));
}

const std::vector<Keyword> &shadingKeywords()
{
    // Built once, on first use. findKeyword stores pointers into this vector, so it must not
    // change afterwards.
    static const std::vector<Keyword> rows = [] {
        std::vector<Keyword> made;
        addShadingWords<CellDefinition>(made, ShadingTarget::Cell);
        addShadingWords<CharState>(made, ShadingTarget::Character);
        addShadingWords<ParaState>(made, ShadingTarget::Paragraph);
        return made;
    }();
    return rows;
}

// The words of the shared vocabulary's rows, which a value added there brings.
std::vector<Keyword> vocabularyKeywords()
{
    // Rows built from the vocabulary's tables, so a value added there brings its word here without
    // changing kKeywords.
    std::vector<Keyword> rows;
    for (const FontFamilyRow &row : fontFamilyRows())
        rows.push_back(command(row.keyword, FontFamily, Scope::FontTable, row.hint));
    for (const std::string_view keyword : pnKeywords())
        rows.push_back(field(keyword, pnNumberStyle, 0, Scope::PnDefinition));
    // Through choice, an alignment word with parameter 0 resets the alignment to its default
    // value.
    for (const AlignmentRow &row : alignmentRows())
        rows.push_back(field(row.keyword, choice<&ParaState::alignment>, int(row.alignment)));
    for (const UnderlineRow &row : underlineRows())
        rows.push_back(field(row.keyword, choice<&CharState::underline>, int(row.kind)));
    for (const VerticalRow &row : verticalRows())
        rows.push_back(field(row.keyword, choice<&CharState::vertical>, row.alignment));
    for (const TabKindRow &row : tabKindRows()) {
        // A tab kind with an empty keyword has no word to add.
        if (!row.keyword.empty())
            rows.push_back(field(row.keyword, value<&PendingTab::kind>, row.type));
    }
    for (const TabLeaderRow &row : tabLeaderRows())
        rows.push_back(field(row.keyword, value<&PendingTab::leader>, row.leader));
    for (const BorderRow &row : borderRows()) {
        // Border styles with an empty keyword have no word, and the rest apply only in the body
        // scope.
        if (!row.keyword.empty())
            rows.push_back(field(row.keyword, borderStyle, row.style, Scope::Body));
    }
    return rows;
}

} // namespace

const Keyword *findKeyword(std::string_view name)
{
    // A static copy, so the rows outlive the index that points into them.
    static const std::vector<Keyword> vocabulary = vocabularyKeywords();
    static const std::unordered_map<std::string_view, const Keyword *> index = [] {
        std::unordered_map<std::string_view, const Keyword *> map;
        map.reserve(std::size(kKeywords) + shadingKeywords().size() + vocabulary.size());
        // emplace keeps a key that is already present, so for a name given more than once the
        // first row inserted is the one found.
        for (const Keyword &row : kKeywords)
            map.emplace(row.name, &row);
        for (const Keyword &row : shadingKeywords())
            map.emplace(row.name, &row);
        for (const Keyword &row : vocabulary)
            map.emplace(row.name, &row); // a synonym's row after the first
        return map;
    }();
    // Lookup is by exact, case-sensitive name, and an unknown word gives null.
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

} // namespace fusato::rtf
