#include "testcarriedgroups.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace fusato::test {

QTextCharFormat carriedFormat(const Carried &group, const QTextCharFormat &run)
{
    QTextCharFormat format = run;
    format.setObjectType(CarriedGroupObject);
    format.setProperty(CarriedGroup, group.rtf);
    format.setProperty(CarriedKind, int(group.kind));
    format.setProperty(CarriedText, group.text);
    if (group.kind == CarriedGroupKind::Footnote || group.kind == CarriedGroupKind::Endnote)
        format.setProperty(CarriedMark, group.mark);
    return format;
}

void insertCarried(QTextCursor &cursor, const Carried &group, const QTextCharFormat &run)
{
    const QTextCharFormat previous = cursor.charFormat();
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), carriedFormat(group, run));
    cursor.setCharFormat(previous);
}

QList<QTextCharFormat> carriedFormats(const QTextDocument &document)
{
    QList<QTextCharFormat> formats;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.objectType() == CarriedGroupObject) {
                for (int i = 0; i < it.fragment().length(); ++i)
                    formats.append(format);
            }
        }
    }
    return formats;
}

} // namespace fusato::test
