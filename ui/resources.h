#pragma once

namespace fusato {

// Registers the style's palette compiled into the ui library. A static
// library's resources are dropped at link time unless something refers to
// them; this does. Safe to call more than once.
void initUiResources();

} // namespace fusato
