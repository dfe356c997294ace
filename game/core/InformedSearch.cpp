#include "game/core/InformedSearch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "game/core/SolverStates.h"

namespace zolvane {

// The lower bound, and why it never overestimates.
//
// Every move lifts one hoop. Call a tower's bottom run the hoops from its bottom slot up to the
// first hoop of another kind. Two kinds of hoops must be lifted at least once on any way to a win:
//
//  (a) A hoop above its tower's bottom run: some hoop below it is of another kind. A won tower is
//      all one kind, so one of the two must leave, and the lower one can leave only after the upper
//      one has gone.
//  (b) Bottom runs of a kind k whose hoops fill m_k towers in the win: a bottom run that never
//      leaves its tower makes that tower one of k's m_k towers in the win, so at most m_k runs of k
//      stay; every hoop of the other runs of k must be lifted. Keeping the m_k longest runs gives
//      the fewest such hoops.
//
// The hoops of (a) lie above the runs and those of (b) in them, so no hoop is counted twice, and
// the sum is at most the moves still needed: admissible. It is also consistent: one move changes it
// by at most one (the lifted hoop leaves (a), or shortens one run; it lands in (a), or lengthens a
// run or starts one, and the sum over the runs of k minus its m_k longest moves by at most one
// when one run shrinks and another grows by a hoop). So along any path f = moves + bound never
// falls, a state is final the first time it is expanded, and a win produced from the state being
// expanded is at the fewest moves. The bound is 0 only when no hoop lies above a run and each kind
// has at most m_k runs, which holds only when every tower is full of one kind or empty: a win.

namespace solver_detail {
namespace {

using Move = Common::Collections::Pair<int, int>;

constexpr int ShardBits = 2;
constexpr int ShardCount = 1 << ShardBits;

// A stored state's id: its place in its shard, above the ShardBits that name the shard.
constexpr std::uint32_t ShardOf(std::uint32_t id) {
    return id & (ShardCount - 1);
}
constexpr std::uint32_t LocalOf(std::uint32_t id) {
    return id >> ShardBits;
}
constexpr std::uint32_t IdOf(std::uint32_t local, std::uint32_t shard) {
    return (local << ShardBits) | shard;
}

// The move that reached a state, as kept with it: source and target in its parent's sorted towers,
// in base MaxMoveTowers, so 16 bits hold any pair.
static_assert(MaxMoveTowers * MaxMoveTowers <= 1 << 16);
constexpr std::uint16_t StepOf(int source, int target) {
    return static_cast<std::uint16_t>(source * MaxMoveTowers + target);
}
constexpr int StepSource(std::uint16_t step) {
    return step / MaxMoveTowers;
}
constexpr int StepTarget(std::uint16_t step) {
    return step % MaxMoveTowers;
}

constexpr int FirstCapacityBits = 8;
constexpr int MaxCapacityBits = 30;
constexpr int MaxTowers = LevelSolver::MaxTowers;
// Expansions between two looks at Cancel and the Deadline.
constexpr std::uint64_t StopCheckInterval = 512;
// Expansions between two looks at the clock for a slice's end: a few tens of microseconds, small
// against a slice of a frame.
constexpr std::uint64_t SliceClockInterval = 64;
// What Loop returns when the slice ended before the search did.
constexpr int Paused = -2;
constexpr int MaxDepth = 65535;

// The level's constants that the bound needs: tower height, and per kind the towers it fills.
struct Shape {
    int Height = 0;
    int Towers = 0;
    std::array<int, KindSlots> FullTowers{};
};

// Bottom-run length of a tower of `count` hoops whose bottom kind is `bottom`.
template <class Key>
int RunOf(Key key, int count, int bottom, int height) {
    std::uint64_t repeated = 0;
    for (int s = 0; s < height; ++s) {
        repeated = (repeated << SlotBits) | static_cast<std::uint64_t>(bottom);
    }
    const int field = SlotBits * height;
    const std::uint64_t occupied =
        (count == height ? ~std::uint64_t{0}
                         : ((std::uint64_t{1} << (SlotBits * count)) - 1) << (SlotBits * (height - count))) &
        (field == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << field) - 1);
    const std::uint64_t diff = (static_cast<std::uint64_t>(key) ^ repeated) & occupied;
    if (diff == 0) {
        return count;
    }
    return static_cast<int>(static_cast<unsigned>(std::countl_zero(diff) - (64 - field)) / SlotBits);
}

// The kind in a tower's bottom slot, the highest of its `height` slots.
template <class Key>
int BottomOf(Key key, int height) {
    return static_cast<int>((static_cast<std::uint64_t>(key) >> (SlotBits * (height - 1))) & SlotMask);
}

// The bound on a sorted state. Towers with the same bottom kind sit side by side, since the bottom
// slot is the highest one.
template <class Key>
int Bound(const Key* state, const Shape& shape, const Towers<Key>& ops) {
    int bound = 0;
    int t = 0;
    while (t < shape.Towers && state[t] == 0) {
        ++t;
    }
    std::array<int, MaxTowers> runs{};
    while (t < shape.Towers) {
        const int bottom = BottomOf(state[t], shape.Height);
        int group = 0;
        int sum = 0;
        for (; t < shape.Towers && BottomOf(state[t], shape.Height) == bottom; ++t) {
            const int count = ops.CountOf(state[t]);
            const int run = RunOf(state[t], count, bottom, shape.Height);
            bound += count - run;
            runs[static_cast<size_t>(group++)] = run;
            sum += run;
        }
        const int keep = shape.FullTowers[static_cast<size_t>(bottom)];
        if (group > keep) {
            if (keep == 1) {
                sum -= *std::max_element(runs.begin(), runs.begin() + group);
            } else {
                std::partial_sort(runs.begin(), runs.begin() + keep, runs.begin() + group, std::greater<>());
                for (int i = 0; i < keep; ++i) {
                    sum -= runs[static_cast<size_t>(i)];
                }
            }
            bound += sum;
        }
    }
    return bound;
}

// How many full towers each kind fills; false when some kind cannot fill whole towers.
bool FillShape(const Kinds& kinds, Shape& shape) {
    for (int k = 1; k <= kinds.Count(); ++k) {
        const int count = kinds.Counts[static_cast<size_t>(k)];
        if (count % shape.Height != 0) {
            return false;
        }
        shape.FullTowers[static_cast<size_t>(k)] = count / shape.Height;
    }
    return true;
}

// One part of the store, chosen by the top bits of a state's hash. A state is kept as the move that
// first reached it at its fewest moves found so far: its parent and which of the parent's sorted
// towers gave and took the hoop. Its towers are rebuilt by replaying those moves from the start;
// only a state whose slot holds the same hash bits is rebuilt to be compared, and a table that
// grows rebuilds its states once to place them. The table is open addressing with 4-byte slots:
// position + 1 in the low CapacityBits bits, the hash bits above them in the rest.
struct Shard {
    std::vector<std::uint32_t> Table;
    int CapacityBits = 0;
    std::uint32_t Mask = 0;
    std::vector<std::uint32_t> Parent;
    std::vector<std::uint16_t> Step;
    std::vector<std::uint16_t> Moves;

    std::uint32_t Fingerprint(std::uint32_t hash) const { return hash >> CapacityBits; }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(Parent.size()); }
};

constexpr std::uint32_t NoParent = ~std::uint32_t{0};

template <class Key>
class Search {
public:
    Search(const LevelData& level, const LevelSolverOptions& options)
        : _level(level.Copy()),
          _options(options),
          _kinds(level),
          _ops(static_cast<int>(level.Towers.front().size())) {
        _shape.Towers = static_cast<int>(level.Towers.size());
        _shape.Height = static_cast<int>(level.Towers.front().size());
        _recordBytes = static_cast<size_t>(_shape.Towers) * sizeof(Key);
        _recordWords = (_recordBytes + 7) / 8;
        _shards.resize(ShardCount);
        for (auto& shard : _shards) {
            Reset(shard, FirstCapacityBits);
        }
    }

    // Sets up the start; the result is in at once when no full towers can hold some kind.
    void Begin() {
        Key start[MaxTowers] = {};
        _kinds.ToTowers(_level, _ops, start);
        _limit = std::max(0, _options.MoveLimit);
        if (!FillShape(_kinds, _shape)) {
            LevelSolveResult result;
            result.Verdict = SolveVerdict::NotWinnable;
            result.StatesExplored = 1;
            result.Problem = "some kind has a hoop count that no set of full towers holds";
            _result = std::move(result);
            return;
        }
        const int startBound = Bound(start, _shape, _ops);
        std::memcpy(_start, start, _recordBytes);
        if (startBound <= _limit) {
            const std::uint32_t id = Insert(HashOf(start), start, 0, NoParent, 0).Id;
            Push(startBound, 0, id);
        }
    }

    // One slice of the search; the result once it has ended.
    const LevelSolveResult* Work(const SolveSlice& slice) {
        if (_result) {
            return &*_result;
        }
        // A search resumed after a pause of any length looks at once whether it is still wanted.
        int found = -1;
        if (_expansions > 0 && ShouldStop()) {
            _stopped = true;
        } else {
            found = Loop(slice);
            if (found == Paused) {
                return nullptr;
            }
        }
        LevelSolveResult result;
        result.StatesExplored = std::max<std::uint64_t>(1, _stored);
        result.MemoryBytes = MemoryBytes();
        if (SetVerdict(result, _options, _stopped, _failure, found) && _options.WantSolution) {
            result.Solution = Solution(_goalId, found);
        }
        // The tables are done with; a finished search that is kept around holds only its result.
        _shards = {};
        _open = {};
        _result = std::move(result);
        return &*_result;
    }

    std::uint64_t Expansions() const { return _expansions; }

private:
    struct Inserted {
        std::uint32_t Id;
        // The state is new, or was known at more moves.
        bool Improved;
    };

    // The fewest moves to a win, -1 when there is none or the search stopped or failed, or Paused
    // when the slice ran out first. Everything it works on lives in members, so a paused loop
    // resumes exactly where it left off.
    int Loop(const SolveSlice& slice) {
        const int limit = _limit;
        Key child[MaxTowers];
        std::uint64_t sliceExpansions = 0;
        size_t& f = _f;
        while (f < _open.size() && static_cast<std::int64_t>(f) <= limit) {
            // Deepest first: among equal f, the state with the fewest moves left. Pushes may grow
            // _open, so nothing holds on to its lists across an expansion.
            auto& byMoves = _open[f];
            size_t g = byMoves.size();
            while (g > 0 && byMoves[g - 1].empty()) {
                --g;
            }
            if (g == 0) {
                std::vector<std::vector<std::uint32_t>>().swap(byMoves);
                ++f;
                continue;
            }
            --g;
            const std::uint32_t id = byMoves[g].back();
            byMoves[g].pop_back();
            if (_shards[ShardOf(id)].Moves[LocalOf(id)] != g) {
                continue;  // reached since at fewer moves
            }
            if (SliceIsOver(slice, sliceExpansions)) {
                byMoves[g].push_back(id);  // as it was: the next slice takes it first
                return Paused;
            }
            ++sliceExpansions;
            if (_expansions++ % StopCheckInterval == 0 && ShouldStop()) {
                _stopped = true;
                return -1;
            }
            const int moves = static_cast<int>(g) + 1;
            if (moves > MaxDepth) {
                _failure = true;
                return -1;
            }
            Rebuild(id, _parent);
            bool won = false;
            ForEachSuccessor(_parent, child, [&](const Key* next, int source, int target) {
                const int bound = Bound(next, _shape, _ops);
                if (moves + bound > limit) {
                    return false;
                }
                const Inserted inserted = Insert(HashOf(next), next, moves, id, StepOf(source, target));
                if (_failure) {
                    return true;
                }
                if (bound == 0) {
                    _goalId = inserted.Id;
                    won = true;
                    return true;
                }
                if (inserted.Improved) {
                    Push(moves + bound, moves, inserted.Id);
                }
                return false;
            });
            if (won) {
                return moves;
            }
            if (_failure) {
                return -1;
            }
        }
        return -1;
    }

    void Push(int f, int moves, std::uint32_t id) {
        const auto fi = static_cast<size_t>(f);
        if (_open.size() <= fi) {
            _open.resize(fi + 1);
        }
        auto& byMoves = _open[fi];
        const auto gi = static_cast<size_t>(moves);
        if (byMoves.size() <= gi) {
            byMoves.resize(gi + 1);
        }
        byMoves[gi].push_back(id);
    }

    // Calls visit(successor, source, target) for every successor, up to tower order, until it returns true.
    template <class Visit>
    void ForEachSuccessor(const Key* state, Key* out, Visit&& visit) const {
        ForEachMove(_ops, state, _shape.Towers, _shape.Height, [&](int s, Key popped, int t, Key pushed) {
            Build(state, s, popped, t, pushed, out);
            return visit(static_cast<const Key*>(out), s, t);
        });
    }

    // The parent with the source popped and the target pushed, both moved into place.
    void Build(const Key* parent, int s, Key popped, int t, Key pushed, Key* next) const {
        std::memcpy(next, parent, _recordBytes);
        PlaceMove(next, _shape.Towers, s, popped, t, pushed);
    }

    std::uint64_t HashOf(const Key* towers) const {
        std::uint64_t words[MaxTowers * sizeof(std::uint64_t) / 8 + 1] = {};
        std::memcpy(words, towers, _recordBytes);
        return HashWords(words, _recordWords, ~std::uint64_t{0});
    }

    void Reset(Shard& shard, int capacityBits) const {
        shard.CapacityBits = capacityBits;
        shard.Mask = (std::uint32_t{1} << capacityBits) - 1;
        shard.Table.assign(static_cast<size_t>(shard.Mask) + 1, 0);
    }

    // The parent's towers with the step applied: the hoop on top of source goes onto target.
    void Apply(const Key* parent, std::uint16_t step, Key* out) const {
        const int s = StepSource(step);
        const int t = StepTarget(step);
        const int count = _ops.CountOf(parent[s]);
        const int kind = _ops.TopOf(parent[s], count);
        Build(parent, s, _ops.Pop(parent[s], count), t, _ops.Push(parent[t], _ops.CountOf(parent[t]), kind),
              out);
    }

    // The towers of a stored state, replayed from the start along its parents.
    void Rebuild(std::uint32_t id, Key* out) const {
        _path.clear();
        for (std::uint32_t at = id;;) {
            const Shard& shard = _shards[ShardOf(at)];
            const std::uint32_t local = LocalOf(at);
            if (shard.Parent[local] == NoParent) {
                break;
            }
            _path.push_back(shard.Step[local]);
            at = shard.Parent[local];
        }
        Key scratch[MaxTowers];
        std::memcpy(out, _start, _recordBytes);
        for (size_t i = _path.size(); i-- > 0;) {
            Apply(out, _path[i], scratch);
            std::memcpy(out, scratch, _recordBytes);
        }
    }

    bool Grow(Shard& shard) {
        if (shard.CapacityBits + 1 > MaxCapacityBits) {
            return false;
        }
        Reset(shard, shard.CapacityBits + 1);
        const auto shardIndex = static_cast<std::uint32_t>(&shard - _shards.data());
        Key towers[MaxTowers];
        for (std::uint32_t local = 0; local < shard.Count(); ++local) {
            Rebuild(IdOf(local, shardIndex), towers);
            const auto hash = static_cast<std::uint32_t>(HashOf(towers));
            std::uint32_t slot = hash & shard.Mask;
            while (shard.Table[slot] != 0) {
                slot = (slot + 1) & shard.Mask;
            }
            shard.Table[slot] = (shard.Fingerprint(hash) << shard.CapacityBits) | (local + 1);
        }
        return true;
    }

    // The stored state with these towers, if any.
    std::optional<std::uint32_t> Find(std::uint64_t hash, const Key* towers) const {
        const std::uint32_t shardIndex = ShardOfHash(hash, ShardBits);
        const Shard& shard = _shards[shardIndex];
        const auto low = static_cast<std::uint32_t>(hash);
        const std::uint32_t fingerprint = shard.Fingerprint(low);
        Key stored[MaxTowers];
        for (std::uint32_t slot = low & shard.Mask;; slot = (slot + 1) & shard.Mask) {
            const std::uint32_t value = shard.Table[slot];
            if (value == 0) {
                return std::nullopt;
            }
            const std::uint32_t local = (value & shard.Mask) - 1;
            if ((value >> shard.CapacityBits) == fingerprint) {
                const std::uint32_t id = IdOf(local, shardIndex);
                Rebuild(id, stored);
                if (std::memcmp(stored, towers, _recordBytes) == 0) {
                    return id;
                }
            }
        }
    }

    Inserted Insert(std::uint64_t hash, const Key* towers, int moves, std::uint32_t parent,
                    std::uint16_t step) {
        if (const auto known = Find(hash, towers)) {
            Shard& shard = _shards[ShardOf(*known)];
            const std::uint32_t local = LocalOf(*known);
            if (shard.Moves[local] > moves) {
                shard.Moves[local] = static_cast<std::uint16_t>(moves);
                shard.Parent[local] = parent;
                shard.Step[local] = step;
                return {*known, true};
            }
            return {*known, false};
        }
        const std::uint32_t shardIndex = ShardOfHash(hash, ShardBits);
        Shard& shard = _shards[shardIndex];
        if (static_cast<std::uint64_t>(shard.Count()) * 4 >= static_cast<std::uint64_t>(shard.Mask + 1) * 3 &&
            !Grow(shard)) {
            _failure = true;
            return {0, false};
        }
        const auto low = static_cast<std::uint32_t>(hash);
        std::uint32_t slot = low & shard.Mask;
        while (shard.Table[slot] != 0) {
            slot = (slot + 1) & shard.Mask;
        }
        const std::uint32_t local = shard.Count();
        shard.Table[slot] = (shard.Fingerprint(low) << shard.CapacityBits) | (local + 1);
        shard.Parent.push_back(parent);
        shard.Step.push_back(step);
        shard.Moves.push_back(static_cast<std::uint16_t>(moves));
        if (++_stored > _options.MaxStates) {
            _failure = true;
        }
        return {IdOf(local, shardIndex), true};
    }

    // Never before the slice's first expansion, so that every slice moves the search on.
    static bool SliceIsOver(const SolveSlice& slice, std::uint64_t done) {
        if (done >= slice.MaxExpansions) {
            return true;
        }
        return done > 0 && done % SliceClockInterval == 0 && slice.Until &&
               std::chrono::steady_clock::now() >= *slice.Until;
    }

    bool ShouldStop() const {
        return (_options.Cancel && _options.Cancel->load(std::memory_order_relaxed)) ||
               (_options.Deadline && std::chrono::steady_clock::now() >= *_options.Deadline);
    }

    std::uint64_t MemoryBytes() const {
        std::uint64_t bytes = 0;
        for (const auto& shard : _shards) {
            bytes += shard.Table.capacity() * sizeof(std::uint32_t) +
                     shard.Parent.capacity() * sizeof(std::uint32_t) +
                     shard.Step.capacity() * sizeof(std::uint16_t) +
                     shard.Moves.capacity() * sizeof(std::uint16_t);
        }
        for (const auto& byMoves : _open) {
            bytes += byMoves.capacity() * sizeof(byMoves[0]);
            for (const auto& list : byMoves) {
                bytes += list.capacity() * sizeof(std::uint32_t);
            }
        }
        return bytes;
    }

    // The win's parents lead back to the start in the fewest moves (a state's parent was expanded,
    // so final, one move nearer); their towers are replayed on the level itself to name the real
    // towers.
    std::vector<Move> Solution(std::uint32_t win, int moves) const {
        using Record = std::array<Key, MaxTowers>;
        Rebuild(win, _scratch.data());
        std::vector<std::uint16_t> steps(_path.rbegin(), _path.rend());
        if (static_cast<int>(steps.size()) != moves) {
            return {};
        }
        std::vector<Record> chain(static_cast<size_t>(moves) + 1);
        std::memcpy(chain[0].data(), _start, _recordBytes);
        for (size_t i = 0; i < steps.size(); ++i) {
            Apply(chain[i].data(), steps[i], chain[i + 1].data());
        }
        return NameMoves(_level, _kinds, _ops, moves,
                         [&chain](int step) { return chain[static_cast<size_t>(step)].data(); });
    }

    const LevelData _level;
    const LevelSolverOptions _options;
    Kinds _kinds;
    Towers<Key> _ops;
    Shape _shape;
    size_t _recordBytes = 0;
    size_t _recordWords = 0;
    std::vector<Shard> _shards;
    // Open states by f = moves + bound, then by moves.
    std::vector<std::vector<std::vector<std::uint32_t>>> _open;
    Key _parent[MaxTowers] = {};
    Key _start[MaxTowers] = {};
    std::uint32_t _goalId = 0;
    // Steps of the state last rebuilt, the last one first.
    mutable std::vector<std::uint16_t> _path;
    mutable std::array<Key, MaxTowers> _scratch{};
    std::uint64_t _stored = 0;
    int _limit = 0;
    // The f of the open list being expanded.
    size_t _f = 0;
    std::uint64_t _expansions = 0;
    bool _failure = false;
    bool _stopped = false;
    std::optional<LevelSolveResult> _result;
};

template <class Key>
int BoundOf(const LevelData& level) {
    const Kinds kinds(level);
    Shape shape;
    shape.Towers = static_cast<int>(level.Towers.size());
    shape.Height = static_cast<int>(level.Towers.front().size());
    if (!FillShape(kinds, shape)) {
        return -1;
    }
    const Towers<Key> ops(shape.Height);
    Key state[MaxTowers] = {};
    kinds.ToTowers(level, ops, state);
    return Bound(state, shape, ops);
}

}  // namespace

namespace {

template <class Key>
class InformedRunOf final : public InformedRun {
public:
    InformedRunOf(const LevelData& level, const LevelSolverOptions& options) : _search(level, options) {
        _search.Begin();
    }
    const LevelSolveResult* Work(const SolveSlice& slice) override { return _search.Work(slice); }
    std::uint64_t Expansions() const override { return _search.Expansions(); }

private:
    Search<Key> _search;
};

}  // namespace

std::unique_ptr<InformedRun> StartInformed(const LevelData& level, const LevelSolverOptions& options) {
    const size_t height = level.Towers.front().size();
    if (height <= 4) {
        return std::make_unique<InformedRunOf<std::uint16_t>>(level, options);
    }
    if (height <= 8) {
        return std::make_unique<InformedRunOf<std::uint32_t>>(level, options);
    }
    return std::make_unique<InformedRunOf<std::uint64_t>>(level, options);
}

LevelSolveResult SolveInformed(const LevelData& level, const LevelSolverOptions& options) {
    return *StartInformed(level, options)->Work(SolveSlice{});
}

}  // namespace solver_detail

int LevelSolver::LowerBound(const LevelData& level) {
    if (FindUnsupported(level)) {
        return -1;
    }
    const size_t height = level.Towers.front().size();
    if (height <= 4) {
        return solver_detail::BoundOf<std::uint16_t>(level);
    }
    if (height <= 8) {
        return solver_detail::BoundOf<std::uint32_t>(level);
    }
    return solver_detail::BoundOf<std::uint64_t>(level);
}

}  // namespace zolvane
