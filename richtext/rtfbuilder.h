#pragma once

// The RTF reader's last stage: the document built through a QTextCursor.
// Text comes in runs of one format, inserted a run at a time; paragraphs,
// lists, tables and pictures are made as the reader meets their ends.

#include "carriedgroups.h"
#include "metafile.h"
#include "rtfheader.h"
#include "rtfstate.h"

#include <QHash>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextOption>

#include <vector>

class QTextDocument;
class QTextList;
class QTextTable;

namespace fusato::rtf {

class Tokenizer;

class DocumentBuilder
{
public:
    DocumentBuilder(QTextDocument *document, const FontTable &fonts, const ColourTable &colours,
                    const ListTables &lists, const RowDefinition &row, const Tokenizer &tokenizer);

    void begin();
    // The end of the input; the outermost group's state gives the last
    // paragraph its format.
    void end(const GroupState *last, const QString &label);

    // Body text in the group's character format.
    void appendText(QStringView text, const GroupState &state);
    void appendText(QLatin1StringView text, const GroupState &state);

    void finishParagraph(const GroupState &state, const QString &label);
    // \page: the next paragraph starts a new page. \sect: the section ends,
    // and its last paragraph with it unless that is empty. True when the
    // paragraph being read was ended.
    bool pageBreak(const GroupState &state, const QString &label);
    bool endSection(const GroupState &state, const QString &label);
    // A picture; rawGroup is its whole {\pict ...} group, kept for the
    // pictures that Qt cannot read, or empty when it cannot be kept.
    void insertPicture(const PictureState &picture, const QByteArray &rawGroup, const GroupState &state);

    // A group carried as it came (textmodel.h), in the format chr, where the
    // text of state goes.
    void insertCarried(const QByteArray &bytes, CarriedGroupKind kind, const QString &text, const QString &mark,
                       const CharState &chr, const GroupState &state);
    // What the document carries of its own, and the tables carried bytes refer to.
    void setDocumentGroups(const QByteArray &groups, const FileTables &tables);

    // A hyperlink target; gives its index for CharState::link.
    int addLink(const QString &target);
    // The tab set that adds a stop to another one (0: none); gives its index.
    int addTabStop(int tabs, const PendingTab &tab, int position);
    // The font or colour table changed: formats made so far are stale.
    void tablesChanged() { m_formats.clear(); }

    // \cell and \row end a cell and a row of the outermost table; \nestcell
    // and \nestrow of a nested one, whose definition comes after its cells.
    void endCell(GroupState &state, const QString &label);
    void endRow(GroupState &state, const QString &label);
    void endNestedCell(GroupState &state, const QString &label);
    void endNestedRow(GroupState &state, const QString &label, const RowDefinition &definition);

private:
    struct TabSet
    {
        QList<QTextOption::Tab> tabs;
        QString leaders;
        friend bool operator==(const TabSet &, const TabSet &) = default;
    };
    // A cell of a row, placed in the table's grid of columns.
    struct PlacedCell
    {
        int column = 0;
        int span = 1;
        quint8 merge = 0;
        int definition = -1; // into the row's own copy of its definition
    };
    struct PlacedRow
    {
        int row = 0;
        RowDefinition definition;
        std::vector<PlacedCell> cells;
    };

    QTextCharFormat charFormat(const CharState &chr);
    QTextBlockFormat blockFormat(const ParaState &para, bool inList);
    Shading shading(const ShadingState &read) const;
    template <typename Text> void appendRun(Text text, const GroupState &state);
    void flushRun();
    void placeContent();
    void addToList(const GroupState &state, const QString &label);

    int openDepth() const { return m_table ? int(m_enclosing.size()) + 1 : 0; }
    void endRowAt(int depth, GroupState &state, const QString &label, const RowDefinition &definition);
    void startTable();
    void placeRow();
    void nextCell();
    void nextRow();
    void mergeCells();
    void formatCells();
    void closeTable();

    QTextDocument *m_document;
    QTextCursor m_cursor;
    const FontTable &m_fonts;
    const ColourTable &m_colours;
    const ListTables &m_lists;
    const Tokenizer &m_tokenizer;
    const RowDefinition &m_rowDefinition; // the reader's current one

    // runs
    QString m_run;
    CharState m_runState;
    int m_level = 0; // how deep in tables the paragraph being read is, as its group last said
    QHash<CharState, QTextCharFormat> m_formats;
    std::vector<QString> m_links;
    std::vector<TabSet> m_tabSets{TabSet()};
    int m_pictureCount = 0;
    PixelBudget m_pictureBudget; // what drawing the template's pictures may cost

    // the paragraph being read
    bool m_pendingBlock = false;     // a paragraph ended; the next content opens a block
    bool m_pageBreakBefore = false;
    bool m_paragraphHasContent = false;
    bool m_firstParagraphEmpty = false; // the document's first block is an empty paragraph
    struct OpenList { ListMembership membership; QTextList *list; };
    std::vector<OpenList> m_openLists; // by level
    qint64 m_listWork = 0;

    // tables
    QTextTable *m_table = nullptr;
    int m_tableRows = 0;    // the table's size, spare rows included
    int m_tableColumns = 0;
    int m_row = 0;
    int m_column = 0;       // the grid column of the current cell
    size_t m_cellIndex = 0; // the current cell among its row's
    bool m_cellEnded = false;
    bool m_rowEnded = false;
    std::vector<int> m_grid; // the column edges, in twips, left edge first
    std::vector<PlacedRow> m_placedRows;
    std::vector<RowDefinition> m_nestedRows; // a nested table's rows, read ahead
    // The tables the current one is nested in, outermost first, with where
    // their reading stands.
    struct EnclosingTable
    {
        QTextTable *table;
        int rows;
        int columns;
        int row;
        int column;
        size_t cellIndex;
        std::vector<int> grid;
        std::vector<PlacedRow> placedRows;
        std::vector<RowDefinition> nestedRows;
    };
    std::vector<EnclosingTable> m_enclosing;
};

} // namespace fusato::rtf
