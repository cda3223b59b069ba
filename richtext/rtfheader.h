#pragma once

// The tables of an RTF document's header as the reader builds them: fonts,
// colours, and the lists (Word's list and override tables, and the older
// \pn definitions of the paragraphs), with what a paragraph's list
// properties and label make of them.

#include "rtfstate.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace fusato::rtf {

struct FontEntry
{
    QString name;
    int codePage = 0; // 0: the document's
    QFont::StyleHint family = QFont::AnyStyle; // \froman, \fswiss, ...
    int charset = -1;   // \fcharset as given, -1: none
    int givenCodePage = 0; // \cpg as given, 0: none
};

class FontTable
{
public:
    // An entry opens with \fN and ends with its ';' or its group.
    void begin(int number, size_t depth);
    bool pending() const { return m_pending; }
    size_t depth() const { return m_depth; }
    void setCodePage(int codePage, bool overrides);
    void setCharset(int charset) { m_entry.charset = charset; }
    void setGivenCodePage(int codePage) { m_entry.givenCodePage = codePage; }
    void setFamily(QFont::StyleHint family) { m_entry.family = family; }
    void appendName(QStringView text);
    void commit();
    int pendingCodePage() const { return m_entry.codePage; }

    void setDefaultFont(int number) { m_defaultFont = number; }
    // The entry of a font number, -1 standing for the default font.
    const FontEntry *find(int number) const;
    // The entry whose family a character of that font number is drawn in:
    // its own, else the default font's, else the table's first.
    FontEntry family(int number) const;
    const QHash<int, FontEntry> &entries() const { return m_fonts; }
    int defaultFont() const { return m_defaultFont; }

private:
    QHash<int, FontEntry> m_fonts;
    int m_defaultFont = -1;
    FontEntry m_entry;
    int m_number = 0;
    bool m_pending = false;
    size_t m_depth = 0;
    FontEntry m_first;
};

class ColourTable
{
public:
    void setComponent(int component, int value); // 0 red, 1 green, 2 blue
    void commit();                                // at ';'
    void finish();                                // at the table's end: an entry without ';'
    // The colour of an index; nothing for the automatic colour (0) and
    // indexes past the table.
    std::optional<QColor> colour(int index) const;
    const std::vector<std::optional<QColor>> &entries() const { return m_colours; }

private:
    std::vector<std::optional<QColor>> m_colours;
    int m_component[3] = {-1, -1, -1};
};

// The list that a paragraph belongs to, as read from its properties.
struct ListMembership
{
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    QChar bullet; // a bullet's glyph (bulletGlyphOf); none: the style's
    bool numbered = false;
    int level = 0;
    int start = 1;
    QString prefix;
    QString suffix;
    // Paragraphs whose keys are equal belong to the same list.
    enum class Kind { WordList, Pn, LabelOnly } kind = Kind::LabelOnly;
    int id = 0;
    bool sameList(const ListMembership &o) const
    {
        return kind == o.kind && id == o.id && level == o.level && style == o.style
            && bullet == o.bullet && numbered == o.numbered && prefix == o.prefix && suffix == o.suffix;
    }
};

class ListTables
{
public:
    // Word's list table: \list, \listlevel, their properties and level text.
    void beginList();
    void beginLevel();
    void setLevelFormat(int levelNfc);
    void setLevelStart(int start);
    void setListId(int id);
    void setLevelText(const QString &levelText); // as read, its length first
    // The override table: \listoverride, its \listid, its \ls.
    void beginOverride() { m_overrideListId = 0; }
    void setOverrideListId(int id) { m_overrideListId = id; }
    void addOverride(int number);

    // A paragraph's \pn definition; paragraphs repeat theirs, so equal
    // neighbours share one. Gives its index.
    int addPn(const PnDefinition &pn);

    // The list of a paragraph, from its \ls and \ilvl, its \pn, or its label
    // alone ("1.", "a)", "•").
    std::optional<ListMembership> listMembership(const ParaState &para, const QString &label) const;

private:
    struct Level
    {
        int format = 0; // \levelnfc
        int start = 1;
        QString text;   // \leveltext, its length removed
    };
    struct List
    {
        int id = 0;
        std::vector<Level> levels;
    };
    Level *currentLevel();

    std::vector<List> m_lists;
    bool m_inList = false;
    QHash<int, int> m_overrides; // \ls -> \listid
    int m_overrideListId = 0;
    std::vector<PnDefinition> m_pns;
};

// A number's prefix or suffix as a list label shows it: the label's tab,
// which separates it from the text, and other control characters go.
QString numberAffix(QString text);

} // namespace fusato::rtf
