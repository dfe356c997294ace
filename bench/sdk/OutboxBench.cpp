#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/TempFolder.h"
#include "sdk/analytics/EventParameters.h"
#include "sdk/analytics/Outbox.h"

namespace {

using sdk::analytics::Outbox;

// One frame's events written to the outbox: the main thread pays this at the end of every frame
// that raised events (a level win raises about ten).
void BM_OutboxFlushBatch(benchmark::State& state) {
    TempFolder folder("outbox-bench");
    Outbox outbox;
    if (!outbox.Open(folder.Path())) {
        state.SkipWithError("cannot open the outbox");
        return;
    }
    const std::string parameters =
        sdk::analytics::ParametersJson({{"reward_name", std::string("250Gem")},
                                        {"revenue", 0.0123},
                                        {"network_name", std::string("Local Network North")},
                                        {"precision", std::string("estimated")},
                                        {"ad_group_name", std::string("zolvane_rewarded_default")},
                                        {"level", std::int32_t{12}}});
    const auto rows = state.range(0);
    for (auto _ : state) {
        for (std::int64_t i = 0; i < rows; ++i) {
            outbox.Append("social", "reward_type_impression", parameters);
        }
        if (!outbox.Flush()) {
            state.SkipWithError("flush failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_OutboxFlushBatch)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// A frame without events: the check the host makes every frame.
void BM_OutboxFlushEmpty(benchmark::State& state) {
    TempFolder folder("outbox-bench");
    Outbox outbox;
    outbox.Open(folder.Path());
    for (auto _ : state) {
        benchmark::DoNotOptimize(outbox.Flush());
    }
}
BENCHMARK(BM_OutboxFlushEmpty);

}  // namespace

BENCHMARK_MAIN();
