#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

// Commits that reached a store's file, across every store of the process (preferences, the
// analytics outbox, cached documents). The browser copies its data folder to lasting storage after
// each frame in which this count moved.
inline std::atomic<std::uint64_t>& StoreCommitCount() {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

inline void CountStoreCommit() {
    StoreCommitCount().fetch_add(1, std::memory_order_relaxed);
}

}  // namespace engine
