#pragma once

#include <QComboBox>

namespace fusato {

// An editable combo box that completes typing from its list and tells apart
// the user's changes from the program's.
//
// A typed character that makes the text the beginning of a list entry (letter
// case aside) shows the first such entry, the typed part as typed and the
// rest selected; the entry becomes the chosen one. Every user change of the
// text or of the chosen entry emits changed(), except a completion to the
// entry that was already chosen. Texts set with setTextSilently() emit nothing.
class CompletingComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CompletingComboBox(QWidget *parent = nullptr);

    // The chosen entry, -1 for none. It may differ from currentIndex(): a
    // typed text that no entry begins with chooses none but keeps the text.
    int chosenIndex() const { return m_chosen; }

    // Shows text without choosing an entry and without emitting changed().
    void setTextSilently(const QString &text);

    // The least width of the open list.
    void setMinimumPopupWidth(int width);
    int minimumPopupWidth() const { return m_minimumPopupWidth; }

    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTextEdited(const QString &text);
    void onActivated(int index);
    void choose(int index);

    int m_chosen = -1;
    int m_minimumPopupWidth = 0;
    bool m_typing = false;
};

} // namespace fusato
