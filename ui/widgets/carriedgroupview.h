#pragma once

#include <QObject>
#include <QRectF>
#include <QString>
#include <QTextCharFormat>
#include <QTextObjectInterface>

class QTextDocument;
class QTextEdit;

namespace fusato {

// How the editors show the groups that the document model only carries
// (textmodel.h), so that none is deleted unseen: a text box as a thin frame
// around its text, wrapped to a width of its own; a footnote or an endnote
// as its mark, raised when its run is; anything else, and a note without a
// mark, as a small grey mark.
// Hidden text, another kind of object, still shows nothing.
class CarriedGroupView : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit CarriedGroupView(QObject *parent = nullptr);

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;
};

// Has the document's layout show its carried groups, once for each layout:
// an editor's own document, and every document an editor is given.
void showCarriedGroups(QTextDocument *document);

// The carried group drawn under a point of an editor's viewport, and where
// it is drawn there.
struct CarriedGroupHit
{
    QTextCharFormat format; // invalid: none there
    QRectF rect;
    explicit operator bool() const { return format.isValid(); }
};
CarriedGroupHit carriedGroupAt(const QTextEdit &editor, QPointF viewportPoint);

// What a tooltip says of a carried group: a note's text after its mark;
// nothing for the others, whose text shows.
QString carriedGroupToolTip(const QTextCharFormat &format);

} // namespace fusato
