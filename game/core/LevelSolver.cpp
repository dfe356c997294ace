#include "game/core/LevelSolver.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/Compat.h"
#include "game/core/InformedSearch.h"
#include "game/core/SolverStates.h"

namespace zolvane {

namespace {

using Move = Common::Collections::Pair<int, int>;
using solver_detail::ForEachMove;
using solver_detail::HashWords;
using solver_detail::Kinds;
using solver_detail::NameMoves;
using solver_detail::PlaceMove;
using solver_detail::SetVerdict;
using solver_detail::ShardOfHash;
using solver_detail::SortTowers;
using solver_detail::Towers;

static_assert(LevelSolver::MaxTowers <= solver_detail::MaxMoveTowers);

// Runs one job on a fixed set of threads, the caller being thread 0.
class WorkerPool {
public:
    // When the system refuses a thread, the pool keeps the ones it got.
    explicit WorkerPool(int threads) {
        try {
            for (int i = 1; i < threads; ++i) {
                _workers.emplace_back([this, i] { Work(i); });
            }
        } catch (const std::system_error&) {
        }
    }

    ~WorkerPool() {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        for (auto& worker : _workers) {
            worker.join();
        }
    }

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int Threads() const { return static_cast<int>(_workers.size()) + 1; }

    void Run(const std::function<void(int)>& job) {
        {
            std::lock_guard lock(_mutex);
            _job = &job;
            _pending = static_cast<int>(_workers.size());
            ++_generation;
        }
        _wake.notify_all();
        job(0);
        std::unique_lock lock(_mutex);
        _done.wait(lock, [this] { return _pending == 0; });
        _job = nullptr;
    }

private:
    void Work(int index) {
        std::uint64_t seen = 0;
        for (;;) {
            const std::function<void(int)>* job = nullptr;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [&] { return _stop || _generation != seen; });
                if (_stop) {
                    return;
                }
                seen = _generation;
                job = _job;
            }
            (*job)(index);
            {
                std::lock_guard lock(_mutex);
                --_pending;
            }
            _done.notify_one();
        }
    }

    std::vector<std::thread> _workers;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    const std::function<void(int)>* _job = nullptr;
    int _pending = 0;
    std::uint64_t _generation = 0;
    bool _stop = false;
};

constexpr int ShardBits = 6;
constexpr int ShardCount = 1 << ShardBits;
constexpr int BlockShift = 8;
constexpr std::uint32_t BlockRecords = 1u << BlockShift;
constexpr int FirstCapacityBits = 4;
constexpr int MaxCapacityBits = 30;
// Frontier states expanded per thread between two merges of their successors.
constexpr std::uint64_t BatchPerThread = 2048;
constexpr int PrefetchDistance = 8;
// Keys past the end of a block, so that records are read a word at a time.
constexpr size_t Slack = 8;
// The most a successor's copy of its parent writes.
constexpr size_t MaxCopyBytes = LevelSolver::MaxTowers * sizeof(std::uint64_t);

// One part of the visited set, chosen by the top bits of a state's hash. Its states are kept in
// arrival order in fixed-size blocks, so each move count is a contiguous range and no block moves
// once written. The table is open addressing with 4-byte slots: the state's position in the blocks
// plus 1 in the low CapacityBits bits and a fingerprint of the hash in the bits left over.
template <class Key>
struct Shard {
    std::vector<std::uint32_t> Table;
    int CapacityBits = 0;
    std::uint32_t Mask = 0;
    std::uint32_t Count = 0;
    std::vector<std::unique_ptr<Key[]>> Blocks;
    // Count after each finished move count; LayerEnd[d] ends the states d moves from the start.
    std::vector<std::uint32_t> LayerEnd;

    // From the hash bits below the shard's own and above the slot's.
    std::uint32_t Fingerprint(std::uint64_t hash) const {
        return static_cast<std::uint32_t>(hash >> (32 - ShardBits)) >> CapacityBits;
    }

    int LayerOf(std::uint32_t local) const {
        return static_cast<int>(std::upper_bound(LayerEnd.begin(), LayerEnd.end(), local) - LayerEnd.begin());
    }
};

// Successors of one batch: per candidate its hash, then its towers, padded to whole words.
struct Candidates {
    std::vector<std::uint64_t> Words;
    size_t Size = 0;

    std::uint64_t* Grab(size_t count) {
        // Spare room, so the last entry can be read a word at a time and a successor's copy of
        // its parent may write past its entry.
        if (Size + count + MaxCopyBytes / 8 > Words.size()) {
            Words.resize(std::max(2 * Words.size(), Size + count + 4096));
        }
        std::uint64_t* at = Words.data() + Size;
        Size += count;
        return at;
    }
};

template <class Key>
class Search {
public:
    Search(const LevelData& level, const LevelSolverOptions& options)
        : _level(level),
          _options(options),
          _kinds(level),
          _towers(static_cast<int>(level.Towers.size())),
          _height(static_cast<int>(level.Towers.front().size())),
          _ops(_height),
          _stride(static_cast<size_t>(_towers)),
          _recordWords((_stride * sizeof(Key) + 7) / 8),
          _lastWordMask(_stride * sizeof(Key) % 8 == 0
                            ? ~std::uint64_t{0}
                            : (std::uint64_t{1} << (8 * (_stride * sizeof(Key) % 8))) - 1),
          _entryWords(1 + _recordWords),
          _copyBytes(_recordWords <= 4   ? 32
                     : _recordWords <= 8 ? 64
                                         : MaxCopyBytes) {
        _shards.resize(ShardCount);
        for (auto& shard : _shards) {
            Reset(shard, FirstCapacityBits);
        }
    }

    LevelSolveResult Run() {
        LevelSolveResult result;
        Key start[LevelSolver::MaxTowers] = {};
        ToTowers(_level, start);
        Insert(HashOf(start), start);
        CloseLayer();

        Key win[LevelSolver::MaxTowers] = {};
        const bool winPossible = WinTowers(win);
        const int limit = std::max(0, _options.MoveLimit);
        int found = -1;
        for (int moves = 1; winPossible && moves <= limit; ++moves) {
            if (FrontierSize(moves - 1) == 0) {
                break;
            }
            ExpandLayer(moves - 1);
            if (_failure) {
                break;
            }
            CloseLayer();
            if (Find(win)) {
                found = moves;
                break;
            }
        }

        result.StatesExplored = StoredStates();
        result.MemoryBytes = MemoryBytes();
        if (SetVerdict(result, _options, _stopped, _failure, found)) {
            if (_options.WantSolution) {
                result.Solution = Solution(win, found);
            }
        } else if (result.Verdict == SolveVerdict::NotWinnable && !winPossible) {
            result.Problem = "some kind has a hoop count that no set of full towers holds";
        }
        return result;
    }

private:
    void ToTowers(const LevelData& level, Key* out) const { _kinds.ToTowers(level, _ops, out); }

    // The one win state up to tower order: each kind in full towers, the rest empty.
    bool WinTowers(Key* out) const {
        int next = 0;
        for (int kind = 1; kind <= _kinds.Count(); ++kind) {
            const int count = _kinds.Counts[static_cast<size_t>(kind)];
            if (count % _height != 0) {
                return false;
            }
            for (int i = 0; i < count / _height; ++i) {
                Key tower = 0;
                for (int s = 0; s < _height; ++s) {
                    tower = _ops.Push(tower, s, kind);
                }
                out[next++] = tower;
            }
        }
        for (; next < _towers; ++next) {
            out[next] = 0;
        }
        SortTowers(out, _towers);
        return true;
    }

    // Reads up to 7 bytes past the array, as Same does.
    std::uint64_t HashOf(const Key* towers) const {
        std::uint64_t words[MaxCopyBytes / 8 + 1];
        std::memcpy(words, towers, _recordWords * 8);
        return HashWords(words, _recordWords, _lastWordMask);
    }

    static Shard<Key>& ShardOf(std::vector<Shard<Key>>& shards, std::uint64_t hash) {
        return shards[ShardOfHash(hash, ShardBits)];
    }

    void Reset(Shard<Key>& shard, int capacityBits) const {
        shard.CapacityBits = capacityBits;
        shard.Mask = (std::uint32_t{1} << capacityBits) - 1;
        shard.Table.assign(static_cast<size_t>(shard.Mask) + 1, 0);
    }

    const Key* RecordAt(const Shard<Key>& shard, std::uint32_t local) const {
        return shard.Blocks[local >> BlockShift].get() + (local & (BlockRecords - 1)) * _stride;
    }

    // Reads up to 7 bytes past either array; records and candidates both leave that much room.
    bool Same(const Key* a, const Key* b) const {
        const auto* x = reinterpret_cast<const unsigned char*>(a);
        const auto* y = reinterpret_cast<const unsigned char*>(b);
        for (size_t i = 0; i < _recordWords; ++i) {
            std::uint64_t u;
            std::uint64_t v;
            std::memcpy(&u, x + 8 * i, 8);
            std::memcpy(&v, y + 8 * i, 8);
            const std::uint64_t mask = i + 1 == _recordWords ? _lastWordMask : ~std::uint64_t{0};
            if (((u ^ v) & mask) != 0) {
                return false;
            }
        }
        return true;
    }

    bool Grow(Shard<Key>& shard) {
        if (shard.CapacityBits + 1 > MaxCapacityBits) {
            return false;
        }
        Reset(shard, shard.CapacityBits + 1);
        for (std::uint32_t local = 0; local < shard.Count; ++local) {
            const std::uint64_t hash = HashOf(RecordAt(shard, local));
            std::uint32_t slot = static_cast<std::uint32_t>(hash) & shard.Mask;
            while (shard.Table[slot] != 0) {
                slot = (slot + 1) & shard.Mask;
            }
            shard.Table[slot] = (shard.Fingerprint(hash) << shard.CapacityBits) | (local + 1);
        }
        return true;
    }

    // Adds the state unless it is known; false when it was known or the shard is full.
    bool Insert(std::uint64_t hash, const Key* towers) {
        Shard<Key>& shard = ShardOf(_shards, hash);
        if (static_cast<std::uint64_t>(shard.Count) * 4 >= static_cast<std::uint64_t>(shard.Mask + 1) * 3 &&
            !Grow(shard)) {
            _failure = true;
            return false;
        }
        const std::uint32_t fingerprint = shard.Fingerprint(hash);
        std::uint32_t slot = static_cast<std::uint32_t>(hash) & shard.Mask;
        for (;;) {
            const std::uint32_t value = shard.Table[slot];
            if (value == 0) {
                break;
            }
            if ((value >> shard.CapacityBits) == fingerprint &&
                Same(RecordAt(shard, (value & shard.Mask) - 1), towers)) {
                return false;
            }
            slot = (slot + 1) & shard.Mask;
        }
        const std::uint32_t local = shard.Count;
        if ((local & (BlockRecords - 1)) == 0) {
            shard.Blocks.push_back(engine::MakeUniqueForOverwrite<Key[]>(BlockRecords * _stride + Slack));
        }
        std::memcpy(shard.Blocks.back().get() + (local & (BlockRecords - 1)) * _stride, towers,
                    _stride * sizeof(Key));
        shard.Table[slot] = (fingerprint << shard.CapacityBits) | (local + 1);
        ++shard.Count;
        return true;
    }

    struct Location {
        const Shard<Key>* Owner;
        std::uint32_t Local;
    };

    std::optional<Location> Find(const Key* towers) const {
        const std::uint64_t hash = HashOf(towers);
        const Shard<Key>& shard = _shards[ShardOfHash(hash, ShardBits)];
        const std::uint32_t fingerprint = shard.Fingerprint(hash);
        for (std::uint32_t slot = static_cast<std::uint32_t>(hash) & shard.Mask;;
             slot = (slot + 1) & shard.Mask) {
            const std::uint32_t value = shard.Table[slot];
            if (value == 0) {
                return std::nullopt;
            }
            const std::uint32_t local = (value & shard.Mask) - 1;
            if ((value >> shard.CapacityBits) == fingerprint && Same(RecordAt(shard, local), towers)) {
                return Location{&shard, local};
            }
        }
    }

    void CloseLayer() {
        for (auto& shard : _shards) {
            shard.LayerEnd.push_back(shard.Count);
        }
    }

    std::uint32_t LayerBegin(const Shard<Key>& shard, int layer) const {
        return layer == 0 ? 0 : shard.LayerEnd[static_cast<size_t>(layer) - 1];
    }

    std::uint64_t FrontierSize(int layer) const {
        std::uint64_t size = 0;
        for (const auto& shard : _shards) {
            size += shard.LayerEnd[static_cast<size_t>(layer)] - LayerBegin(shard, layer);
        }
        return size;
    }

    // Appends a successor: the parent with the source popped and the target pushed, both moved
    // into place, and its hash.
    void Emit(Candidates& out, const Key* parent, int s, Key popped, int t, Key pushed) const {
        std::uint64_t* at = out.Grab(_entryWords);
        Key* next = reinterpret_cast<Key*>(at + 1);
        // A copy of a fixed size is a few vector moves; the bytes past the towers are never read.
        if (_copyBytes == 32) {
            std::memcpy(next, parent, 32);
        } else if (_copyBytes == 64) {
            std::memcpy(next, parent, 64);
        } else {
            std::memcpy(next, parent, MaxCopyBytes);
        }
        PlaceMove(next, _towers, s, popped, t, pushed);
        at[0] = HashWords(at + 1, _recordWords, _lastWordMask);
    }

    // Appends every successor of a state.
    void Expand(const Key* state, Candidates& out) const {
        ForEachMove(_ops, state, _towers, _height, [&](int s, Key popped, int t, Key pushed) {
            Emit(out, state, s, popped, t, pushed);
            return false;
        });
    }

    // Sends the batch's successors to the threads that own their shards.
    void Distribute(const Candidates& all, Candidates* lists) const {
        const std::uint64_t* words = all.Words.data();
        const size_t count = all.Size / _entryWords;
        for (size_t i = 0; i < count; ++i) {
            const std::uint64_t* entry = words + i * _entryWords;
            std::uint64_t* at = lists[_ownerOf[ShardOfHash(entry[0], ShardBits)]].Grab(_entryWords);
            std::memcpy(at, entry, _entryWords * 8);
        }
    }

    // Most successors are known states, and each look-up costs a slot and a record far apart in
    // memory. The slot of a later candidate is fetched first; a few candidates on, once that slot
    // is at hand, the record it points to.
    void Merge(const Candidates& candidates) {
        const std::uint64_t* words = candidates.Words.data();
        const size_t step = _entryWords;
        const size_t count = candidates.Size / step;
        for (size_t i = 0; i < count; ++i) {
            if (i + 2 * PrefetchDistance < count) {
                const std::uint64_t ahead = words[(i + 2 * PrefetchDistance) * step];
                const Shard<Key>& shard = _shards[ShardOfHash(ahead, ShardBits)];
                __builtin_prefetch(shard.Table.data() + (static_cast<std::uint32_t>(ahead) & shard.Mask));
            }
            if (i + PrefetchDistance < count) {
                const std::uint64_t ahead = words[(i + PrefetchDistance) * step];
                const Shard<Key>& shard = _shards[ShardOfHash(ahead, ShardBits)];
                const std::uint32_t fingerprint = shard.Fingerprint(ahead);
                // The first slot on the probe path with the same fingerprint is almost always the
                // state itself.
                for (std::uint32_t slot = static_cast<std::uint32_t>(ahead) & shard.Mask;;
                     slot = (slot + 1) & shard.Mask) {
                    const std::uint32_t value = shard.Table[slot];
                    if (value == 0) {
                        break;
                    }
                    if ((value >> shard.CapacityBits) == fingerprint) {
                        __builtin_prefetch(RecordAt(shard, (value & shard.Mask) - 1));
                        break;
                    }
                }
            }
            Insert(words[i * step], reinterpret_cast<const Key*>(words + i * step + 1));
        }
    }

    struct FrontierRange {
        const Shard<Key>* Owner;
        std::uint32_t Begin;
        std::uint64_t Offset;
    };

    void ExpandLayer(int layer) {
        std::vector<FrontierRange> ranges;
        std::uint64_t size = 0;
        for (const auto& shard : _shards) {
            const std::uint32_t begin = LayerBegin(shard, layer);
            const std::uint32_t end = shard.LayerEnd[static_cast<size_t>(layer)];
            if (end > begin) {
                ranges.push_back({&shard, begin, size});
                size += end - begin;
            }
        }
        int threads = 1;
        if (size >= std::max<std::uint64_t>(1, _options.ParallelFrontier)) {
            threads = WantedThreads();
        }
        if (threads > 1 && !_pool) {
            _pool = std::make_unique<WorkerPool>(threads);
        }
        if (threads > 1) {
            threads = _pool->Threads();
        }
        const std::uint64_t perThread = std::min<std::uint64_t>(BatchPerThread, size);
        if (_candidates.size() < static_cast<size_t>(threads)) {
            _candidates.resize(static_cast<size_t>(threads));
        }
        for (auto& perProducer : _candidates) {
            perProducer.resize(static_cast<size_t>(threads));
        }
        _batch.resize(static_cast<size_t>(threads));
        for (int shard = 0; shard < ShardCount; ++shard) {
            _ownerOf[static_cast<size_t>(shard)] = static_cast<std::uint8_t>(shard % threads);
        }

        std::barrier sync(threads);
        const std::uint64_t batch = perThread * static_cast<std::uint64_t>(threads);
        auto job = [&](int index) {
            auto& mine = _candidates[static_cast<size_t>(index)];
            for (std::uint64_t base = 0; base < size; base += batch) {
                const std::uint64_t end = std::min(size, base + batch);
                const std::uint64_t from =
                    std::min(end, base + perThread * static_cast<std::uint64_t>(index));
                const std::uint64_t to = std::min(end, from + perThread);
                if (from < to) {
                    auto range = std::upper_bound(
                                     ranges.begin(), ranges.end(), from,
                                     [](std::uint64_t p, const FrontierRange& r) { return p < r.Offset; }) -
                                 1;
                    for (std::uint64_t p = from; p < to; ++p) {
                        if (range + 1 != ranges.end() && p >= (range + 1)->Offset) {
                            ++range;
                        }
                        const auto local = static_cast<std::uint32_t>(range->Begin + (p - range->Offset));
                        Expand(RecordAt(*range->Owner, local),
                               threads == 1 ? mine[0] : _batch[static_cast<size_t>(index)]);
                    }
                }
                if (threads > 1) {
                    Distribute(_batch[static_cast<size_t>(index)], mine.data());
                    _batch[static_cast<size_t>(index)].Size = 0;
                }
                if (threads > 1) {
                    sync.arrive_and_wait();
                }
                for (int producer = 0; producer < threads; ++producer) {
                    Candidates& list = _candidates[static_cast<size_t>(producer)][static_cast<size_t>(index)];
                    Merge(list);
                    list.Size = 0;
                }
                // One thread decides, before the barrier, so that all of them stop at the same batch.
                if (index == 0 && ShouldStop()) {
                    _stopped = true;
                }
                if (threads > 1) {
                    sync.arrive_and_wait();
                }
                if (_stopped) {
                    _failure = true;
                    return;
                }
                if (_failure || StoredStates() > _options.MaxStates) {
                    _failure = true;
                    return;
                }
            }
        };
        if (threads > 1) {
            _pool->Run(job);
        } else {
            job(0);
        }
    }

    bool ShouldStop() const {
        return (_options.Cancel && _options.Cancel->load(std::memory_order_relaxed)) ||
               (_options.Deadline && std::chrono::steady_clock::now() >= *_options.Deadline);
    }

    std::uint64_t StoredStates() const {
        std::uint64_t total = 0;
        for (const auto& shard : _shards) {
            total += shard.Count;
        }
        return total;
    }

    int WantedThreads() const {
        int threads = _options.Threads;
#ifdef __EMSCRIPTEN__
        // The page has no threads (see BackgroundSolver).
        threads = 1;
#endif
        if (threads <= 0) {
            threads = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
        }
        return std::clamp(threads, 1, 64);
    }

    std::uint64_t MemoryBytes() const {
        std::uint64_t bytes = 0;
        for (const auto& shard : _shards) {
            bytes += shard.Table.capacity() * sizeof(std::uint32_t) +
                     shard.Blocks.size() * BlockRecords * _stride * sizeof(Key) +
                     shard.Blocks.capacity() * sizeof(shard.Blocks[0]) +
                     shard.LayerEnd.capacity() * sizeof(std::uint32_t);
        }
        for (const auto& perProducer : _candidates) {
            for (const auto& list : perProducer) {
                bytes += list.Words.capacity() * sizeof(std::uint64_t);
            }
        }
        for (const auto& list : _batch) {
            bytes += list.Words.capacity() * sizeof(std::uint64_t);
        }
        return bytes;
    }

    // Walks back from the win state through states one move nearer the start each, then replays
    // the chain on the level itself to name the real towers.
    std::vector<Move> Solution(const Key* win, int moves) const {
        std::vector<std::array<Key, LevelSolver::MaxTowers>> chain(static_cast<size_t>(moves) + 1);
        std::copy(win, win + _towers, chain.back().begin());
        for (int layer = moves - 1; layer >= 0; --layer) {
            const auto& after = chain[static_cast<size_t>(layer) + 1];
            if (!Predecessor(after.data(), layer, chain[static_cast<size_t>(layer)].data())) {
                return {};
            }
        }

        return NameMoves(_level, _kinds, _ops, moves,
                         [&chain](int step) { return chain[static_cast<size_t>(step)].data(); });
    }

    // A state `layer` moves from the start from which one move leads to `towers`.
    bool Predecessor(const Key* towers, int layer, Key* out) const {
        for (int s = 0; s < _towers; ++s) {
            const int count = _ops.CountOf(towers[s]);
            if (count == 0) {
                continue;
            }
            // The top hoop landed on s, so what lies under it is nothing or the same kind.
            const int kind = _ops.TopOf(towers[s], count);
            const Key below = _ops.Pop(towers[s], count);
            if (count >= 2 && _ops.TopOf(below, count - 1) != kind) {
                continue;
            }
            for (int t = 0; t < _towers; ++t) {
                const int targetCount = _ops.CountOf(towers[t]);
                if (t == s || targetCount == _height) {
                    continue;
                }
                std::copy(towers, towers + _towers, out);
                out[s] = below;
                out[t] = _ops.Push(towers[t], targetCount, kind);
                SortTowers(out, _towers);
                if (const auto found = Find(out); found && found->Owner->LayerOf(found->Local) == layer) {
                    return true;
                }
            }
        }
        return false;
    }

    const LevelData& _level;
    const LevelSolverOptions& _options;
    Kinds _kinds;
    int _towers;
    int _height;
    Towers<Key> _ops;
    size_t _stride;
    // Words that hold a record, and the bits of the last one that belong to it.
    size_t _recordWords;
    std::uint64_t _lastWordMask;
    // A candidate: its hash, then its record.
    size_t _entryWords;
    size_t _copyBytes;
    std::vector<Shard<Key>> _shards;
    std::vector<std::vector<Candidates>> _candidates;
    std::array<std::uint8_t, ShardCount> _ownerOf{};
    // Per thread, the successors of its part of a batch before they go to their owners.
    std::vector<Candidates> _batch;

    std::unique_ptr<WorkerPool> _pool;
    std::atomic<bool> _failure = false;
    std::atomic<bool> _stopped = false;
};

template <class Key>
LevelSolveResult RunSearch(const LevelData& level, const LevelSolverOptions& options) {
    Search<Key> search(level, options);
    return search.Run();
}

}  // namespace

std::optional<std::string> LevelSolver::FindUnsupported(const LevelData& level) {
    if (level.Towers.empty()) {
        return "the level has no towers";
    }
    if (level.Towers.size() > static_cast<size_t>(MaxTowers)) {
        return "the level has " + std::to_string(level.Towers.size()) + " towers; the solver takes up to " +
               std::to_string(MaxTowers);
    }
    const size_t height = level.Towers.front().size();
    if (height == 0 || height > static_cast<size_t>(MaxHeight)) {
        return "the towers have " + std::to_string(height) + " slots; the solver takes 1 to " +
               std::to_string(MaxHeight);
    }
    std::vector<std::int32_t> kinds;
    for (size_t t = 0; t < level.Towers.size(); ++t) {
        const auto& tower = level.Towers[t];
        if (tower.size() != height) {
            return "tower " + std::to_string(t) + " has " + std::to_string(tower.size()) +
                   " slots but tower 0 has " + std::to_string(height);
        }
        bool sawEmpty = false;
        for (size_t s = 0; s < tower.size(); ++s) {
            if (tower[s] < 0) {
                return "tower " + std::to_string(t) + " slot " + std::to_string(s) + " holds " +
                       std::to_string(tower[s]);
            }
            if (tower[s] == 0) {
                sawEmpty = true;
            } else if (sawEmpty) {
                return "tower " + std::to_string(t) + " has a hoop above an empty slot";
            } else {
                kinds.push_back(tower[s]);
            }
        }
    }
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    if (kinds.size() > static_cast<size_t>(MaxKinds)) {
        return "the level has " + std::to_string(kinds.size()) + " kinds; the solver takes up to " +
               std::to_string(MaxKinds);
    }
    return std::nullopt;
}

namespace {

// The answer for a level that needs no search: one already won, or one the solver cannot take.
std::optional<LevelSolveResult> AnswerWithoutSearch(const LevelData& level) {
    LevelSolveResult result;
    if (level.IsLevelInWinState()) {
        result.Verdict = SolveVerdict::Winnable;
        result.FewestMoves = 0;
        result.StatesExplored = 1;
        return result;
    }
    if (auto problem = LevelSolver::FindUnsupported(level)) {
        result.Problem = std::move(*problem);
        return result;
    }
    return std::nullopt;
}

}  // namespace

LevelSolveResult LevelSolver::Solve(const LevelData& level) const {
    if (auto answer = AnswerWithoutSearch(level)) {
        return std::move(*answer);
    }
    if (_options.Method == SolveMethod::Informed) {
        return solver_detail::SolveInformed(level, _options);
    }
    // Four bits a slot: the narrowest integer that holds a whole tower.
    const size_t height = level.Towers.front().size();
    if (height <= 4) {
        return RunSearch<std::uint16_t>(level, _options);
    }
    if (height <= 8) {
        return RunSearch<std::uint32_t>(level, _options);
    }
    return RunSearch<std::uint64_t>(level, _options);
}

SlicedSolver::SlicedSolver(const LevelData& level, LevelSolverOptions options)
    : _level(level.Copy()), _options(options), _result(AnswerWithoutSearch(_level)) {
    if (!_result && _options.Method == SolveMethod::Informed) {
        _informed = solver_detail::StartInformed(_level, _options);
    }
}

SlicedSolver::~SlicedSolver() = default;

bool SlicedSolver::Work(const SolveSlice& slice) {
    if (_result) {
        return true;
    }
    if (!_informed) {
        // Nothing in the game runs the breadth-first search a slice at a time.
        _result = LevelSolver(_options).Solve(_level);
        return true;
    }
    const LevelSolveResult* result = _informed->Work(slice);
    _expansions = _informed->Expansions();
    if (result) {
        _result = *result;
        _informed.reset();
    }
    return _result.has_value();
}

}  // namespace zolvane
