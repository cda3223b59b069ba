/*
 * Collects the header tables that the RTF reader fills as it parses, and works out what they mean
 * for a paragraph. FontTable holds one pending entry at a time; begin opens it, and a ';' in the
 * name text, commit, or the next begin closes it. ColourTable appends an entry at each ';'.
 * ListTables appends lists and levels and its setters change the last of each, so beginList and
 * beginLevel must come before their setters. listMembership finds a paragraph's list from its \ls
 * and \ilvl through the override and list tables, else from its \pn definition, else by guessing
 * from the label text.
 */
#include "rtfheader.h"

#include "rtfvocabulary.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace fusato::rtf {

void FontTable::begin(int number, size_t depth)
{
    // An entry still pending, one whose name had no ';', is committed before the new one replaces
    // it, so it is kept under its own number.
    if (m_pending)
        commit();
    m_pending = true;
    // The depth of the group the entry opened in, which the caller reads back through depth().
    m_depth = depth;
    m_number = number;
    m_entry = FontEntry();
}

void FontTable::setCodePage(int codePage, bool overrides)
{
    // An overriding code page always replaces the entry's code page. Any other only fills one
    // still at 0, so the first non-overriding value given stays.
    if (overrides || !m_entry.codePage)
        m_entry.codePage = codePage;
}

void FontTable::appendName(QStringView text)
{
    // One run of text may hold the ends of several entries. Each ';' commits the pending one, and
    // characters after it are dropped until begin opens the next, since nothing is pending by
    // then.
    for (QChar c : text) {
        if (c == u';') {
            if (m_pending)
                commit();
        } else if (m_pending) {
            m_entry.name.append(c);
        }
    }
}

void FontTable::commit()
{
    m_pending = false;
    // Once kMaxFonts numbers are held, a new number is dropped, but a number already held still
    // replaces its entry. Either way nothing is pending afterwards.
    if (m_fonts.size() >= kMaxFonts && !m_fonts.contains(m_number))
        return;
    // Control characters go and blanks are trimmed, so a name read as " Arial" is stored as
    // "Arial".
    m_entry.name = withoutControls(std::move(m_entry.name)).trimmed();
    // The first entry with a name is kept as the last resort of family(). A later entry with the
    // same number replaces it in the hash but not in this copy.
    if (m_first.name.isEmpty())
        m_first = m_entry;
    m_fonts.insert(m_number, m_entry);
    m_entry = FontEntry();
}

const FontEntry *FontTable::find(int number) const
{
    // A negative number stands for the font given to setDefaultFont.
    const auto it = m_fonts.constFind(number < 0 ? m_defaultFont : number);
    return it == m_fonts.cend() ? nullptr : &*it;
}

FontEntry FontTable::family(int number) const
{
    // An entry with an empty name counts as missing. A font given only as \f3; therefore falls
    // through to the default font's entry, then to m_first, which is an empty FontEntry when no
    // entry had a name.
    for (const FontEntry *entry : {find(number), find(m_defaultFont)}) {
        if (entry && !entry->name.isEmpty())
            return *entry;
    }
    return m_first;
}

void ColourTable::setComponent(int component, int value)
{
    // Clamping puts every given value in 0..255, so -1 still means only a component that was not
    // given.
    m_component[component] = std::clamp(value, 0, 255);
}

void ColourTable::commit()
{
    // Past kMaxColours entries are dropped, but the components are still reset below, so they do
    // not carry into a later entry.
    if (m_colours.size() < size_t(kMaxColours)) {
        // An entry with no component, as in the usual leading ';', is the automatic colour and
        // stays empty. Otherwise missing components count as 0, so \red255; gives (255, 0, 0).
        if (m_component[0] < 0 && m_component[1] < 0 && m_component[2] < 0)
            m_colours.emplace_back(std::nullopt);
        else
            m_colours.emplace_back(QColor(std::max(m_component[0], 0), std::max(m_component[1], 0),
                                          std::max(m_component[2], 0)));
    }
    m_component[0] = m_component[1] = m_component[2] = -1;
}

void ColourTable::finish()
{
    // Only components still set after the last ';' make an entry, so a table that ends in ';'
    // gains nothing here.
    if (m_component[0] >= 0 || m_component[1] >= 0 || m_component[2] >= 0)
        commit();
}

std::optional<QColor> ColourTable::colour(int index) const
{
    // Index 0 and negative indexes give nothing, as do indexes past the table. An entry read as
    // automatic also gives nothing.
    if (index <= 0 || size_t(index) >= m_colours.size())
        return std::nullopt;
    return m_colours[size_t(index)];
}

void ListTables::beginList()
{
    // Past kMaxLists, m_inList turns false, so the new list's id and levels are ignored instead of
    // landing on the last kept list.
    m_inList = m_lists.size() < size_t(kMaxLists);
    if (m_inList)
        m_lists.emplace_back();
}

void ListTables::beginLevel()
{
    // Levels past kMaxListLevels are not added, and currentLevel still returns the last level that
    // was added.
    if (m_inList && m_lists.back().levels.size() < size_t(kMaxListLevels))
        m_lists.back().levels.emplace_back();
}

ListTables::Level *ListTables::currentLevel()
{
    // Null before any list or level opens, and while the open list is one dropped for the cap.
    if (!m_inList || m_lists.empty() || m_lists.back().levels.empty())
        return nullptr;
    return &m_lists.back().levels.back();
}

void ListTables::setLevelFormat(int levelNfc)
{
    if (Level *level = currentLevel())
        level->format = levelNfc;
}

void ListTables::setLevelStart(int start)
{
    // A start outside 0..1000000 is clamped, so \levelstartat-5 stores 0.
    if (Level *level = currentLevel())
        level->start = std::clamp(start, 0, 1000000);
}

void ListTables::setListId(int id)
{
    if (m_inList)
        m_lists.back().id = id;
}

void ListTables::setLevelText(const QString &levelText)
{
    Level *level = currentLevel();
    if (!level)
        return;
    // The first character is the text's length; a ';' ends the group, and
    // is text when the length counts it.
    QString text = levelText;
    if (!text.isEmpty()) {
        // Traced: a first unit of value 2 followed by \x00, '.', ';' keeps \x00 and '.', the
        // level-0 placeholder and its dot. When the length reaches the remaining size, only a
        // trailing ';' is chopped.
        const int length = text.at(0).unicode();
        text.remove(0, 1);
        if (length < text.size())
            text.truncate(length);
        else if (text.endsWith(u';'))
            text.chop(1);
    }
    level->text = text;
}

void ListTables::addOverride(int number)
{
    // The \ls number maps to the \listid last given to setOverrideListId, or 0 if none was given
    // since beginOverride. A repeated number replaces its mapping, and at kMaxListOverrides no
    // further number is added.
    if (m_overrides.size() < kMaxListOverrides)
        m_overrides.insert(number, m_overrideListId);
}

int ListTables::addPn(const PnDefinition &pn)
{
    // Only the last definition is compared, so an equal definition after a different one gets a
    // new index. The result is always the index of the last entry.
    if (m_pns.empty() || !(m_pns.back() == pn))
        m_pns.push_back(pn);
    return int(m_pns.size()) - 1;
}

QString numberAffix(QString text)
{
    // Control characters go first, then the rest is cut to 16 UTF-16 units.
    return withoutControls(std::move(text)).left(16);
}

static void setBullet(ListMembership &membership, QChar glyph)
{
    const BulletGlyph &bullet = bulletGlyphOf(glyph);
    membership.style = bullet.style;
    membership.bullet = QChar(bullet.text);
}

// Guesses a list from its label alone ("1.", "a)", "•").
static std::optional<ListMembership> listFromLabel(const QString &label)
{
    const QString text = label.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    ListMembership membership;
    membership.kind = ListMembership::Kind::LabelOnly;
    qsizetype first = 0; // a number may follow a prefix: "(1)"
    // Up to three leading characters that are not letters or digits form the prefix.
    while (first < text.size() && first < 3 && !text.at(first).isLetterOrNumber())
        ++first;
    qsizetype digits = first;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    // A run of 1 to 9 digits makes a decimal list, so "(12)" gives prefix "(", start 12 and suffix
    // ")". Longer runs fall through, which keeps toInt within int.
    if (digits > first && digits - first <= 9) {
        membership.numbered = true;
        membership.style = QTextListFormat::ListDecimal;
        membership.start = text.mid(first, digits - first).toInt();
        membership.prefix = text.left(first);
        membership.suffix = text.mid(digits);
        return membership;
    }
    // Otherwise one ASCII letter followed by a character that is neither letter nor digit makes an
    // alphabetic list: "b)" gives lower alpha, start 2, suffix ")". A prefixed letter such as
    // "(a)" does not match here and becomes a bullet from its '('.
    if (text.size() >= 2 && text.at(0).isLetter() && text.at(0).unicode() < 128 && !text.at(1).isLetterOrNumber()) {
        membership.numbered = true;
        membership.style = text.at(0).isLower() ? QTextListFormat::ListLowerAlpha : QTextListFormat::ListUpperAlpha;
        membership.start = text.at(0).toLower().unicode() - u'a' + 1;
        membership.suffix = text.mid(1);
        return membership;
    }
    // Anything else is a bullet chosen by its first character.
    setBullet(membership, text.at(0));
    return membership;
}

static std::optional<int> romanValue(const QString &text)
{
    int value = 0;
    int previous = 0;
    // Read right to left, a numeral smaller than the largest one seen so far is subtracted. "xiv"
    // runs 5, then 4, then 14. Non-canonical forms are taken too: "iiv" gives 3.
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
    // A character outside the seven numerals, or a total of 0 or less, gives nothing.
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

// The number a list label shows ("3.", "(c)", "iv)"), read in the list's
// own numbering, between its prefix and suffix when the label has them;
// where a list stands when it was interrupted.
static std::optional<int> labelNumber(const QString &label, QTextListFormat::Style style,
                                      const QString &prefix, const QString &suffix)
{
    const QString text = withoutControls(label).trimmed();
    QString token;
    // When the label holds both affixes with something between them, that middle is the token:
    // prefix "(", suffix ")" and label "(c)" give "c". Empty affixes always match, so the whole
    // trimmed label becomes the token.
    if (text.size() > prefix.size() + suffix.size() && text.startsWith(prefix) && text.endsWith(suffix)) {
        token = text.mid(prefix.size(), text.size() - prefix.size() - suffix.size());
    } else {
        // Otherwise the token is the run of letters and digits after up to three other leading
        // characters, so "iv)" gives "iv".
        qsizetype first = 0;
        while (first < text.size() && first < 3 && !text.at(first).isLetterOrNumber())
            ++first;
        qsizetype end = first;
        while (end < text.size() && text.at(end).isLetterOrNumber())
            ++end;
        token = text.mid(first, end - first);
    }
    // Tokens over 9 units give nothing, which keeps toInt within int.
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
        // Only a single ASCII letter counts: "c" gives 3, while "aa" gives nothing.
        const char16_t letter = token.at(0).toLower().unicode();
        if (token.size() != 1 || letter < u'a' || letter > u'z')
            return std::nullopt;
        return letter - u'a' + 1;
    }
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        return romanValue(token);
    // Bullets and any other style have no number.
    default:
        return std::nullopt;
    }
}

std::optional<ListMembership> ListTables::listMembership(const ParaState &para, const QString &label) const
{
    // \ls0 is a list where the override table has one (OpenOffice's first).
    if (para.listOverride > 0 || (para.listOverride == 0 && m_overrides.contains(0))) {
        const auto override = m_overrides.constFind(para.listOverride);
        const List *definition = nullptr;
        if (override != m_overrides.cend()) {
            // The first list in table order whose \listid matches the override's is the
            // definition.
            const auto found = std::find_if(m_lists.cbegin(), m_lists.cend(),
                                            [&](const List &list) { return list.id == *override; });
            definition = found == m_lists.cend() ? nullptr : &*found;
        }
        // An unknown override or list, or a level past the definition's levels, leaves the label
        // to decide below.
        if (definition && size_t(para.listLevel) < definition->levels.size()) {
            const Level &level = definition->levels[size_t(para.listLevel)];
            // A level formatted as none means the paragraph is in no list, whatever its label
            // says.
            if (level.format == kLevelNfcNone)
                return std::nullopt;
            ListMembership membership;
            membership.kind = ListMembership::Kind::WordList;
            membership.id = para.listOverride;
            membership.level = para.listLevel;
            membership.start = level.start;
            if (level.format == kLevelNfcBullet) {
                // A bullet level uses the first non-blank character of its level text. With none,
                // the membership keeps its default disc style.
                const QString bullet = level.text.trimmed();
                if (!bullet.isEmpty())
                    setBullet(membership, bullet.at(0));
            } else {
                membership.numbered = true;
                membership.style = styleOfLevelNfc(level.format);
                // \'00 to \'08 stand for the levels' numbers.
                qsizetype first = -1, last = -1;
                // Placeholders are units below 10. The prefix is what comes before the first and
                // the suffix what follows the last, so "(", \x00, ")" gives "(" and ")". Text
                // between the placeholders of several levels is not kept.
                for (qsizetype i = 0; i < level.text.size(); ++i) {
                    if (level.text.at(i).unicode() < 10) {
                        if (first < 0)
                            first = i;
                        last = i;
                    }
                }
                if (first >= 0) {
                    membership.prefix = level.text.left(first);
                    membership.suffix = level.text.mid(last + 1);
                } else {
                    // A numbered level text with no placeholder gets "." as its suffix.
                    membership.suffix = u"."_s;
                }
            }
            // The label's number, when it has one, says where a restarted list stands.
            if (const std::optional<int> number
                = labelNumber(label, membership.style, numberAffix(membership.prefix), numberAffix(membership.suffix));
                number && membership.numbered)
                membership.start = *number;
            return membership;
        }
        // With no usable definition the list is guessed from the label, but it is keyed to the \ls
        // and \ilvl, so those paragraphs still form one list.
        if (auto membership = listFromLabel(label)) {
            membership->kind = ListMembership::Kind::WordList;
            membership->id = para.listOverride;
            membership->level = para.listLevel;
            return membership;
        }
        return std::nullopt;
    }
    // Only a \pn index that addPn gave is used; any other value falls through to the label.
    if (para.pn >= 0 && size_t(para.pn) < m_pns.size()) {
        const PnDefinition &pn = m_pns[size_t(para.pn)];
        ListMembership membership;
        membership.kind = ListMembership::Kind::Pn;
        membership.level = pn.level;
        membership.style = pn.style;
        membership.numbered = pn.numbered;
        membership.start = pn.start;
        // A numbered \pn keeps its text before and after as affixes. The label's number, when it
        // can be read, replaces the \pnstart value.
        if (pn.numbered) {
            membership.prefix = pn.before;
            membership.suffix = pn.after;
            if (const std::optional<int> number
                = labelNumber(label, membership.style, numberAffix(pn.before), numberAffix(pn.after)))
                membership.start = *number;
        } else if (!pn.before.trimmed().isEmpty()) {
            // A bullet \pn takes its glyph from the first non-blank character of the text before
            // it.
            setBullet(membership, pn.before.trimmed().at(0));
        }
        return membership;
    }
    // With neither \ls nor \pn, the label alone decides, and a blank label gives no list.
    return listFromLabel(label);
}

} // namespace fusato::rtf
