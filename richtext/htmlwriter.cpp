#include "htmlwriter.h"

#include "carriednotes.h"
#include "picturedata.h"
#include "rtfvocabulary.h"
#include "textmodel.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <vector>

using namespace Qt::StringLiterals;

namespace fusato {

namespace {

// Lengths and sizes with at most two decimals, the same on every machine.
QString number(qreal value)
{
    return QString::number(qRound(value * 100) / 100.0, 'g', 10);
}

QString colourName(const QColor &colour)
{
    return colour.name(QColor::HexRgb);
}

// Text as HTML: markup characters escaped, and in text, line breaks as <br>.
enum class Within { Text, Attribute };
void appendEscaped(QString &out, QStringView text, Within within = Within::Text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        case 0x2028: if (within == Within::Text) out += u"<br>"; else out += c; break;
        case 0x00AD: if (within == Within::Text) out += u"&shy;"; else out += c; break;
        default: out += c;
        }
    }
}

// A value between an attribute's double quotes, where the browser decodes
// entities before anything reads it.
QString attribute(QStringView value)
{
    QString out;
    appendEscaped(out, value, Within::Attribute);
    return out;
}

// The schemes a link of the letter may have; any other link (script, data,
// file, relative) stays text.
constexpr QLatin1StringView kLinkSchemes[] = {"http:"_L1, "https:"_L1, "mailto:"_L1};

// A link target as a browser would follow it, or nothing when its scheme is
// not one of those: browsers drop blanks and controls around it, and tabs and
// line breaks within, before they read the scheme.
QString webLink(const QString &target)
{
    QString link = target;
    link.removeIf([](QChar c) { return c == u'\t' || c == u'\n' || c == u'\r'; });
    qsizetype first = 0;
    qsizetype last = link.size();
    while (first < last && link.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && link.at(last - 1).unicode() <= 0x20)
        --last;
    link = link.sliced(first, last - first);
    for (const QLatin1StringView scheme : kLinkSchemes) {
        if (link.startsWith(scheme, Qt::CaseInsensitive))
            return link;
    }
    return {};
}

// The generic family to fall back on: the font table's kind of family, else
// what the usual Windows fonts are.
QString genericFamily(const QString &family, QFont::StyleHint hint)
{
    if (const QLatin1StringView generic = fontFamilyCss(hint); !generic.isEmpty())
        return generic;
    static const char16_t *const kSerif[] = {u"times", u"georgia", u"cambria", u"garamond", u"book antiqua",
                                             u"palatino", u"century", u"constantia", u"liberation serif"};
    static const char16_t *const kMonospace[] = {u"courier", u"consolas", u"lucida console", u"liberation mono"};
    const QString name = family.toLower();
    for (const char16_t *serif : kSerif) {
        if (name.startsWith(QStringView(serif)))
            return u"serif"_s;
    }
    for (const char16_t *mono : kMonospace) {
        if (name.startsWith(QStringView(mono)))
            return u"monospace"_s;
    }
    return u"sans-serif"_s; // Arial, Calibri, Tahoma, Verdana, Segoe UI and the like
}

// A font's name as a CSS string, and nothing else: the characters that
// could close the string or start an escape, and those no name shows, are
// left out.
QString fontFamilies(const QString &family, QFont::StyleHint hint)
{
    QString quoted = family;
    quoted.removeIf([](QChar c) { return c == u'\'' || c == u'"' || c == u';' || c == u'\\' || !c.isPrint(); });
    return u"font-family:'"_s + quoted + u"', "_s + genericFamily(family, hint) + u';';
}

QString familyOf(const QTextCharFormat &format, const QString &fallback)
{
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty() && !families.constFirst().isEmpty())
        return families.constFirst();
    if (format.hasProperty(QTextFormat::OldFontFamily))
        return format.stringProperty(QTextFormat::OldFontFamily);
    return fallback;
}

qreal pointSizeOf(const QTextCharFormat &format, qreal fallback)
{
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        return format.fontPointSize();
    if (format.hasProperty(QTextFormat::FontPixelSize) && format.intProperty(QTextFormat::FontPixelSize) > 0)
        return format.intProperty(QTextFormat::FontPixelSize) * 0.75;
    return fallback;
}

// A cell's or paragraph's shading, as the one colour Qt draws.
QString backgroundStyle(const QTextFormat &format)
{
    const std::optional<Shading> shading = shadingOf(format);
    const std::optional<QColor> colour = shading ? shadingColour(*shading) : std::nullopt;
    return colour ? u" background-color:"_s + colourName(*colour) + u';' : QString();
}

// Whether browsers draw a list's labels as they are: "1.", "a.", a disc.
bool nativeLabels(const QTextListFormat &format)
{
    if (!isNumberStyle(format.style()))
        return &listBullet(format) == &bulletGlyph(format.style());
    return listNumberPrefix(format).isEmpty() && listNumberSuffix(format) == u".";
}

bool isBold(const QTextCharFormat &format)
{
    return format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() >= QFont::DemiBold;
}

// The elements that say what a run's style says, for the web editors whose
// paste filter keeps basic tags and drops every style. They stand inside
// the run's span, each with a style that keeps its own look from adding to
// the span's (a second underline, a second raise).
struct SemanticElement
{
    QLatin1StringView tag;
    QLatin1StringView neutral;
    bool (*applies)(const QTextCharFormat &format);
};
constexpr SemanticElement kSemanticElements[] = {
    {"b"_L1, {}, isBold},
    {"i"_L1, {}, [](const QTextCharFormat &format) { return format.fontItalic(); }},
    {"u"_L1, "text-decoration:none;"_L1,
     [](const QTextCharFormat &format) { return rtfUnderline(format) != RtfUnderline::None; }},
    {"s"_L1, "text-decoration:none;"_L1, [](const QTextCharFormat &format) { return format.fontStrikeOut(); }},
    {"sup"_L1, "vertical-align:baseline; font-size:100%;"_L1,
     [](const QTextCharFormat &format) { return format.verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
    {"sub"_L1, "vertical-align:baseline; font-size:100%;"_L1,
     [](const QTextCharFormat &format) { return format.verticalAlignment() == QTextCharFormat::AlignSubScript; }},
};

// Markup that lays a line out on its tab stops, at an offset of its block's
// text: before the character there, or in place of the tab there.
struct TabCut
{
    int offset;
    bool replacesTab;
    QString markup;
};

// A line's text between two tabs, and the stop that the tab before it
// reaches (the line's start for the first).
struct TabSegment
{
    int begin;
    int end;
    qreal stop; // pixels from the margin
    QTextOption::TabType type;
    QChar delimiter;
    QChar leader;
};

// Where a segment's text leaves its stop: the text before it hangs to the
// left of the stop, the rest runs on to its right.
int hangEnd(const QString &text, const TabSegment &segment)
{
    const TabKindRow &kind = tabKindRow(segment.type);
    switch (kind.hang) {
    case TabHang::None:
        return segment.begin;
    case TabHang::ToDelimiter: {
        const qsizetype found = text.indexOf(segment.delimiter.isNull() ? QChar(kind.delimiter) : segment.delimiter, segment.begin);
        return found >= 0 && found < segment.end ? int(found) : segment.end; // none: as on a right tab
    }
    default:
        return segment.end;
    }
}

// A line on its tab stops, as browsers have none: the line is cut into
// boxes from one stop to the next, each at least as wide as the gap (it
// grows, pushing the rest on, rather than overlap when its text is longer).
// In the box from one stop to the next goes the text that runs on from the
// first, a filler drawing the leader, and the text that hangs before the
// second. The text after the last stop that runs on is left in the line,
// to wrap as it will. Tabs beyond the stops keep the browser's own, every
// half inch as RTF's.
void layOutLine(const QString &text, int begin, int end, qreal start, const std::vector<TabSegment> &stops,
                std::vector<TabCut> &cuts)
{
    std::vector<TabSegment> segments{{begin, end, start, QTextOption::LeftTab, {}, {}}};
    for (qsizetype tab = text.indexOf(u'\t', begin); tab >= 0 && tab < end; tab = text.indexOf(u'\t', tab + 1)) {
        const qreal from = segments.back().stop;
        const auto next = std::find_if(stops.cbegin(), stops.cend(), [&](const TabSegment &stop) {
            return stop.stop > from + 0.5;
        });
        segments.back().end = int(tab);
        if (next == stops.cend())
            break;
        segments.push_back({int(tab) + 1, end, next->stop, next->type, next->delimiter, next->leader});
    }
    if (segments.size() < 2)
        return;
    const auto openBox = [&](size_t i) -> QString {
        return u"<span style=\"display:inline-flex; align-items:baseline; white-space:pre; text-indent:0; min-width:"_s
               + number(segments[i + 1].stop - segments[i].stop) + u"px;\"><span>"_s;
    };
    cuts.push_back({begin, false, openBox(0)});
    for (size_t i = 1; i < segments.size(); ++i) {
        const TabSegment &segment = segments[i];
        QString filler = u"</span><span style=\"flex:1 1 0;"_s;
        if (const QLatin1StringView line = tabLeaderLine(segment.leader); !line.isEmpty())
            filler += u" border-bottom:"_s + line + u';';
        filler += u"\"></span>"_s;
        const QLatin1StringView box = tabKindRow(segment.type).hangBox;
        filler += box.isEmpty() ? u"<span>"_s : u"<span style=\""_s + box + u"\">"_s;
        cuts.push_back({segment.begin - 1, true, filler});
        QString close = u"</span></span>"_s;
        if (i + 1 < segments.size())
            close += openBox(i);
        cuts.push_back({hangEnd(text, segment), false, close});
    }
}

// The markup that lays a block's lines out on its tab stops, in order.
std::vector<TabCut> tabLayout(const QTextBlock &block, const ParagraphIndents &indents)
{
    std::vector<TabCut> cuts;
    const QTextBlockFormat format = block.blockFormat();
    const QList<QTextOption::Tab> tabs = format.tabPositions();
    const QString text = block.text();
    if (tabs.isEmpty() || !text.contains(u'\t'))
        return cuts;
    const QString leaders = format.stringProperty(TabLeaders);
    std::vector<TabSegment> stops;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        const QTextOption::Tab &tab = tabs.at(i);
        stops.push_back({0, 0, tab.position, tab.type, tab.delimiter, i < leaders.size() ? leaders.at(i) : QChar()});
    }
    std::stable_sort(stops.begin(), stops.end(), [](const TabSegment &a, const TabSegment &b) { return a.stop < b.stop; });
    // A list item's first line starts with the others: its label hangs before it.
    qreal start = twipsToPixels(indents.left + (block.textList() ? 0 : indents.firstLine));
    for (int begin = 0; begin <= text.size();) {
        qsizetype end = text.indexOf(QChar::LineSeparator, begin);
        if (end < 0)
            end = text.size();
        layOutLine(text, begin, int(end), start, stops, cuts);
        begin = int(end) + 1;
        start = twipsToPixels(indents.left);
    }
    return cuts;
}

class HtmlWriter
{
public:
    explicit HtmlWriter(const QTextDocument &document)
        : m_document(document)
        , m_defaultFamily(document.defaultFont().family())
        , m_defaultPoints(document.defaultFont().pointSizeF() > 0 ? document.defaultFont().pointSizeF() : 12)
    {
    }

    QString write();

private:
    // A list open in the output, with its item when one is open.
    struct OpenList
    {
        const QTextList *list;
        int level;
        int left; // twips: where its items' text starts
        bool itemOpen;
    };

    void writeFrame(QTextFrame::iterator it);
    void writeBlock(const QTextBlock &block);
    void writeListItem(const QTextBlock &block, const QTextList *list);
    void closeLists(int level);
    void writeTable(const QTextTable *table);
    void writeRuns(const QTextBlock &block, const std::vector<TabCut> &cuts);
    void writeTextBox(const QTextCharFormat &format);
    void writeNotes();

    QString blockStyle(const QTextBlock &block, const ParagraphIndents &indents, int parentLeft) const;
    QString charStyle(const QTextCharFormat &format) const;
    QString cellBorders(const QTextTableCellFormat &cell, const QTextTableFormat &table) const;

    const QTextDocument &m_document;
    const QString m_defaultFamily;
    const qreal m_defaultPoints;
    std::vector<OpenList> m_lists;
    QList<QTextCharFormat> m_notes; // footnotes and endnotes, as their marks come
    QString m_out;
};

QString HtmlWriter::write()
{
    m_out += u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>"_s;
    // Pasting keeps what is inside <body> but not <body> itself: the
    // document's font is on a block around the content.
    m_out += u"<div style=\""_s + attribute(fontFamilies(m_defaultFamily, m_document.defaultFont().styleHint()))
             + u" font-size:"_s + number(m_defaultPoints) + u"pt;\">"_s;
    writeFrame(m_document.rootFrame()->begin());
    closeLists(0);
    writeNotes();
    m_out += u"</div></body></html>"_s;
    return m_out;
}

void HtmlWriter::writeFrame(QTextFrame::iterator it)
{
    for (; !it.atEnd(); ++it) {
        if (const QTextFrame *frame = it.currentFrame()) {
            closeLists(0);
            if (const auto *table = qobject_cast<const QTextTable *>(frame))
                writeTable(table);
            else
                writeFrame(frame->begin());
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (block.isValid() && !isTableLeadIn(block))
            writeBlock(block);
    }
}

void HtmlWriter::writeBlock(const QTextBlock &block)
{
    if (const QTextList *list = block.textList()) {
        writeListItem(block, list);
        return;
    }
    closeLists(0);
    const ParagraphIndents indents = shownIndents(block.blockFormat(), nullptr, m_document.indentWidth());
    m_out += u"<p style=\""_s + attribute(blockStyle(block, indents, 0)) + u"\">"_s;
    writeRuns(block, tabLayout(block, indents));
    m_out += u"</p>"_s;
}

// A list item, in its list at its level: deeper lists open inside the item
// above them, a paragraph outside the lists closes them all, and a list that
// goes on after one starts at its next number.
void HtmlWriter::writeListItem(const QTextBlock &block, const QTextList *list)
{
    const QTextListFormat format = list->format();
    const int level = format.intProperty(ListLevel);
    closeLists(level + 1);
    if (!m_lists.empty() && m_lists.back().level == level && m_lists.back().list != list)
        closeLists(level);
    const ParagraphIndents indents = shownIndents(block.blockFormat(), list, m_document.indentWidth());
    if (m_lists.empty() || m_lists.back().list != list) {
        const QTextListFormat::Style style = format.style();
        const bool numbered = isNumberStyle(style);
        QString open = numbered ? u"<ol"_s : u"<ul"_s;
        if (numbered) {
            const int start = listStart(format) + list->itemNumber(block);
            if (start != 1)
                open += u" start=\""_s + QString::number(start) + u'"';
            open += u" type=\""_s + listStyleHtmlType(style) + u'"';
        }
        open += u" style=\"margin:0; padding:0; list-style-type:"_s + listStyleCss(style) + u";\">"_s;
        m_out += open;
        m_lists.push_back({list, level, 0, false});
    }
    OpenList &open = m_lists.back();
    if (open.itemOpen)
        m_out += u"</li>"_s;
    const int parentLeft = m_lists.size() > 1 ? m_lists[m_lists.size() - 2].left : 0;
    open.left = indents.left;
    QString style = blockStyle(block, indents, parentLeft);
    if (!nativeLabels(format)) {
        // A label that browsers do not draw ("1)", "(a)", "⁃") is written out.
        QString label = listItemLabel(format, list->itemNumber(block)) + u' ';
        label.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s);
        style += u" list-style-type:'"_s + label + u"';"_s;
    }
    m_out += u"<li style=\""_s + attribute(style) + u"\">"_s;
    writeRuns(block, tabLayout(block, indents));
    open.itemOpen = true;
}

// Closes the lists at or deeper than a level.
void HtmlWriter::closeLists(int level)
{
    while (!m_lists.empty() && m_lists.back().level >= level) {
        const OpenList &open = m_lists.back();
        if (open.itemOpen)
            m_out += u"</li>"_s;
        m_out += isNumberStyle(open.list->format().style()) ? u"</ol>"_s : u"</ul>"_s;
        m_lists.pop_back();
    }
}

// A paragraph's or list item's style. An item's margin counts from the text
// of the item it is nested in; its label hangs in front of its text.
QString HtmlWriter::blockStyle(const QTextBlock &block, const ParagraphIndents &indents, int parentLeft) const
{
    const QTextBlockFormat format = block.blockFormat();
    const bool inList = block.textList() != nullptr;
    QString style = u"margin:"_s + number(format.topMargin()) + u"px "_s + number(twipsToPixels(indents.right))
        + u"px "_s + number(format.bottomMargin()) + u"px "_s + number(twipsToPixels(indents.left - parentLeft))
        + u"px;"_s;
    if (!inList && indents.firstLine)
        style += u" text-indent:"_s + number(twipsToPixels(indents.firstLine)) + u"px;"_s;
    if (const QLatin1StringView align = alignmentCss(format.alignment() & Qt::AlignHorizontal_Mask); !align.isEmpty())
        style += u" text-align:"_s + align + u';';
    if (const LineHeightRow *row = lineHeightRow(QTextBlockFormat::LineHeightTypes(format.lineHeightType()));
        row && format.lineHeight() > 0)
        style += u" line-height:"_s + number(format.lineHeight()) + row->css + u';';
    if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        style += u" page-break-before:always;"_s;
    style += backgroundStyle(format);
    // A ruled letterhead: the paragraph's own borders, at their distance.
    static const QLatin1StringView kSides[] = {"top"_L1, "left"_L1, "bottom"_L1, "right"_L1};
    const ParagraphBorders borders = paragraphBorders(format);
    for (size_t side = 0; side < std::size(kSides); ++side) {
        if (const std::optional<ParagraphBorder> &border = borders[side]) {
            style += u" border-"_s + kSides[side] + u':' + number(twipsToPixels(std::max(border->width, 1))) + u"px "_s
                     + QString(borderCss(border->style)) + u' ' + colourName(border->colour.value_or(QColor(Qt::black)))
                     + u"; padding-"_s + kSides[side] + u':' + number(twipsToPixels(border->space)) + u"px;"_s;
        }
    }
    // Tabs and runs of blanks show as typed; an empty paragraph keeps the
    // height of its mark's font.
    style += u" white-space:pre-wrap;"_s;
    if (block.text().contains(u'\t'))
        style += u" tab-size:"_s + number(twipsToPixels(kDefaultTabStop)) + u"px;"_s;
    const QTextCharFormat mark = block.charFormat();
    style += u" font-size:"_s + number(pointSizeOf(mark, m_defaultPoints)) + u"pt;"_s;
    return style;
}

QString HtmlWriter::charStyle(const QTextCharFormat &format) const
{
    const QString family = familyOf(format, m_defaultFamily);
    qreal points = pointSizeOf(format, m_defaultPoints);
    QString style = fontFamilies(family, format.hasProperty(QTextFormat::FontStyleHint) ? format.fontStyleHint()
                                                                                      : QFont::AnyStyle);
    const QLatin1StringView vertical = verticalCss(format.verticalAlignment());
    // Word draws raised and lowered text at two thirds of its size.
    if (!vertical.isEmpty())
        points = points * 2 / 3;
    style += u" font-size:"_s + number(points) + u"pt;"_s;
    if (!vertical.isEmpty())
        style += u" vertical-align:"_s + vertical + u';';
    if (isBold(format))
        style += u" font-weight:bold;"_s;
    if (format.fontItalic())
        style += u" font-style:italic;"_s;

    QStringList lines;
    const UnderlineRow &underline = underlineRow(rtfUnderline(format));
    if (!underline.css.isEmpty())
        lines << u"underline"_s;
    if (format.fontStrikeOut())
        lines << u"line-through"_s;
    if (!lines.isEmpty()) {
        style += u" text-decoration:"_s + lines.join(u' ') + u';';
        if (!underline.css.isEmpty()) {
            style += u" text-decoration-style:"_s + underline.css + u';';
            if (underline.thick)
                style += u" text-decoration-thickness:2px;"_s;
        }
    }
    if (format.hasProperty(QTextFormat::FontCapitalization)) {
        if (format.fontCapitalization() == QFont::AllUppercase)
            style += u" text-transform:uppercase;"_s;
        else if (format.fontCapitalization() == QFont::SmallCaps)
            style += u" font-variant:small-caps;"_s;
    }
    if (format.hasProperty(QTextFormat::FontLetterSpacing) && format.fontLetterSpacingType() == QFont::AbsoluteSpacing
        && format.fontLetterSpacing() != 0)
        style += u" letter-spacing:"_s + number(format.fontLetterSpacing()) + u"px;"_s;
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        style += u" color:"_s + colourName(format.foreground().color()) + u';';
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush
        && format.background().color().alpha() > 0)
        style += u" background-color:"_s + colourName(format.background().color()) + u';';
    return style;
}

void HtmlWriter::writeRuns(const QTextBlock &block, const std::vector<TabCut> &cuts)
{
    QString openLink;
    QString openStyle;
    QString closeSemantics;
    bool spanOpen = false;
    const auto closeSpan = [&] {
        if (spanOpen)
            m_out += closeSemantics + u"</span>"_s;
        spanOpen = false;
        openStyle.clear();
    };
    const auto setLink = [&](const QString &href) {
        if (href == openLink)
            return;
        closeSpan();
        if (!openLink.isEmpty())
            m_out += u"</a>"_s;
        openLink = href;
        if (!openLink.isEmpty())
            m_out += u"<a href=\""_s + attribute(openLink) + u"\">"_s;
    };
    // A run of text, in its link and in a span of its format.
    const auto appendRun = [&](const QTextCharFormat &format, const QString &style, QStringView text) {
        setLink(format.isAnchor() ? webLink(format.anchorHref()) : QString());
        if (!spanOpen || style != openStyle) {
            closeSpan();
            m_out += u"<span style=\""_s + attribute(style) + u"\">"_s;
            closeSemantics.clear();
            for (const SemanticElement &element : kSemanticElements) {
                if (!element.applies(format))
                    continue;
                m_out += u'<' + element.tag;
                if (!element.neutral.isEmpty())
                    m_out += u" style=\""_s + element.neutral + u'"';
                m_out += u'>';
                closeSemantics.prepend(u"</"_s + element.tag + u'>');
            }
            openStyle = style;
            spanOpen = true;
        }
        appendEscaped(m_out, text);
    };
    // The tab layout's markup stands outside the runs' spans and links.
    size_t nextCut = 0;
    const auto putCuts = [&](int offset) {
        bool replaced = false;
        for (; nextCut < cuts.size() && cuts[nextCut].offset <= offset; ++nextCut) {
            closeSpan();
            setLink(QString());
            m_out += cuts[nextCut].markup;
            replaced = replaced || cuts[nextCut].replacesTab;
        }
        return replaced;
    };
    bool empty = true;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        const int offset = fragment.position() - block.position();
        const QString text = fragment.text();
        if (format.objectType() == HiddenTextObject) {
            putCuts(offset);
            continue;
        }
        if (format.objectType() == CarriedGroupObject) {
            const CarriedGroupKind kind = carriedKind(format);
            for (qsizetype i = 0; i < text.size(); ++i) {
                putCuts(offset + int(i));
                if (kind == CarriedGroupKind::TextBox) {
                    closeSpan();
                    setLink(QString());
                    writeTextBox(format);
                    empty = false;
                } else if (isNote(kind)) {
                    // The mark raised, whatever its run: <sup> says so to
                    // the editors that drop styles.
                    QTextCharFormat mark = format;
                    mark.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                    appendRun(mark, charStyle(mark), noteMark(format));
                    m_notes.append(format);
                    empty = false;
                }
            }
            continue;
        }
        if (format.isImageFormat()) {
            const QTextImageFormat image = format.toImageFormat();
            const PictureData picture = pictureData(m_document, image);
            for (qsizetype i = 0; i < text.size(); ++i) {
                putCuts(offset + int(i));
                if (text.at(i) != QChar::ObjectReplacementCharacter || !picture)
                    continue;
                setLink(format.isAnchor() ? webLink(format.anchorHref()) : QString());
                closeSpan();
                const QSizeF size = pictureDisplaySize(image, picture.pixelSize);
                const QString type = picture.type == PictureData::Type::Jpeg ? u"image/jpeg"_s : u"image/png"_s;
                m_out += u"<img src=\"data:"_s + type + u";base64,"_s + QString::fromLatin1(picture.bytes.toBase64())
                         + u"\" width=\""_s + QString::number(qRound(size.width())) + u"\" height=\""_s
                         + QString::number(qRound(size.height())) + u"\" style=\"width:"_s + number(size.width())
                         + u"px; height:"_s + number(size.height()) + u"px;\">"_s;
                empty = false;
            }
            continue;
        }
        const QString style = charStyle(format);
        for (int done = 0; done < text.size();) {
            if (putCuts(offset + done)) {
                ++done; // the tab itself
                continue;
            }
            const int until = nextCut < cuts.size() ? qMin(int(text.size()), cuts[nextCut].offset - offset) : int(text.size());
            appendRun(format, style, QStringView(text).sliced(done, until - done));
            done = until;
        }
        empty = empty && text.isEmpty();
    }
    putCuts(block.length());
    closeSpan();
    setLink(QString());
    if (empty)
        m_out += u"<br>"_s;
}

// A carried group's text, its paragraphs on lines of their own.
static void appendParagraphs(QString &out, const QString &text)
{
    const QStringList paragraphs = text.split(u'\n');
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            out += u"<br>"_s;
        appendEscaped(out, paragraphs.at(i));
    }
}

// A text box's text where the box stands, in a thin frame.
void HtmlWriter::writeTextBox(const QTextCharFormat &format)
{
    QTextCharFormat text = format;
    text.setVerticalAlignment(QTextCharFormat::AlignNormal);
    const QString style = u"display:inline-block; vertical-align:top; text-indent:0; border:1px solid #000000; "
                          "padding:2px 4px; "_s + charStyle(text);
    m_out += u"<span style=\""_s + attribute(style) + u"\">"_s;
    appendParagraphs(m_out, format.stringProperty(CarriedText));
    m_out += u"</span>"_s;
}

// The notes at the end of the letter, below a short rule as a word
// processor draws them, each after its mark.
void HtmlWriter::writeNotes()
{
    if (m_notes.isEmpty())
        return;
    m_out += u"<hr style=\"width:33%; margin:12px auto 4px 0; border:none; border-top:1px solid #000000;\">"_s;
    for (const QTextCharFormat &note : notesInOrder(m_notes)) {
        QTextCharFormat mark = note;
        mark.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        QTextCharFormat text = note;
        text.setVerticalAlignment(QTextCharFormat::AlignNormal);
        m_out += u"<p style=\"margin:0; white-space:pre-wrap;\"><span style=\""_s + attribute(charStyle(mark))
                 + u"\"><sup style=\"vertical-align:baseline; font-size:100%;\">"_s;
        appendEscaped(m_out, noteMark(note));
        m_out += u"</sup></span><span style=\""_s + attribute(charStyle(text)) + u"\"> "_s;
        appendParagraphs(m_out, note.stringProperty(CarriedText));
        m_out += u"</span></p>"_s;
    }
}

QString HtmlWriter::cellBorders(const QTextTableCellFormat &cell, const QTextTableFormat &table) const
{
    static const QLatin1StringView kSides[] = {"top"_L1, "left"_L1, "bottom"_L1, "right"_L1};
    const std::array<CellBorder, 4> borders = fusato::cellBorders(cell, table);
    QString style;
    for (size_t side = 0; side < borders.size(); ++side) {
        const CellBorder &border = borders[side];
        style += u" border-"_s + kSides[side] + u':';
        if (!border)
            style += u"none;"_s;
        else
            style += number(border.width) + u"px "_s + borderCss(border.style) + u' '
                     + colourName(border.colour.value_or(QColor(Qt::black))) + u';';
    }
    return style;
}

void HtmlWriter::writeTable(const QTextTable *table)
{
    const QTextTableFormat format = table->format();
    const int columns = table->columns();
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    m_out += u"<table style=\"border-collapse:collapse; margin-left:"_s
             + number(twipsToPixels(format.intProperty(TableLeft))) + u"px;\">"_s;
    m_out += u"<colgroup>"_s;
    for (int c = 0; c < columns; ++c) {
        const QTextLength length = c < constraints.size() ? constraints.at(c) : QTextLength();
        if (length.type() == QTextLength::FixedLength)
            m_out += u"<col style=\"width:"_s + number(length.rawValue()) + u"px;\">"_s;
        else if (length.type() == QTextLength::PercentageLength)
            m_out += u"<col style=\"width:"_s + number(length.rawValue()) + u"%;\">"_s;
        else
            m_out += u"<col>"_s;
    }
    m_out += u"</colgroup>"_s;
    for (int row = 0; row < table->rows(); ++row) {
        m_out += u"<tr>"_s;
        for (int column = 0; column < columns; ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
                continue;
            const QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
            QString open = u"<td"_s;
            if (cell.columnSpan() > 1)
                open += u" colspan=\""_s + QString::number(cell.columnSpan()) + u'"';
            if (cell.rowSpan() > 1)
                open += u" rowspan=\""_s + QString::number(cell.rowSpan()) + u'"';
            const qreal padding = cellFormat.hasProperty(QTextFormat::TableCellLeftPadding) ? cellFormat.leftPadding()
                                                                                           : format.cellPadding();
            open += u" style=\"vertical-align:top; padding:0 "_s + number(padding) + u"px;"_s;
            if (!cellFormat.boolProperty(CellAbsent))
                open += cellBorders(cellFormat, format) + backgroundStyle(cellFormat);
            m_out += open + u"\">"_s;
            writeFrame(cell.begin());
            closeLists(0);
            m_out += u"</td>"_s;
        }
        m_out += u"</tr>"_s;
    }
    m_out += u"</table>"_s;
}

} // namespace

QString writeHtml(const QTextDocument &document)
{
    return HtmlWriter(document).write();
}

} // namespace fusato
