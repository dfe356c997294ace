/*
 * Hands each libFuzzer input to the level file check.
 */
#include "fuzz/LevelFileTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzLevelFile(data, size);
}
