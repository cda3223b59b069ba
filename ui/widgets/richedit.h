#pragma once

#include <QBasicTimer>
#include <QTextBlock>
#include <QTextEdit>

class QMenu;
class QPainter;

namespace fusato {

// The rich-text editor of the pages, for templates and previews alike.
//
// An editable one keeps Tab for its text and is left with Escape (Shift+Escape
// backwards); in a read-only one Tab moves the focus as elsewhere. Its
// selection stays while it is unfocused but is then not highlighted. A right click opens its own
// context menu when it has one and otherwise goes on to the parent widget.
// Its lists show the labels that the letter carries (listItemLabel).
// It shows the text boxes and notes that its document carries
// (carriedgroupview.h), a note's text in the tooltip of its mark.
class RichEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit RichEdit(QWidget *parent = nullptr);

    // Read-only editors stay selectable and navigable from the keyboard.
    void setReadOnly(bool readOnly);

    void setContextMenu(QMenu *menu) { m_contextMenu = menu; }
    QMenu *contextMenu() const { return m_contextMenu; }

    // The width the editor asks of its layout; the layout gives less only when
    // the room runs short, and never less than minimumWidth().
    int preferredWidth() const { return m_preferredWidth; }
    void setPreferredWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A list label that Qt would draw otherwise than the letter says (Qt 6.4
    // numbers every list from 1 and knows three bullets), which the editor
    // draws in its place, as Qt draws its own: right-aligned a space before
    // the first line, in the font and colour of the paragraph's mark.
    // Rectangles are in the document's coordinates.
    struct ListLabel
    {
        QTextBlock block;
        QString text;     // the letter's label
        QRectF rect;      // where it is drawn, as high as a line of its font
        QPointF origin;   // where its line starts
        QRect cover;      // where Qt draws its own, which it covers first
    };
    // The labels the editor draws over Qt's in a part of the document.
    QList<ListLabel> ownListLabels(const QRectF &area) const;

Q_SIGNALS:
    // A left button press and release inside the editor.
    void clicked();
    void doubleClicked();

protected:
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

    // Copies carry RTF with the plain text; pastes take RTF when there is
    // some, so that text from a word processor keeps its formatting, and
    // plain text otherwise.
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void paintListLabels(QPainter &painter, const QRectF &area);
    bool selectionEndLaidOut() const;
    void focusChanged(QFocusEvent *event);

    // What the text control was last told of the focus, and the wait for the
    // selection's end to be laid out before it is told of a change.
    bool m_controlFocused = false;
    Qt::FocusReason m_focusReason = Qt::OtherFocusReason;
    QBasicTimer m_focusWait;

    QMenu *m_contextMenu = nullptr;
    int m_preferredWidth = 200;
    bool m_leftPressed = false;
};

} // namespace fusato
