#pragma once

// What the writer needs to write back the groups that the reader carried
// (textmodel.h): the tables of the file they came from, and what their
// bytes refer to in them.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QString>

#include <optional>

class QTextDocument;

namespace fusato {

// A font entry of the file, as its font table gave it.
struct CarriedFont
{
    QString name;
    QFont::StyleHint family = QFont::AnyStyle;
    int charset = -1;  // \fcharset; -1: none given
    int codePage = 0;  // \cpg, or the file's \ansicpg for a font without \fcharset; 0: none
    friend bool operator==(const CarriedFont &, const CarriedFont &) = default;
};

// The tables that carried bytes refer to, kept by the reader.
struct FileTables
{
    QMap<int, CarriedFont> fonts;          // by \fN
    int defaultFont = -1;                  // \deff, which \plain goes back to
    QList<std::optional<QColor>> colours;  // by index; none: automatic
    QList<QByteArray> lists;               // the {\list ...} groups, as read
    QList<QByteArray> overrides;           // the {\listoverride ...} groups, as read
    friend bool operator==(const FileTables &, const FileTables &) = default;
};

// The fonts, colours and lists that RTF bytes name.
struct CarriedReferences
{
    QSet<int> fonts;     // \f, \af, ...
    QSet<int> colours;   // \cf, \cb, \highlight, \brdrcf, \clcbpat, ...
    QSet<int> lists;     // \ls
    QSet<int> listIds;   // \listid
};
void addReferences(QByteArrayView rtf, CarriedReferences &references);

// Whether bytes are a sequence of whole groups (and control words), so that
// written back they leave the document's braces balanced; \bin data and
// escaped braces are stepped over.
bool isBalancedRtf(QByteArrayView rtf);

// The groups of DocumentGroups that belong in the header, among the tables
// (the style sheet, the page style table), and the rest, which goes at the
// start of the body (page and section properties, headers, footers).
struct DocumentParts
{
    QByteArray header;
    QByteArray body;
};
DocumentParts splitDocumentGroups(QByteArrayView groups);

// The document's carried tables, or none.
std::optional<FileTables> carriedTables(const QTextDocument &document);

} // namespace fusato

Q_DECLARE_METATYPE(fusato::FileTables)
