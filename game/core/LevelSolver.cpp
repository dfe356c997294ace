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

namespace {

using Move = Common::Collections::Pair<int, int>;

// A tower in one word: its hoop count in the top four bits and the kind of slot i in bits 4i..4i+3
// (kinds renumbered 1..15 in ascending order). Sorting the words orders towers by hoop count first,
// which the state code relies on.
using Tower = uint64_t;
constexpr int CountShift = 60;
constexpr Tower CountUnit = Tower{1} << CountShift;

int CountOf(Tower t) {
    return static_cast<int>(t >> CountShift);
}
int SlotOf(Tower t, int slot) {
    return static_cast<int>((t >> (4 * slot)) & 15u);
}
// Only for towers that hold a hoop.
int TopOf(Tower t) {
    return SlotOf(t, CountOf(t) - 1);
}
Tower Push(Tower t, int kind) {
    return (t + CountUnit) | (static_cast<Tower>(kind) << (4 * CountOf(t)));
}
Tower Pop(Tower t) {
    return (t - CountUnit) & ~(Tower{15} << (4 * (CountOf(t) - 1)));
}

// Two towers change per move, so the array is almost sorted and insertion sort is the fast choice.
void SortTowers(Tower* towers, int count) {
    for (int i = 1; i < count; ++i) {
        const Tower value = towers[i];
        int j = i;
        while (j > 0 && towers[j - 1] > value) {
            towers[j] = towers[j - 1];
            --j;
        }
        towers[j] = value;
    }
}

constexpr int MaxWords = 32;

int BitWidth(uint64_t value) {
    return static_cast<int>(std::bit_width(value));
}

struct BitReader {
    const uint64_t* Words;
    int Position = 0;

    uint64_t Get(int bits) {
        if (bits == 0) {
            return 0;
        }
        const int index = Position >> 6;
        const int shift = Position & 63;
        uint64_t value = Words[index] >> shift;
        if (shift + bits > 64) {
            value |= Words[index + 1] << (64 - shift);
        }
        Position += bits;
        return value & (bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1);
    }
};

__extension__ using Wide = unsigned __int128;

// The compact code of a state: the rank of its hoop-count profile (the sorted counts form one of
// C(towers + height, height) profiles), then each tower's kinds as one base-K number in the fewest
// bits that hold K^count values, towers in order. Towers are ordered by their key, the hoop count
// in the top four bits over that number; a move changes one digit of two keys, so successors get
// their keys by arithmetic and their code by concatenation, with no per-hoop work.
class StateCodec {
public:
    StateCodec(int towers, int height, int kinds, const std::array<int, 16>& kindCounts)
        : _towers(towers), _height(height), _kinds(std::max(1, kinds)) {
        for (int a = 0; a < BinomRows; ++a) {
            _binom[a][0] = 1;
            for (int b = 1; b <= LevelSolver::MaxHeight; ++b) {
                _binom[a][b] = a == 0 ? 0 : _binom[a - 1][b - 1] + _binom[a - 1][b];
            }
        }
        const uint64_t profiles = _binom[static_cast<size_t>(towers + height)][static_cast<size_t>(height)];
        _profileBits = BitWidth(profiles - 1);
        // Unranking walks the binomials; a table is faster while it stays small.
        if (profiles <= MaxProfileTable) {
            _profiles.resize(profiles * static_cast<uint64_t>(height + 1));
            std::array<int, LevelSolver::MaxHeight + 1> counts{};
            for (uint64_t rank = 0; rank < profiles; ++rank) {
                UnrankProfile(rank, counts);
                for (int c = 0; c <= height; ++c) {
                    _profiles[rank * static_cast<uint64_t>(height + 1) + static_cast<uint64_t>(c)] =
                        static_cast<uint8_t>(counts[static_cast<size_t>(c)]);
                }
            }
        }

        const auto k = static_cast<uint64_t>(_kinds);
        _power[0] = 1;
        for (size_t c = 1; c < _power.size(); ++c) {
            _power[c] = _power[c - 1] * k;
        }
        for (size_t c = 0; c < _width.size(); ++c) {
            _width[c] = BitWidth(_power[c] - 1);
        }
        // floor(2^64 / K) + 1 divides every value below 2^60 exactly by one high multiplication.
        _reciprocal = k == 1 ? 0 : ~uint64_t{0} / k + 1;

        // The code is as long as the widest profile: the most bits any split of the hoops over the
        // towers takes.
        int hoops = 0;
        for (int kind = 1; kind <= kinds; ++kind) {
            hoops += kindCounts[static_cast<size_t>(kind)];
        }
        std::vector<int> most(static_cast<size_t>(hoops) + 1, -1);
        most[0] = 0;
        for (int t = 0; t < towers; ++t) {
            std::vector<int> next(most.size(), -1);
            for (int used = 0; used <= hoops; ++used) {
                if (most[static_cast<size_t>(used)] < 0) {
                    continue;
                }
                for (int c = 0; c <= height && used + c <= hoops; ++c) {
                    auto& best = next[static_cast<size_t>(used + c)];
                    best = std::max(best, most[static_cast<size_t>(used)] + _width[static_cast<size_t>(c)]);
                }
            }
            most = std::move(next);
        }
        const int totalBits = _profileBits + std::max(0, most[static_cast<size_t>(hoops)]);
        _words = std::max(1, (totalBits + 63) / 64);
        _stride = std::max(1, (totalBits + 7) / 8);
    }

    int Words() const { return _words; }
    int Stride() const { return _stride; }

    // A tower's key from its word.
    Tower KeyOf(Tower tower) const {
        const int count = CountOf(tower);
        uint64_t value = 0;
        for (int slot = count - 1; slot >= 0; --slot) {
            value = value * static_cast<uint64_t>(_kinds) + static_cast<uint64_t>(SlotOf(tower, slot) - 1);
        }
        return (tower & ~(CountUnit - 1)) | value;
    }

    // K^count: the weight of the digit a hoop adds onto `count` hoops.
    uint64_t Power(int count) const { return _power[static_cast<size_t>(count)]; }

    // Any order of towers; sorts them by key into `keys`.
    void EncodeTowers(const Tower* towers, uint64_t* out) const {
        Tower keys[LevelSolver::MaxTowers];
        for (int i = 0; i < _towers; ++i) {
            keys[i] = KeyOf(towers[i]);
        }
        SortTowers(keys, _towers);
        Encode(keys, ProfileRank(keys), out);
    }

    // Keys in ascending order, with their profile rank.
    void Encode(const Tower* keys, uint64_t rank, uint64_t* out) const {
        // Flushing a full word by arithmetic rather than a branch: where words fill up depends on
        // the state, so a branch would be mispredicted a few times per state.
        uint64_t bits = rank;
        int used = _profileBits;
        size_t filled = 0;
        for (int i = 0; i < _towers; ++i) {
            const Tower key = keys[i];
            const uint64_t value = key & (CountUnit - 1);
            bits |= value << used;
            // What lies past the word; 0 while the value fits.
            const uint64_t spill = (value >> 1) >> (63 - used);
            out[filled] = bits;
            used += _width[static_cast<size_t>(CountOf(key))];
            const int full = used >> 6;
            filled += static_cast<size_t>(full);
            bits = (bits & (static_cast<uint64_t>(full) - 1)) | spill;
            used &= 63;
        }
        out[filled] = bits;
        for (size_t i = filled + 1; i < static_cast<size_t>(_words); ++i) {
            out[i] = 0;
        }
    }

    // The towers in key order, as words and as keys.
    void Decode(const uint64_t* in, Tower* towers, Tower* keys) const {
        BitReader reader{in};
        std::array<int, LevelSolver::MaxHeight + 1> counts{};
        Counts(reader.Get(_profileBits), counts);
        int tower = 0;
        for (int c = 0; c <= _height; ++c) {
            const int width = _width[static_cast<size_t>(c)];
            for (int i = 0; i < counts[static_cast<size_t>(c)]; ++i) {
                uint64_t value = reader.Get(width);
                keys[tower] = (static_cast<Tower>(c) << CountShift) | value;
                Tower word = static_cast<Tower>(c) << CountShift;
                for (int slot = 0; slot < c; ++slot) {
                    const auto quotient =
                        static_cast<uint64_t>((static_cast<Wide>(value) * _reciprocal) >> 64);
                    const uint64_t digit = value - quotient * static_cast<uint64_t>(_kinds);
                    word |= (digit + 1) << (4 * slot);
                    value = quotient;
                }
                towers[tower++] = word;
            }
        }
    }

    // The towers' hoop counts as a weak composition (c_0..c_height) of the tower count, ranked
    // through the positions of its bars in the combinatorial number system.
    using AtMost = std::array<int, LevelSolver::MaxHeight + 1>;

    // AtMost[c]: the towers holding at most c hoops. The profile rank sums one binomial per c.
    AtMost TowersAtMost(const Tower* sorted) const {
        AtMost atMost{};
        for (int i = 0; i < _towers; ++i) {
            ++atMost[static_cast<size_t>(CountOf(sorted[i]))];
        }
        for (int c = 1; c <= _height; ++c) {
            atMost[static_cast<size_t>(c)] += atMost[static_cast<size_t>(c) - 1];
        }
        return atMost;
    }

    uint64_t ProfileRank(const Tower* sorted) const {
        const AtMost atMost = TowersAtMost(sorted);
        uint64_t rank = 0;
        for (int bar = 0; bar < _height; ++bar) {
            rank += Term(bar, atMost[static_cast<size_t>(bar)]);
        }
        return rank;
    }

    // The rank after one hoop moves from a tower of `from` hoops onto a tower of `to` hoops: only
    // the terms of from - 1 (one more tower at most that high) and of to (one fewer) change.
    uint64_t ProfileStep(uint64_t rank, const AtMost& atMost, int from, int to) const {
        const int grown = from - 1;
        if (grown == to) {
            return rank;
        }
        const int a = atMost[static_cast<size_t>(grown)];
        const int b = atMost[static_cast<size_t>(to)];
        return rank + Term(grown, a + 1) - Term(grown, a) + Term(to, b - 1) - Term(to, b);
    }

private:
    static constexpr int BinomRows = LevelSolver::MaxTowers + LevelSolver::MaxHeight + 1;
    static constexpr uint64_t MaxProfileTable = 1 << 16;

    uint64_t Term(int bar, int atMost) const {
        return _binom[static_cast<size_t>(atMost + bar)][static_cast<size_t>(bar) + 1];
    }

    void Counts(uint64_t rank, std::array<int, LevelSolver::MaxHeight + 1>& counts) const {
        if (_profiles.empty()) {
            UnrankProfile(rank, counts);
            return;
        }
        const uint8_t* entry = _profiles.data() + rank * static_cast<uint64_t>(_height + 1);
        for (int c = 0; c <= _height; ++c) {
            counts[static_cast<size_t>(c)] = entry[c];
        }
    }

    void UnrankProfile(uint64_t rank, std::array<int, LevelSolver::MaxHeight + 1>& counts) const {
        int previous = _towers + _height;
        std::array<int, LevelSolver::MaxHeight + 1> bars{};
        for (int bar = _height - 1; bar >= 0; --bar) {
            int position = previous - 1;
            while (_binom[position][bar + 1] > rank) {
                --position;
            }
            rank -= _binom[position][bar + 1];
            bars[static_cast<size_t>(bar)] = position;
            previous = position;
        }
        int used = 0;
        for (int bar = 0; bar < _height; ++bar) {
            const int below = bar == 0 ? 0 : bars[static_cast<size_t>(bar) - 1] + 1;
            counts[static_cast<size_t>(bar)] = bars[static_cast<size_t>(bar)] - below;
            used += counts[static_cast<size_t>(bar)];
        }
        counts[static_cast<size_t>(_height)] = _towers - used;
    }

    int _towers;
    int _height;
    int _kinds;
    std::array<std::array<uint64_t, LevelSolver::MaxHeight + 1>, BinomRows> _binom{};
    int _profileBits = 0;
    // Hoop counts per profile rank, height + 1 bytes each, when there are few profiles.
    std::vector<uint8_t> _profiles;
    std::array<uint64_t, LevelSolver::MaxHeight + 1> _power{};
    std::array<int, LevelSolver::MaxHeight + 1> _width{};
    uint64_t _reciprocal = 0;
    int _words = 1;
    int _stride = 1;
};

uint64_t HashWords(const uint64_t* words, int count) {
    uint64_t hash = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < count; ++i) {
        hash = (hash ^ words[i]) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    hash ^= hash >> 29;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 32;
    return hash;
}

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
        uint64_t seen = 0;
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
    uint64_t _generation = 0;
    bool _stop = false;
};

constexpr int ShardBits = 6;
constexpr int ShardCount = 1 << ShardBits;
constexpr int BlockShift = 7;
constexpr uint32_t BlockRecords = 1u << BlockShift;
constexpr int SlotBytes = 3;
constexpr int SlotBits = 8 * SlotBytes;
constexpr int FirstCapacityBits = 4;
// Frontier states expanded per thread between two merges of their successors.
constexpr uint64_t BatchPerThread = 1024;
constexpr int PrefetchDistance = 8;

// One part of the visited set, chosen by the top bits of a state's hash. Its states are kept in
// arrival order in fixed-size blocks, so each move count is a contiguous range and no block moves
// once written. The table is open addressing with 3-byte slots: the state's position in the blocks
// plus 1 in the low CapacityBits bits and a fingerprint of the hash in the bits left over.
struct Shard {
    std::vector<uint8_t> Table;
    int CapacityBits = 0;
    uint32_t Mask = 0;
    uint32_t Count = 0;
    std::vector<std::unique_ptr<uint8_t[]>> Blocks;
    // Count after each finished move count; LayerEnd[d] ends the states d moves from the start.
    std::vector<uint32_t> LayerEnd;

    uint32_t ReadSlot(uint32_t slot) const {
        const uint8_t* p = Table.data() + static_cast<size_t>(slot) * SlotBytes;
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16);
    }

    void WriteSlot(uint32_t slot, uint32_t value) {
        uint8_t* p = Table.data() + static_cast<size_t>(slot) * SlotBytes;
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
        p[2] = static_cast<uint8_t>(value >> 16);
    }

    uint32_t Fingerprint(uint64_t hash) const {
        const int bits = SlotBits - CapacityBits;
        return static_cast<uint32_t>(hash >> 32) & ((uint32_t{1} << bits) - 1);
    }

    int LayerOf(uint32_t local) const {
        return static_cast<int>(std::upper_bound(LayerEnd.begin(), LayerEnd.end(), local) - LayerEnd.begin());
    }
};

// Successors waiting to be merged: per candidate its hash, then its code words.
struct Candidates {
    std::vector<uint64_t> Words;
    size_t Size = 0;

    uint64_t* Grab(size_t count) {
        if (Size + count > Words.size()) {
            Words.resize(std::max(2 * Words.size(), Size + count + 1024));
        }
        uint64_t* at = Words.data() + Size;
        Size += count;
        return at;
    }
};

class Search {
public:
    Search(const LevelData& level, const LevelSolverOptions& options)
        : _level(level),
          _options(options),
          _towers(static_cast<int>(level.Towers.size())),
          _height(static_cast<int>(level.Towers.front().size())) {
        for (const auto& tower : level.Towers) {
            for (const int32_t value : tower) {
                if (value > 0) {
                    _kindValues.push_back(value);
                }
            }
        }
        std::sort(_kindValues.begin(), _kindValues.end());
        _kindValues.erase(std::unique(_kindValues.begin(), _kindValues.end()), _kindValues.end());
        _kinds = static_cast<int>(_kindValues.size());
        for (const auto& tower : level.Towers) {
            for (const int32_t value : tower) {
                if (value > 0) {
                    ++_kindCounts[static_cast<size_t>(DenseKind(value))];
                }
            }
        }
        _codec = std::make_unique<StateCodec>(_towers, _height, _kinds, _kindCounts);
        _words = _codec->Words();
        _stride = static_cast<size_t>(_codec->Stride());
        _shards.resize(ShardCount);
        for (auto& shard : _shards) {
            Reset(shard, FirstCapacityBits);
        }
    }

    LevelSolveResult Run() {
        LevelSolveResult result;
        Tower start[LevelSolver::MaxTowers];
        ToTowers(_level, start);
        uint64_t startCode[MaxWords] = {};
        _codec->EncodeTowers(start, startCode);
        Insert(HashWords(startCode, _words), startCode);
        CloseLayer();

        uint64_t winCode[MaxWords] = {};
        const bool winPossible = WinCode(winCode);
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
            if (Find(winCode)) {
                found = moves;
                break;
            }
        }

        result.StatesExplored = StoredStates();
        result.MemoryBytes = MemoryBytes();
        if (_failure) {
            result.Verdict = SolveVerdict::StateLimitReached;
            result.Problem = "the search passed " + std::to_string(_options.MaxStates) + " states";
            return result;
        }
        if (found < 0) {
            result.Verdict = SolveVerdict::NotWinnable;
            if (!winPossible) {
                result.Problem = "some kind has a hoop count that no set of full towers holds";
            }
            return result;
        }
        result.Verdict = SolveVerdict::Winnable;
        result.FewestMoves = found;
        if (_options.WantSolution) {
            result.Solution = Solution(winCode, found);
        }
        return result;
    }

private:
    int DenseKind(int32_t value) const {
        return static_cast<int>(std::lower_bound(_kindValues.begin(), _kindValues.end(), value) -
                                _kindValues.begin()) +
               1;
    }

    void ToTowers(const LevelData& level, Tower* out) const {
        for (int i = 0; i < _towers; ++i) {
            Tower tower = 0;
            for (const int32_t value : level.Towers[static_cast<size_t>(i)]) {
                if (value > 0) {
                    tower = Push(tower, DenseKind(value));
                }
            }
            out[i] = tower;
        }
        SortTowers(out, _towers);
    }

    // The one win state up to tower order: each kind in full towers, the rest empty.
    bool WinCode(uint64_t* out) const {
        Tower towers[LevelSolver::MaxTowers] = {};
        int next = 0;
        for (int kind = 1; kind <= _kinds; ++kind) {
            const int count = _kindCounts[static_cast<size_t>(kind)];
            if (count % _height != 0) {
                return false;
            }
            for (int i = 0; i < count / _height; ++i) {
                Tower tower = 0;
                for (int s = 0; s < _height; ++s) {
                    tower = Push(tower, kind);
                }
                towers[next++] = tower;
            }
        }
        _codec->EncodeTowers(towers, out);
        return true;
    }

    void Reset(Shard& shard, int capacityBits) const {
        shard.CapacityBits = capacityBits;
        shard.Mask = (uint32_t{1} << capacityBits) - 1;
        shard.Table.assign((static_cast<size_t>(shard.Mask) + 1) * SlotBytes + 1, 0);
    }

    const uint8_t* RecordAt(const Shard& shard, uint32_t local) const {
        return shard.Blocks[local >> BlockShift].get() + (local & (BlockRecords - 1)) * _stride;
    }

    bool SameCode(const uint8_t* record, const uint64_t* code) const {
        size_t i = 0;
        for (; i + 8 <= _stride; i += 8) {
            uint64_t word;
            std::memcpy(&word, record + i, 8);
            if (word != code[i / 8]) {
                return false;
            }
        }
        if (i < _stride) {
            uint64_t word = 0;
            std::memcpy(&word, record + i, _stride - i);
            return word == code[i / 8];
        }
        return true;
    }

    void LoadCode(const uint8_t* record, uint64_t* out) const {
        std::fill(out, out + _words, uint64_t{0});
        std::memcpy(out, record, _stride);
    }

    bool Grow(Shard& shard) {
        if (shard.CapacityBits + 1 > SlotBits) {
            return false;
        }
        Reset(shard, shard.CapacityBits + 1);
        uint64_t code[MaxWords];
        for (uint32_t local = 0; local < shard.Count; ++local) {
            LoadCode(RecordAt(shard, local), code);
            const uint64_t hash = HashWords(code, _words);
            uint32_t slot = static_cast<uint32_t>(hash) & shard.Mask;
            while (shard.ReadSlot(slot) != 0) {
                slot = (slot + 1) & shard.Mask;
            }
            shard.WriteSlot(slot, (shard.Fingerprint(hash) << shard.CapacityBits) | (local + 1));
        }
        return true;
    }

    // Adds the state unless it is known; false when it was known or the shard is full.
    bool Insert(uint64_t hash, const uint64_t* code) {
        Shard& shard = _shards[hash >> (64 - ShardBits)];
        if (static_cast<uint64_t>(shard.Count) * 4 >= static_cast<uint64_t>(shard.Mask + 1) * 3 &&
            !Grow(shard)) {
            _failure = true;
            return false;
        }
        const uint32_t fingerprint = shard.Fingerprint(hash);
        uint32_t slot = static_cast<uint32_t>(hash) & shard.Mask;
        for (;;) {
            const uint32_t value = shard.ReadSlot(slot);
            if (value == 0) {
                break;
            }
            if ((value >> shard.CapacityBits) == fingerprint &&
                SameCode(RecordAt(shard, (value & shard.Mask) - 1), code)) {
                return false;
            }
            slot = (slot + 1) & shard.Mask;
        }
        const uint32_t local = shard.Count;
        if ((local & (BlockRecords - 1)) == 0) {
            shard.Blocks.push_back(std::make_unique_for_overwrite<uint8_t[]>(BlockRecords * _stride));
        }
        std::memcpy(shard.Blocks.back().get() + (local & (BlockRecords - 1)) * _stride, code, _stride);
        shard.WriteSlot(slot, (fingerprint << shard.CapacityBits) | (local + 1));
        ++shard.Count;
        return true;
    }

    struct Location {
        const Shard* Owner;
        uint32_t Local;
    };

    std::optional<Location> Find(const uint64_t* code) const {
        const uint64_t hash = HashWords(code, _words);
        const Shard& shard = _shards[hash >> (64 - ShardBits)];
        const uint32_t fingerprint = shard.Fingerprint(hash);
        for (uint32_t slot = static_cast<uint32_t>(hash) & shard.Mask;; slot = (slot + 1) & shard.Mask) {
            const uint32_t value = shard.ReadSlot(slot);
            if (value == 0) {
                return std::nullopt;
            }
            const uint32_t local = (value & shard.Mask) - 1;
            if ((value >> shard.CapacityBits) == fingerprint && SameCode(RecordAt(shard, local), code)) {
                return Location{&shard, local};
            }
        }
    }

    void CloseLayer() {
        for (auto& shard : _shards) {
            shard.LayerEnd.push_back(shard.Count);
        }
    }

    uint32_t LayerBegin(const Shard& shard, int layer) const {
        return layer == 0 ? 0 : shard.LayerEnd[static_cast<size_t>(layer) - 1];
    }

    uint64_t FrontierSize(int layer) const {
        uint64_t size = 0;
        for (const auto& shard : _shards) {
            size += shard.LayerEnd[static_cast<size_t>(layer)] - LayerBegin(shard, layer);
        }
        return size;
    }

    // Appends every successor of a state worth looking up, split by the thread that owns its shard.
    void Expand(const uint8_t* record, std::vector<Candidates>& out, int owners) const {
        uint64_t code[MaxWords];
        LoadCode(record, code);
        Tower towers[LevelSolver::MaxTowers];
        Tower keys[LevelSolver::MaxTowers];
        _codec->Decode(code, towers, keys);
        const int n = _towers;
        // Copies of a fixed size compile to a few vector moves; the slack past n is zeroed once.
        const size_t copyBytes = n <= 16 ? 16 * sizeof(Tower) : sizeof(keys);
        std::fill(keys + n, keys + copyBytes / sizeof(Tower), Tower{0});
        const StateCodec::AtMost atMost = _codec->TowersAtMost(keys);
        const uint64_t rank = _codec->ProfileRank(keys);

        // Equal towers give equal successors, so only the first of a run of equal towers is a
        // target, and all empty towers count as one.
        std::array<uint32_t, 16> targetsByKind{};
        int firstEmpty = -1;
        for (int t = 0; t < n; ++t) {
            const int count = CountOf(towers[t]);
            if (count == 0) {
                if (firstEmpty < 0) {
                    firstEmpty = t;
                }
            } else if (count < _height && (t == 0 || keys[t] != keys[t - 1])) {
                targetsByKind[static_cast<size_t>(TopOf(towers[t]))] |= uint32_t{1} << t;
            }
        }
        Tower next[LevelSolver::MaxTowers];
        for (int s = 0; s < n; ++s) {
            const int count = CountOf(towers[s]);
            if (count == 0 || (s > 0 && keys[s] == keys[s - 1])) {
                continue;
            }
            const int kind = TopOf(towers[s]);
            const auto digit = static_cast<uint64_t>(kind - 1);
            const Tower popped = keys[s] - CountUnit - digit * _codec->Power(count - 1);
            uint32_t targets = targetsByKind[static_cast<size_t>(kind)] & ~(uint32_t{1} << s);
            // The twin of s is a target of its own: moving onto it is not moving onto s.
            if (s + 1 < n && keys[s + 1] == keys[s] && count < _height) {
                targets |= uint32_t{1} << (s + 1);
            }
            if (firstEmpty >= 0 && count > 1) {
                targets |= uint32_t{1} << firstEmpty;
            }
            for (; targets != 0; targets &= targets - 1) {
                const int t = std::countr_zero(targets);
                // The two towers would swap contents, which is the same state.
                if (popped == keys[t]) {
                    continue;
                }
                if (copyBytes == sizeof(keys)) {
                    std::memcpy(next, keys, sizeof(keys));
                } else {
                    std::memcpy(next, keys, 16 * sizeof(Tower));
                }
                // The source shrinks, so it can only move left; the target grows and moves right.
                int i = s;
                while (i > 0 && next[i - 1] > popped) {
                    next[i] = next[i - 1];
                    --i;
                }
                next[i] = popped;
                int j = (t >= i && t < s) ? t + 1 : t;
                const int targetCount = CountOf(keys[t]);
                const Tower pushed = keys[t] + CountUnit + digit * _codec->Power(targetCount);
                while (j + 1 < n && next[j + 1] < pushed) {
                    next[j] = next[j + 1];
                    ++j;
                }
                next[j] = pushed;
                Append(next, _codec->ProfileStep(rank, atMost, count, targetCount), out, owners);
            }
        }
    }

    void Append(const Tower* sorted, uint64_t rank, std::vector<Candidates>& out, int owners) const {
        uint64_t code[MaxWords];
        _codec->Encode(sorted, rank, code);
        const uint64_t hash = HashWords(code, _words);
        const auto shard = static_cast<int>(hash >> (64 - ShardBits));
        uint64_t* at = out[static_cast<size_t>(shard % owners)].Grab(static_cast<size_t>(_words) + 1);
        at[0] = hash;
        std::copy(code, code + _words, at + 1);
    }

    // Most successors are known states, and each look-up costs a slot and a record far apart in
    // memory. The slot of a later candidate is fetched first; a few candidates on, once that slot
    // is at hand, the record it points to.
    void Merge(const Candidates& candidates) {
        const auto& words = candidates.Words;
        const size_t step = static_cast<size_t>(_words) + 1;
        const size_t count = candidates.Size / step;
        for (size_t i = 0; i < count; ++i) {
            if (i + 2 * PrefetchDistance < count) {
                const uint64_t ahead = words[(i + 2 * PrefetchDistance) * step];
                const Shard& shard = _shards[ahead >> (64 - ShardBits)];
                __builtin_prefetch(shard.Table.data() +
                                   static_cast<size_t>(static_cast<uint32_t>(ahead) & shard.Mask) *
                                       SlotBytes);
            }
            if (i + PrefetchDistance < count) {
                const uint64_t ahead = words[(i + PrefetchDistance) * step];
                const Shard& shard = _shards[ahead >> (64 - ShardBits)];
                const uint32_t fingerprint = shard.Fingerprint(ahead);
                // The first slot on the probe path with the same fingerprint is almost always the
                // state itself.
                for (uint32_t slot = static_cast<uint32_t>(ahead) & shard.Mask;;
                     slot = (slot + 1) & shard.Mask) {
                    const uint32_t value = shard.ReadSlot(slot);
                    if (value == 0) {
                        break;
                    }
                    if ((value >> shard.CapacityBits) == fingerprint) {
                        __builtin_prefetch(RecordAt(shard, (value & shard.Mask) - 1));
                        break;
                    }
                }
            }
            Insert(words[i * step], words.data() + i * step + 1);
        }
    }

    struct FrontierRange {
        const Shard* Owner;
        uint32_t Begin;
        uint64_t Offset;
    };

    void ExpandLayer(int layer) {
        std::vector<FrontierRange> ranges;
        uint64_t size = 0;
        for (const auto& shard : _shards) {
            const uint32_t begin = LayerBegin(shard, layer);
            const uint32_t end = shard.LayerEnd[static_cast<size_t>(layer)];
            if (end > begin) {
                ranges.push_back({&shard, begin, size});
                size += end - begin;
            }
        }
        int threads = 1;
        if (size >= std::max<uint64_t>(1, _options.ParallelFrontier)) {
            threads = WantedThreads();
        }
        if (threads > 1 && !_pool) {
            _pool = std::make_unique<WorkerPool>(threads);
        }
        if (threads > 1) {
            threads = _pool->Threads();
        }
        _candidates.resize(static_cast<size_t>(threads));
        for (auto& perProducer : _candidates) {
            perProducer.resize(static_cast<size_t>(threads));
        }

        std::barrier sync(threads);
        const uint64_t batch = BatchPerThread * static_cast<uint64_t>(threads);
        auto job = [&](int index) {
            auto& mine = _candidates[static_cast<size_t>(index)];
            for (uint64_t base = 0; base < size; base += batch) {
                for (auto& list : mine) {
                    list.Size = 0;
                }
                const uint64_t end = std::min(size, base + batch);
                const uint64_t from = std::min(end, base + BatchPerThread * static_cast<uint64_t>(index));
                const uint64_t to = std::min(end, from + BatchPerThread);
                if (from < to) {
                    auto range =
                        std::upper_bound(ranges.begin(), ranges.end(), from,
                                         [](uint64_t p, const FrontierRange& r) { return p < r.Offset; }) -
                        1;
                    for (uint64_t p = from; p < to; ++p) {
                        if (range + 1 != ranges.end() && p >= (range + 1)->Offset) {
                            ++range;
                        }
                        const auto local = static_cast<uint32_t>(range->Begin + (p - range->Offset));
                        Expand(RecordAt(*range->Owner, local), mine, threads);
                    }
                }
                if (threads > 1) {
                    sync.arrive_and_wait();
                }
                for (int producer = 0; producer < threads; ++producer) {
                    Merge(_candidates[static_cast<size_t>(producer)][static_cast<size_t>(index)]);
                }
                if (threads > 1) {
                    sync.arrive_and_wait();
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

    uint64_t StoredStates() const {
        uint64_t total = 0;
        for (const auto& shard : _shards) {
            total += shard.Count;
        }
        return total;
    }

    int WantedThreads() const {
        int threads = _options.Threads;
        if (threads <= 0) {
            threads = static_cast<int>(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
        }
        return std::clamp(threads, 1, 64);
    }

    uint64_t MemoryBytes() const {
        uint64_t bytes = 0;
        for (const auto& shard : _shards) {
            bytes += shard.Table.capacity() + shard.Blocks.size() * BlockRecords * _stride +
                     shard.Blocks.capacity() * sizeof(shard.Blocks[0]) +
                     shard.LayerEnd.capacity() * sizeof(uint32_t);
        }
        for (const auto& perProducer : _candidates) {
            for (const auto& list : perProducer) {
                bytes += list.Words.capacity() * sizeof(uint64_t);
            }
        }
        return bytes;
    }

    // Walks back from the win state through states one move nearer the start each, then replays
    // the chain on the level itself to name the real towers.
    std::vector<Move> Solution(const uint64_t* winCode, int moves) const {
        std::vector<std::array<uint64_t, MaxWords>> chain(static_cast<size_t>(moves) + 1);
        std::copy(winCode, winCode + _words, chain.back().begin());
        for (int layer = moves - 1; layer >= 0; --layer) {
            const auto& after = chain[static_cast<size_t>(layer) + 1];
            if (!Predecessor(after.data(), layer, chain[static_cast<size_t>(layer)].data())) {
                return {};
            }
        }

        std::vector<Move> solution;
        LevelData state = _level.Copy();
        Tower towers[LevelSolver::MaxTowers];
        uint64_t code[MaxWords];
        for (int step = 1; step <= moves; ++step) {
            bool moved = false;
            for (int from = 0; from < _towers && !moved; ++from) {
                for (int to = 0; to < _towers && !moved; ++to) {
                    if (from == to) {
                        continue;
                    }
                    LevelData next = state.Copy();
                    if (!next.MoveItem(from, to)) {
                        continue;
                    }
                    ToTowers(next, towers);
                    _codec->EncodeTowers(towers, code);
                    if (std::equal(code, code + _words, chain[static_cast<size_t>(step)].begin())) {
                        solution.emplace_back(from, to);
                        state = std::move(next);
                        moved = true;
                    }
                }
            }
            if (!moved) {
                return {};
            }
        }
        return solution;
    }

    // A state `layer` moves from the start from which one move leads to `code`.
    bool Predecessor(const uint64_t* code, int layer, uint64_t* out) const {
        Tower towers[LevelSolver::MaxTowers];
        Tower keys[LevelSolver::MaxTowers];
        _codec->Decode(code, towers, keys);
        Tower before[LevelSolver::MaxTowers];
        for (int s = 0; s < _towers; ++s) {
            const int count = CountOf(towers[s]);
            if (count == 0) {
                continue;
            }
            // The top hoop landed on s, so what lies under it is nothing or the same kind.
            const int kind = TopOf(towers[s]);
            if (count >= 2 && SlotOf(towers[s], count - 2) != kind) {
                continue;
            }
            for (int t = 0; t < _towers; ++t) {
                if (t == s || CountOf(towers[t]) == _height) {
                    continue;
                }
                std::copy(towers, towers + _towers, before);
                before[s] = Pop(towers[s]);
                before[t] = Push(towers[t], kind);
                _codec->EncodeTowers(before, out);
                if (const auto found = Find(out); found && found->Owner->LayerOf(found->Local) == layer) {
                    return true;
                }
            }
        }
        return false;
    }

    const LevelData& _level;
    const LevelSolverOptions& _options;
    int _towers;
    int _height;
    int _kinds = 0;
    std::vector<int32_t> _kindValues;
    std::array<int, 16> _kindCounts{};
    std::unique_ptr<StateCodec> _codec;
    int _words = 1;
    size_t _stride = 1;
    std::vector<Shard> _shards;
    std::vector<std::vector<Candidates>> _candidates;
    std::unique_ptr<WorkerPool> _pool;
    std::atomic<bool> _failure = false;
};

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
    std::vector<int32_t> kinds;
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

LevelSolveResult LevelSolver::Solve(const LevelData& level) const {
    LevelSolveResult result;
    if (level.IsLevelInWinState()) {
        result.Verdict = SolveVerdict::Winnable;
        result.FewestMoves = 0;
        result.StatesExplored = 1;
        return result;
    }
    if (auto problem = FindUnsupported(level)) {
        result.Problem = std::move(*problem);
        return result;
    }
    Search search(level, _options);
    return search.Run();
}
