#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <span>

namespace fusato {

// "£n#": how a template refers to field n.
QString placeholder(int fieldNumber);
// "£n?#": field n on a line of its own that goes when the value is blank.
QString optionalPlaceholder(int fieldNumber);
// The placeholder and one blank, as a field double-click types it.
QString insertionText(int fieldNumber);
// The same for the optional placeholder, as a Ctrl+double-click types it.
QString optionalInsertionText(int fieldNumber);

// A placeholder that stands for a date, matched with letter case ignored.
struct DatePlaceholder
{
    QStringView text;
    QString (*format)(QDate date);
};

// "£DATE#" (16/12/2026) and "£DATE LONGUE#" (16 décembre 2026, 1er mai 2027).
std::span<const DatePlaceholder> datePlaceholders();

} // namespace fusato
