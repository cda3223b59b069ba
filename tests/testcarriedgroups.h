#pragma once

#include "textmodel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextCharFormat>

class QTextCursor;
class QTextDocument;

namespace fusato::test {

// A group that the document model has no place for, as the RTF reader
// carries it: one object character with the group's bytes and text.
struct Carried
{
    CarriedGroupKind kind = CarriedGroupKind::Other;
    QByteArray rtf;
    QString text;
    QString mark; // a footnote's or an endnote's
};

// The object's format over the run's own (a footnote mark may be raised).
QTextCharFormat carriedFormat(const Carried &group, const QTextCharFormat &run = {});
void insertCarried(QTextCursor &cursor, const Carried &group, const QTextCharFormat &run = {});
// The formats of a document's carried objects, in the document's order.
QList<QTextCharFormat> carriedFormats(const QTextDocument &document);

} // namespace fusato::test
