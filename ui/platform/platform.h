#pragma once

#include "outcome.h"

#include <QString>

// Everything that differs between platforms, so that the rest builds anywhere.
namespace fusato::platform {

// The field argument, given the arguments left once the application object
// has taken its own options: on Windows read from the process's raw command
// line with fieldArgumentFromCommandLine(); elsewhere the shell or the
// caller's exec() has already split and unquoted the arguments, so it is
// argument 1, whose bytes are UTF-8 or, from an older host, Windows-1252.
QString fieldArgument(int argc, char *argv[]);

// Call once the application object exists: the clipboard then offers and
// reads the platform's own names for the formats (on Windows the "Rich Text
// Format" clipboard format, which word processors look for). When the system
// refuses one, the outcome carries the message to show; copies still carry
// the other formats.
Outcome registerClipboardFormats();

// Call as the program ends, while the application object still exists. On
// X11 without a clipboard manager, the clipboard dies with its owner: when
// this process owns it, a small keeper process beside the executable takes
// it over and serves it until another program takes the clipboard. When the
// keeper cannot take it, the outcome carries the message to show, and the
// content can be pasted until the message is closed. On Windows every format
// is rendered there and then, while what renders it still exists; when
// another program keeps the clipboard busy, the outcome says so.
Outcome keepClipboardAlive();

} // namespace fusato::platform
