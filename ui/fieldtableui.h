#pragma once

#include <QString>

namespace fusato {

class FieldTable;

// The text shown when the program is started without fields.
QString fieldUsageMessage();

// Fills the table from the field argument; without one, shows the usage
// message (modal) and then fills the default table.
void BuildFieldTable(FieldTable &table, const QString &fieldArgument);

} // namespace fusato
