/*
 * Scans RTF bytes with the rtf tokenizer for what the writer needs to write back carried groups:
 * the font, colour and list numbers they name, whether their braces balance, and which document
 * groups go in the header rather than the body. It also reads a document's carried file tables
 * back from its root frame. Each scan hands a \bin word to tokens.binary, so the data that follows
 * is stepped over rather than read as tokens.
 */
#include "carriedgroups.h"

#include "rtftokenizer.h"
#include "textmodel.h"

#include <QTextDocument>
#include <QTextFrame>

#include <string_view>

using namespace std::string_view_literals;

namespace fusato {

namespace {

// The words whose parameter is a number in one of the file's tables.
constexpr std::string_view kFontWords[] = {"f"sv, "af"sv, "pnf"sv};
constexpr std::string_view kColourWords[] = {
    "cf"sv, "cb"sv, "highlight"sv, "chcbpat"sv, "chcfpat"sv, "cbpat"sv, "cfpat"sv, "brdrcf"sv, "ulc"sv,
    "clcbpat"sv, "clcfpat"sv, "clcbpatraw"sv, "clcfpatraw"sv, "trcbpat"sv, "trcfpat"sv, "pncf"sv,
};

// A linear search, since each word list is short.
bool isOneOf(std::string_view word, const auto &words)
{
    for (std::string_view w : words) {
        if (w == word)
            return true;
    }
    return false;
}

} // namespace

void addReferences(QByteArrayView rtf, CarriedReferences &references)
{
    rtf::Tokenizer tokens(rtf, 0);
    for (rtf::Token token = tokens.next(); token.type != rtf::Token::Type::End; token = tokens.next()) {
        // A word without a number names no table entry, so "\f" alone adds nothing.
        if (token.type != rtf::Token::Type::Word || !token.hasParameter)
            continue;
        const std::string_view word = token.text;
        // The \bin data is stepped over, so bytes inside it that look like "\cf3" are never
        // counted.
        if (word == "bin"sv)
            tokens.binary(token);
        else if (isOneOf(word, kFontWords))
            references.fonts.insert(token.parameter);
        else if (isOneOf(word, kColourWords))
            references.colours.insert(token.parameter);
        else if (word == "ls"sv)
            references.lists.insert(token.parameter);
        else if (word == "listid"sv)
            references.listIds.insert(token.parameter);
    }
}

bool isBalancedRtf(QByteArrayView rtf)
{
    rtf::Tokenizer tokens(rtf, 0);
    // The number of groups open so far: "{a}}" fails at its second closing brace, and "{{a}" fails
    // at the end, with depth 1.
    int depth = 0;
    for (rtf::Token token = tokens.next(); token.type != rtf::Token::Type::End; token = tokens.next()) {
        if (token.type == rtf::Token::Type::GroupStart) {
            ++depth;
        } else if (token.type == rtf::Token::Type::GroupEnd) {
            if (--depth < 0)
                return false;
        } else if (token.type == rtf::Token::Type::Word && token.text == "bin"sv) {
            // A negative length counts as zero; the check fails unless binary returns exactly that
            // many bytes.
            const qsizetype wanted = std::max(token.parameter, 0);
            if (tokens.binary(token).size() != wanted)
                return false;
        }
    }
    return depth == 0;
}

DocumentParts splitDocumentGroups(QByteArrayView groups)
{
    DocumentParts parts;
    rtf::Tokenizer tokens(groups, 0);
    for (rtf::Token token = tokens.next(); token.type != rtf::Token::Type::End; token = tokens.next()) {
        if (token.type != rtf::Token::Type::GroupStart) {
            if (token.type == rtf::Token::Type::Word && token.text == "bin"sv)
                tokens.binary(token);
            // Bytes outside any group go to the body as they stand, from the token's offset up to
            // where the tokenizer has got to.
            parts.body.append(groups.sliced(token.offset, tokens.position() - token.offset));
            continue;
        }
        // The group's first word, after \*, says where it goes.
        rtf::Token first = tokens.next();
        // In "{\*\pgdsctbl ...}" the destination mark comes first, so the word after it decides.
        if (first.type == rtf::Token::Type::Symbol && first.text == "*"sv)
            first = tokens.next();
        const bool header = first.type == rtf::Token::Type::Word && (first.text == "stylesheet"sv || first.text == "pgdsctbl"sv);
        // An empty group "{}" is already closed by this token and is copied whole.
        if (first.type != rtf::Token::Type::GroupEnd) {
            // The nested group and its closing brace are consumed first, so that the skip below
            // ends the outer group.
            if (first.type == rtf::Token::Type::GroupStart) { // a group inside, before any word
                tokens.skipGroup();
                tokens.next();
            }
            tokens.skipGroup();
            tokens.next(); // the closing brace
        }
        (header ? parts.header : parts.body).append(groups.sliced(token.offset, tokens.position() - token.offset));
    }
    return parts;
}

std::optional<FileTables> carriedTables(const QTextDocument &document)
{
    // The reader kept the tables as this property of the root frame; a document without it, or
    // with a value of another type, gives none.
    const QVariant tables = document.rootFrame()->frameFormat().property(CarriedTables);
    if (!tables.canConvert<fusato::FileTables>())
        return std::nullopt;
    return tables.value<fusato::FileTables>();
}

} // namespace fusato
