#pragma once

#include <QToolButton>

namespace fusato {

// A command button of the bottom panel: its caption, and its image below
// the caption. QToolButton puts the image above.
class CommandButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CommandButton(QWidget *parent = nullptr);

    // Where the caption and the image are drawn, in the button's coordinates.
    QRect captionRect() const;
    QRect imageRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int Gap = 2;
};

} // namespace fusato
