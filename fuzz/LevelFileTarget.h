#pragma once

#include <cstddef>
#include <cstdint>

// Runs the level file reader on one input and aborts when a promise of its result is broken.
// Shared by the libFuzzer target and the corpus replay.
int FuzzLevelFile(const uint8_t* data, size_t size);
