#pragma once

#include <cstddef>
#include <cstdint>

namespace fusato {

// Draws the bytes as a metafile and as a bitmap, loads them as a template is
// loaded, walks and lays out the result as the editors do, writes its HTML,
// then writes it and reads it back as the preview does.
// Gives 1 when that copy does not write the same bytes again. Shared by the
// libFuzzer target (which stops on 1) and the tests that replay its corpus.
int fuzzRtfReader(const uint8_t *data, size_t size);

} // namespace fusato
