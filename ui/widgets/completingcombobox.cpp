#include "completingcombobox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtMath>

namespace fusato {

CompletingComboBox::CompletingComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // Made editable by a line edit of its own, as setEditable() does but
    // without making the list's popup before it is opened.
    auto *edit = new QLineEdit(this);
    edit->setPalette(palette());
    setLineEdit(edit);
    setInsertPolicy(QComboBox::NoInsert);
    // Completion is ours: QCompleter's inline completion cannot tell whether
    // a completion changed the chosen entry.
    setCompleter(nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, &CompletingComboBox::onTextEdited);
    connect(this, &QComboBox::activated, this, &CompletingComboBox::onActivated);
    lineEdit()->installEventFilter(this);
    installEventFilter(this);
}

void CompletingComboBox::setTextSilently(const QString &text)
{
    const QSignalBlocker blocker(this);
    m_chosen = -1;
    setCurrentIndex(-1);
    setEditText(text);
}

// Taken by the list when it opens: asking for the list would make it now.
void CompletingComboBox::setMinimumPopupWidth(int width)
{
    m_minimumPopupWidth = width;
}

void CompletingComboBox::showPopup()
{
    view()->setMinimumWidth(m_minimumPopupWidth);
    QComboBox::showPopup();
}

// A box given its width needs its height alone from the hints, and the
// entries, which have no icons, do not change it: QComboBox would measure
// every one of them (the font list holds hundreds) for a width not used.
// The hint is then the one of a box without entries.
QSize CompletingComboBox::sizeHint() const
{
    if (minimumWidth() != maximumWidth())
        return QComboBox::sizeHint();
    const QFontMetrics metrics = fontMetrics();
    const QSize text(7 * metrics.horizontalAdvance(u'x'), qMax(qCeil(QFontMetricsF(metrics).height()), 14) + 2);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
}

QSize CompletingComboBox::minimumSizeHint() const
{
    return minimumWidth() != maximumWidth() ? QComboBox::minimumSizeHint() : sizeHint();
}

// Key presses reach the line edit through the combo box; a printable one is
// typing, and only typing completes.
bool CompletingComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        m_typing = !key->text().isEmpty() && key->text().front().isPrint()
                   && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusOut) {
        m_typing = false;
    }
    return QComboBox::eventFilter(watched, event);
}

// Makes index the chosen entry without touching the text being edited.
void CompletingComboBox::choose(int index)
{
    m_chosen = index;
    if (currentIndex() == index)
        return;
    QLineEdit *edit = lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const int selectionStart = edit->selectionStart();
    const int selectionLength = edit->selectionLength();
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
    if (edit->text() != text) {
        edit->setText(text);
        if (selectionLength > 0 && selectionStart >= 0) {
            if (cursor == selectionStart)
                edit->setSelection(selectionStart + selectionLength, -selectionLength);
            else
                edit->setSelection(selectionStart, selectionLength);
        } else {
            edit->setCursorPosition(cursor);
        }
    }
}

void CompletingComboBox::onTextEdited(const QString &text)
{
    const bool typing = m_typing;
    m_typing = false;
    if (typing && !text.isEmpty()) {
        for (int i = 0; i < count(); ++i) {
            const QString entry = itemText(i);
            if (!entry.startsWith(text, Qt::CaseInsensitive))
                continue;
            const bool wasChosen = i == m_chosen;
            choose(i);
            QLineEdit *edit = lineEdit();
            edit->setText(text + entry.mid(text.size()));
            edit->setSelection(int(text.size()), int(entry.size() - text.size()));
            if (!wasChosen)
                Q_EMIT changed();
            return;
        }
    }
    choose(-1);
    Q_EMIT changed();
}

void CompletingComboBox::onActivated(int index)
{
    m_chosen = index;
    Q_EMIT changed();
}

} // namespace fusato
