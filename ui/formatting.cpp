#include "formatting.h"

#include "completingcombobox.h"
#include "integertext.h"
#include "textmodel.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include <algorithm>

namespace fusato {

using namespace Qt::StringLiterals;

// The rich edit control's own limit on character heights.
static constexpr int kLargestPointSize = 1638;

static QString fontSizeOutOfRangeMessage(const QString &text)
{
    return u"''"_s + text + u"'' n'est pas une taille valide : elle doit être comprise entre 1 et %1"_s.arg(kLargestPointSize);
}

Outcome ApplyFontSize(const QComboBox &sizeBox, QTextEdit &editor)
{
    const QString text = sizeBox.currentText();
    const std::optional<qint32> size = parseInteger(text);
    if (!size)
        return {notAnIntegerMessage(text)};
    // A size no font can have would be written into the template as is; nor
    // is a size the user did not type put in its place, since typing goes
    // through every prefix: each keystroke that leaves one is told, as for a
    // text that is no number.
    if (*size < 1 || *size > kLargestPointSize)
        return {fontSizeOutOfRangeMessage(text)};
    QTextCharFormat format;
    format.setFontPointSize(*size);
    editor.mergeCurrentCharFormat(format);
    return {};
}

QStringList fontFamilyNames(const QStringList &families)
{
    QStringList names;
    names.reserve(families.size());
    for (const QString &family : families) {
        // Qt names a family that several foundries make "Family [Foundry]",
        // a name no other program knows.
        const qsizetype foundry = family.endsWith(u']') ? family.lastIndexOf(u" ["_s) : -1;
        names.append(foundry > 0 ? family.left(foundry) : family);
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    const auto sameFamily = [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) == 0;
    };
    names.erase(std::unique(names.begin(), names.end(), sameFamily), names.end());
    return names;
}

void FillFontList(CompletingComboBox &fontBox)
{
    fontBox.clear();
    fontBox.addItems(fontFamilyNames(QFontDatabase::families()));
    fontBox.setTextSilently(u"Arial"_s);
}

void applyFontName(QTextEdit &editor, const QString &name)
{
    QTextCharFormat format;
    format.setFontFamilies({name.left(kMaxFontNameLength)});
    editor.mergeCurrentCharFormat(format);
}

static QTextCharFormat reportedCharFormat(const QTextEdit &editor)
{
    const QTextCursor cursor = editor.textCursor();
    if (!cursor.hasSelection())
        return editor.currentCharFormat();
    // A cursor reports the character before it: put it after the first one.
    QTextCursor first(editor.document());
    first.setPosition(cursor.selectionStart() + 1);
    return first.charFormat();
}

CharStyles reportedCharStyles(const QTextEdit &editor)
{
    const QTextCharFormat format = reportedCharFormat(editor);
    CharStyles styles;
    styles.setFlag(CharStyle::Bold, format.fontWeight() >= QFont::Bold);
    styles.setFlag(CharStyle::Italic, format.fontItalic());
    styles.setFlag(CharStyle::Underline, format.fontUnderline());
    styles.setFlag(CharStyle::StrikeOut, format.fontStrikeOut());
    return styles;
}

void toggleCharStyle(QTextEdit &editor, CharStyle style)
{
    const CharStyles styles = reportedCharStyles(editor) ^ style;
    QTextCharFormat format;
    format.setFontWeight(styles.testFlag(CharStyle::Bold) ? QFont::Bold : QFont::Normal);
    format.setFontItalic(styles.testFlag(CharStyle::Italic));
    format.setFontUnderline(styles.testFlag(CharStyle::Underline));
    format.setFontStrikeOut(styles.testFlag(CharStyle::StrikeOut));
    editor.mergeCurrentCharFormat(format);
}

static QTextBlock firstSelectedBlock(const QTextEdit &editor)
{
    return editor.document()->findBlock(editor.textCursor().selectionStart());
}

// The paragraphs that the selection touches, or the caret's paragraph.
static QList<QTextBlock> selectedBlocks(const QTextEdit &editor)
{
    const QTextCursor cursor = editor.textCursor();
    QTextBlock block = editor.document()->findBlock(cursor.selectionStart());
    const QTextBlock last = editor.document()->findBlock(cursor.selectionEnd());
    QList<QTextBlock> blocks;
    for (; block.isValid(); block = block.next()) {
        blocks.append(block);
        if (block == last)
            break;
    }
    return blocks;
}

bool reportedBullets(const QTextEdit &editor)
{
    const QTextList *list = firstSelectedBlock(editor).textList();
    if (!list)
        return false;
    const QTextListFormat::Style style = list->format().style();
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
           || style == QTextListFormat::ListSquare;
}

void toggleBullets(QTextEdit &editor)
{
    const QList<QTextBlock> blocks = selectedBlocks(editor);
    if (blocks.isEmpty())
        return;
    QList<ParagraphIndents> indents;
    for (const QTextBlock &block : blocks)
        indents.append(paragraphIndents(block));

    QTextCursor cursor = editor.textCursor();
    cursor.beginEditBlock();
    const bool numbered = blocks.first().textList() != nullptr;
    if (!numbered) {
        if (-indents.first().firstLine < kBulletHangingIndent) {
            for (ParagraphIndents &i : indents) {
                const int firstLineStart = i.left + i.firstLine;
                i.left = firstLineStart + kBulletHangingIndent;
                i.firstLine = -kBulletHangingIndent;
            }
        }
        QTextListFormat listFormat;
        listFormat.setStyle(QTextListFormat::ListDisc);
        listFormat.setIndent(0);
        listFormat.setProperty(ListLevel, 0);
        cursor.createList(listFormat);
    } else {
        for (ParagraphIndents &i : indents) {
            i.left += i.firstLine;
            i.firstLine = 0;
        }
    }
    for (qsizetype k = 0; k < blocks.size(); ++k) {
        const QTextBlock &block = blocks.at(k);
        QTextBlockFormat format = block.blockFormat();
        if (numbered)
            format.setObjectIndex(-1);
        setParagraphIndents(format, indents.at(k), !numbered);
        QTextCursor blockCursor(block);
        blockCursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
}

Qt::Alignment reportedAlignment(const QTextEdit &editor)
{
    const Qt::Alignment alignment = firstSelectedBlock(editor).blockFormat().alignment()
                                    & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    if (alignment & (Qt::AlignRight | Qt::AlignTrailing))
        return Qt::AlignRight;
    if (alignment & Qt::AlignJustify)
        return {};
    return Qt::AlignLeft;
}

void setParagraphAlignment(QTextEdit &editor, Qt::Alignment alignment)
{
    editor.setAlignment(alignment);
}

} // namespace fusato
