#pragma once

#include <QString>

namespace fusato {

// "£n#": how a template refers to field n.
QString placeholder(int fieldNumber);
// The placeholder and one blank, as a field double-click types it.
QString insertionText(int fieldNumber);

} // namespace fusato
