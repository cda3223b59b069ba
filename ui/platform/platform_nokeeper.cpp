#include "platform.h"

namespace fusato::platform {

// The platform's clipboard outlives the program by itself.
Outcome keepClipboardAlive()
{
    return {};
}

} // namespace fusato::platform
