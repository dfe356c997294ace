#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"

namespace zolvane {

// One overtone of a tone: its frequency as a multiple of the fundamental, its loudness against the
// fundamental, and how much faster than the tone it dies away (1: as fast).
struct Partial {
    float Ratio = 1.0f;
    float Gain = 1.0f;
    float DecayFactor = 1.0f;
};

// A short synthesised tone: a pitch that glides from StartHz to EndHz (exponentially, so the ear
// hears a steady sweep), a few partials, a quick attack and an exponential decay, and optionally
// a burst of soft noise for the knock of a landing.
struct ToneSpec {
    float StartHz = 440.0f;
    float EndHz = 440.0f;
    float Seconds = 0.2f;
    float AttackSeconds = 0.004f;
    // The envelope falls by e every 1/DecayPerSecond seconds.
    float DecayPerSecond = 10.0f;
    std::vector<Partial> Partials = std::vector<Partial>(1);
    // Loudness of the noise burst against the partials, and its decay.
    float Noise = 0.0f;
    float NoiseDecayPerSecond = 80.0f;
    // Slow pitch wobble: rate and depth (fraction of the pitch).
    float VibratoHz = 0.0f;
    float VibratoDepth = 0.0f;
    float Gain = 1.0f;
};

// Renders the tone. Its last few milliseconds fade to silence so that it never ends in a click.
engine::AudioClip Synthesize(const ToneSpec& tone, int sampleRate = engine::AudioClip::DefaultSampleRate);

// A clip placed `AtSeconds` into a mix.
struct Placed {
    float AtSeconds = 0.0f;
    engine::AudioClip Clip;
};
// Adds the clips together at their places (all at the first clip's sample rate).
engine::AudioClip MixDown(const std::vector<Placed>& parts);

// Scales the clip so that its loudest sample is `peak`; silence stays silent.
void Normalize(engine::AudioClip& clip, float peak);

}  // namespace zolvane
