#include "placeholder.h"

namespace fusato {

QString placeholder(int fieldNumber)
{
    return u'£' + QString::number(fieldNumber) + u'#';
}

QString insertionText(int fieldNumber)
{
    return placeholder(fieldNumber) + u' ';
}

} // namespace fusato
