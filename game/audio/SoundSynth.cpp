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

    // Phases are accumulated sample by sample so that a gliding pitch stays continuous.
    std::vector<double> phases(tone.Partials.size(), 0.0);
    // A fixed-seed generator: the same sound every start, on every machine.
    std::uint32_t noiseState = 0x2545F491u;
    float noiseLow = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        float hz = startHz * std::exp(glide * t / seconds);
        if (tone.VibratoHz > 0.0f) {
            hz *= 1.0f + tone.VibratoDepth * std::sin(TwoPi * tone.VibratoHz * t);
        }
        float value = 0.0f;
        for (std::size_t p = 0; p < tone.Partials.size(); ++p) {
            const Partial& partial = tone.Partials[p];
            const float partialHz = hz * partial.Ratio;
            // Partials above what the sample rate can carry would fold back as noise.
            if (partialHz >= rate * 0.5f) {
                continue;
            }
            phases[p] += static_cast<double>(partialHz / rate);
            phases[p] -= std::floor(phases[p]);
            // With the tone's own envelope below, this partial dies DecayFactor times as fast.
            const float decay = std::exp(-tone.DecayPerSecond * (partial.DecayFactor - 1.0f) * t);
            value += partial.Gain * decay * std::sin(TwoPi * static_cast<float>(phases[p]));
        }
        if (tone.Noise > 0.0f) {
            noiseState = noiseState * 1664525u + 1013904223u;
            const float white =
                static_cast<float>(noiseState >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
            // A one-pole low-pass turns the hiss into a soft knock.
            noiseLow += 0.18f * (white - noiseLow);
            value += tone.Noise * noiseLow * std::exp(-tone.NoiseDecayPerSecond * t);
        }
        const float attack = tone.AttackSeconds > 0.0f ? std::min(1.0f, t / tone.AttackSeconds) : 1.0f;
        const float release = std::min(1.0f, (seconds - t) / EndFadeSeconds);
        clip.Samples[i] = tone.Gain * value * attack * std::exp(-tone.DecayPerSecond * t) * release;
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
