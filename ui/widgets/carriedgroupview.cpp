#include "carriedgroupview.h"

#include "carriednotes.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace fusato {

namespace {

constexpr qreal kFrame = 1;
constexpr qreal kPadding = 3;

// The run's font over the document's, upright: the box's text and the mark
// are drawn in the editor's font unless their run has its own.
QFont fontOf(const QTextDocument &document, const QTextFormat &format)
{
    QTextCharFormat upright = format.toCharFormat();
    upright.setVerticalAlignment(QTextCharFormat::AlignNormal);
    return upright.font().resolve(document.defaultFont());
}

bool raised(const QTextFormat &format)
{
    return format.toCharFormat().verticalAlignment() == QTextCharFormat::AlignSuperScript;
}

// Raised text at two thirds of its size, as Word and the HTML draw it.
QFont markFont(const QTextDocument &document, const QTextFormat &format)
{
    QFont font = fontOf(document, format);
    if (raised(format)) {
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * 2 / 3);
        else if (font.pixelSize() > 0)
            font.setPixelSize(qMax(1, font.pixelSize() * 2 / 3));
    }
    return font;
}

// A text box's paragraphs laid out in its frame: as wide as its longest
// line, up to a share of the page, so that a long address wraps rather than
// push the rest of its line out of sight.
struct BoxLayout
{
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    QSizeF size; // the frame's
};

BoxLayout layOutBox(const QTextDocument &document, const QTextFormat &format)
{
    const QFont font = fontOf(document, format);
    const QFontMetricsF metrics(font);
    const QStringList texts = format.stringProperty(CarriedText).split(u'\n');
    qreal natural = 0;
    for (const QString &text : texts)
        natural = qMax(natural, metrics.horizontalAdvance(text));
    const qreal page = document.textWidth() > 0 ? document.textWidth() - 2 * document.documentMargin() : 0;
    const qreal average = metrics.averageCharWidth();
    const qreal limit = page > 0 ? qMax(average * 12, page * 0.6) : average * 60;
    const qreal width = qMax(average * 2, qMin(natural + 1, limit));
    BoxLayout box;
    qreal y = 0;
    for (const QString &text : texts) {
        auto layout = std::make_unique<QTextLayout>(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        box.paragraphs.push_back(std::move(layout));
    }
    const qreal inset = 2 * (kFrame + kPadding);
    box.size = QSizeF(width + inset, qMax(y, metrics.height()) + inset);
    return box;
}

// The small mark of a group that has nothing to show (or a note without a
// mark of its own): as wide as half a letter, standing on the line.
QSizeF otherSize(const QFontMetricsF &metrics)
{
    return QSizeF(qMax<qreal>(4, metrics.averageCharWidth() * 0.6), qMax<qreal>(4, metrics.ascent() * 0.6));
}

} // namespace

CarriedGroupView::CarriedGroupView(QObject *parent)
    : QObject(parent)
{
}

QSizeF CarriedGroupView::intrinsicSize(QTextDocument *document, int, const QTextFormat &format)
{
    const CarriedGroupKind kind = carriedKind(format);
    if (kind == CarriedGroupKind::TextBox)
        return layOutBox(*document, format).size;
    const QFontMetricsF metrics(fontOf(*document, format));
    if (isNote(kind) && !noteMark(format).isEmpty())
        return QSizeF(QFontMetricsF(markFont(*document, format)).horizontalAdvance(noteMark(format)), metrics.ascent());
    return otherSize(metrics);
}

void CarriedGroupView::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int,
                                  const QTextFormat &format)
{
    const QTextCharFormat run = format.toCharFormat();
    const QColor colour = run.hasProperty(QTextFormat::ForegroundBrush) && run.foreground().style() != Qt::NoBrush
                              ? run.foreground().color()
                              : painter->pen().color();
    const CarriedGroupKind kind = carriedKind(format);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (kind == CarriedGroupKind::TextBox) {
        const BoxLayout box = layOutBox(*document, format);
        QColor frame = colour;
        frame.setAlphaF(0.6f);
        painter->setPen(QPen(frame, kFrame));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(kFrame / 2, kFrame / 2, -kFrame / 2, -kFrame / 2));
        painter->setPen(colour);
        const QPointF origin = rect.topLeft() + QPointF(kFrame + kPadding, kFrame + kPadding);
        for (const auto &paragraph : box.paragraphs)
            paragraph->draw(painter, origin);
    } else if (isNote(kind) && !noteMark(format).isEmpty()) {
        const QFont font = markFont(*document, format);
        painter->setFont(font);
        painter->setPen(colour);
        const qreal baseline = raised(format) ? rect.top() + QFontMetricsF(font).ascent() : rect.bottom();
        painter->drawText(QPointF(rect.left(), baseline), noteMark(format));
    } else {
        const QSizeF size = otherSize(QFontMetricsF(fontOf(*document, format)));
        QPen pen(QColor(128, 128, 128), 1, Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(rect.bottomLeft() - QPointF(0, size.height()), size).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter->restore();
}

void showCarriedGroups(QTextDocument *document)
{
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    if (!layout->handlerForObject(CarriedGroupObject))
        layout->registerHandler(CarriedGroupObject, new CarriedGroupView(document));
}

CarriedGroupHit carriedGroupAt(const QTextEdit &editor, QPointF viewportPoint)
{
    const QTextDocument *document = editor.document();
    const QPointF point = viewportPoint + QPointF(editor.horizontalScrollBar()->value(), editor.verticalScrollBar()->value());
    const int near = document->documentLayout()->hitTest(point, Qt::FuzzyHit);
    if (near < 0)
        return {};
    // The object is the character after the position found, or before it
    // when the point is in the object's second half.
    for (const int position : {near, near - 1}) {
        if (position < 0 || document->characterAt(position) != QChar::ObjectReplacementCharacter)
            continue;
        const QTextBlock block = document->findBlock(position);
        const QTextFragment fragment = [&] {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().contains(position))
                    return it.fragment();
            }
            return QTextFragment();
        }();
        if (!fragment.isValid() || fragment.charFormat().objectType() != CarriedGroupObject)
            continue;
        const QTextLayout *layout = block.layout();
        const int offset = position - block.position();
        const QTextLine line = layout->lineForTextPosition(offset);
        if (!line.isValid())
            continue;
        const QPointF origin = document->documentLayout()->blockBoundingRect(block).topLeft();
        const qreal left = line.cursorToX(offset);
        const qreal right = line.cursorToX(offset + 1);
        const QRectF rect = QRectF(QPointF(qMin(left, right), line.y()), QPointF(qMax(left, right), line.y() + line.height()))
                                .translated(origin);
        if (rect.contains(point))
            return {fragment.charFormat(), rect.translated(viewportPoint - point)};
    }
    return {};
}

QString carriedGroupToolTip(const QTextCharFormat &format)
{
    return isNote(carriedKind(format)) ? noteWithMark(format) : QString();
}

} // namespace fusato
