#include "rtfreader.h"

#include "codepage.h"
#include "textmodel.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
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
    }
    return {};
}

namespace {

// Bounds that keep hostile input linear in time and memory.
constexpr int kMaxGroupDepth = 300;     // deeper groups are skipped whole
constexpr int kMaxFonts = 4096;
constexpr int kMaxColours = 4096;
constexpr int kMaxLists = 1024;
constexpr int kMaxListLevels = 9;
constexpr int kMaxListOverrides = 4096;
constexpr int kMaxTableColumns = 64;     // as many as Word allows
constexpr int kMaxTableCells = 100000;  // per table; further rows start another table
constexpr int kMaxSpareCells = 4096;
constexpr int kMaxMerges = 1000;         // per table
// Qt marks every item of a list for relayout whenever one is added, so a
// list of n items costs n * n / 2; past this much work, paragraphs are left
// out of lists (their indents stay).
constexpr qint64 kMaxListWork = 4000000;
constexpr int kMaxUnicodeSkip = 64;
constexpr qreal kMaxImageSide = 20000;   // pixels
constexpr int kDefaultHalfPoints = 24;
constexpr qsizetype kMaxRunLength = 65536;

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
};

struct CharState
{
    int font = -1;        // -1: the \deff font
    int halfPoints = kDefaultHalfPoints;
    int colour = 0;       // colour table index, 0 = automatic
    int background = 0;
    int link = -1;        // index into the reader's hyperlink targets
    qint8 vertical = 0;   // 1 superscript, -1 subscript
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    friend bool operator==(const CharState &, const CharState &) = default;
};

size_t qHash(const CharState &s, size_t seed = 0)
{
    return qHashMulti(seed, s.font, s.halfPoints, s.colour, s.background, s.link, s.vertical,
                      s.bold, s.italic, s.underline, s.strike);
}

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

struct ParaState
{
    Qt::Alignment alignment = {};
    int left = 0;         // twips
    int right = 0;
    int firstLine = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int listOverride = 0; // \ls, 0 = none
    int listLevel = 0;    // \ilvl
    int pn = -1;          // index into the reader's \pn definitions
    bool inTable = false;
};

struct GroupState
{
    CharState chr;
    ParaState para;
    Destination destination = Destination::Body;
    bool opensDestination = false; // this group started `destination`
    int unicodeSkip = 1;           // \uc
};

struct FontEntry
{
    QString name;
    int codePage = 0; // 0: the document's
};

struct ListLevelDefinition
{
    int format = 0;   // \levelnfc
    int start = 1;
    QString text;     // \leveltext, its length byte removed
};

struct ListDefinition
{
    int id = 0;
    std::vector<ListLevelDefinition> levels;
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

// The list that a paragraph belongs to, as read from its properties.
struct ListSpec
{
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    bool numbered = false;
    int level = 0;
    int start = 1;
    QString prefix;
    QString suffix;
    // Paragraphs whose keys are equal belong to the same list.
    int kind = 0; // 1 \ls, 2 \pn, 3 label only
    int id = 0;
    bool sameList(const ListSpec &o) const
    {
        return kind == o.kind && id == o.id && level == o.level && style == o.style
            && numbered == o.numbered && prefix == o.prefix && suffix == o.suffix;
    }
};

// A code page for the bytes of \'xx escapes and of 8-bit text.
struct CodePage
{
    int number = 1252;
    bool multiByte = false;
    QString table; // 256 characters, for single-byte code pages
    std::unique_ptr<CodePageDecoder> decoder;

    bool isLeadByte(uchar b) const
    {
        if (number == 932)
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        return b >= 0x81 && b <= 0xFE;
    }
};

static int codePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return 28591; // symbol: bytes kept as they are, the font draws them
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0; // 1 (default) and the rest: the document's code page
    }
}

// Windows-1252, the code page of nearly every RTF file, is built in: asking
// ICU for it would load ICU's converters into every start of the program.
// Its five unassigned bytes stand for the C1 controls, as ICU has them.
static QString windows1252Table()
{
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString table(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        table[b] = QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b));
    return table;
}

static bool isMultiByteCodePage(int number)
{
    return number == 932 || number == 936 || number == 949 || number == 950 || number == 1361
        || number == 65001;
}

static QTextListFormat::Style bulletStyle(QChar c)
{
    switch (c.unicode()) {
    case u'o': case 0x25CB: case 0x25E6: case 0xF06F: case 0xF0A1:
        return QTextListFormat::ListCircle;
    case 0x25A0: case 0x25AA: case 0x25FE: case 0xF0A7: case 0xF06E: case 0xF0A8: case 0xF071:
        return QTextListFormat::ListSquare;
    default:
        return QTextListFormat::ListDisc;
    }
}

static bool isNumberStyle(QTextListFormat::Style style)
{
    return style <= QTextListFormat::ListDecimal && style >= QTextListFormat::ListUpperRoman;
}

static QTextListFormat::Style numberStyle(int levelNumberFormat)
{
    switch (levelNumberFormat) {
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    default: return QTextListFormat::ListDecimal;
    }
}

// Guesses a list from its label alone ("1.", "a)", "•").
static std::optional<ListSpec> listFromLabel(const QString &label)
{
    const QString text = label.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    ListSpec spec;
    spec.kind = 3;
    qsizetype first = 0; // a number may follow a prefix: "(1)"
    while (first < text.size() && first < 3 && !text.at(first).isLetterOrNumber())
        ++first;
    qsizetype digits = first;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    if (digits > first && digits - first <= 9) {
        spec.numbered = true;
        spec.style = QTextListFormat::ListDecimal;
        spec.start = text.mid(first, digits - first).toInt();
        spec.prefix = text.left(first);
        spec.suffix = text.mid(digits);
        return spec;
    }
    if (text.size() >= 2 && text.at(0).isLetter() && text.at(0).unicode() < 128 && !text.at(1).isLetterOrNumber()) {
        spec.numbered = true;
        spec.style = text.at(0).isLower() ? QTextListFormat::ListLowerAlpha : QTextListFormat::ListUpperAlpha;
        spec.start = text.at(0).toLower().unicode() - u'a' + 1;
        spec.suffix = text.mid(1);
        return spec;
    }
    spec.style = bulletStyle(text.at(0));
    return spec;
}

static std::optional<int> romanValue(const QString &text)
{
    int value = 0;
    int previous = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        int digit = 0;
        switch (text.at(i).toLower().unicode()) {
        case u'i': digit = 1; break;
        case u'v': digit = 5; break;
        case u'x': digit = 10; break;
        case u'l': digit = 50; break;
        case u'c': digit = 100; break;
        case u'd': digit = 500; break;
        case u'm': digit = 1000; break;
        default: return std::nullopt;
        }
        value += digit < previous ? -digit : digit;
        previous = std::max(previous, digit);
    }
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

// The number a list label shows ("3.", "(c)", "iv)"), read in the list's
// own numbering, between its prefix and suffix when the label has them;
// where a list stands when it was interrupted.
static std::optional<int> labelNumber(const QString &label, QTextListFormat::Style style,
                                      const QString &prefix, const QString &suffix)
{
    QString text = label;
    text.removeIf([](QChar c) { return c.unicode() < 0x20; });
    text = text.trimmed();
    QString token;
    if (text.size() > prefix.size() + suffix.size() && text.startsWith(prefix) && text.endsWith(suffix)) {
        token = text.mid(prefix.size(), text.size() - prefix.size() - suffix.size());
    } else {
        qsizetype first = 0;
        while (first < text.size() && first < 3 && !text.at(first).isLetterOrNumber())
            ++first;
        qsizetype end = first;
        while (end < text.size() && text.at(end).isLetterOrNumber())
            ++end;
        token = text.mid(first, end - first);
    }
    if (token.isEmpty() || token.size() > 9)
        return std::nullopt;
    switch (style) {
    case QTextListFormat::ListDecimal: {
        bool ok = false;
        const int number = token.toInt(&ok);
        return ok ? std::optional<int>(number) : std::nullopt;
    }
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha: {
        const char16_t letter = token.at(0).toLower().unicode();
        if (token.size() != 1 || letter < u'a' || letter > u'z')
            return std::nullopt;
        return letter - u'a' + 1;
    }
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        return romanValue(token);
    default:
        return std::nullopt;
    }
}

// A number's prefix or suffix as a list label shows it: the label's tab,
// which separates it from the text, and other control characters go.
static QString numberAffix(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() < 0x20; });
    return text.left(16);
}

static QTextCharFormat::VerticalAlignment verticalAlignment(qint8 v)
{
    return v > 0 ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript;
}

// One tiny grey PNG stands in for every picture that cannot be shown; the
// image format's size stretches it.
static QByteArray standInPng()
{
    static const QByteArray png = [] {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(QColor(0xD0, 0xD0, 0xD0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    return png;
}

enum class Keyword {
    // header and tables
    Rtf, Ansi, Mac, Pc, Pca, AnsiCodePage, DefaultFont, FontTable, Font, FontCharset, CodePageWord,
    ColourTable, Red, Green, Blue,
    // destinations
    SkipDestination, Picture, ShapePicture, Field, FieldInstruction, FieldResult,
    Transparent, PnText, ListText, Pn, PnTextBefore, PnTextAfter, ListTable, List, ListLevel,
    LevelText, LevelNumberFormat, LevelStartAt, ListId, ListOverrideTable, ListOverride,
    // pn properties
    PnLevel, PnBullet, PnBody, PnContinue, PnDecimal, PnUpperLetter, PnLowerLetter, PnUpperRoman,
    PnLowerRoman, PnStart,
    // character
    Plain, FontSize, ColourFore, Highlight, Bold, Italic, Underline, UnderlineNone, Strike,
    Super, Sub, NoSuperSub, Hidden, UnicodeSkip, Unicode,
    // paragraph
    Pard, AlignLeft, AlignCentre, AlignRight, AlignJustify, LeftIndent, RightIndent, FirstIndent,
    SpaceBefore, SpaceAfter, ListOverrideNumber, ListLevelNumber, InTable,
    // breaks and symbols
    Par, Sect, Page, Line, Tab, Character, FootnoteMark,
    // tables
    RowDefaults, CellX, RowLeft, Cell, Row, NestCell, NestRow, CellMerge,
    // pictures
    PictureFormatPng, PictureFormatJpeg, PictureFormatMetafile, PictureFormatBitmap, PicWidth,
    PicHeight, PicGoalWidth, PicGoalHeight, PicScaleX, PicScaleY, Bin,
};

static bool isDestination(Keyword k)
{
    switch (k) {
    case Keyword::FontTable: case Keyword::ColourTable: case Keyword::SkipDestination:
    case Keyword::Picture: case Keyword::ShapePicture: case Keyword::Field:
    case Keyword::FieldInstruction: case Keyword::FieldResult: case Keyword::Transparent:
    case Keyword::PnText: case Keyword::ListText: case Keyword::Pn: case Keyword::PnTextBefore:
    case Keyword::PnTextAfter: case Keyword::ListTable: case Keyword::List:
    case Keyword::ListLevel: case Keyword::LevelText: case Keyword::ListOverrideTable:
    case Keyword::ListOverride:
        return true;
    default:
        return false;
    }
}

static bool appliesIn(Keyword k, Destination destination)
{
    switch (k) {
    case Keyword::Ansi: case Keyword::Mac: case Keyword::Pc: case Keyword::Pca:
    case Keyword::AnsiCodePage: case Keyword::DefaultFont:
    case Keyword::RowDefaults: case Keyword::CellX: case Keyword::RowLeft: case Keyword::CellMerge:
        return destination == Destination::Body;
    case Keyword::Red: case Keyword::Green: case Keyword::Blue:
        return destination == Destination::ColourTable;
    default:
        return true;
    }
}

// A cell's place in merged cells, from its row definition.
enum CellMergeFlag : char16_t {
    MergeFirst = 1, Merged = 2, VerticalMergeFirst = 4, VerticalMerged = 8,
};

struct KeywordEntry
{
    Keyword keyword;
    char16_t character = 0; // for Keyword::Character; the flag for Keyword::CellMerge
};

static const std::unordered_map<std::string_view, KeywordEntry> &keywordTable()
{
    static const std::unordered_map<std::string_view, KeywordEntry> table = [] {
        std::unordered_map<std::string_view, KeywordEntry> t;
        auto add = [&t](std::string_view name, Keyword k, char16_t c = 0) { t.emplace(name, KeywordEntry{ k, c }); };
        add("rtf", Keyword::Rtf);
        add("ansi", Keyword::Ansi);
        add("mac", Keyword::Mac);
        add("pc", Keyword::Pc);
        add("pca", Keyword::Pca);
        add("ansicpg", Keyword::AnsiCodePage);
        add("deff", Keyword::DefaultFont);
        add("fonttbl", Keyword::FontTable);
        add("f", Keyword::Font);
        add("fcharset", Keyword::FontCharset);
        add("cpg", Keyword::CodePageWord);
        add("colortbl", Keyword::ColourTable);
        add("red", Keyword::Red);
        add("green", Keyword::Green);
        add("blue", Keyword::Blue);

        for (std::string_view skip : { "info", "stylesheet", "header", "headerl", "headerr", "headerf",
                                       "footer", "footerl", "footerr", "footerf", "footnote",
                                       "annotation", "atnid", "atnauthor", "atndate", "atnref",
                                       "nonshppict", "nonesttables", "xe", "tc", "txe", "rxe",
                                       "bkmkstart", "bkmkend", "filetbl", "revtbl", "pgdsctbl",
                                       "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc",
                                       "aftncn", "template", "comment", "generator", "objdata",
                                       "objclass", "objname", "themedata", "colorschememapping",
                                       "latentstyles", "datastore", "xmlnstbl", "rsidtbl",
                                       "upr", "listname", "levelnumbers", "private", "docvar",
                                       "fchars", "lchars", "pgp", "mmathPr", "shpinst", "sp",
                                       "userprops", "wgrffmtfilter", "pnseclvl", "blipuid",
                                       "expandedcolortbl", "panose", "falt", "fname",
                                       "listpicture", "datafield", "formfield", "ffdeftext",
                                       "picprop", "nesttableprops" })
            add(skip, Keyword::SkipDestination);
        add("pict", Keyword::Picture);
        add("shppict", Keyword::ShapePicture);
        add("field", Keyword::Field);
        add("fldinst", Keyword::FieldInstruction);
        add("fldrslt", Keyword::FieldResult);
        for (std::string_view through : { "shp", "shprslt", "object", "result", "ud" })
            add(through, Keyword::Transparent);
        add("pntext", Keyword::PnText);
        add("listtext", Keyword::ListText);
        add("pn", Keyword::Pn);
        add("pntxtb", Keyword::PnTextBefore);
        add("pntxta", Keyword::PnTextAfter);
        add("listtable", Keyword::ListTable);
        add("list", Keyword::List);
        add("listlevel", Keyword::ListLevel);
        add("leveltext", Keyword::LevelText);
        add("levelnfc", Keyword::LevelNumberFormat);
        add("levelnfcn", Keyword::LevelNumberFormat);
        add("levelstartat", Keyword::LevelStartAt);
        add("listid", Keyword::ListId);
        add("listoverridetable", Keyword::ListOverrideTable);
        add("listoverride", Keyword::ListOverride);

        add("pnlvl", Keyword::PnLevel);
        add("pnlvlblt", Keyword::PnBullet);
        add("pnlvlbody", Keyword::PnBody);
        add("pnlvlcont", Keyword::PnContinue);
        add("pndec", Keyword::PnDecimal);
        add("pncard", Keyword::PnDecimal);
        add("pnord", Keyword::PnDecimal);
        add("pnordt", Keyword::PnDecimal);
        add("pnucltr", Keyword::PnUpperLetter);
        add("pnlcltr", Keyword::PnLowerLetter);
        add("pnucrm", Keyword::PnUpperRoman);
        add("pnlcrm", Keyword::PnLowerRoman);
        add("pnstart", Keyword::PnStart);

        add("plain", Keyword::Plain);
        add("fs", Keyword::FontSize);
        add("cf", Keyword::ColourFore);
        add("highlight", Keyword::Highlight);
        add("cb", Keyword::Highlight);
        add("chcbpat", Keyword::Highlight);
        add("b", Keyword::Bold);
        add("i", Keyword::Italic);
        for (std::string_view ul : { "ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                                     "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd",
                                     "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave" })
            add(ul, Keyword::Underline);
        add("ulnone", Keyword::UnderlineNone);
        add("strike", Keyword::Strike);
        add("striked", Keyword::Strike);
        add("super", Keyword::Super);
        add("sub", Keyword::Sub);
        add("nosupersub", Keyword::NoSuperSub);
        add("v", Keyword::Hidden);
        add("uc", Keyword::UnicodeSkip);
        add("u", Keyword::Unicode);

        add("pard", Keyword::Pard);
        add("ql", Keyword::AlignLeft);
        add("qc", Keyword::AlignCentre);
        add("qr", Keyword::AlignRight);
        add("qj", Keyword::AlignJustify);
        add("qd", Keyword::AlignJustify);
        add("li", Keyword::LeftIndent);
        add("lin", Keyword::LeftIndent);
        add("ri", Keyword::RightIndent);
        add("rin", Keyword::RightIndent);
        add("fi", Keyword::FirstIndent);
        add("sb", Keyword::SpaceBefore);
        add("sa", Keyword::SpaceAfter);
        add("ls", Keyword::ListOverrideNumber);
        add("ilvl", Keyword::ListLevelNumber);
        add("intbl", Keyword::InTable);

        add("par", Keyword::Par);
        add("sect", Keyword::Sect);
        add("page", Keyword::Page);
        add("line", Keyword::Line);
        add("tab", Keyword::Tab);
        add("chftn", Keyword::FootnoteMark);
        add("emdash", Keyword::Character, 0x2014);
        add("endash", Keyword::Character, 0x2013);
        add("emspace", Keyword::Character, 0x2003);
        add("enspace", Keyword::Character, 0x2002);
        add("qmspace", Keyword::Character, 0x2005);
        add("bullet", Keyword::Character, 0x2022);
        add("lquote", Keyword::Character, 0x2018);
        add("rquote", Keyword::Character, 0x2019);
        add("ldblquote", Keyword::Character, 0x201C);
        add("rdblquote", Keyword::Character, 0x201D);
        add("zwj", Keyword::Character, 0x200D);
        add("zwnj", Keyword::Character, 0x200C);
        add("zwbo", Keyword::Character, 0x200B);
        add("ltrmark", Keyword::Character, 0x200E);
        add("rtlmark", Keyword::Character, 0x200F);

        add("trowd", Keyword::RowDefaults);
        add("cellx", Keyword::CellX);
        add("trleft", Keyword::RowLeft);
        add("cell", Keyword::Cell);
        add("row", Keyword::Row);
        add("nestcell", Keyword::NestCell);
        add("nestrow", Keyword::NestRow);
        add("clmgf", Keyword::CellMerge, MergeFirst);
        add("clmrg", Keyword::CellMerge, Merged);
        add("clvmgf", Keyword::CellMerge, VerticalMergeFirst);
        add("clvmrg", Keyword::CellMerge, VerticalMerged);

        add("pngblip", Keyword::PictureFormatPng);
        add("jpegblip", Keyword::PictureFormatJpeg);
        for (std::string_view meta : { "wmetafile", "emfblip", "macpict", "pmmetafile" })
            add(meta, Keyword::PictureFormatMetafile);
        for (std::string_view bitmap : { "dibitmap", "wbitmap" })
            add(bitmap, Keyword::PictureFormatBitmap);
        add("picw", Keyword::PicWidth);
        add("pich", Keyword::PicHeight);
        add("picwgoal", Keyword::PicGoalWidth);
        add("pichgoal", Keyword::PicGoalHeight);
        add("picscalex", Keyword::PicScaleX);
        add("picscaley", Keyword::PicScaleY);
        add("bin", Keyword::Bin);
        return t;
    }();
    return table;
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

static bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Characters that QTextCursor::insertText() would take for block or frame
// breaks never come from escapes, nor does NUL. Other control characters
// are kept, so that what the writer writes of a document reads back whole.
static bool isTextCharacter(char32_t c)
{
    return c != 0 && c != u'\n' && c != u'\r' && c != 0x2029 && c != 0xFDD0 && c != 0xFDD1;
}

// Reads one RTF document into a QTextDocument through a QTextCursor: a
// tokenizer feeding a stack of group states, text gathered in runs of one
// format and inserted a run at a time.
class RtfReader
{
public:
    RtfReader(QByteArrayView input, QTextDocument *document)
        : m_data(input.data()), m_size(input.size()), m_document(document), m_cursor(document)
    {
        m_states.reserve(kMaxGroupDepth + 1);
    }

    void read(qsizetype start);

private:
    GroupState &state() { return m_states.back(); }

    // tokens
    void openGroup();
    void closeGroup();
    void readControl();
    void readText();
    void controlWord(std::string_view name, bool hasParameter, int parameter);
    void skipGroup();
    void skipBinary(qsizetype length);

    // text
    CodePage *codePage(int number);
    CodePage *currentCodePage();
    void appendByte(uchar byte);
    void appendBytes(const char *bytes, qsizetype length);
    void flushBytes();
    void appendText(QStringView text);
    void appendLatin1(const char *bytes, qsizetype length);
    template <typename Text>
    void appendRun(Text text);
    void appendUnicode(int value);
    bool bodyDestination() const;

    // destinations
    void beginDestination(Destination destination);
    void endDestination(const GroupState &closed);
    void commitFont();
    void commitColour();
    void endField(const QString &instruction);
    void endPicture();

    // document building
    QTextCharFormat charFormat(const CharState &chr);
    void flushRun();
    void placeContent();
    void finishParagraph();
    std::optional<ListSpec> listSpec(const ParaState &para) const;
    void startTable();
    void nextCell();
    void nextRow();
    void mergeCells();
    void closeTable();

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_done = false;
    bool m_ignorableDestination = false; // after \*
    bool m_closedByBrace = true;          // false while closing the groups left open at the end
    qsizetype m_controlStart = 0;         // offset of the control word being read

    QTextDocument *m_document;
    QTextCursor m_cursor;

    std::vector<GroupState> m_states;

    // code pages
    int m_ansiCodePage = 1252;
    int m_defaultFont = -1;
    std::unordered_map<int, std::unique_ptr<CodePage>> m_codePages;
    int m_cachedFont = std::numeric_limits<int>::min();
    CodePage *m_cachedCodePage = nullptr;
    QByteArray m_pendingBytes;       // multi-byte characters waiting to be decoded
    CodePage *m_pendingCodePage = nullptr;
    bool m_needTrailByte = false;
    int m_unicodeSkip = 0;           // fallback characters still to skip after \u

    // tables of the header
    QHash<int, FontEntry> m_fonts;
    int m_fontNumber = 0;
    bool m_fontPending = false;
    size_t m_fontEntryDepth = 0;
    int m_fontCodePage = 0;
    QString m_fontName;
    QString m_firstFontName;
    std::vector<std::optional<QColor>> m_colours;
    int m_red = -1, m_green = -1, m_blue = -1;
    std::vector<ListDefinition> m_lists;
    bool m_inListDefinition = false;
    QHash<int, int> m_listOverrides; // \ls -> \listid
    int m_overrideListId = 0;
    QString m_levelText;
    std::vector<PnDefinition> m_pns;
    PnDefinition m_pn;
    QString m_pnText;

    // the paragraph being read
    QString m_label;                 // \pntext, \listtext
    bool m_pendingBlock = false;     // a paragraph ended; the next content opens a block
    bool m_pageBreakBefore = false;
    bool m_paragraphHasContent = false;
    struct OpenList { ListSpec spec; QTextList *list; };
    std::vector<OpenList> m_openLists; // by level
    qint64 m_listWork = 0;

    // runs
    QString m_run;
    CharState m_runState;
    QHash<CharState, QTextCharFormat> m_formats;
    std::vector<QString> m_links;
    QString m_fieldInstruction;
    int m_footnotes = 0;

    // pictures
    PictureState m_picture;
    int m_pictureCount = 0;

    // tables
    QTextTable *m_table = nullptr;
    int m_tableRows = 0;    // the table's size, spare rows included
    int m_tableColumns = 0;
    int m_row = 0;
    int m_column = 0;
    bool m_cellEnded = false;
    bool m_rowEnded = false;
    std::vector<int> m_rowCellX;
    std::vector<quint8> m_rowCellMerges; // CellMergeFlag, cell by cell
    quint8 m_cellMerge = 0;              // for the cell whose \cellx comes next
    struct RowMerges { int row; std::vector<quint8> flags; };
    std::vector<RowMerges> m_tableMerges;
    int m_rowLeft = 0;
    std::vector<int> m_columnWidths; // twips
};

void RtfReader::read(qsizetype start)
{
    m_pos = start;
    m_cursor.beginEditBlock();
    while (m_pos < m_size && !m_done) {
        switch (m_data[m_pos]) {
        case '{':
            openGroup();
            break;
        case '}':
            closeGroup();
            break;
        case '\\':
            readControl();
            break;
        default:
            readText();
            break;
        }
    }
    // Groups left open are closed at the end; the outermost one stays for
    // the last paragraph's formats.
    while (m_states.size() > 1) {
        m_closedByBrace = false;
        closeGroup();
    }
    if (!m_states.empty()) {
        flushBytes();
        flushRun();
        if (m_paragraphHasContent || (!m_pendingBlock && !m_table))
            finishParagraph();
        m_states.clear();
    }
    closeTable();
    m_cursor.endEditBlock();
}

void RtfReader::openGroup()
{
    flushBytes();
    m_unicodeSkip = 0;
    m_ignorableDestination = false;
    if (m_states.size() >= size_t(kMaxGroupDepth)) {
        ++m_pos;
        skipGroup();
        if (m_pos < m_size)
            ++m_pos;
        return;
    }
    GroupState next = m_states.empty() ? GroupState() : state();
    next.opensDestination = false;
    m_states.push_back(next);
    ++m_pos;
}

void RtfReader::closeGroup()
{
    flushBytes();
    m_unicodeSkip = 0;
    m_ignorableDestination = false;
    if (m_pos < m_size && m_data[m_pos] == '}')
        ++m_pos;
    if (m_states.empty())
        return;
    if (m_states.size() == 1) {
        // The outermost group closed: the document ends here.
        m_done = true;
        return;
    }
    const GroupState closed = m_states.back();
    // An entry without its ';' ends with its group (not with a {\*\panose} in it).
    if (m_fontPending && m_states.size() <= m_fontEntryDepth)
        commitFont();
    m_states.pop_back();
    if (closed.opensDestination)
        endDestination(closed);
}

// Jumps over the rest of the current group, up to its closing brace, which
// is left for closeGroup(): a skipped destination. Braces are counted, and
// \bin data and escaped braces are stepped over.
void RtfReader::skipGroup()
{
    int depth = 1;
    while (m_pos < m_size) {
        const char c = m_data[m_pos];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                return;
        } else if (c == '\\') {
            ++m_pos;
            if (m_pos + 3 < m_size && m_data[m_pos] == 'b' && m_data[m_pos + 1] == 'i'
                && m_data[m_pos + 2] == 'n' && !isLetter(m_data[m_pos + 3])) {
                m_pos += 3;
                qint64 length = 0;
                while (m_pos < m_size && isDigit(m_data[m_pos])) {
                    length = std::min<qint64>(length * 10 + (m_data[m_pos] - '0'), m_size);
                    ++m_pos;
                }
                if (m_pos < m_size && m_data[m_pos] == ' ')
                    ++m_pos;
                m_pos += std::min<qint64>(length, m_size - m_pos);
                continue;
            }
        }
        ++m_pos;
    }
}

void RtfReader::skipBinary(qsizetype length)
{
    length = std::clamp<qsizetype>(length, 0, m_size - m_pos);
    if (state().destination == Destination::Picture)
        m_picture.data.append(m_data + m_pos, length);
    m_pos += length;
}

void RtfReader::readControl()
{
    m_controlStart = m_pos;
    ++m_pos; // the backslash
    if (m_pos >= m_size)
        return;
    const char c = m_data[m_pos];
    if (isLetter(c)) {
        const qsizetype nameStart = m_pos;
        while (m_pos < m_size && isLetter(m_data[m_pos]))
            ++m_pos;
        const std::string_view name(m_data + nameStart, size_t(m_pos - nameStart));
        bool hasParameter = false;
        bool negative = false;
        qint64 value = 0;
        if (m_pos + 1 < m_size && m_data[m_pos] == '-' && isDigit(m_data[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_size && isDigit(m_data[m_pos])) {
            hasParameter = true;
            value = std::min<qint64>(value * 10 + (m_data[m_pos] - '0'), std::numeric_limits<int>::max());
            ++m_pos;
        }
        if (m_pos < m_size && m_data[m_pos] == ' ')
            ++m_pos;
        const int parameter = int(negative ? -value : value);
        controlWord(name, hasParameter, parameter);
        return;
    }

    ++m_pos;
    m_ignorableDestination = m_ignorableDestination && c == '*';
    switch (c) {
    case '*':
        m_ignorableDestination = true;
        return;
    case '\'': {
        const int high = m_pos < m_size ? hexValue(m_data[m_pos]) : -1;
        const int low = m_pos + 1 < m_size ? hexValue(m_data[m_pos + 1]) : -1;
        if (high < 0 || low < 0)
            return;
        m_pos += 2;
        if (m_unicodeSkip > 0) {
            --m_unicodeSkip;
            return;
        }
        if (state().destination == Destination::LevelText && high < 2) {
            // The length byte of \leveltext, and its level placeholders (0 to 8).
            flushBytes();
            m_levelText.append(QChar(high * 16 + low));
            return;
        }
        const uchar byte = uchar(high * 16 + low);
        if (!isTextCharacter(byte))
            return;
        appendByte(byte);
        return;
    }
    case '\\': case '{': case '}':
        flushBytes();
        if (m_unicodeSkip > 0) {
            --m_unicodeSkip;
            return;
        }
        appendByte(uchar(c));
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
        controlWord("par", false, 0);
        return;
    case '\t':
        controlWord("tab", false, 0);
        return;
    default:
        return;
    }
}

void RtfReader::readText()
{
    const qsizetype start = m_pos;
    while (m_pos < m_size) {
        const char c = m_data[m_pos];
        if (c == '\\' || c == '{' || c == '}')
            break;
        ++m_pos;
    }
    const char *p = m_data + start;
    qsizetype length = m_pos - start;
    m_ignorableDestination = false;
    const Destination destination = state().destination;
    if (destination == Destination::Picture) {
        for (qsizetype i = 0; i < length; ++i) {
            const int v = hexValue(p[i]);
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

CodePage *RtfReader::codePage(int number)
{
    auto it = m_codePages.find(number);
    if (it != m_codePages.end())
        return it->second.get();
    auto page = std::make_unique<CodePage>();
    page->number = number;
    if (number != 1252)
        page->decoder = codePageDecoder(number);
    if (!page->decoder) {
        page->number = 1252;
        page->table = windows1252Table();
    }
    page->multiByte = isMultiByteCodePage(page->number);
    if (!page->multiByte && page->decoder) {
        page->table.resize(256);
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString decoded = page->decoder ? page->decoder->decode(QByteArrayView(&byte, 1)) : QString();
            page->table[b] = decoded.size() == 1 ? decoded.at(0) : (b < 128 ? QChar(b) : QChar(QChar::ReplacementCharacter));
        }
    }
    CodePage *result = page.get();
    m_codePages.emplace(number, std::move(page));
    return result;
}

CodePage *RtfReader::currentCodePage()
{
    const GroupState &s = state();
    if (s.destination == Destination::FontTable)
        return codePage(m_fontCodePage ? m_fontCodePage : m_ansiCodePage);
    const int font = s.chr.font < 0 ? m_defaultFont : s.chr.font;
    if (font != m_cachedFont || !m_cachedCodePage) {
        const auto it = m_fonts.constFind(font);
        const int number = it != m_fonts.cend() && it->codePage ? it->codePage : m_ansiCodePage;
        m_cachedCodePage = codePage(number);
        m_cachedFont = font;
    }
    return m_cachedCodePage;
}

void RtfReader::appendByte(uchar byte)
{
    appendBytes(reinterpret_cast<const char *>(&byte), 1);
}

void RtfReader::appendBytes(const char *bytes, qsizetype length)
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
            appendLatin1(bytes + i, j - i); // ASCII is the same in every code page read here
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

void RtfReader::flushBytes()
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
        QString text = page->decoder->decode(bytes);
        text.removeIf([](QChar c) { return !isTextCharacter(c.unicode()); });
        if (leadAlone)
            text.append(QChar::ReplacementCharacter); // the decoder keeps it, waiting
        appendText(text);
    }
}

bool RtfReader::bodyDestination() const
{
    return m_states.back().destination == Destination::Body;
}

void RtfReader::appendLatin1(const char *bytes, qsizetype length)
{
    if (bodyDestination()) {
        appendRun(QLatin1StringView(bytes, length));
        return;
    }
    appendText(QString::fromLatin1(bytes, length));
}

void RtfReader::appendText(QStringView text)
{
    switch (state().destination) {
    case Destination::Body:
        appendRun(text);
        break;
    case Destination::FontTable: {
        for (QChar c : text) {
            if (c == u';') {
                if (m_fontPending)
                    commitFont();
            } else if (m_fontPending) {
                m_fontName.append(c);
            }
        }
        break;
    }
    case Destination::ColourTable:
        for (QChar c : text) {
            if (c == u';')
                commitColour();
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
    default:
        break;
    }
}

template <typename Text>
void RtfReader::appendRun(Text text)
{
    const CharState &chr = state().chr;
    if (chr.hidden)
        return;
    if (!m_run.isEmpty() && !(m_runState == chr))
        flushRun();
    m_runState = chr;
    m_run.append(text);
    // Long runs go in by pieces: the document copies them anyway, and a
    // huge string growing would cost more than it saves.
    if (m_run.size() >= kMaxRunLength)
        flushRun();
}

void RtfReader::appendUnicode(int value)
{
    if (value < 0)
        value += 65536;
    if (value < 0 || value > 0x10FFFF || !isTextCharacter(char32_t(value)))
        return;
    if (value < 0x10000) {
        const QChar c{ char16_t(value) };
        appendText(QStringView(&c, 1));
        return;
    }
    const char32_t ucs4 = char32_t(value);
    appendText(QString::fromUcs4(&ucs4, 1));
}

void RtfReader::beginDestination(Destination destination)
{
    GroupState &s = state();
    s.destination = destination;
    s.opensDestination = true;
}

void RtfReader::controlWord(std::string_view name, bool hasParameter, int parameter)
{
    const bool ignorable = m_ignorableDestination;
    m_ignorableDestination = false;
    flushBytes();
    if (m_states.empty())
        return;

    const auto &table = keywordTable();
    const auto found = table.find(name);
    if (found == table.end()) {
        if (ignorable)
            skipGroup();
        return;
    }
    const Keyword keyword = found->second.keyword;
    if (ignorable && !isDestination(keyword)) {
        skipGroup();
        return;
    }
    GroupState &s = state();
    const Destination destination = s.destination;
    // Words that set the reader's own state (not the group's) count only
    // where they belong: never inside a picture's data or a field's code.
    if (!appliesIn(keyword, destination))
        return;
    const int on = hasParameter ? parameter : 1;

    // A fallback character after \u may be a control word only when it is
    // one of those that produce text.
    if (m_unicodeSkip > 0) {
        switch (keyword) {
        case Keyword::Character: case Keyword::Tab: case Keyword::Line: case Keyword::Bin:
            --m_unicodeSkip;
            if (keyword == Keyword::Bin)
                skipBinary(std::max(parameter, 0));
            return;
        default:
            break;
        }
    }

    switch (keyword) {
    case Keyword::Rtf:
        break;
    case Keyword::Ansi:
        m_ansiCodePage = 1252;
        m_cachedCodePage = nullptr;
        break;
    case Keyword::Mac:
        m_ansiCodePage = 10000;
        m_cachedCodePage = nullptr;
        break;
    case Keyword::Pc:
        m_ansiCodePage = 437;
        m_cachedCodePage = nullptr;
        break;
    case Keyword::Pca:
        m_ansiCodePage = 850;
        m_cachedCodePage = nullptr;
        break;
    case Keyword::AnsiCodePage:
        if (parameter > 0 && parameter < 100000) {
            m_ansiCodePage = parameter;
            m_cachedCodePage = nullptr;
        }
        break;
    case Keyword::DefaultFont:
        m_defaultFont = parameter;
        m_cachedCodePage = nullptr;
        break;
    case Keyword::FontTable:
    case Keyword::ColourTable:
    case Keyword::ListTable:
    case Keyword::ListOverrideTable:
        // Tables of the document's header; found inside something else
        // (a picture's data, a field), they are not the document's.
        if (destination != Destination::Body)
            skipGroup();
        else
            beginDestination(keyword == Keyword::FontTable     ? Destination::FontTable
                             : keyword == Keyword::ColourTable ? Destination::ColourTable
                             : keyword == Keyword::ListTable   ? Destination::ListTable
                                                               : Destination::ListOverrideTable);
        break;
    case Keyword::Font:
        if (destination == Destination::FontTable) {
            if (m_fontPending)
                commitFont();
            m_fontPending = true;
            m_fontEntryDepth = m_states.size();
            m_fontNumber = parameter;
            m_fontCodePage = 0;
            m_fontName.clear();
        } else {
            s.chr.font = parameter;
        }
        break;
    case Keyword::FontCharset:
        if (destination == Destination::FontTable && !m_fontCodePage)
            m_fontCodePage = codePageOfCharset(parameter);
        break;
    case Keyword::CodePageWord:
        if (destination == Destination::FontTable && parameter > 0 && parameter < 100000)
            m_fontCodePage = parameter;
        break;
    case Keyword::Red:
        m_red = std::clamp(parameter, 0, 255);
        break;
    case Keyword::Green:
        m_green = std::clamp(parameter, 0, 255);
        break;
    case Keyword::Blue:
        m_blue = std::clamp(parameter, 0, 255);
        break;

    case Keyword::SkipDestination:
        skipGroup();
        break;
    case Keyword::Picture:
        if (destination == Destination::Body && !s.chr.hidden) {
            m_picture = PictureState();
            m_picture.start = m_controlStart; // the group is kept from \pict on
            beginDestination(Destination::Picture);
        } else if (destination != Destination::Picture) {
            skipGroup();
        }
        break;
    case Keyword::ShapePicture:
    case Keyword::Transparent:
    case Keyword::FieldResult:
        break;
    case Keyword::Field:
        break;
    case Keyword::FieldInstruction:
        if (destination == Destination::Body) {
            m_fieldInstruction.clear();
            beginDestination(Destination::FieldInstruction);
        } else {
            skipGroup();
        }
        break;
    case Keyword::PnText:
    case Keyword::ListText:
        if (destination == Destination::Body)
            beginDestination(Destination::ListLabel);
        else
            skipGroup();
        break;
    case Keyword::Pn:
        if (destination == Destination::Body) {
            m_pn = PnDefinition();
            beginDestination(Destination::PnDefinition);
        } else {
            skipGroup();
        }
        break;
    case Keyword::PnTextBefore:
    case Keyword::PnTextAfter:
        if (destination == Destination::PnDefinition) {
            m_pnText.clear();
            beginDestination(keyword == Keyword::PnTextBefore ? Destination::PnTextBefore
                                                               : Destination::PnTextAfter);
        } else {
            skipGroup();
        }
        break;
    case Keyword::List:
        if (destination == Destination::ListTable) {
            m_inListDefinition = m_lists.size() < size_t(kMaxLists);
            if (m_inListDefinition)
                m_lists.emplace_back();
        }
        break;
    case Keyword::ListLevel:
        if (destination == Destination::ListTable && m_inListDefinition
            && m_lists.back().levels.size() < size_t(kMaxListLevels))
            m_lists.back().levels.emplace_back();
        break;
    case Keyword::LevelText:
        if (destination == Destination::ListTable) {
            m_levelText.clear();
            beginDestination(Destination::LevelText);
        } else {
            skipGroup();
        }
        break;
    case Keyword::LevelNumberFormat:
        if (destination == Destination::ListTable && m_inListDefinition && !m_lists.back().levels.empty())
            m_lists.back().levels.back().format = parameter;
        break;
    case Keyword::LevelStartAt:
        if (destination == Destination::ListTable && m_inListDefinition && !m_lists.back().levels.empty())
            m_lists.back().levels.back().start = std::clamp(parameter, 0, 1000000);
        break;
    case Keyword::ListId:
        if (destination == Destination::ListTable && m_inListDefinition)
            m_lists.back().id = parameter;
        else if (destination == Destination::ListOverrideTable)
            m_overrideListId = parameter;
        break;
    case Keyword::ListOverride:
        m_overrideListId = 0;
        break;

    case Keyword::PnLevel:
        m_pn.level = std::clamp(parameter - 1, 0, kMaxListLevels - 1);
        m_pn.numbered = true;
        m_pn.style = QTextListFormat::ListDecimal;
        break;
    case Keyword::PnBullet:
        m_pn.level = 0;
        m_pn.numbered = false;
        m_pn.style = QTextListFormat::ListDisc;
        break;
    case Keyword::PnBody:
        m_pn.level = 0;
        m_pn.numbered = true;
        if (!isNumberStyle(m_pn.style))
            m_pn.style = QTextListFormat::ListDecimal; // until a number type says otherwise
        break;
    case Keyword::PnContinue:
        break;
    case Keyword::PnDecimal:
    case Keyword::PnUpperLetter:
    case Keyword::PnLowerLetter:
    case Keyword::PnUpperRoman:
    case Keyword::PnLowerRoman:
        if (destination == Destination::PnDefinition) {
            m_pn.numbered = true;
            m_pn.style = keyword == Keyword::PnDecimal ? QTextListFormat::ListDecimal
                : keyword == Keyword::PnUpperLetter   ? QTextListFormat::ListUpperAlpha
                : keyword == Keyword::PnLowerLetter   ? QTextListFormat::ListLowerAlpha
                : keyword == Keyword::PnUpperRoman    ? QTextListFormat::ListUpperRoman
                                                      : QTextListFormat::ListLowerRoman;
        }
        break;
    case Keyword::PnStart:
        m_pn.start = std::clamp(parameter, 0, 1000000);
        break;

    case Keyword::Plain: {
        const int link = s.chr.link;
        s.chr = CharState();
        s.chr.link = link;
        break;
    }
    case Keyword::FontSize:
        s.chr.halfPoints = hasParameter && parameter > 0 ? std::min(parameter, 3276) : kDefaultHalfPoints;
        break;
    case Keyword::ColourFore:
        s.chr.colour = std::max(parameter, 0);
        break;
    case Keyword::Highlight:
        s.chr.background = std::max(parameter, 0);
        break;
    case Keyword::Bold:
        s.chr.bold = on != 0;
        break;
    case Keyword::Italic:
        s.chr.italic = on != 0;
        break;
    case Keyword::Underline:
        s.chr.underline = on != 0;
        break;
    case Keyword::UnderlineNone:
        s.chr.underline = false;
        break;
    case Keyword::Strike:
        s.chr.strike = on != 0;
        break;
    case Keyword::Super:
        s.chr.vertical = on != 0 ? 1 : 0;
        break;
    case Keyword::Sub:
        s.chr.vertical = on != 0 ? -1 : 0;
        break;
    case Keyword::NoSuperSub:
        s.chr.vertical = 0;
        break;
    case Keyword::Hidden:
        s.chr.hidden = on != 0;
        break;
    case Keyword::UnicodeSkip:
        s.unicodeSkip = std::clamp(parameter, 0, kMaxUnicodeSkip);
        break;
    case Keyword::Unicode:
        appendUnicode(parameter);
        m_unicodeSkip = s.unicodeSkip;
        break;

    case Keyword::Pard:
        s.para = ParaState();
        break;
    case Keyword::AlignLeft:
        s.para.alignment = {};
        break;
    case Keyword::AlignCentre:
        s.para.alignment = Qt::AlignHCenter;
        break;
    case Keyword::AlignRight:
        s.para.alignment = Qt::AlignRight;
        break;
    case Keyword::AlignJustify:
        s.para.alignment = Qt::AlignJustify;
        break;
    case Keyword::LeftIndent:
        s.para.left = std::clamp(parameter, -1000000, 1000000);
        break;
    case Keyword::RightIndent:
        s.para.right = std::clamp(parameter, -1000000, 1000000);
        break;
    case Keyword::FirstIndent:
        s.para.firstLine = std::clamp(parameter, -1000000, 1000000);
        break;
    case Keyword::SpaceBefore:
        s.para.spaceBefore = std::clamp(parameter, 0, 1000000);
        break;
    case Keyword::SpaceAfter:
        s.para.spaceAfter = std::clamp(parameter, 0, 1000000);
        break;
    case Keyword::ListOverrideNumber:
        if (destination == Destination::ListOverrideTable) {
            if (m_listOverrides.size() < kMaxListOverrides)
                m_listOverrides.insert(parameter, m_overrideListId);
        } else {
            s.para.listOverride = std::max(parameter, 0);
        }
        break;
    case Keyword::ListLevelNumber:
        s.para.listLevel = std::clamp(parameter, 0, kMaxListLevels - 1);
        break;
    case Keyword::InTable:
        s.para.inTable = on != 0;
        break;

    case Keyword::Par:
    case Keyword::Sect:
        if (destination == Destination::Body)
            finishParagraph();
        break;
    case Keyword::Page:
        if (destination == Destination::Body) {
            // The next paragraph starts a new page.
            flushRun();
            if (m_paragraphHasContent)
                finishParagraph();
            m_pageBreakBefore = true;
        }
        break;
    case Keyword::Line:
        appendText(u"\u2028");
        break;
    case Keyword::Tab:
        appendText(u"\t");
        break;
    case Keyword::Character: {
        const QChar c(found->second.character);
        appendText(QStringView(&c, 1));
        break;
    }
    case Keyword::FootnoteMark:
        if (destination == Destination::Body)
            appendText(QString::number(++m_footnotes));
        break;

    case Keyword::RowDefaults:
        m_rowCellX.clear();
        m_rowCellMerges.clear();
        m_cellMerge = 0;
        m_rowLeft = 0;
        break;
    case Keyword::CellX:
        if (m_rowCellX.size() < size_t(kMaxTableColumns)) {
            m_rowCellX.push_back(std::clamp(parameter, -1000000, 1000000));
            m_rowCellMerges.push_back(m_cellMerge);
        }
        m_cellMerge = 0;
        break;
    case Keyword::CellMerge:
        m_cellMerge |= quint8(found->second.character);
        break;
    case Keyword::RowLeft:
        m_rowLeft = std::clamp(parameter, -1000000, 1000000);
        break;
    case Keyword::Cell:
        if (destination == Destination::Body) {
            s.para.inTable = true;
            finishParagraph();
            if (m_table) {
                m_pendingBlock = false;
                m_cellEnded = true;
            }
        }
        break;
    case Keyword::Row:
        if (destination == Destination::Body && m_table) {
            if (m_paragraphHasContent || !m_run.isEmpty()) {
                s.para.inTable = true;
                finishParagraph();
            }
            m_pendingBlock = false;
            m_cellEnded = false;
            m_rowEnded = true;
            if (std::any_of(m_rowCellMerges.cbegin(), m_rowCellMerges.cend(), [](quint8 f) { return f != 0; }))
                m_tableMerges.push_back({ m_row, m_rowCellMerges });
            if (m_rowCellX.size() >= m_columnWidths.size() && !m_rowCellX.empty()) {
                m_columnWidths.clear();
                int previous = m_rowLeft;
                for (int x : m_rowCellX) {
                    m_columnWidths.push_back(std::max(x - previous, 15));
                    previous = x;
                }
            }
        }
        break;
    case Keyword::NestCell:
        if (destination == Destination::Body)
            finishParagraph();
        break;
    case Keyword::NestRow:
        break;

    case Keyword::PictureFormatPng:
        m_picture.kind = PictureState::Kind::Png;
        break;
    case Keyword::PictureFormatJpeg:
        m_picture.kind = PictureState::Kind::Jpeg;
        break;
    case Keyword::PictureFormatMetafile:
        m_picture.kind = PictureState::Kind::Metafile;
        break;
    case Keyword::PictureFormatBitmap:
        m_picture.kind = PictureState::Kind::Bitmap;
        break;
    case Keyword::PicWidth:
        m_picture.width = std::max(parameter, 0);
        break;
    case Keyword::PicHeight:
        m_picture.height = std::max(parameter, 0);
        break;
    case Keyword::PicGoalWidth:
        m_picture.goalWidth = std::max(parameter, 0);
        break;
    case Keyword::PicGoalHeight:
        m_picture.goalHeight = std::max(parameter, 0);
        break;
    case Keyword::PicScaleX:
        m_picture.scaleX = std::clamp(parameter, 1, 10000);
        break;
    case Keyword::PicScaleY:
        m_picture.scaleY = std::clamp(parameter, 1, 10000);
        break;
    case Keyword::Bin:
        skipBinary(std::max(parameter, 0));
        break;
    }
}

void RtfReader::commitFont()
{
    m_fontPending = false;
    if (m_fonts.size() >= kMaxFonts && !m_fonts.contains(m_fontNumber))
        return;
    FontEntry entry;
    m_fontName.removeIf([](QChar c) { return c.unicode() < 0x20; });
    entry.name = m_fontName.trimmed();
    entry.codePage = m_fontCodePage;
    if (m_firstFontName.isEmpty())
        m_firstFontName = entry.name;
    m_fonts.insert(m_fontNumber, entry);
    m_fontName.clear();
    m_cachedCodePage = nullptr;
    m_formats.clear();
}

void RtfReader::commitColour()
{
    if (m_colours.size() < size_t(kMaxColours)) {
        if (m_red < 0 && m_green < 0 && m_blue < 0)
            m_colours.emplace_back(std::nullopt);
        else
            m_colours.emplace_back(QColor(std::max(m_red, 0), std::max(m_green, 0), std::max(m_blue, 0)));
        m_formats.clear();
    }
    m_red = m_green = m_blue = -1;
}

void RtfReader::endDestination(const GroupState &closed)
{
    switch (closed.destination) {
    case Destination::ColourTable:
        if (m_red >= 0 || m_green >= 0 || m_blue >= 0)
            commitColour();
        break;
    case Destination::FieldInstruction:
        endField(m_fieldInstruction);
        break;
    case Destination::Picture:
        endPicture();
        break;
    case Destination::LevelText:
        if (m_inListDefinition && !m_lists.empty() && !m_lists.back().levels.empty()) {
            // The first character is the text's length; a ';' ends the
            // group, and is text when the length counts it.
            QString text = m_levelText;
            if (!text.isEmpty()) {
                const int length = text.at(0).unicode();
                text.remove(0, 1);
                if (length < text.size())
                    text.truncate(length);
                else if (text.endsWith(u';'))
                    text.chop(1);
            }
            m_lists.back().levels.back().text = text;
        }
        break;
    case Destination::PnTextBefore:
        m_pn.before = m_pnText;
        break;
    case Destination::PnTextAfter:
        m_pn.after = m_pnText;
        break;
    case Destination::PnDefinition:
        if (!m_states.empty()) {
            // Paragraphs repeat their \pn: one copy of each is enough.
            if (m_pns.empty() || !(m_pns.back() == m_pn))
                m_pns.push_back(m_pn);
            state().para.pn = int(m_pns.size()) - 1;
        }
        break;
    default:
        break;
    }
}

void RtfReader::endField(const QString &instruction)
{
    if (m_states.empty())
        return;
    const QString text = instruction.trimmed();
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
        QString word;
        if (text.at(i) == u'"') {
            const qsizetype end = text.indexOf(u'"', i + 1);
            word = text.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? text.size() : end + 1;
        } else {
            const qsizetype start = i;
            while (i < text.size() && !text.at(i).isSpace())
                ++i;
            word = text.mid(start, i - start);
            if (word.startsWith(u'\\')) {
                bookmarkNext = word == u"\\l";
                if (word != u"\\l") {
                    // Switches with an argument: skip it.
                    if (word == u"\\o" || word == u"\\t" || word == u"\\m")
                        bookmarkNext = false;
                }
                continue;
            }
        }
        if (bookmarkNext) {
            bookmark = word;
            bookmarkNext = false;
        } else if (target.isEmpty()) {
            target = word;
        }
    }
    if (!bookmark.isEmpty())
        target += u'#' + bookmark;
    if (target.isEmpty())
        return;
    m_links.push_back(target);
    state().chr.link = int(m_links.size()) - 1;
}

void RtfReader::endPicture()
{
    if (m_states.empty() || state().destination != Destination::Body)
        return;
    const PictureState &pict = m_picture;
    // Shown when the bytes are PNG or JPEG, whatever the group said, and Qt
    // can read their header; anything else is stood in for like a
    // metafile, and kept as it came.
    bool showable = (pict.kind == PictureState::Kind::Png || pict.kind == PictureState::Kind::Jpeg)
        && (pict.data.startsWith("\x89PNG\r\n\x1a\n") || pict.data.startsWith("\xFF\xD8\xFF"));
    QSize pixelSize;
    if (showable) {
        QBuffer buffer;
        buffer.setData(pict.data);
        buffer.open(QIODevice::ReadOnly);
        pixelSize = QImageReader(&buffer).size();
        showable = !pixelSize.isEmpty();
    }

    auto side = [&](int goal, int natural, int scale, bool bitmapPixels) -> qreal {
        qreal pixels = 0;
        if (goal > 0)
            pixels = twipsToPixels(goal);
        else if (natural > 0)
            pixels = bitmapPixels ? qreal(natural) : natural * 96.0 / 2540.0; // metafiles: 0.01 mm
        return std::clamp(pixels * scale / 100.0, 1.0, kMaxImageSide);
    };
    int naturalWidth = pict.width;
    int naturalHeight = pict.height;
    if (showable && (naturalWidth <= 0 || naturalHeight <= 0)) {
        naturalWidth = pixelSize.width();
        naturalHeight = pixelSize.height();
    }
    const bool pixels = pict.kind != PictureState::Kind::Metafile;
    const qreal width = side(pict.goalWidth, naturalWidth, pict.scaleX, pixels);
    const qreal height = side(pict.goalHeight, naturalHeight, pict.scaleY, pixels);

    const QUrl name(u"rtfpicture:%1"_s.arg(++m_pictureCount));
    QTextImageFormat image;
    image.setName(name.toString());
    image.setWidth(width);
    image.setHeight(height);
    if (showable) {
        m_document->addResource(QTextDocument::ImageResource, name, pict.data);
    } else {
        m_document->addResource(QTextDocument::ImageResource, name, standInPng());
        // A group cut short by the end of the input is not kept: written
        // back, it would unbalance the braces.
        if (m_closedByBrace)
            image.setProperty(RawPicture, QByteArray("{").append(QByteArrayView(m_data + pict.start, m_pos - pict.start)));
    }
    flushRun();
    placeContent();
    m_cursor.insertImage(image);
    m_paragraphHasContent = true;
}

QTextCharFormat RtfReader::charFormat(const CharState &chr)
{
    const auto cached = m_formats.constFind(chr);
    if (cached != m_formats.cend())
        return *cached;
    QTextCharFormat format;
    // The font asked for, else the default one, else the table's first:
    // every character gets a family.
    QString family = m_fonts.value(chr.font < 0 ? m_defaultFont : chr.font).name;
    if (family.isEmpty())
        family = m_fonts.value(m_defaultFont).name;
    if (family.isEmpty())
        family = m_firstFontName;
    if (family.isEmpty())
        family = u"Times New Roman"_s;
    format.setFontFamilies({ family });
    format.setFontPointSize(chr.halfPoints / 2.0);
    if (chr.bold)
        format.setFontWeight(QFont::Bold);
    if (chr.italic)
        format.setFontItalic(true);
    if (chr.underline)
        format.setFontUnderline(true);
    if (chr.strike)
        format.setFontStrikeOut(true);
    if (chr.vertical != 0)
        format.setVerticalAlignment(verticalAlignment(chr.vertical));
    if (chr.colour > 0 && size_t(chr.colour) < m_colours.size() && m_colours[chr.colour])
        format.setForeground(*m_colours[chr.colour]);
    if (chr.background > 0 && size_t(chr.background) < m_colours.size() && m_colours[chr.background])
        format.setBackground(*m_colours[chr.background]);
    if (chr.link >= 0 && size_t(chr.link) < m_links.size()) {
        format.setAnchor(true);
        format.setAnchorHref(m_links[chr.link]);
    }
    m_formats.insert(chr, format);
    return format;
}

void RtfReader::flushRun()
{
    if (m_run.isEmpty())
        return;
    placeContent();
    m_cursor.insertText(m_run, charFormat(m_runState));
    m_run.truncate(0); // keeps the capacity for the next run
    m_paragraphHasContent = true;
}

// Puts the cursor where the current paragraph's content goes: in the table
// cell it belongs to, after the table it follows, or in a new block.
void RtfReader::placeContent()
{
    const bool inTable = state().para.inTable;
    if (m_table && !inTable)
        closeTable();
    else if (m_table && m_rowEnded)
        nextRow();
    else if (m_table && m_cellEnded)
        nextCell();
    if (inTable && !m_table) {
        startTable();
        return;
    }
    if (m_pendingBlock) {
        // An empty format, so that the new block is in no list until told.
        m_cursor.insertBlock(QTextBlockFormat());
        m_pendingBlock = false;
    }
}

void RtfReader::startTable()
{
    const int columns = std::clamp(int(m_rowCellX.size()), 1, kMaxTableColumns);
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(4);
    // The table goes after the paragraph that ended, or where the cursor is.
    m_table = m_cursor.insertTable(1, columns, format);
    m_openLists.clear();
    m_tableMerges.clear();
    m_tableRows = 1;
    m_tableColumns = columns;
    m_columnWidths.clear();
    m_row = 0;
    m_column = 0;
    m_pendingBlock = false;
    m_cellEnded = false;
    m_rowEnded = false;
}

// Cells are reached by counting positions rather than through cellAt(), and
// the table's size is kept here rather than asked: Qt rebuilds a table's grid
// after each change, which made every row cost as much as the whole table.
// The cursor is at the end of the current cell's content; an empty cell
// takes one position.
void RtfReader::nextCell()
{
    m_cellEnded = false;
    m_pendingBlock = false;
    m_openLists.clear(); // a list stays within its cell
    if (m_column + 1 < m_tableColumns) {
        m_cursor.setPosition(m_cursor.position() + 1);
        ++m_column;
    } else if (m_tableColumns < kMaxTableColumns && qint64(m_tableRows) * (m_tableColumns + 1) <= kMaxTableCells) {
        m_table->appendColumns(1);
        ++m_tableColumns;
        ++m_column;
        m_cursor = m_table->cellAt(m_row, m_column).firstCursorPosition();
    } else {
        // No room for another column: the rest of the row joins the last cell.
        m_pendingBlock = true;
    }
}

void RtfReader::nextRow()
{
    m_rowEnded = false;
    m_cellEnded = false;
    m_pendingBlock = false;
    m_openLists.clear();
    const int columns = m_tableColumns;
    if (qint64(m_row + 2) * columns > kMaxTableCells) {
        // Past the bound, the rows go on in a new table.
        closeTable();
        return;
    }
    if (m_row + 1 < m_tableRows) {
        m_cursor.setPosition(m_cursor.position() + (columns - m_column));
    } else {
        // Rows are added by doubling, the spare ones removed at the end; at
        // most kMaxSpareCells of them, as Qt removes cells in quadratic time.
        const int spare = std::clamp(std::min(m_tableRows, kMaxSpareCells / columns), 1,
                                     kMaxTableCells / columns - m_tableRows);
        m_table->appendRows(spare);
        m_tableRows += spare;
        m_cursor = m_table->cellAt(m_row + 1, 0).firstCursorPosition();
    }
    ++m_row;
    m_column = 0;
}

// Merged cells, once the whole table is in place (merging moves cells,
// which the reading of the rows counts on). A cell that starts a merge
// spans the cells after it marked as merged, across and down.
void RtfReader::mergeCells()
{
    if (m_tableMerges.empty())
        return;
    const int rows = m_row + 1;
    const int columns = m_tableColumns;
    std::vector<quint8> grid(size_t(rows) * size_t(columns), 0);
    for (const RowMerges &merges : m_tableMerges) {
        if (merges.row >= rows)
            continue;
        for (size_t c = 0; c < merges.flags.size() && c < size_t(columns); ++c)
            grid[size_t(merges.row) * columns + c] = merges.flags[c];
    }
    m_tableMerges.clear();
    int done = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const quint8 flags = grid[size_t(r) * columns + c];
            if ((flags & (Merged | VerticalMerged)) || !(flags & (MergeFirst | VerticalMergeFirst)))
                continue;
            int across = 1;
            while ((flags & MergeFirst) && c + across < columns && (grid[size_t(r) * columns + c + across] & Merged))
                ++across;
            int down = 1;
            while ((flags & VerticalMergeFirst) && r + down < rows && (grid[size_t(r + down) * columns + c] & VerticalMerged))
                ++down;
            // Each merge costs Qt the whole table: a bounded number of them.
            if (across * down > 1 && done++ < kMaxMerges)
                m_table->mergeCells(r, c, down, across);
        }
    }
}

void RtfReader::closeTable()
{
    if (!m_table)
        return;
    if (m_tableRows > m_row + 1)
        m_table->removeRows(m_row + 1, m_tableRows - (m_row + 1));
    mergeCells();
    if (!m_columnWidths.empty()) {
        QTextTableFormat format = m_table->format();
        QList<QTextLength> widths;
        for (int c = 0; c < m_tableColumns; ++c) {
            if (size_t(c) < m_columnWidths.size())
                widths.append(QTextLength(QTextLength::FixedLength, twipsToPixels(m_columnWidths[c])));
            else
                widths.append(QTextLength());
        }
        format.setColumnWidthConstraints(widths);
        m_table->setFormat(format);
    }
    m_cursor.setPosition(m_table->lastPosition() + 1);
    m_table = nullptr;
    m_pendingBlock = false;
    m_cellEnded = false;
    m_rowEnded = false;
    m_openLists.clear();
}

std::optional<ListSpec> RtfReader::listSpec(const ParaState &para) const
{
    if (para.listOverride > 0) {
        const auto override = m_listOverrides.constFind(para.listOverride);
        const ListDefinition *definition = nullptr;
        if (override != m_listOverrides.cend()) {
            for (const ListDefinition &list : m_lists) {
                if (list.id == *override) {
                    definition = &list;
                    break;
                }
            }
        }
        if (definition && size_t(para.listLevel) < definition->levels.size()) {
            const ListLevelDefinition &level = definition->levels[para.listLevel];
            if (level.format == 255)
                return std::nullopt;
            ListSpec spec;
            spec.kind = 1;
            spec.id = para.listOverride;
            spec.level = para.listLevel;
            spec.start = level.start;
            if (level.format == 23) {
                const QString bullet = level.text.trimmed();
                spec.style = bullet.isEmpty() ? QTextListFormat::ListDisc : bulletStyle(bullet.at(0));
            } else {
                spec.numbered = true;
                spec.style = numberStyle(level.format);
                qsizetype first = -1, last = -1;
                for (qsizetype i = 0; i < level.text.size(); ++i) {
                    if (level.text.at(i).unicode() < 10) {
                        if (first < 0)
                            first = i;
                        last = i;
                    }
                }
                if (first >= 0) {
                    spec.prefix = level.text.left(first);
                    spec.suffix = level.text.mid(last + 1);
                } else {
                    spec.suffix = u"."_s;
                }
            }
            // The label's number, when it has one, says where a restarted list stands.
            if (const std::optional<int> number = labelNumber(m_label, spec.style, numberAffix(spec.prefix), numberAffix(spec.suffix));
                number && spec.numbered)
                spec.start = *number;
            return spec;
        }
        if (auto spec = listFromLabel(m_label)) {
            spec->kind = 1;
            spec->id = para.listOverride;
            spec->level = para.listLevel;
            return spec;
        }
        return std::nullopt;
    }
    if (para.pn >= 0 && size_t(para.pn) < m_pns.size()) {
        const PnDefinition &pn = m_pns[para.pn];
        ListSpec spec;
        spec.kind = 2;
        spec.level = pn.level;
        spec.style = pn.style;
        spec.numbered = pn.numbered;
        spec.start = pn.start;
        if (pn.numbered) {
            spec.prefix = pn.before;
            spec.suffix = pn.after;
            if (const std::optional<int> number = labelNumber(m_label, spec.style, numberAffix(pn.before), numberAffix(pn.after)))
                spec.start = *number;
        } else if (!pn.before.trimmed().isEmpty()) {
            spec.style = bulletStyle(pn.before.trimmed().at(0));
        }
        return spec;
    }
    return listFromLabel(m_label);
}

void RtfReader::finishParagraph()
{
    flushBytes();
    flushRun();
    placeContent();
    const GroupState &s = state();
    const std::optional<ListSpec> spec = m_listWork > kMaxListWork ? std::nullopt : listSpec(s.para);

    QTextBlockFormat block;
    if (s.para.alignment)
        block.setAlignment(s.para.alignment);
    setParagraphIndents(block, ParagraphIndents{ s.para.left, s.para.firstLine, s.para.right }, spec.has_value());
    if (s.para.spaceBefore > 0)
        block.setTopMargin(twipsToPixels(s.para.spaceBefore));
    if (s.para.spaceAfter > 0)
        block.setBottomMargin(twipsToPixels(s.para.spaceAfter));
    if (m_pageBreakBefore) {
        block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        m_pageBreakBefore = false;
    }
    m_cursor.setBlockFormat(block);
    m_cursor.setBlockCharFormat(charFormat(s.chr));

    if (spec) {
        const int level = spec->level;
        if (m_openLists.size() > size_t(level + 1))
            m_openLists.resize(level + 1);
        if (m_openLists.size() > size_t(level) && m_openLists[level].list
            && m_openLists[level].spec.sameList(*spec)) {
            m_listWork += m_openLists[level].list->count();
            m_openLists[level].list->add(m_cursor.block());
        } else {
            QTextListFormat format;
            format.setStyle(spec->style);
            format.setIndent(0);
            format.setProperty(ListLevel, level);
            // Only numbers have a prefix, a suffix and a start.
            if (isNumberStyle(spec->style)) {
                format.setNumberPrefix(numberAffix(spec->prefix));
                format.setNumberSuffix(numberAffix(spec->suffix));
                const int start = std::clamp(spec->start, 0, 32767); // as far as Word counts
                if (start != 1)
                    format.setProperty(ListStart, start);
            }
            QTextList *list = m_cursor.createList(format);
            if (m_openLists.size() <= size_t(level))
                m_openLists.resize(level + 1, OpenList{ ListSpec(), nullptr });
            m_openLists[level] = OpenList{ *spec, list };
        }
    } else {
        // A paragraph outside lists ends the paragraph-numbered (\pn) ones;
        // Word's lists (\ls) go on after it, and so does their numbering.
        for (OpenList &open : m_openLists) {
            if (open.spec.kind != 1)
                open.list = nullptr;
        }
    }

    m_label.clear();
    m_pendingBlock = true;
    m_paragraphHasContent = false;
}

} // namespace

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
    if (!head.startsWith("{\\rtf") || (head.size() > 5 && isLetter(head[5]))) {
        result.status = RtfReadResult::Status::NotRtf;
        result.offset = start;
        return result;
    }

    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    RtfReader(rtf, document).read(start);
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
    return result;
}

} // namespace fusato
