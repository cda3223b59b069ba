#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

namespace fusato::test {

// A message box as a test saw it.
struct Box
{
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString clipboard; // the clipboard's text while the box is open
};

// Runs action; each message box that opens meanwhile is read, then answered:
// with the button whose text is answer, with the key when answer is
// "Return" or "Escape", and otherwise closed (done(0)).
QList<Box> boxesDuring(const std::function<void()> &action, const QString &answer = QStringLiteral("OK"));

// The boxes' texts, in the order they opened.
QStringList texts(const QList<Box> &boxes);

} // namespace fusato::test
