// Start-up cost of the game's sounds: synthesising every one of them (done once per process), and
// handing the bank to a world's audio system (done once per session). Run from a Release build.

#include <memory>

#include <benchmark/benchmark.h>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioDevice.h"
#include "engine/scene/World.h"
#include "game/audio/GameSounds.h"

namespace {

using zolvane::GameSounds;
using zolvane::Sound;

void SynthesiseEverySound(benchmark::State& state) {
    std::size_t samples = 0;
    for (auto _ : state) {
        samples = 0;
        for (const Sound sound : GameSounds::All) {
            const engine::AudioClip clip = GameSounds::Make(sound);
            samples += clip.Samples.size();
            benchmark::DoNotOptimize(clip.Samples.data());
        }
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["KiB"] = static_cast<double>(samples * sizeof(float)) / 1024.0;
}
BENCHMARK(SynthesiseEverySound)->Unit(benchmark::kMillisecond);

void InstallInAWorld(benchmark::State& state) {
    GameSounds::Clip(Sound::Win);  // the bank is made before timing, as at a session's start
    for (auto _ : state) {
        engine::World world;
        engine::AudioSystem& audio = engine::AudioSystem::Of(world);
        audio.SetDevice(std::make_shared<engine::RecordingAudioDevice>());
        GameSounds::Install(audio);
        benchmark::DoNotOptimize(audio.HasClip("win"));
    }
}
BENCHMARK(InstallInAWorld)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
