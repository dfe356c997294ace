/*
 * Computes a clip's length and loudest level afresh from its samples on each call.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

float AudioClip::DurationSeconds() const {
    // 22050 samples at 44100 per second last 0.5 s; a rate of zero or less gives 0.
    return SampleRate > 0 ? static_cast<float>(Samples.size()) / static_cast<float>(SampleRate) : 0.0f;
}

float AudioClip::Peak() const {
    float peak = 0.0f;
    for (const float sample : Samples) {
        peak = std::max(peak, std::abs(sample));
    }
    return peak;
}

}  // namespace engine
