#pragma once

// The text of a carried RTF group (a text box, a footnote, a header) as a
// reader would show it, each character with the bytes it came from, so that
// text can be replaced in the bytes themselves: the merge fills in the
// placeholders of what the document model only carries.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace fusato {

struct RtfTextUnit
{
    qsizetype begin = 0; // the bytes of the character: its escape, its \u with the fallback
    qsizetype end = 0;
    bool afterWord = false;    // it follows a control word that no blank ends
    quint8 unicodeSkip = 1;    // \uc where it stands
};

struct RtfGroupText
{
    // Paragraph, line, cell and section breaks, and the start and end of
    // each destination that holds text, are U+2029; a footnote's mark is
    // U+FFFC. Destinations of data (font and style tables, pictures, shape
    // properties, field instructions) hold no text.
    QString text;
    QList<RtfTextUnit> units; // one per UTF-16 unit of text
};

// Reads the text of RTF bytes, which may be a group, several, or a part of
// one (unbalanced braces are taken as they come). Text in bytes above 0x7F
// and \'xx escapes is read as code page 1252, the one the writer writes.
RtfGroupText rtfGroupText(QByteArrayView rtf);

struct RtfTextReplacement
{
    qsizetype position = 0; // in RtfGroupText::text
    qsizetype length = 0;
    QString text;
};

// The bytes with spans of their text replaced, the replacements in order and
// without overlaps: the bytes of a span's first character give way to the
// new text, escaped as the RTF writer escapes body text, and those of its
// other characters are dropped, whatever stands between them (formatting,
// groups) being kept. The new text thus takes the format of the span's
// first character, as a merged value does in the body.
QByteArray replaceRtfText(QByteArrayView rtf, const RtfGroupText &text, const QList<RtfTextReplacement> &replacements);

} // namespace fusato
