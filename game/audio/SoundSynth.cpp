#include "game/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace zolvane {

namespace {

constexpr float EndFadeSeconds = 0.006f;

}  // namespace

engine::AudioClip Synthesize(const ToneSpec& tone, int sampleRate) {
    engine::AudioClip clip;
    clip.SampleRate = std::max(sampleRate, 1);
    const float rate = static_cast<float>(clip.SampleRate);
    const auto count = static_cast<std::size_t>(std::max(0.0f, tone.Seconds) * rate);
    clip.Samples.assign(count, 0.0f);
    if (count == 0) {
        return clip;
    }
    const float seconds = static_cast<float>(count) / rate;
    const float startHz = std::max(tone.StartHz, 1.0f);
    const float glide = std::log(std::max(tone.EndHz, 1.0f) / startHz);
    constexpr float TwoPi = 2.0f * std::numbers::pi_v<float>;

    // Phases are accumulated sample by sample so that a gliding pitch stays continuous. The glide
    // and the exponential decays advance by a constant factor per sample: one multiplication
    // each, where exp() per sample would cost most of the time of making the sounds.
    const std::size_t partials = tone.Partials.size();
    std::vector<double> phases(partials, 0.0);
    std::vector<double> decays(partials, 1.0);
    std::vector<double> decaySteps(partials, 1.0);
    for (std::size_t p = 0; p < partials; ++p) {
        // With the tone's own envelope below, this partial dies DecayFactor times as fast.
        decaySteps[p] =
            std::exp(-static_cast<double>(tone.DecayPerSecond * (tone.Partials[p].DecayFactor - 1.0f)) /
                     static_cast<double>(rate));
    }
    const double glideStep = std::exp(static_cast<double>(glide) / static_cast<double>(count));
    const double envelopeStep =
        std::exp(-static_cast<double>(tone.DecayPerSecond) / static_cast<double>(rate));
    const double noiseStep =
        std::exp(-static_cast<double>(tone.NoiseDecayPerSecond) / static_cast<double>(rate));
    double glideHz = startHz;
    double envelope = 1.0;
    double noiseEnvelope = 1.0;
    // A fixed-seed generator: the same sound every start, on every machine.
    std::uint32_t noiseState = 0x2545F491u;
    float noiseLow = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        float hz = static_cast<float>(glideHz);
        if (tone.VibratoHz > 0.0f) {
            hz *= 1.0f + tone.VibratoDepth * std::sin(TwoPi * tone.VibratoHz * t);
        }
        float value = 0.0f;
        for (std::size_t p = 0; p < partials; ++p) {
            const Partial& partial = tone.Partials[p];
            const float partialHz = hz * partial.Ratio;
            const double decay = decays[p];
            decays[p] *= decaySteps[p];
            // Partials above what the sample rate can carry would fold back as noise.
            if (partialHz >= rate * 0.5f) {
                continue;
            }
            phases[p] += static_cast<double>(partialHz / rate);
            phases[p] -= std::floor(phases[p]);
            value +=
                partial.Gain * static_cast<float>(decay) * std::sin(TwoPi * static_cast<float>(phases[p]));
        }
        if (tone.Noise > 0.0f) {
            noiseState = noiseState * 1664525u + 1013904223u;
            const float white =
                static_cast<float>(noiseState >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
            // A one-pole low-pass turns the hiss into a soft knock.
            noiseLow += 0.18f * (white - noiseLow);
            value += tone.Noise * noiseLow * static_cast<float>(noiseEnvelope);
            noiseEnvelope *= noiseStep;
        }
        const float attack = tone.AttackSeconds > 0.0f ? std::min(1.0f, t / tone.AttackSeconds) : 1.0f;
        const float release = std::min(1.0f, (seconds - t) / EndFadeSeconds);
        clip.Samples[i] = tone.Gain * value * attack * static_cast<float>(envelope) * release;
        envelope *= envelopeStep;
        glideHz *= glideStep;
    }
    return clip;
}

engine::AudioClip MixDown(const std::vector<Placed>& parts) {
    engine::AudioClip mix;
    if (parts.empty()) {
        return mix;
    }
    mix.SampleRate = parts.front().Clip.SampleRate;
    const float rate = static_cast<float>(mix.SampleRate);
    for (const Placed& part : parts) {
        const auto offset = static_cast<std::size_t>(std::max(0.0f, part.AtSeconds) * rate);
        if (mix.Samples.size() < offset + part.Clip.Samples.size()) {
            mix.Samples.resize(offset + part.Clip.Samples.size(), 0.0f);
        }
        for (std::size_t i = 0; i < part.Clip.Samples.size(); ++i) {
            mix.Samples[offset + i] += part.Clip.Samples[i];
        }
    }
    return mix;
}

void Normalize(engine::AudioClip& clip, float peak) {
    const float loudest = clip.Peak();
    if (loudest <= 0.0f) {
        return;
    }
    const float scale = peak / loudest;
    for (float& sample : clip.Samples) {
        sample *= scale;
    }
}

}  // namespace zolvane
