#include "platform.h"

#include "textdecoding.h"

namespace fusato::platform {

// The shell (or whoever called exec) has already split the command line and
// removed its quotes, and a POSIX process never sees the line as one text:
// what the gateway quoted as one field list arrives whole as argument 1.
// A host that speaks Windows-1252 or Latin-1 keeps its accented letters.
QString fieldArgument(int argc, char *argv[])
{
    return argc > 1 ? decodeUtf8OrWindows1252(argv[1]) : QString();
}

Outcome registerClipboardFormats()
{
    return {};
}

} // namespace fusato::platform
