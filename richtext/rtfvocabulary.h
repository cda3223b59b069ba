#pragma once

// What the RTF reader and writer both encode, in one place: code page 1252,
// the list number formats, the bullet glyphs and the picture signatures.
// The settings file and plain-text decoders use the code page too.

#include <QByteArrayView>
#include <QString>
#include <QTextListFormat>

#include <string_view>

namespace fusato {

// --- Code page 1252 ---------------------------------------------------------
// Built in rather than asked of ICU: loading ICU's converters would cost every
// start of the program. Its five unassigned bytes stand for the C1 controls,
// as Windows and ICU have them, so that every byte decodes and encodes back.

QChar windows1252Char(uchar byte);
// The byte for a character, or -1 when code page 1252 has none.
int windows1252Byte(char16_t c);
QString decodeWindows1252(QByteArrayView bytes);

// --- List number formats ----------------------------------------------------

bool isBulletStyle(QTextListFormat::Style style);
bool isNumberStyle(QTextListFormat::Style style);

// Word's list table numbers its formats (\levelnfcN); 23 is a bullet and 255
// no label at all.
inline constexpr int kLevelNfcBullet = 23;
inline constexpr int kLevelNfcNone = 255;
QTextListFormat::Style styleOfLevelNfc(int levelNfc);
int levelNfcOfStyle(QTextListFormat::Style style);

// The older paragraph numbering (\pndec, \pnlcltr, ...): the keyword of a
// number style, and the style of a keyword ("pndec"), or ListStyleUndefined.
std::string_view pnKeywordOfStyle(QTextListFormat::Style style);
QTextListFormat::Style styleOfPnKeyword(std::string_view keyword);

// A number as a list label shows it in a style: "4", "d", "IV".
QString listNumberText(QTextListFormat::Style style, int number);

// --- Bullet glyphs ----------------------------------------------------------
// Bullets are written the way Word writes its default ones: a glyph of a
// symbol font, or a plain "o" in Courier New.

struct BulletGlyph
{
    QLatin1StringView font;
    bool symbolFont;     // \fcharset2: the byte is the glyph
    char byte;           // the glyph's byte in the font, as the rich edit control writes it
    char16_t codePoint;  // the same glyph as Word's list table writes it (\uN)
};
const BulletGlyph &bulletGlyph(QTextListFormat::Style style);
// The bullet style that a glyph stands for, from any of the usual fonts.
QTextListFormat::Style bulletStyleOf(QChar glyph);

// --- Picture signatures -----------------------------------------------------

enum class PictureSignature { Unknown, Png, Jpeg, Wmf, PlaceableWmf, Emf, Bmp };
PictureSignature pictureSignature(QByteArrayView bytes);

} // namespace fusato
