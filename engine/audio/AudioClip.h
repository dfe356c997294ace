#pragma once

#include <vector>

namespace engine {

// A short mono sound held in memory: samples in [-1, 1] at SampleRate per second. Back ends convert
// it to what their device plays.
struct AudioClip {
    static constexpr int DefaultSampleRate = 44100;

    int SampleRate = DefaultSampleRate;
    std::vector<float> Samples;

    float DurationSeconds() const;
    // The largest absolute sample; 0 for silence or no samples.
    float Peak() const;
};

}  // namespace engine
