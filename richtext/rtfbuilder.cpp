#include "rtfbuilder.h"

#include "metafile.h"
#include "rtfkeywords.h"
#include "rtftokenizer.h"
#include "rtfvocabulary.h"
#include "textmodel.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace fusato::rtf {

DocumentBuilder::DocumentBuilder(QTextDocument *document, const FontTable &fonts, const ColourTable &colours,
                                 const ListTables &lists, const RowDefinition &row, const Tokenizer &tokenizer)
    : m_document(document)
    , m_cursor(document)
    , m_fonts(fonts)
    , m_colours(colours)
    , m_lists(lists)
    , m_tokenizer(tokenizer)
    , m_rowDefinition(row)
{
}

void DocumentBuilder::begin()
{
    m_cursor.beginEditBlock();
}

void DocumentBuilder::end(const GroupState *last, const QString &label)
{
    if (last) {
        flushRun();
        if (m_paragraphHasContent || (!m_pendingBlock && !m_table))
            finishParagraph(*last, label);
    }
    while (m_table)
        closeTable();
    m_cursor.endEditBlock();
}

QTextCharFormat DocumentBuilder::charFormat(const CharState &chr)
{
    const auto cached = m_formats.constFind(chr);
    if (cached != m_formats.cend())
        return *cached;
    QTextCharFormat format;
    // Every character gets a family, and the family's kind when the table
    // gives it, for the fallback where the font is missing.
    const FontEntry font = m_fonts.family(chr.font);
    format.setFontFamilies({font.name.isEmpty() ? u"Times New Roman"_s : font.name});
    if (font.family != QFont::AnyStyle)
        format.setFontStyleHint(font.family);
    format.setFontPointSize(chr.halfPoints / 2.0);
    if (chr.bold)
        format.setFontWeight(QFont::Bold);
    if (chr.italic)
        format.setFontItalic(true);
    if (chr.underline != RtfUnderline::None)
        setRtfUnderline(format, chr.underline);
    if (chr.strike)
        format.setFontStrikeOut(true);
    if (chr.caps)
        format.setFontCapitalization(QFont::AllUppercase);
    else if (chr.smallCaps)
        format.setFontCapitalization(QFont::SmallCaps);
    if (chr.letterSpacing != 0) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(twipsToPixels(chr.letterSpacing));
    }
    if (chr.vertical != QTextCharFormat::AlignNormal)
        format.setVerticalAlignment(chr.vertical);
    if (const auto colour = m_colours.colour(chr.colour))
        format.setForeground(*colour);
    if (const auto colour = m_colours.colour(chr.background))
        format.setBackground(*colour);
    else if (chr.shading.given())
        setShading(format, shading(chr.shading));
    if (chr.link >= 0 && size_t(chr.link) < m_links.size()) {
        format.setAnchor(true);
        format.setAnchorHref(m_links[size_t(chr.link)]);
    }
    if (chr.hidden)
        format.setObjectType(HiddenTextObject);
    m_formats.insert(chr, format);
    return format;
}

QTextBlockFormat DocumentBuilder::blockFormat(const ParaState &para, bool inList)
{
    QTextBlockFormat block;
    if (para.alignment)
        block.setAlignment(Qt::Alignment::fromInt(para.alignment));
    setParagraphIndents(block, ParagraphIndents{para.left, para.firstLine, para.right}, inList);
    if (para.spaceBefore > 0)
        block.setTopMargin(twipsToPixels(para.spaceBefore));
    if (para.spaceAfter > 0)
        block.setBottomMargin(twipsToPixels(para.spaceAfter));
    if (para.lineSpacing != 0) {
        const LineHeightRow &row = lineHeightRow(para.lineMultiple, para.lineSpacing);
        block.setLineHeight(std::abs(para.lineSpacing) * qreal(row.units) / row.twips, row.type);
    }
    if (para.tabs > 0 && size_t(para.tabs) < m_tabSets.size()) {
        const TabSet &set = m_tabSets[size_t(para.tabs)];
        block.setTabPositions(set.tabs);
        if (!set.leaders.trimmed().isEmpty())
            block.setProperty(TabLeaders, set.leaders);
    }
    if (m_pageBreakBefore || para.pageBreakBefore)
        block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (para.shading.given())
        setShading(block, shading(para.shading));
    ParagraphBorders borders;
    bool bordered = false;
    for (size_t side = 0; side < para.borders.size(); ++side) {
        const BorderLine &line = para.borders[side];
        if (line.style == QTextFrameFormat::BorderStyle_None)
            continue;
        borders[side] = ParagraphBorder{line.style, line.width, line.space, m_colours.colour(line.colour)};
        bordered = true;
    }
    if (bordered)
        setParagraphBorders(block, borders);
    return block;
}

Shading DocumentBuilder::shading(const ShadingState &read) const
{
    Shading shading;
    shading.pattern = m_colours.colour(read.pattern);
    shading.background = m_colours.colour(read.background);
    shading.amount = read.amount;
    shading.kind = read.kind;
    return shading;
}

int DocumentBuilder::addTabStop(int tabs, const PendingTab &tab, int position)
{
    TabSet set = tabs > 0 && size_t(tabs) < m_tabSets.size() ? m_tabSets[size_t(tabs)] : TabSet();
    if (set.tabs.size() >= kMaxTabStops)
        return tabs;
    const qreal where = twipsToPixels(std::clamp(position, 0, kMaxLength));
    const auto type = QTextOption::TabType(tab.kind);
    set.tabs.append(QTextOption::Tab(where, type, QChar(tabKindRow(type).delimiter)));
    set.leaders.append(tab.leader ? QChar(tab.leader) : QChar(NoLeader));
    // Paragraphs repeat their tab stops: equal sets are shared.
    const auto found = std::find(m_tabSets.cbegin(), m_tabSets.cend(), set);
    if (found != m_tabSets.cend())
        return int(found - m_tabSets.cbegin());
    if (m_tabSets.size() >= size_t(kMaxTabSets))
        return tabs;
    m_tabSets.push_back(set);
    return int(m_tabSets.size()) - 1;
}

int DocumentBuilder::addLink(const QString &target)
{
    m_links.push_back(target);
    return int(m_links.size()) - 1;
}

void DocumentBuilder::appendText(QStringView text, const GroupState &state)
{
    appendRun(text, state);
}

void DocumentBuilder::appendText(QLatin1StringView text, const GroupState &state)
{
    appendRun(text, state);
}

template <typename Text>
void DocumentBuilder::appendRun(Text text, const GroupState &state)
{
    if (!m_run.isEmpty() && !(m_runState == state.chr))
        flushRun();
    m_runState = state.chr;
    m_level = tableLevel(state.para);
    m_run.append(text);
    // Long runs go in by pieces: the document copies them anyway, and a
    // huge string growing would cost more than it saves.
    if (m_run.size() >= kMaxRunLength)
        flushRun();
}

void DocumentBuilder::flushRun()
{
    if (m_run.isEmpty())
        return;
    placeContent();
    QTextCharFormat format = charFormat(m_runState);
    if (m_runState.hidden) {
        // Hidden text travels as an object that nothing draws.
        format.setProperty(HiddenText, m_run);
        m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    } else {
        m_cursor.insertText(m_run, format);
    }
    m_run.truncate(0); // keeps the capacity for the next run
    m_paragraphHasContent = true;
}


// Puts the cursor where the current paragraph's content goes: in the table
// cell it belongs to, after the table it follows, or in a new block.
void DocumentBuilder::placeContent()
{
    const int depth = std::min(m_level, kMaxTableDepth);
    if (m_table && openDepth() > depth) {
        while (openDepth() > depth)
            closeTable();
    } else if (m_table && m_rowEnded) {
        nextRow();
    } else if (m_table && m_cellEnded) {
        nextCell();
    }
    if (openDepth() < depth) {
        // A table, or tables nested in one another, start here.
        while (openDepth() < depth)
            startTable();
        return;
    }
    if (m_pendingBlock) {
        // An empty format, so that the new block is in no list until told.
        m_cursor.insertBlock(QTextBlockFormat());
        m_pendingBlock = false;
    }
}

void DocumentBuilder::finishParagraph(const GroupState &state, const QString &label)
{
    m_level = tableLevel(state.para);
    flushRun();
    placeContent();
    const std::optional<ListMembership> membership
        = m_listWork > kMaxListWork ? std::nullopt : m_lists.listMembership(state.para, label);
    m_cursor.setBlockFormat(blockFormat(state.para, membership.has_value()));
    m_pageBreakBefore = false;
    // The paragraph mark is never hidden: its format is the one typing takes.
    CharState mark = state.chr;
    mark.hidden = false;
    m_cursor.setBlockCharFormat(charFormat(mark));
    if (!m_paragraphHasContent && m_cursor.block().position() == 0)
        m_firstParagraphEmpty = true;

    if (membership) {
        const int level = membership->level;
        if (m_openLists.size() > size_t(level + 1))
            m_openLists.resize(size_t(level) + 1);
        if (m_openLists.size() > size_t(level) && m_openLists[size_t(level)].list
            && m_openLists[size_t(level)].membership.sameList(*membership)) {
            m_listWork += m_openLists[size_t(level)].list->count();
            m_openLists[size_t(level)].list->add(m_cursor.block());
        } else {
            QTextListFormat format;
            format.setStyle(membership->style);
            format.setIndent(0);
            format.setProperty(ListLevel, level);
            if (!membership->bullet.isNull())
                setListBullet(format, bulletGlyphOf(membership->bullet));
            // Only numbers have a prefix, a suffix and a start.
            if (isNumberStyle(membership->style)) {
                format.setNumberPrefix(numberAffix(membership->prefix));
                format.setNumberSuffix(numberAffix(membership->suffix));
                const int start = std::clamp(membership->start, 0, 32767); // as far as Word counts
                if (start != 1)
                    format.setProperty(ListStart, start);
            }
            QTextList *list = m_cursor.createList(format);
            if (m_openLists.size() <= size_t(level))
                m_openLists.resize(size_t(level) + 1, OpenList{ListMembership(), nullptr});
            m_openLists[size_t(level)] = OpenList{*membership, list};
        }
    } else {
        // A paragraph outside lists ends the paragraph-numbered (\pn) ones;
        // Word's lists (\ls) go on after it, and so does their numbering.
        for (OpenList &open : m_openLists) {
            if (open.membership.kind != ListMembership::Kind::WordList)
                open.list = nullptr;
        }
    }
    m_pendingBlock = true;
    m_paragraphHasContent = false;
}

bool DocumentBuilder::pageBreak(const GroupState &state, const QString &label)
{
    const bool ended = endSection(state, label);
    m_pageBreakBefore = true;
    return ended;
}

bool DocumentBuilder::endSection(const GroupState &state, const QString &label)
{
    flushRun();
    const bool ended = m_paragraphHasContent;
    if (ended)
        finishParagraph(state, label);
    return ended;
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

void DocumentBuilder::insertPicture(const PictureState &pict, const QByteArray &rawGroup, const GroupState &state)
{
    // Shown as they are when the bytes are PNG or JPEG, whatever the group
    // said, and Qt can read their header.
    const PictureSignature signature = pictureSignature(pict.data);
    bool encoded = (pict.kind == PictureState::Kind::Png || pict.kind == PictureState::Kind::Jpeg)
        && (signature == PictureSignature::Png || signature == PictureSignature::Jpeg);
    QSize pixelSize;
    if (encoded) {
        QBuffer buffer;
        buffer.setData(pict.data);
        buffer.open(QIODevice::ReadOnly);
        pixelSize = QImageReader(&buffer).size();
        encoded = !pixelSize.isEmpty();
    }
    auto side = [&](int goal, int natural, int scale, bool bitmapPixels) -> qreal {
        qreal pixels = 0;
        if (goal > 0)
            pixels = twipsToPixels(goal);
        else if (natural > 0)
            pixels = bitmapPixels ? qreal(natural) : natural * 96.0 / 2540.0; // metafiles: 0.01 mm
        return std::clamp(pixels * scale / 100.0, 1.0, kMaxImageSide);
    };
    // Metafiles and bitmaps show what they draw; a metafile's lines and text
    // at the size the group shows it, when it says.
    QImage drawn;
    if (!encoded)
        m_pictureBudget.grant(pict.data.size());
    if (!encoded && pict.kind == PictureState::Kind::Metafile) {
        const bool sized = (pict.goalWidth > 0 || pict.width > 0) && (pict.goalHeight > 0 || pict.height > 0);
        const QSizeF shown = sized ? QSizeF(side(pict.goalWidth, pict.width, pict.scaleX, false),
                                            side(pict.goalHeight, pict.height, pict.scaleY, false))
                                   : QSizeF();
        drawn = drawMetafile(pict.data, m_pictureBudget, shown);
    } else if (!encoded && pict.kind == PictureState::Kind::Bitmap) {
        drawn = decodeDib(pict.data, m_pictureBudget);
    }

    int naturalWidth = pict.width;
    int naturalHeight = pict.height;
    const QSize known = encoded ? pixelSize : drawn.size();
    // A size taken from what was drawn is in pixels, whatever the picture.
    const bool fromPixels = !known.isEmpty() && (naturalWidth <= 0 || naturalHeight <= 0);
    if (fromPixels) {
        naturalWidth = known.width();
        naturalHeight = known.height();
    }
    const bool pixels = pict.kind != PictureState::Kind::Metafile || fromPixels;
    const qreal width = side(pict.goalWidth, naturalWidth, pict.scaleX, pixels);
    const qreal height = side(pict.goalHeight, naturalHeight, pict.scaleY, pixels);

    const QUrl name(u"rtfpicture:%1"_s.arg(++m_pictureCount));
    QTextImageFormat image;
    image.setName(name.toString());
    image.setWidth(width);
    image.setHeight(height);
    if (encoded) {
        m_document->addResource(QTextDocument::ImageResource, name, pict.data);
    } else {
        if (!drawn.isNull())
            m_document->addResource(QTextDocument::ImageResource, name, drawn);
        else
            m_document->addResource(QTextDocument::ImageResource, name, standInPng());
        if (!rawGroup.isEmpty())
            image.setProperty(RawPicture, rawGroup);
    }
    flushRun();
    m_level = tableLevel(state.para);
    placeContent();
    m_cursor.insertImage(image);
    m_paragraphHasContent = true;
}

void DocumentBuilder::insertCarried(const QByteArray &bytes, CarriedGroupKind kind, const QString &text,
                                    const QString &mark, const CharState &chr, const GroupState &state)
{
    QTextCharFormat format = charFormat(chr);
    format.setObjectType(CarriedGroupObject);
    format.setProperty(CarriedGroup, bytes);
    format.setProperty(CarriedKind, int(kind));
    format.setProperty(CarriedText, text);
    if (!mark.isEmpty())
        format.setProperty(CarriedMark, mark);
    flushRun();
    m_level = tableLevel(state.para);
    placeContent();
    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    m_paragraphHasContent = true;
}

void DocumentBuilder::setDocumentGroups(const QByteArray &groups, const FileTables &tables)
{
    QTextFrameFormat format = m_document->rootFrame()->frameFormat();
    if (!groups.isEmpty())
        format.setProperty(DocumentGroups, groups);
    format.setProperty(CarriedTables, QVariant::fromValue(tables));
    m_document->rootFrame()->setFrameFormat(format);
}

void DocumentBuilder::endCell(GroupState &state, const QString &label)
{
    state.para.inTable = true;
    state.para.nesting = std::min(state.para.nesting, 1);
    finishParagraph(state, label);
    if (m_table) {
        m_pendingBlock = false;
        m_cellEnded = true;
    }
}

void DocumentBuilder::endRow(GroupState &state, const QString &label)
{
    state.para.nesting = std::min(state.para.nesting, 1);
    endRowAt(1, state, label, m_rowDefinition);
}

// Past the deepest table, nested cells and rows are read flattened: a cell's
// end ends its paragraph, and a row's end nothing.
void DocumentBuilder::endNestedCell(GroupState &state, const QString &label)
{
    if (state.para.nesting > kMaxTableDepth) {
        finishParagraph(state, label);
        return;
    }
    state.para.inTable = true;
    state.para.nesting = std::max(state.para.nesting, 2);
    finishParagraph(state, label);
    if (m_table) {
        m_pendingBlock = false;
        m_cellEnded = true;
    }
}

void DocumentBuilder::endNestedRow(GroupState &state, const QString &label, const RowDefinition &definition)
{
    if (state.para.nesting > kMaxTableDepth)
        return;
    state.para.inTable = true;
    state.para.nesting = std::max(state.para.nesting, 2);
    endRowAt(std::min(tableLevel(state.para), kMaxTableDepth), state, label, definition);
}

// Ends the row of the table at a depth, and the tables nested in it.
void DocumentBuilder::endRowAt(int depth, GroupState &state, const QString &label, const RowDefinition &definition)
{
    if (openDepth() < depth)
        return;
    if (m_paragraphHasContent || !m_run.isEmpty()) {
        state.para.inTable = true;
        finishParagraph(state, label);
    }
    while (openDepth() > depth)
        closeTable();
    if (!m_table)
        return;
    m_pendingBlock = false;
    m_cellEnded = false;
    m_rowEnded = true;
    // A row defined after its cells: its definition gives their borders.
    PlacedRow &placed = m_placedRows.back();
    if (placed.definition.cells.empty() && !definition.cells.empty()) {
        placed.definition = definition;
        for (size_t i = 0; i < placed.cells.size() && i < placed.definition.cells.size(); ++i) {
            placed.cells[i].definition = int(i);
            placed.cells[i].merge = placed.definition.cells[i].merge;
        }
    }
}

// Adds a row's cell edges to a table's. Each cell is at least as wide as the
// writer writes a column: a cell that ends before it starts still has its
// column, and the grid read back from what the writer wrote is the same.
static void addRowEdges(std::vector<int> &edges, int left, const std::vector<int> &rights)
{
    if (rights.empty())
        return;
    edges.push_back(left);
    for (int right : rights)
        edges.push_back(std::max(right, edges.back() + kMinimumColumnWidth));
}

static std::vector<int> rightEdges(const RowDefinition &row)
{
    std::vector<int> rights;
    for (const CellDefinition &cell : row.cells)
        rights.push_back(cell.right);
    return rights;
}

// The columns of a table from its rows' edges; with too many distinct
// edges, the first row's alone.
static std::vector<int> gridOf(std::vector<int> edges, const RowDefinition &first)
{
    const auto sortEdges = [&edges] {
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    };
    sortEdges();
    if (edges.size() > size_t(kMaxTableColumns) + 1) {
        edges.clear();
        addRowEdges(edges, first.left, rightEdges(first));
        sortEdges();
    }
    return edges.size() >= 2 ? edges : std::vector<int>();
}

// The column edges of the table that starts here, from the row definitions
// of all its rows, read ahead: rows with their own cell layout (a heading
// cell over three columns) get cells that span the columns they cover.
static std::vector<int> tableGrid(const RowDefinition &first, const Tokenizer &tokenizer)
{
    std::vector<int> edges;
    std::vector<int> rights = rightEdges(first);
    addRowEdges(edges, first.left, rights);
    qint64 cells = qint64(rights.size());

    Tokenizer scan(tokenizer.input(), tokenizer.position());
    // The words go through the reader's keyword table, onto a state of the
    // look-ahead's own.
    GroupState group;
    group.para.inTable = true;
    RowDefinition row;
    PictureState picture;
    PnDefinition pn;
    StateParts parts{group, row, picture, pn};
    rights.clear();
    for (Token token = scan.next(); token.type != Token::Type::End && cells <= kMaxTableCells; token = scan.next()) {
        if (token.type == Token::Type::Symbol && token.text == "*") {
            scan.skipGroup(); // nested tables' rows, and the like
            continue;
        }
        if (token.type != Token::Type::Word)
            continue;
        const Keyword *keyword = findKeyword(token.text);
        if (!keyword)
            continue;
        // The reader takes no row words from a picture's data, a font table
        // or the like: neither does the grid.
        if (keyword->destination && keyword->command != Command::Transparent) {
            scan.skipGroup();
            continue;
        }
        if (keyword->set) {
            if (keyword->scope == Scope::Anywhere || keyword->scope == Scope::Body)
                keyword->set(parts, *keyword, token.parameter, token.hasParameter);
            continue;
        }
        const Command command = keyword->command;
        if (command == Command::Row) {
            rights = rightEdges(row);
            addRowEdges(edges, row.left, rights);
            cells += qint64(rights.size()) + 1;
        } else if (command == Command::Pard) {
            group.para = ParaState();
        } else if (command == Command::Paragraph || command == Command::Section) {
            if (!group.para.inTable)
                break; // a paragraph after the table
        } else if (command == Command::Binary) {
            scan.binary(token);
        }
    }
    return gridOf(std::move(edges), first);
}

// The rows of the table nested at a depth (2 or more) that starts here, read
// ahead: Word defines each row after its cells, in {\*\nesttableprops ...
// \nestrow}, with the words of any row, which the keyword table reads here
// as it does in the reader. The look-ahead ends with the table: at content
// or a paragraph's end less deep, or at the end of an enclosing cell or row.
static std::vector<RowDefinition> nestedRows(int depth, int level, const Tokenizer &tokenizer)
{
    std::vector<RowDefinition> rows;
    GroupState paragraph; // what the words set besides the rows, from the paragraph's level
    paragraph.para.inTable = true;
    paragraph.para.nesting = level;
    RowDefinition row;
    RowDefinition otherRows; // the enclosing tables' own definitions
    PictureState picture;
    PnDefinition pn;
    StateParts ours{paragraph, row, picture, pn};
    StateParts others{paragraph, otherRows, picture, pn};
    // Deeper than the deepest table counts as one more: its rows are not ours.
    const auto levelNow = [&paragraph] { return tableLevel(paragraph.para); };

    Tokenizer scan(tokenizer.input(), tokenizer.position());
    int groups = 0;
    int properties = -1; // the group depth of the {\*\nesttableprops} being read
    bool ignorable = false;
    qint64 cells = 0;
    // Content of an enclosing cell ends the table, as it does in the reader.
    const auto lessDeep = [&] { return properties < 0 && levelNow() < depth; };
    for (Token token = scan.next(); token.type != Token::Type::End && cells <= kMaxTableCells; token = scan.next()) {
        const bool afterStar = std::exchange(ignorable, false);
        switch (token.type) {
        case Token::Type::GroupStart:
            ++groups;
            continue;
        case Token::Type::GroupEnd:
            if (--groups < properties)
                properties = -1;
            continue;
        case Token::Type::Symbol:
            ignorable = token.text == "*";
            if (!ignorable && lessDeep())
                return rows;
            continue;
        case Token::Type::Text:
            if (lessDeep() && std::any_of(token.text.cbegin(), token.text.cend(), [](char c) { return uchar(c) >= 0x20; }))
                return rows;
            continue;
        case Token::Type::Hex:
            if (lessDeep())
                return rows;
            continue;
        case Token::Type::Word:
            break;
        case Token::Type::End:
            return rows;
        }
        const Keyword *keyword = findKeyword(token.text);
        if (!keyword || (afterStar && !keyword->destination)) {
            if (afterStar)
                scan.skipGroup();
            continue;
        }
        if (keyword->destination && keyword->command == Command::Open
            && Destination(keyword->value) == Destination::NestedRowProperties) {
            properties = groups;
            continue;
        }
        if (keyword->destination && keyword->command != Command::Transparent) {
            if (keyword->command == Command::Picture && lessDeep())
                return rows;
            scan.skipGroup();
            continue;
        }
        if (keyword->command == Command::Binary) {
            scan.binary(token);
            continue;
        }
        if (properties >= 0) {
            if (levelNow() != depth)
                continue; // a deeper table's row
            if (keyword->set)
                keyword->set(ours, *keyword, token.parameter, token.hasParameter);
            else if (keyword->command == Command::NestedRow) {
                rows.push_back(row);
                cells += qint64(row.cells.size()) + 1;
            }
            continue;
        }
        if (keyword->set) {
            keyword->set(others, *keyword, token.parameter, token.hasParameter);
            continue;
        }
        switch (keyword->command) {
        case Command::Pard:
            paragraph.para = ParaState();
            break;
        case Command::Cell: case Command::Row:
            return rows;
        case Command::Unicode: case Command::Character: case Command::Tab: case Command::Line:
            if (lessDeep())
                return rows;
            break;
        case Command::Paragraph: case Command::Section: case Command::Page: case Command::NestedCell:
            if (levelNow() < depth)
                return rows;
            break;
        case Command::NestedRow:
            if (levelNow() == depth) {
                rows.push_back(row);
                cells += qint64(row.cells.size()) + 1;
            }
            break;
        default:
            break;
        }
    }
    return rows;
}

// A table in the current cell of the one being read, if any, which waits
// until it ends.
void DocumentBuilder::startTable()
{
    const bool paragraphBefore = m_pendingBlock; // the block where the table goes holds a paragraph read
    if (m_table) {
        m_enclosing.push_back({m_table, m_tableRows, m_tableColumns, m_row, m_column, m_cellIndex,
                               std::exchange(m_grid, {}), std::exchange(m_placedRows, {}),
                               std::exchange(m_nestedRows, {})});
    }
    const RowDefinition none;
    const RowDefinition *first = &m_rowDefinition;
    if (m_enclosing.empty()) {
        m_grid = tableGrid(m_rowDefinition, m_tokenizer);
    } else {
        m_nestedRows = nestedRows(int(m_enclosing.size()) + 1, m_level, m_tokenizer);
        first = m_nestedRows.empty() ? &none : &m_nestedRows.front();
        std::vector<int> edges;
        for (const RowDefinition &row : m_nestedRows)
            addRowEdges(edges, row.left, rightEdges(row));
        m_grid = gridOf(std::move(edges), *first);
    }
    const int columns = m_grid.empty() ? std::clamp(int(first->cells.size()), 1, kMaxTableColumns)
                                       : int(m_grid.size()) - 1;
    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(0);
    // The table goes after the paragraph that ended, or where the cursor is.
    m_table = m_cursor.insertTable(1, columns, format);
    // Qt keeps a block before a table that opens the document or a cell; an
    // empty paragraph that was read there is the text's own.
    const QTextBlock before = m_document->findBlock(m_table->firstPosition() - 1);
    const bool keep = m_enclosing.empty()
        ? m_firstParagraphEmpty && before.position() == 0
        : paragraphBefore && before.length() == 1
            && m_enclosing.back().table->cellAt(before.position()).firstPosition() == before.position();
    if (keep) {
        QTextBlockFormat kept = before.blockFormat();
        kept.setProperty(KeptEmptyParagraph, true);
        QTextCursor(before).setBlockFormat(kept);
    }
    m_openLists.clear();
    m_placedRows.clear();
    m_tableRows = 1;
    m_tableColumns = columns;
    m_row = 0;
    m_column = 0;
    m_pendingBlock = false;
    m_cellEnded = false;
    m_rowEnded = false;
    placeRow();
}

// The grid column whose left edge is nearest to x.
static int nearestEdge(const std::vector<int> &grid, int x)
{
    const auto it = std::lower_bound(grid.cbegin(), grid.cend(), x);
    if (it == grid.cend())
        return int(grid.size()) - 1;
    if (it != grid.cbegin() && x - *(it - 1) < *it - x)
        return int(it - grid.cbegin()) - 1;
    return int(it - grid.cbegin());
}

// Places the cells of the row that starts in the table's columns, and moves
// the cursor from the row's first column to its first cell's.
void DocumentBuilder::placeRow()
{
    PlacedRow placed;
    placed.row = m_row;
    if (m_enclosing.empty())
        placed.definition = m_rowDefinition;
    else if (size_t(m_row) < m_nestedRows.size())
        placed.definition = m_nestedRows[size_t(m_row)];
    int next = 0;
    for (size_t i = 0; i < placed.definition.cells.size(); ++i) {
        const CellDefinition &cell = placed.definition.cells[i];
        PlacedCell where;
        where.definition = int(i);
        where.merge = cell.merge;
        if (m_grid.empty()) {
            where.column = next;
        } else {
            const int left = i == 0 ? placed.definition.left : placed.definition.cells[i - 1].right;
            where.column = std::max(next, std::min(nearestEdge(m_grid, left), m_tableColumns - 1));
            where.span = std::max(1, nearestEdge(m_grid, cell.right) - where.column);
        }
        if (where.column >= kMaxTableColumns)
            break;
        next = where.column + where.span;
        placed.cells.push_back(where);
    }
    // A row whose definition comes after its cells, or never: its first
    // cell is one the row did not define, as the cells after it are.
    if (placed.cells.empty())
        placed.cells.push_back({0, 1, 0, -1});
    const int first = placed.cells.empty() ? 0 : std::min(placed.cells.front().column, m_tableColumns - 1);
    m_placedRows.push_back(std::move(placed));
    m_cellIndex = 0;
    m_column = first;
    m_cursor.setPosition(m_cursor.position() + first);
}

// Cells are reached by counting positions rather than through cellAt(), and
// the table's size is kept here rather than asked: Qt rebuilds a table's grid
// after each change, which made every row cost as much as the whole table.
// The cursor is at the end of the current cell's content; an empty cell
// takes one position.
void DocumentBuilder::nextCell()
{
    m_cellEnded = false;
    m_pendingBlock = false;
    m_openLists.clear(); // a list stays within its cell
    PlacedRow &placed = m_placedRows.back();
    const PlacedCell *current = m_cellIndex < placed.cells.size() ? &placed.cells[m_cellIndex] : nullptr;
    const int after = current ? current->column + current->span : m_column + 1;
    ++m_cellIndex;
    int target = after;
    if (m_cellIndex < placed.cells.size())
        target = placed.cells[m_cellIndex].column;
    else if (placed.cells.size() < size_t(kMaxTableColumns))
        placed.cells.push_back({after, 1, 0, -1}); // a cell the row did not define
    if (target < m_tableColumns) {
        m_cursor.setPosition(m_cursor.position() + (target - m_column));
        m_column = target;
    } else if (target == m_tableColumns && m_tableColumns < kMaxTableColumns
               && qint64(m_tableRows) * (m_tableColumns + 1) <= kMaxTableCells) {
        m_table->appendColumns(1);
        ++m_tableColumns;
        m_column = target;
        m_cursor = m_table->cellAt(m_row, m_column).firstCursorPosition();
    } else {
        // No room for another column: the rest of the row joins the last cell.
        if (m_cellIndex < placed.cells.size())
            placed.cells.resize(m_cellIndex);
        m_pendingBlock = true;
    }
}

void DocumentBuilder::nextRow()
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
    placeRow();
}

// Merged cells, once the whole table is in place (merging moves cells,
// which the reading of the rows counts on): cells that span columns of the
// grid, cells that start a merge across (\clmgf) or down (\clvmgf) over the
// cells after them marked as merged.
void DocumentBuilder::mergeCells()
{
    const int rows = m_row + 1;
    int done = 0;
    for (size_t r = 0; r < m_placedRows.size(); ++r) {
        const PlacedRow &row = m_placedRows[r];
        if (row.row >= rows)
            continue;
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const PlacedCell &cell = row.cells[i];
            if (cell.merge & (Merged | VerticalMerged) || cell.column >= m_tableColumns)
                continue;
            int across = cell.span;
            for (size_t j = i + 1; (cell.merge & MergeFirst) && j < row.cells.size() && (row.cells[j].merge & Merged); ++j)
                across += row.cells[j].span;
            int down = 1;
            for (size_t below = r + 1; (cell.merge & VerticalMergeFirst) && below < m_placedRows.size(); ++below) {
                const auto &cells = m_placedRows[below].cells;
                const auto same = std::find_if(cells.cbegin(), cells.cend(),
                                               [&](const PlacedCell &c) { return c.column == cell.column; });
                if (same == cells.cend() || !(same->merge & VerticalMerged) || m_placedRows[below].row >= rows)
                    break;
                ++down;
            }
            across = std::min(across, m_tableColumns - cell.column);
            // Each merge costs Qt the whole table: a bounded number of them.
            if (across * down > 1 && done++ < kMaxMerges)
                m_table->mergeCells(row.row, cell.column, down, across);
        }
    }
}

// Each cell's borders and side padding, and the grid cells that no cell of
// their row covers.
void DocumentBuilder::formatCells()
{
    const int rows = m_row + 1;
    // The border of one side of a cell: its own, else the row's.
    const auto sideOf = [](const PlacedRow &row, const PlacedCell &cell, int side, bool firstRow, bool lastRow,
                           bool firstCell, bool lastCell) -> const BorderLine * {
        const RowDefinition &definition = row.definition;
        if (cell.definition >= 0 && definition.cells[size_t(cell.definition)].hasBorder[size_t(side)])
            return &definition.cells[size_t(cell.definition)].borders[size_t(side)];
        int rowSide = side;
        if ((side == TopSide && !firstRow) || (side == BottomSide && !lastRow))
            rowSide = InsideHorizontal;
        else if ((side == LeftSide && !firstCell) || (side == RightSide && !lastCell))
            rowSide = InsideVertical;
        return definition.hasBorder[size_t(rowSide)] ? &definition.borders[size_t(rowSide)] : nullptr;
    };
    std::vector<bool> covered(size_t(m_tableColumns), false);
    for (size_t r = 0; r < m_placedRows.size(); ++r) {
        const PlacedRow &row = m_placedRows[r];
        if (row.row >= rows)
            continue;
        std::fill(covered.begin(), covered.end(), false);
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const PlacedCell &cell = row.cells[i];
            if (cell.column >= m_tableColumns)
                continue;
            for (int c = cell.column; c < std::min(cell.column + cell.span, m_tableColumns); ++c)
                covered[size_t(c)] = true;
            if (cell.merge & (Merged | VerticalMerged))
                continue;
            QTextTableCellFormat format;
            for (int side = TopSide; side <= RightSide; ++side) {
                const BorderLine *line = sideOf(row, cell, side, row.row == 0, row.row == rows - 1, i == 0,
                                                i + 1 == row.cells.size());
                if (!line || line->style == QTextFrameFormat::BorderStyle_None)
                    continue;
                // Word draws a border of width 0 as its thinnest line.
                const qreal width = twipsToPixels(std::max(line->width, 1));
                const QBrush brush(m_colours.colour(line->colour).value_or(QColor(Qt::black)));
                const QTextFrameFormat::BorderStyle style = line->style;
                switch (side) {
                case TopSide: format.setTopBorder(width); format.setTopBorderBrush(brush); format.setTopBorderStyle(style); break;
                case LeftSide: format.setLeftBorder(width); format.setLeftBorderBrush(brush); format.setLeftBorderStyle(style); break;
                case BottomSide: format.setBottomBorder(width); format.setBottomBorderBrush(brush); format.setBottomBorderStyle(style); break;
                default: format.setRightBorder(width); format.setRightBorderBrush(brush); format.setRightBorderStyle(style); break;
                }
            }
            // The cell's own padding, else the row's, else the row's gap.
            const CellDefinition *own = cell.definition >= 0 ? &row.definition.cells[size_t(cell.definition)] : nullptr;
            if (own && own->shading.given())
                setShading(format, shading(own->shading));
            for (const auto &[mine, rows, setter] :
                 {std::tuple{own ? own->paddingLeft : -1, row.definition.paddingLeft, &QTextTableCellFormat::setLeftPadding},
                  std::tuple{own ? own->paddingRight : -1, row.definition.paddingRight, &QTextTableCellFormat::setRightPadding}}) {
                const int padding = mine >= 0 ? mine : rows >= 0 ? rows : row.definition.gap;
                if (padding >= 0)
                    (format.*setter)(twipsToPixels(padding));
            }
            if (format.propertyCount() > 0) {
                QTextTableCell target = m_table->cellAt(row.row, cell.column);
                QTextTableCellFormat merged = target.format().toTableCellFormat();
                merged.merge(format);
                target.setFormat(merged);
            }
        }
        QTextTableCellFormat absent;
        absent.setProperty(CellAbsent, true);
        for (int c = 0; c < m_tableColumns; ++c) {
            if (covered[size_t(c)])
                continue;
            QTextTableCell target = m_table->cellAt(row.row, c);
            if (target.row() != row.row || target.column() != c)
                continue; // covered by a merge from above
            QTextTableCellFormat merged = target.format().toTableCellFormat();
            merged.merge(absent);
            target.setFormat(merged);
        }
    }
}

void DocumentBuilder::closeTable()
{
    if (!m_table)
        return;
    if (m_tableRows > m_row + 1)
        m_table->removeRows(m_row + 1, m_tableRows - (m_row + 1));
    mergeCells();
    formatCells();
    if (!m_grid.empty()) {
        QTextTableFormat format = m_table->format();
        QList<QTextLength> widths;
        for (int c = 0; c < m_tableColumns; ++c) {
            if (size_t(c) + 1 < m_grid.size())
                widths.append(QTextLength(QTextLength::FixedLength, twipsToPixels(std::max(m_grid[size_t(c) + 1] - m_grid[size_t(c)], kMinimumColumnWidth))));
            else
                widths.append(QTextLength());
        }
        format.setColumnWidthConstraints(widths);
        if (m_grid.front() != 0)
            format.setProperty(TableLeft, m_grid.front());
        format.setLeftMargin(twipsToPixels(std::max(m_grid.front(), 0)));
        m_table->setFormat(format);
    }
    m_cursor.setPosition(m_table->lastPosition() + 1);
    m_table = nullptr;
    m_placedRows.clear();
    m_grid.clear();
    m_nestedRows.clear();
    m_pendingBlock = false;
    m_cellEnded = false;
    m_rowEnded = false;
    m_openLists.clear();
    if (!m_enclosing.empty()) {
        // Back in the enclosing table's cell, after the nested one.
        EnclosingTable &outer = m_enclosing.back();
        m_table = outer.table;
        m_tableRows = outer.rows;
        m_tableColumns = outer.columns;
        m_row = outer.row;
        m_column = outer.column;
        m_cellIndex = outer.cellIndex;
        m_grid = std::move(outer.grid);
        m_placedRows = std::move(outer.placedRows);
        m_nestedRows = std::move(outer.nestedRows);
        m_enclosing.pop_back();
    }
}

} // namespace fusato::rtf
