#pragma once

#include <cstddef>
#include <cstdint>

namespace fusato {

// Loads the bytes as a template is loaded, then walks and lays out the
// result as the editors and the writer do. Shared by the libFuzzer target
// and the regression test that replays its corpus.
int fuzzRtfReader(const uint8_t *data, size_t size);

} // namespace fusato
