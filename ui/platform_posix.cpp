#include "platform.h"

namespace fusato::platform {

// The shell (or whoever called exec) has already split the command line and
// removed its quotes, and a POSIX process never sees the line as one text:
// what the gateway quoted as one field list arrives whole as argument 1.
QString fieldArgument(const QStringList &arguments)
{
    return arguments.value(1);
}

void addNativeClipboardFormats(QMimeData *)
{
}

} // namespace fusato::platform
