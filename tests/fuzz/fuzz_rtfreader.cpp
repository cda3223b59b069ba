// libFuzzer target for the RTF reader. Build with clang:
//   cmake -S . -B build-fuzz -G Ninja -DFUSATO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
//   cmake --build build-fuzz --target fuzz_rtfreader
//   LSAN_OPTIONS=suppressions=tests/fuzz/lsan.supp \
//     build-fuzz/tests/fuzz/fuzz_rtfreader -dict=tests/fuzz/rtf.dict CORPUS_DIR tests/data/fuzz-rtf
#include "rtffuzz.h"

#include <QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (fusato::fuzzRtfReader(data, size) != 0)
        __builtin_trap();
    return 0;
}
