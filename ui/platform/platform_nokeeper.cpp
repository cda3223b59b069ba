#include "platform.h"

namespace fusato::platform {

// The platform's clipboard outlives the program by itself.
Outcome keepClipboardAlive()
{
    return {};
}

} // namespace fusato::platform

namespace fusato::platform {

// No display server whose loss Qt reports.
void onDisplayLost(QObject *, std::function<void()>)
{
}

} // namespace fusato::platform
