/*
 * Builds the text of the placeholders a template uses for its fields and the dates that the date
 * placeholders stand for. A field's placeholder is "£", the field number and "#", or "?#" for the
 * optional form, and the insertion texts add one blank after either. The date table pairs each
 * date placeholder's text with a formatter, and both formatters build their text by hand rather
 * than through the locale.
 */
#include "placeholder.h"

#include <array>

using namespace Qt::StringLiterals;

namespace fusato {

QString placeholder(int fieldNumber)
{
    return u'£' + QString::number(fieldNumber) + u'#';
}

QString optionalPlaceholder(int fieldNumber)
{
    return u'£' + QString::number(fieldNumber) + u"?#"_s;
}

QString insertionText(int fieldNumber)
{
    return placeholder(fieldNumber) + u' ';
}

QString optionalInsertionText(int fieldNumber)
{
    return optionalPlaceholder(fieldNumber) + u' ';
}

// Written out rather than taken from the locale, so that a letter reads the
// same whatever the machine's language.
static QString shortDate(QDate date)
{
    const QChar zero = u'0';
    // Each part is padded with zeros: 5 March 2027 gives "05/03/2027".
    return u"%1/%2/%3"_s.arg(date.day(), 2, 10, zero).arg(date.month(), 2, 10, zero).arg(date.year(), 4, 10, zero);
}

static QString longDate(QDate date)
{
    static constexpr std::array<QStringView, 12> kMonths = {
        u"janvier", u"février", u"mars",      u"avril",   u"mai",      u"juin",
        u"juillet", u"août",    u"septembre", u"octobre", u"novembre", u"décembre",
    };
    // Only the first of the month takes "1er"; every other day keeps its number, so 16 December
    // 2026 gives "16 décembre 2026".
    const QString day = date.day() == 1 ? u"1er"_s : QString::number(date.day());
    return day + u' ' + kMonths[size_t(date.month() - 1)] + u' ' + QString::number(date.year());
}

std::span<const DatePlaceholder> datePlaceholders()
{
    // Static, so the span returned below points at a table that outlives every call.
    static constexpr DatePlaceholder kDates[] = {
        {u"£DATE#", shortDate},
        {u"£DATE LONGUE#", longDate},
    };
    return kDates;
}

} // namespace fusato
