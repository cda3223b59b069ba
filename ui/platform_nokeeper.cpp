#include "platform.h"

namespace fusato::platform {

// The platform's clipboard outlives the program by itself.
void keepClipboardAlive()
{
}

} // namespace fusato::platform
