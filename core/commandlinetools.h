#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace fusato {

// The host's shortcut argument rebuilt from a text the user copied: "£ #" and
// "£#" become "£;#", and the whole is put between double quotes unless it
// already starts with one. Nothing when the text holds no "£".
std::optional<QString> reworkCommandLine(const QString &clipboardText);

// The two ready-made gateway arguments (seven and seventeen fields), each
// exactly as it goes on the clipboard, quotes included.
QStringList standardCommandLines();

} // namespace fusato
