#pragma once

#include "outcome.h"

#include <QString>
#include <QStringList>
#include <QFlags>
#include <Qt>

class QComboBox;
class QTextEdit;

namespace fusato {

class CompletingComboBox;

// Font names are applied with at most this many characters.
inline constexpr int kMaxFontNameLength = 31;
// The hanging indent that bullets get, in twips (10 points).
inline constexpr int kBulletHangingIndent = 200;

// Sets the size box's whole-number text as the point size of the editor's
// selection (of the insertion point when nothing is selected). Fails with the
// integer conversion message when the text is no whole number, and with
// "''%s'' n'est pas une taille valide : elle doit être comprise entre 1 et
// 1638" when no font can have that size; nothing changes then.
Outcome ApplyFontSize(const QComboBox &sizeBox, QTextEdit &editor);

// The font families, each once and by the name other programs know it by
// (without the foundry that Qt adds in brackets), sorted without regard to
// case.
QStringList fontFamilyNames(const QStringList &families);

// Fills the font box with the system's font families (fontFamilyNames) and
// shows "Arial" without choosing an entry.
void FillFontList(CompletingComboBox &fontBox);

// Sets the font name, cut to kMaxFontNameLength characters, on the selection.
void applyFontName(QTextEdit &editor, const QString &name);

enum class CharStyle { Bold = 0x1, Italic = 0x2, Underline = 0x4, StrikeOut = 0x8 };
Q_DECLARE_FLAGS(CharStyles, CharStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(CharStyles)

// The four style flags as the editor reports them: those of the first
// selected character, or of the insertion point without a selection.
CharStyles reportedCharStyles(const QTextEdit &editor);

// Turns one flag over, from the reported flags, and writes all four back to
// the whole selection.
void toggleCharStyle(QTextEdit &editor, CharStyle style);

// Whether the first selected paragraph has numbering, and that numbering is
// bullets.
bool reportedBullets(const QTextEdit &editor);

// Without numbering: widens a hanging indent below 10 points to 10 points and
// gives the selected paragraphs bullets. With numbering: sets the hanging
// indent to 0 and removes the numbering.
void toggleBullets(QTextEdit &editor);

// Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight as reported for the first
// selected paragraph; 0 for justified text.
Qt::Alignment reportedAlignment(const QTextEdit &editor);
void setParagraphAlignment(QTextEdit &editor, Qt::Alignment alignment);

} // namespace fusato
