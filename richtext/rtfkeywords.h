#pragma once

// The RTF reader's one table of control words. A word that sets a field of
// the reading state is one row that names the field; every other word names
// the command that the reader carries out.

#include "rtfstate.h"

#include <string_view>

namespace fusato::rtf {

// What a row's setter may change: the current group, and the definitions
// being built outside the groups.
struct StateParts
{
    GroupState &group;
    RowDefinition &row;
    PictureState &picture;
    PnDefinition &pn;
};

struct Keyword;
using Setter = void (*)(StateParts &parts, const Keyword &row, int parameter, bool hasParameter);

// Where a word counts. Words that set the reader's own state rather than
// the group's count only where they belong: never inside a picture's data
// or a field's code.
enum class Scope : quint8 { Anywhere, Body, ColourTable, FontTable, ListTable, Picture, PnDefinition };

enum class Command : quint8 {
    None,
    // header and its tables
    CodePage, DocumentCodePage, DefaultFont, Font, FontCharset, FontCodePage, FontFamily, Colour,
    OverrideEntry, ListNumber, ListId, ListLevel, List, LevelNumberFormat, LevelStartAt,
    // destinations
    SkipDestination, Open, Picture, Transparent, FieldInstruction,
    // groups carried as they came, and the words kept with them
    CarryInline, CarryDocument, ShapePart, Endnote, PageProperty,
    // characters
    Plain, Unicode, Character, Tab, Line, FootnoteMark,
    // paragraphs
    Pard, Paragraph, Section, Page, TabStop, BarTab,
    // tables
    Cell, Row, NestedCell, NestedRow,
    // pictures
    Binary,
};

struct Keyword
{
    std::string_view name;
    Setter set = nullptr;      // sets a field; Command::None then
    Command command = Command::None;
    Scope scope = Scope::Anywhere;
    int value = 0;             // the value a setter stores, or what the command needs
    bool destination = false;  // may follow \* (an ignorable destination)
};

// The row of a control word, or nullptr when the reader does not know it.
const Keyword *findKeyword(std::string_view name);

} // namespace fusato::rtf
