// The libFuzzer entry of one target; ZOLVANE_FUZZ_ENTRY names the target's function.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    return ZOLVANE_FUZZ_ENTRY(data, size);
}
