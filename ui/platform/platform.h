#pragma once

#include "outcome.h"

#include <QString>

#include <functional>

class QObject;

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

// Calls endSession on the GUI thread, from its event loop, when the system
// asks the program to end: on POSIX at SIGTERM and SIGHUP (a logout, a
// shutdown, a closed terminal), which would otherwise end it on the spot
// with nothing saved. A signal ignored at start stays ignored. On Windows a
// session's end closes the window as the user would: nothing is installed.
// The watch lasts as long as context.
void onSessionEnd(QObject *context, std::function<void()> endSession);

// Calls keep when the program loses its display and is about to be ended
// without its shutdown: on X11 when the connection to the X server breaks,
// which Qt reports from the GUI thread and then ends the program with no
// more ado. keep runs there, once, while context lives, before the end; it
// may show nothing. Elsewhere nothing is installed.
void onDisplayLost(QObject *context, std::function<void()> keep);

} // namespace fusato::platform
