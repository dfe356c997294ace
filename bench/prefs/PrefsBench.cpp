/*
 * Measures the preference store in the ways a frame loop uses it: writes ended by a commit, a
 * commit with nothing to write, reads of keys already set, and opening a filled store. Each
 * benchmark works in a temporary folder of its own and opens the store there before using it. The
 * two write benchmarks share one templated loop and differ only in the value they set.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/TempFolder.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"

namespace {


std::vector<std::string> MakeKeys(int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        keys.push_back("SkinUnlock_Hoop_" + std::to_string(i));
    }
    return keys;
}

// Frames of `writes` writes over a working set of 100 keys, each frame ended by its commit.
template <class Write>
void RunCommittedFrames(benchmark::State& state, Write write) {
    const auto writes = static_cast<int>(state.range(0));
    TempFolder folder("prefs-bench");
    engine::Preferences prefs;
    prefs.Open(folder.Path());
    const std::vector<std::string> keys = MakeKeys(100);
    int n = 0;
    for (auto _ : state) {
        // `n` runs on across frames, so 10 writes a frame go round the 100 keys in 10 frames. A
        // key gets a new value each time: key 0 is given 0, then 100, then 200.
        for (int w = 0; w < writes; ++w, ++n) {
            write(prefs, keys[static_cast<size_t>(n % 100)], n);
        }
        if (!prefs.CommitFrame()) {
            state.SkipWithError("commit failed");
            break;
        }
    }
    // Items are single writes, so the reported rate is writes per second, whatever the frame size.
    state.SetItemsProcessed(state.iterations() * writes);
}

void BM_IntWritesCommittedPerFrame(benchmark::State& state) {
    RunCommittedFrames(
        state, [](engine::Preferences& prefs, const std::string& key, int n) { prefs.SetInt(key, n); });
    // Counts iterations, each of which is one committed frame, next to the per-write rate set by
    // the shared loop.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IntWritesCommittedPerFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_StringWritesCommittedPerFrame(benchmark::State& state) {
    RunCommittedFrames(state, [](engine::Preferences& prefs, const std::string& key, int n) {
        prefs.SetString(key, "Theme_" + std::to_string(n));
    });
}
BENCHMARK(BM_StringWritesCommittedPerFrame)->Arg(10)->Unit(benchmark::kMicrosecond);

// The frame loop commits every frame; most frames write nothing.
void BM_CommitFrameWithNothingPending(benchmark::State& state) {
    TempFolder folder("prefs-bench");
    engine::Preferences prefs;
    prefs.Open(folder.Path());
    for (auto _ : state) {
        benchmark::DoNotOptimize(prefs.CommitFrame());
    }
}
BENCHMARK(BM_CommitFrameWithNothingPending);

void BM_CachedRead(benchmark::State& state) {
    TempFolder folder("prefs-bench");
    engine::Preferences prefs;
    prefs.Open(folder.Path());
    const std::vector<std::string> keys = MakeKeys(100);
    // Every key is set before timing starts, so each timed read asks for a key that exists. No
    // commit is made here.
    for (int i = 0; i < 100; ++i) {
        prefs.SetInt(keys[static_cast<size_t>(i)], i);
    }
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(prefs.GetInt(keys[static_cast<size_t>(n++ % 100)]));
    }
}
BENCHMARK(BM_CachedRead);

// Start-up: open, integrity check and loading every key.
void BM_OpenStore(benchmark::State& state) {
    TempFolder folder("prefs-bench");
    {
        // This instance fills the store and is destroyed at the end of the scope, before the timed
        // loop opens the same folder.
        engine::Preferences prefs;
        prefs.Open(folder.Path());
        const std::vector<std::string> keys = MakeKeys(static_cast<int>(state.range(0)));
        for (const std::string& key : keys) {
            prefs.SetString(key, "value of " + key);
        }
    }
    // Each iteration uses a new instance, so its construction and destruction are timed along with
    // Open.
    for (auto _ : state) {
        engine::Preferences prefs;
        benchmark::DoNotOptimize(prefs.Open(folder.Path()));
    }
}
BENCHMARK(BM_OpenStore)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
