#pragma once

// What the RTF reader keeps while it reads: the state of each {...} group
// (copied when a group opens, dropped when it closes), and the definitions
// that the header and the table rows build up outside the groups.

#include "textmodel.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QTextListFormat>

#include <algorithm>
#include <array>

namespace fusato::rtf {

// Bounds that keep hostile input linear in time and memory.
inline constexpr int kMaxGroupDepth = 300;     // deeper groups are skipped whole
inline constexpr int kMaxFonts = 4096;
inline constexpr int kMaxColours = 4096;
inline constexpr int kMaxLists = 1024;
inline constexpr int kMaxListLevels = 9;
inline constexpr int kMaxListOverrides = 4096;
inline constexpr int kMaxTableColumns = 64;    // as many as Word allows
inline constexpr int kMaxTableCells = 100000;  // per table; further rows start another table
inline constexpr int kMaxSpareCells = 4096;
inline constexpr int kMaxMerges = 1000;        // per table
inline constexpr int kMaxTabStops = 64;        // per paragraph
inline constexpr int kMaxTabSets = 4096;
// Qt marks every item of a list for relayout whenever one is added, so a
// list of n items costs n * n / 2; past this much work, paragraphs are left
// out of lists (their indents stay).
inline constexpr qint64 kMaxListWork = 4000000;
inline constexpr int kMaxUnicodeSkip = 64;
inline constexpr qreal kMaxImageSide = 20000;  // pixels
inline constexpr int kDefaultHalfPoints = 24;
inline constexpr qsizetype kMaxRunLength = 65536;
inline constexpr int kMaxLength = 1000000;     // twips, for indents and spacing
// A group carried as it came (a footnote, a header, a list definition) is
// kept up to this size; beyond, it is dropped as groups were before they
// were carried. A letter's header with its logo stays far below.
inline constexpr qsizetype kMaxCarriedGroup = 16 * 1024 * 1024;
inline constexpr qsizetype kMaxCarriedText = 65536; // characters of a carried group's text

enum class Destination : quint8 {
    Body,          // document text; skipped destinations are jumped over
    FontTable,
    ColourTable,
    ListTable,
    ListOverrideTable,
    LevelText,
    ListLabel,     // \pntext, \listtext
    PnDefinition,  // \pn
    PnTextBefore,  // \pntxtb
    PnTextAfter,   // \pntxta
    Picture,
    FieldInstruction,
    NestedRowProperties, // {\*\nesttableprops}: a nested table row's definition
    Carried,       // a group carried as it came: its text is not the document's
    CarriedText,   // the part of a carried group whose text it holds
};

// Shading as read (\clcbpat, \chcfpat, \shading, \bgdkhoriz...): colour
// table indexes, 0 automatic.
struct ShadingState
{
    int pattern = 0;
    int background = 0;
    int amount = 0;  // 1/100 %
    quint8 kind = 0; // a row of kShadingPatterns + 1
    bool given() const { return pattern || background || amount || kind; }
    friend bool operator==(const ShadingState &, const ShadingState &) = default;
};

// What becomes of a group's bytes when it closes.
enum class Capture : quint8 { None, Inline, Document, List, Override };

struct CharState
{
    int font = -1;        // -1: the \deff font
    int halfPoints = kDefaultHalfPoints;
    int colour = 0;       // colour table index, 0 = automatic
    int background = 0;   // \highlight, \cb
    ShadingState shading; // \chcbpat and the rest, under a highlight
    int link = -1;        // index into the reader's hyperlink targets
    int letterSpacing = 0; // twips (\expndtw)
    QTextCharFormat::VerticalAlignment vertical = QTextCharFormat::AlignNormal;
    RtfUnderline underline = RtfUnderline::None;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool caps = false;
    bool smallCaps = false;
    bool hidden = false;
    friend bool operator==(const CharState &, const CharState &) = default;
};

// Looked up for every run of text: the fields packed in a few words.
inline size_t qHash(const CharState &s, size_t seed = 0)
{
    const auto pair = [](int high, int low) { return quint64(quint32(high)) << 32 | quint32(low); };
    const int flags = int(quint8(s.vertical)) | int(s.underline) << 8 | s.bold << 16 | s.italic << 17
        | s.strike << 18 | s.caps << 19 | s.smallCaps << 20 | s.hidden << 21;
    return qHashMulti(seed, pair(s.font, s.halfPoints), pair(s.colour, s.background), pair(s.link, s.letterSpacing), flags);
}

// The tab stop that the next \tx sets.
struct PendingTab
{
    quint8 kind = 0;    // QTextOption::TabType
    char16_t leader = 0; // a TabLeader, 0 for none
};

// One side of a table cell's border.
struct BorderLine
{
    QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_None;
    int width = 0;  // twips; 0: Word's hairline
    int colour = 0; // colour table index, 0 = automatic (black)
    int space = 0;  // \brsp, twips: between a paragraph's text and its border
    friend bool operator==(const BorderLine &, const BorderLine &) = default;
};

struct ParaState
{
    int alignment = 0;    // Qt::Alignment
    int left = 0;         // twips
    int right = 0;
    int firstLine = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0;  // \sl: 0 single, > 0 at least, < 0 exactly, in twips
    bool lineMultiple = false; // \slmult1: \sl counts 240ths of a line
    bool pageBreakBefore = false;
    bool inTable = false;
    int nesting = 0;      // \itap: 1 in a table's cell, 2 in a table nested in it, ...
    PendingTab tab;
    int tabs = 0;         // index into the reader's tab sets, 0 = none
    int listOverride = -1; // \ls, -1 = none (OpenOffice numbers its lists from 0)
    int listLevel = 0;    // \ilvl
    int pn = -1;          // index into the reader's \pn definitions
    ShadingState shading;
    std::array<BorderLine, 6> borders{}; // by ParagraphSide: top, left, bottom, right, between, bar
};

// How deep in tables a paragraph stands: 0 outside them, 1 in a cell, 2 in
// a table nested in a cell, and so on. Past kMaxTableDepth, nested tables are
// read flattened into the deepest one.
inline int tableLevel(const ParaState &para)
{
    return std::max(para.inTable ? 1 : 0, para.nesting);
}

struct GroupState
{
    CharState chr;
    ParaState para;
    Destination destination = Destination::Body;
    bool opensDestination = false; // this group started `destination`
    Capture capture = Capture::None;
    qsizetype start = 0;           // offset of the group's '{'
    int unicodeSkip = 1;           // \uc
};

// A legacy (\pn) list definition.
struct PnDefinition
{
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    bool numbered = false;
    int level = 0;
    int start = 1;
    QString before;
    QString after;
    friend bool operator==(const PnDefinition &, const PnDefinition &) = default;
};

struct PictureState
{
    enum class Kind { Unknown, Png, Jpeg, Metafile, Bitmap } kind = Kind::Unknown;
    int width = 0;  // \picw
    int height = 0; // \pich
    int goalWidth = 0;
    int goalHeight = 0;
    int scaleX = 100;
    int scaleY = 100;
    QByteArray data;
    int pendingNibble = -1;
    qsizetype start = 0; // offset of \pict
};

enum BorderSide { TopSide, LeftSide, BottomSide, RightSide, InsideHorizontal, InsideVertical };

// A cell's place in merged cells, from its row definition.
enum CellMergeFlag : quint8 {
    MergeFirst = 1, Merged = 2, VerticalMergeFirst = 4, VerticalMerged = 8,
};

struct CellDefinition
{
    int right = 0; // \cellx, twips
    int paddingLeft = -1;  // \clpadl
    int paddingRight = -1; // \clpadr
    quint8 merge = 0;
    ShadingState shading;
    std::array<BorderLine, 4> borders{};
    std::array<bool, 4> hasBorder{};
};

// The row being defined (\trowd ... \cellx): its cells, and the border line
// that \brdr... words describe.
struct RowDefinition
{
    int left = 0;      // \trleft
    int gap = -1;      // \trgaph, -1 when not given
    int paddingLeft = -1;  // \trpaddl: the cells' own, in place of the gap
    int paddingRight = -1; // \trpaddr
    std::vector<CellDefinition> cells;
    CellDefinition pending;               // the cell whose \cellx comes next
    std::array<BorderLine, 6> borders{};  // \trbrdr..., by BorderSide
    std::array<bool, 6> hasBorder{};
    // The border that \brdr... words describe: 0-3 a side of the pending
    // cell, 4-9 a row side (+ BorderSide), 10-15 a side of the paragraph
    // (+ ParagraphSide), 16 all four sides of the paragraph (\box).
    int borderTarget = -1;
    BorderLine *target()
    {
        if (borderTarget >= 0 && borderTarget < 4) {
            pending.hasBorder[size_t(borderTarget)] = true;
            return &pending.borders[size_t(borderTarget)];
        }
        if (borderTarget >= 4 && borderTarget < 10) {
            hasBorder[size_t(borderTarget - 4)] = true;
            return &borders[size_t(borderTarget - 4)];
        }
        return nullptr;
    }
};
inline constexpr int kParagraphBorderTarget = 10;
inline constexpr int kParagraphBoxTarget = 16;

} // namespace fusato::rtf
