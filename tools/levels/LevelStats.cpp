/*
 * Measures how hard each puzzle level is and reports it as a text table, with an optional check of
 * the curve's rules and an optional plot. RunStats reads a level file and hands each level to
 * Measure, which solves it, judges the positions its first moves reach, counts the positions of a
 * breadth-first solve, runs the player model and blends the results into one score. The early
 * searches compare boards with their towers sorted, so positions that differ only in tower order
 * count as one. Canonicalising a puzzle stands apart from that run and also ignores how the kinds
 * are numbered.
 */
#include "tools/levels/LevelStats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "backends/headless/Png.h"
#include "game/core/LevelFile.h"
#include "tools/levels/Canvas.h"

namespace zolvane {

namespace {

using TowerList = std::vector<std::vector<std::int32_t>>;

// Towers compare slot by slot from the bottom, so {2,0},{1,1} becomes {1,1},{2,0}. The sets of
// positions below hold boards in this form; an unsorted board put into one would count as a second
// position.
TowerList Sorted(TowerList towers) {
    std::sort(towers.begin(), towers.end());
    return towers;
}

// Canonical text under tower order and kind renaming: of every order of the towers, each with its
// kinds renumbered by first appearance (towers in order, bottom up), the smallest sequence. It is
// built a tower at a time; only towers whose next segment is the smallest possible can continue
// a smallest sequence, so the search branches only on ties.
class Canonicaliser {
public:
    explicit Canonicaliser(const LevelData& level) {
        // 0 always takes index 0, so that no kind is read as an empty slot on a board without one.
        std::vector<std::int32_t> values{0};
        for (const auto& tower : level.Towers) {
            values.insert(values.end(), tower.begin(), tower.end());
        }
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        // Equal towers are kept once with a count, so that Search does not branch between towers
        // that would lead to the same text.
        std::map<TowerList::value_type, int> distinct;
        for (const auto& tower : level.Towers) {
            std::vector<std::int32_t> dense;
            // Kinds become their index in the sorted values, which lets _map be a plain array:
            // with kinds 3 and 7 the values are 0, 3, 7, so 3 turns into 1 and 7 into 2. Values of
            // 0 or less stay as they are.
            for (const std::int32_t v : tower) {
                dense.push_back(
                    v <= 0 ? v
                           : static_cast<std::int32_t>(std::lower_bound(values.begin(), values.end(), v) -
                                                       values.begin()));
            }
            ++distinct[dense];
        }
        for (auto& [tower, count] : distinct) {
            _towers.push_back(tower);
            _left.push_back(count);
        }
        _total = 0;
        for (const auto& tower : level.Towers) {
            _total += tower.size();
        }
        // An entry of 0 means that the kind has no number yet, which is why the numbers given out
        // by Search start at 1.
        _map.assign(values.size() + 1, 0);
    }

    // The comma after each number keeps 1,12 apart from 11,2, which would otherwise read the same.
    std::string Text() {
        std::vector<std::int32_t> prefix;
        Search(prefix, 1);
        std::string text;
        for (const std::int32_t v : _best) {
            text += std::to_string(v);
            text += ',';
        }
        return text;
    }

private:
    // Writes one tower in the new numbering without committing to it: kinds already in _map keep
    // their number, and the others take next, next + 1 and so on, remembered in fresh for the
    // length of this call. With an empty _map and next at 1, the tower 5,5,2,0 becomes 1,1,2,0.
    // Search records the numbers in _map only for the tower it goes on with.
    std::vector<std::int32_t> Segment(const std::vector<std::int32_t>& tower, int next) const {
        std::vector<std::int32_t> segment;
        std::vector<std::pair<std::int32_t, std::int32_t>> fresh;
        for (const std::int32_t v : tower) {
            if (v <= 0) {
                segment.push_back(v);
                continue;
            }
            std::int32_t id = _map[static_cast<size_t>(v)];
            if (id == 0) {
                const auto found =
                    std::find_if(fresh.begin(), fresh.end(), [&](auto& p) { return p.first == v; });
                if (found != fresh.end()) {
                    id = found->second;
                } else {
                    id = next++;
                    fresh.emplace_back(v, id);
                }
            }
            segment.push_back(id);
        }
        return segment;
    }

    // Extends prefix by one tower per call until it covers every slot, keeping the smallest full
    // sequence in _best. next is the lowest number not yet given to a kind. On return prefix,
    // _left and _map are as they were on entry, which the loop over the ties in the calling frame
    // relies on.
    void Search(std::vector<std::int32_t>& prefix, int next) {
        if (prefix.size() == _total) {
            if (!_have || prefix < _best) {
                _best = prefix;
                _have = true;
            }
            return;
        }
        std::vector<std::int32_t> smallest;
        std::vector<size_t> ties;
        for (size_t i = 0; i < _towers.size(); ++i) {
            if (_left[i] == 0) {
                continue;
            }
            std::vector<std::int32_t> segment = Segment(_towers[i], next);
            if (ties.empty() || segment < smallest) {
                smallest = std::move(segment);
                ties.assign(1, i);
            } else if (segment == smallest) {
                ties.push_back(i);
            }
        }
        // When prefix still equals the start of _best and the smallest next segment is already
        // larger than the same stretch of _best, no completion can beat it. The prefix has to be
        // equal for this: a smaller one would win whatever follows.
        if (_have) {
            const auto at = static_cast<std::ptrdiff_t>(prefix.size());
            if (std::lexicographical_compare(
                    _best.begin() + at, _best.begin() + at + static_cast<std::ptrdiff_t>(smallest.size()),
                    smallest.begin(), smallest.end()) &&
                std::equal(prefix.begin(), prefix.end(), _best.begin())) {
                return;
            }
        }
        // The tied towers have the same segment, so prefix grows by the same numbers in each
        // round, but different kinds receive them. That can change the segments of the towers
        // still left, so each tie has to be tried.
        for (const size_t i : ties) {
            const std::vector<std::int32_t>& tower = _towers[i];
            // The kinds numbered in this round, so that the undo below clears these and leaves
            // alone the numbers given by outer calls.
            std::vector<std::int32_t> assigned;
            int after = next;
            for (size_t s = 0; s < tower.size(); ++s) {
                const std::int32_t v = tower[s];
                if (v > 0 && _map[static_cast<size_t>(v)] == 0) {
                    _map[static_cast<size_t>(v)] = smallest[s];
                    assigned.push_back(v);
                    after = std::max(after, smallest[s] + 1);
                }
            }
            --_left[i];
            prefix.insert(prefix.end(), smallest.begin(), smallest.end());
            Search(prefix, after);
            prefix.resize(prefix.size() - smallest.size());
            ++_left[i];
            for (const std::int32_t v : assigned) {
                _map[static_cast<size_t>(v)] = 0;
            }
        }
    }

    std::vector<std::vector<std::int32_t>> _towers;
    // How many copies of the tower at the same index in _towers are still to be placed.
    std::vector<int> _left;
    size_t _total = 0;
    std::vector<std::int32_t> _map;
    std::vector<std::int32_t> _best;
    bool _have = false;
};

// The distinct positions one move from `towers`, towers sorted. Only legal moves copy the board:
// copying it for every pair of towers took most of the time of the trap count.
std::set<TowerList> Successors(const TowerList& towers) {
    std::set<TowerList> next;
    // Counts the filled slots from the bottom up to the first 0. The result is both the slot where
    // the next item would land and one more than the slot of the top item.
    const auto top = [](const std::vector<std::int32_t>& tower) {
        size_t filled = 0;
        while (filled < tower.size() && tower[filled] != 0) {
            ++filled;
        }
        return filled;
    };
    for (size_t from = 0; from < towers.size(); ++from) {
        const size_t fromFilled = top(towers[from]);
        if (fromFilled == 0) {
            continue;
        }
        const std::int32_t kind = towers[from][fromFilled - 1];
        for (size_t to = 0; to < towers.size(); ++to) {
            const size_t toFilled = top(towers[to]);
            // An item may go onto another tower that has room and is either empty or topped by the
            // same kind.
            if (to == from || toFilled == towers[to].size() ||
                (toFilled > 0 && towers[to][toFilled - 1] != kind)) {
                continue;
            }
            TowerList after = towers;
            after[to][toFilled] = kind;
            after[from][fromFilled - 1] = 0;
            // Moves that differ only in which of several equal towers they use end up as one
            // entry. A lone item moved to an empty tower gives back the position it came from, so
            // the result can contain `towers` itself.
            next.insert(Sorted(std::move(after)));
        }
    }
    return next;
}

// Boards the quick search for a win from an early position may store before the exact solver
// takes over; far more than it needs on any shipped level.
constexpr size_t QuickSearchBoards = 20'000;

// A set of boards of one fixed size, numbered from 0 in the order they were stored. The bytes lie
// end to end in _data, and _table is an open-addressing hash table of indices into it, -1 marking
// a free slot. Boards are never removed, so an index stays valid while the store lives.
class BoardStore {
public:
    explicit BoardStore(size_t cells) : _cells(cells), _table(1024, -1) {}

    size_t Size() const { return _count; }
    // The pointer lasts only until the next Insert that adds a board, since _data may move when it
    // grows. The index can be kept instead.
    const std::uint8_t* At(std::int32_t index) const {
        return _data.data() + static_cast<size_t>(index) * _cells;
    }

    // The index of the board, -1 when it is not stored.
    std::int32_t Find(const std::uint8_t* board) const {
        // The table size is a power of two, so the mask replaces a modulo. Insert leaves at least
        // half of the slots free, so the probe is sure to meet a -1 and end.
        for (size_t slot = Hash(board) & (_table.size() - 1);; slot = (slot + 1) & (_table.size() - 1)) {
            const std::int32_t at = _table[slot];
            if (at < 0 || std::memcmp(At(at), board, _cells) == 0) {
                return at;
            }
        }
    }

    // Stores the board unless it is stored; its index, and whether it was new.
    std::pair<std::int32_t, bool> Insert(const std::uint8_t* board) {
        // Keeps the table at most half full: 512 boards fit in the first 1024 slots, and the next
        // insertion doubles it. This has to come before the slot is computed, because growing
        // changes where every board belongs.
        if (2 * (_count + 1) > _table.size()) {
            Grow();
        }
        size_t slot = Hash(board) & (_table.size() - 1);
        for (; _table[slot] >= 0; slot = (slot + 1) & (_table.size() - 1)) {
            if (std::memcmp(At(_table[slot]), board, _cells) == 0) {
                return {_table[slot], false};
            }
        }
        const auto index = static_cast<std::int32_t>(_count++);
        // `board` must not point into this store, as a vector cannot insert a range of its own
        // elements.
        _data.insert(_data.end(), board, board + _cells);
        _table[slot] = index;
        return {index, true};
    }

private:
    // The last step folds high bits into the low ones, because a slot is chosen from the low bits
    // alone.
    std::uint64_t Hash(const std::uint8_t* board) const {
        std::uint64_t hash = 0xCBF29CE484222325ull;
        for (size_t i = 0; i < _cells; ++i) {
            hash = (hash ^ board[i]) * 0x100000001B3ull;
        }
        return hash ^ (hash >> 29);
    }

    // Places every index anew by hashing its board again. The stored boards are all distinct, so a
    // free slot is all the probe needs to look for and no bytes are compared.
    void Grow() {
        std::vector<std::int32_t> table(_table.size() * 2, -1);
        for (size_t index = 0; index < _count; ++index) {
            size_t slot = Hash(At(static_cast<std::int32_t>(index))) & (table.size() - 1);
            while (table[slot] >= 0) {
                slot = (slot + 1) & (table.size() - 1);
            }
            table[slot] = static_cast<std::int32_t>(index);
        }
        _table = std::move(table);
    }

    size_t _cells;
    size_t _count = 0;
    std::vector<std::uint8_t> _data;
    std::vector<std::int32_t> _table;
};

// Looks for any win from a board, greedily: the board that looks nearest a win first, the newest
// of equals first, and a board already known winnable counts as won. It proves only that a win
// exists (never that none does, nor the fewest moves), which is all an early position needs, and
// it usually stores a few dozen boards where the exact solver stores hundreds.
class WinFinder {
public:
    // The size is fixed here for the life of the finder, and every board passed in later must have
    // this many towers of this height.
    WinFinder(int towers, int height)
        : _towers(towers), _height(height), _cells(static_cast<size_t>(towers * height)), _known(_cells) {}

    // Boards of equal towers and at most 255 kinds fit a byte a slot.
    static bool Fits(const TowerList& towers) {
        if (towers.empty() || towers.front().empty()) {
            return false;
        }
        return std::all_of(towers.begin(), towers.end(), [&](const std::vector<std::int32_t>& tower) {
            return tower.size() == towers.front().size() &&
                   std::all_of(tower.begin(), tower.end(), [](std::int32_t v) { return v >= 0 && v <= 255; });
        });
    }

    // Boards marked here end later searches early, so each win found makes the following calls of
    // Find cheaper. The board may come in any tower order, since Flat sorts it.
    void MarkWinnable(const TowerList& towers) { _known.Insert(Flat(towers).data()); }

    // The boards from `towers` to a win or to a board known winnable, both ends included; empty when
    // none was found within `maxBoards` stored boards.
    std::vector<TowerList> Find(const TowerList& towers, size_t maxBoards) const {
        // The search's own boards live in this local store, apart from _known: a board merely
        // visited is not known to be winnable. parent runs parallel to the store and holds the
        // index of the board each one was reached from, -1 for the start.
        BoardStore store(_cells);
        std::vector<std::int32_t> parent;
        // One stack of board indices for each bound. Taking from the back of the lowest stack that
        // is not empty gives the nearest board first and the newest among equals.
        std::vector<std::vector<std::int32_t>> open;
        // Stores a board not met before and queues it by its bound; the bound, or none.
        const auto push = [&](const std::vector<std::uint8_t>& board, std::int32_t from) -> size_t {
            const auto [index, added] = store.Insert(board.data());
            if (!added) {
                // The largest value lets the caller take the minimum with its current bound
                // without a special case for a board already met.
                return std::numeric_limits<size_t>::max();
            }
            parent.push_back(from);
            const size_t bound = Bound(board.data());
            if (open.size() <= bound) {
                open.resize(bound + 1);
            }
            open[bound].push_back(index);
            return bound;
        };
        // Follows the parents back, so the list runs from the winning end to the start. `last` is
        // the final board, which was recognised before it was stored and so has no index yet.
        const auto path = [&](std::int32_t index, const std::vector<std::uint8_t>* last) {
            std::vector<TowerList> boards;
            if (last != nullptr) {
                boards.push_back(Towers(last->data()));
            }
            for (; index >= 0; index = parent[static_cast<size_t>(index)]) {
                boards.push_back(Towers(store.At(index)));
            }
            return boards;
        };
        const std::vector<std::uint8_t> start = Flat(towers);
        if (Won(start.data()) || _known.Find(start.data()) >= 0) {
            return {towers};
        }
        push(start, -1);
        std::vector<std::uint8_t> next(_cells);
        // bound only climbs past empty stacks and drops again when a push lands lower: while
        // working at 5, a new board with bound 3 makes the next round start at 3. The loop ends
        // when every stack is empty.
        for (size_t bound = 0; bound < open.size();) {
            if (open[bound].empty()) {
                ++bound;
                continue;
            }
            const std::int32_t index = open[bound].back();
            open[bound].pop_back();
            // A copy, because the pushes below add to the store and can move the memory that At
            // points into.
            const std::vector<std::uint8_t> board(store.At(index), store.At(index) + _cells);
            const std::uint8_t* b = board.data();
            for (int from = 0; from < _towers; ++from) {
                const int fromFilled = Filled(b, from);
                if (fromFilled == 0) {
                    continue;
                }
                const std::uint8_t kind = b[Cell(from, fromFilled - 1)];
                bool triedEmpty = false;
                for (int to = 0; to < _towers; ++to) {
                    const int toFilled = Filled(b, to);
                    if (to == from || toFilled == _height ||
                        (toFilled > 0 && b[Cell(to, toFilled - 1)] != kind) ||
                        (toFilled == 0 && triedEmpty)) {
                        continue;
                    }
                    // Every empty tower leads to the same board.
                    triedEmpty = triedEmpty || toFilled == 0;
                    std::copy(b, b + _cells, next.begin());
                    next[Cell(to, toFilled)] = kind;
                    next[Cell(from, fromFilled - 1)] = 0;
                    // Both the store and _known hold boards with sorted towers, so the lookups
                    // below would miss a board left unsorted.
                    SortTowers(next);
                    if (Won(next.data()) || _known.Find(next.data()) >= 0) {
                        return path(index, &next);
                    }
                    bound = std::min(bound, push(next, index));
                    // Giving up here returns the same empty list as running out of boards. The
                    // caller reads it as no answer rather than as a lost position.
                    if (store.Size() >= maxBoards) {
                        return {};
                    }
                }
            }
        }
        return {};
    }

private:
    size_t Cell(int tower, int slot) const { return static_cast<size_t>(tower * _height + slot); }

    int Filled(const std::uint8_t* board, int tower) const {
        int n = 0;
        while (n < _height && board[Cell(tower, n)] != 0) {
            ++n;
        }
        return n;
    }

    // Each tower must hold one value in all its slots, so it is either empty or full of a single
    // kind. At height 3 a tower 4,4,0 does not pass, as its last slot differs from its first.
    bool Won(const std::uint8_t* board) const {
        for (int t = 0; t < _towers; ++t) {
            for (int s = 1; s < _height; ++s) {
                if (board[Cell(t, s)] != board[Cell(t, 0)]) {
                    return false;
                }
            }
        }
        return true;
    }

    // How far the board looks from a win: the hoops above each tower's bottom run, and of each
    // kind's bottom runs all but the longest. Only the order of the search rests on it.
    size_t Bound(const std::uint8_t* board) const {
        // At height 3 the towers 1,1,2 and 1,2,0 and an empty one give 3: one item above the
        // bottom run in each of the two filled towers, and one more because kind 1 has bottom runs
        // of 2 and 1, of which only the longest is free.
        size_t bound = 0;
        std::array<int, 256> runs{};
        std::array<int, 256> longest{};
        for (int t = 0; t < _towers; ++t) {
            const std::uint8_t bottom = board[Cell(t, 0)];
            int run = 0;
            while (run < _height && bottom != 0 && board[Cell(t, run)] == bottom) {
                ++run;
            }
            bound += static_cast<size_t>(Filled(board, t) - run);
            runs[bottom] += run;
            longest[bottom] = std::max(longest[bottom], run);
        }
        for (size_t kind = 1; kind < runs.size(); ++kind) {
            bound += static_cast<size_t>(runs[kind] - longest[kind]);
        }
        return bound;
    }

    // Comparing bytes gives the same order as Sorted gives for values from 0 to 255. Boards that
    // come back from Find therefore match the sorted positions in the caller's sets.
    void SortTowers(std::vector<std::uint8_t>& board) const {
        const auto h = static_cast<size_t>(_height);
        // Insertion sort of the towers: a move unsorts at most two of them.
        for (int i = 1; i < _towers; ++i) {
            for (int j = i; j > 0 && std::memcmp(&board[Cell(j - 1, 0)], &board[Cell(j, 0)], h) > 0; --j) {
                std::swap_ranges(board.begin() + static_cast<std::ptrdiff_t>(Cell(j - 1, 0)),
                                 board.begin() + static_cast<std::ptrdiff_t>(Cell(j, 0)),
                                 board.begin() + static_cast<std::ptrdiff_t>(Cell(j, 0)));
            }
        }
    }

    // Narrows each slot to a byte, which keeps its value only for boards that pass Fits.
    std::vector<std::uint8_t> Flat(const TowerList& towers) const {
        std::vector<std::uint8_t> board;
        board.reserve(_cells);
        for (const auto& tower : towers) {
            for (const std::int32_t v : tower) {
                board.push_back(static_cast<std::uint8_t>(v));
            }
        }
        SortTowers(board);
        return board;
    }

    TowerList Towers(const std::uint8_t* board) const {
        TowerList towers(static_cast<size_t>(_towers));
        for (int t = 0; t < _towers; ++t) {
            towers[static_cast<size_t>(t)].assign(board + Cell(t, 0), board + Cell(t, 0) + _height);
        }
        return towers;
    }

    int _towers;
    int _height;
    // Must stay declared before _known, which is constructed from it: members are initialised in
    // the order of their declaration.
    size_t _cells;
    BoardStore _known;
};

// The outcome for the early positions. Those in neither Lost nor Undecided were shown to be
// winnable.
struct EarlyVerdicts {
    // Positions 1 to `moves` moves from the start, the start left out.
    size_t Positions = 0;
    // Sorted boards, all within the early positions. Measure also passes this set on to the player
    // model as its traps.
    std::set<TowerList> Lost;
    size_t Undecided = 0;
};

// Which positions within `moves` moves of a winnable start leave no win. Most are settled without a
// search of their own: a position with a move onto a position known winnable is winnable (each
// search that finds a win marks every position on its way), and every position after a lost one is
// lost. The others are searched without a move limit, shallow ones first, up to `maxStates` states.
EarlyVerdicts JudgeEarlyPositions(const TowerList& start, int moves, std::uint64_t maxStates, bool quick) {
    // layers[d] holds the positions first reached after exactly d moves. met spans all layers, so
    // a position reachable at several depths is kept at the shallowest, and a move back to the
    // start adds nothing.
    std::vector<std::vector<TowerList>> layers{{start}};
    std::set<TowerList> met{start};
    for (int depth = 1; depth <= moves; ++depth) {
        std::vector<TowerList> layer;
        for (const TowerList& from : layers.back()) {
            for (const TowerList& to : Successors(from)) {
                if (met.insert(to).second) {
                    layer.push_back(to);
                }
            }
        }
        // A fixed order, so that the searches (and which positions they mark) repeat.
        std::sort(layer.begin(), layer.end());
        layers.push_back(std::move(layer));
    }
    EarlyVerdicts verdicts;
    verdicts.Positions = met.size() - 1;
    std::set<TowerList> winnable{start};
    std::set<TowerList> undecided;
    LevelSolverOptions unbounded;
    // A position counts as lost only when no win exists at any length, so the move limit of the
    // level must not apply here.
    unbounded.MoveLimit = std::numeric_limits<int>::max();
    unbounded.MaxStates = maxStates;
    // The solution is needed as well as the verdict, since replaying it marks every position along
    // the way.
    unbounded.WantSolution = true;
    const LevelSolver solver(unbounded);
    std::optional<WinFinder> finder;
    // Checking the start is enough: a move changes neither the size of a tower nor the kinds on
    // the board, so every position reached from it fits too.
    if (quick && WinFinder::Fits(start)) {
        finder.emplace(static_cast<int>(start.size()), static_cast<int>(start.front().size()));
        finder->MarkWinnable(start);
    }
    // Records a win in both places: the set that this function looks positions up in, and the
    // finder's own store, where it cuts later searches short. `towers` must be sorted for the
    // lookups in the set to find it.
    const auto markWinnable = [&](TowerList towers) {
        if (finder) {
            finder->MarkWinnable(towers);
        }
        winnable.insert(std::move(towers));
    };
    for (int depth = 1; depth <= moves; ++depth) {
        for (const TowerList& towers : layers[static_cast<size_t>(depth)]) {
            if (winnable.count(towers) != 0 || verdicts.Lost.count(towers) != 0) {
                continue;
            }
            const std::set<TowerList> next = Successors(towers);
            // One known winnable successor is proof enough. Marking this position in turn can
            // settle others that lead to it.
            if (std::any_of(next.begin(), next.end(),
                            [&](const TowerList& t) { return winnable.count(t) != 0; })) {
                markWinnable(towers);
                continue;
            }
            // A quick look for any win first; only a position it cannot settle is left to the exact
            // solver, whose verdicts (and limit) are the figures'.
            if (finder) {
                std::vector<TowerList> way = finder->Find(towers, QuickSearchBoards);
                if (!way.empty()) {
                    for (TowerList& board : way) {
                        markWinnable(std::move(board));
                    }
                    continue;
                }
            }
            LevelData position;
            position.Towers = towers;
            const LevelSolveResult found = solver.Solve(position);
            if (found.IsWinnable()) {
                markWinnable(towers);
                // The moves name towers by their place in `position`, so they are replayed on that
                // board in its own order and only a sorted copy is marked. Sorting `position`
                // itself between moves would make the next pair point at other towers.
                for (const auto& move : found.Solution) {
                    position.MoveItem(move.first, move.second);
                    markWinnable(Sorted(position.Towers));
                }
            } else if (found.Verdict == SolveVerdict::NotWinnable) {
                // Everything after it within reach of the start's first moves is lost too.
                std::vector<TowerList> frontier{towers};
                verdicts.Lost.insert(towers);
                // Spreads the loss one move at a time. The test against met keeps positions beyond
                // the early ones out of Lost, which would otherwise be counted as traps, and the
                // insertion stops a position from being expanded twice.
                for (int d = depth; d < moves && !frontier.empty(); ++d) {
                    std::vector<TowerList> after;
                    for (const TowerList& from : frontier) {
                        for (const TowerList& to : Successors(from)) {
                            if (met.count(to) != 0 && verdicts.Lost.insert(to).second) {
                                after.push_back(to);
                            }
                        }
                    }
                    frontier = std::move(after);
                }
            } else {
                // The solver reached neither verdict, so nothing can be concluded about the
                // positions around this one either.
                undecided.insert(towers);
            }
        }
    }
    // A position left undecided may have been settled by a later search.
    for (const TowerList& towers : undecided) {
        verdicts.Undecided += winnable.count(towers) == 0 && verdicts.Lost.count(towers) == 0 ? 1 : 0;
    }
    return verdicts;
}

// A round step giving about `wanted` ticks over [0, top].
int TickStep(double top, int wanted) {
    // At least 1, so the logarithm is not negative and the step never falls below one whole unit.
    const double raw = std::max(1.0, top / wanted);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // Takes the first of 1, 2, 5 or 10 times the power of ten that reaches raw. For a top of 100
    // and 8 wanted ticks raw is 12.5 and the power 10, so 10 is too small and the step is 20.
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw) {
            return static_cast<int>(m * power);
        }
    }
    return static_cast<int>(10 * power);
}

}  // namespace

namespace LevelStatistics {

double Score(int fewestMoves, int earlyPositions, int traps, std::uint64_t positions,
             const PlayerModelResult& player) {
    const double trapShare = earlyPositions > 0 ? static_cast<double>(traps) / earlyPositions : 0.0;
    // Without any runs there is no win rate to judge by, and the player part of the score is left
    // at 0 rather than counted as losses.
    const double losses = player.Runs > 0 ? 1.0 - player.WinRate() : 0.0;
    // With 20 fewest moves, 5 traps among 50 early positions, 1024 positions and a win rate of 0.8
    // the parts are 10, 30, 2 and 5, a score of 47.0. The logarithm makes each doubling of the
    // positions add 3, and the floor of 1 keeps it defined for a count of 0.
    const double raw = 0.5 * fewestMoves +
                       3.0 * std::log2(static_cast<double>(std::max<std::uint64_t>(1, positions))) +
                       20.0 * trapShare + 25.0 * losses;
    return std::round(raw * 10.0) / 10.0;
}

// Runs its steps in a fixed order because later ones use earlier results: the fewest moves bound
// the position count and set the player's budget, the lost positions become the player's traps,
// and the score needs them all.
LevelStats Measure(const LevelData& level, const StatsOptions& options) {
    LevelStats stats;
    LevelSolverOptions solve;
    solve.MoveLimit = options.MoveLimit;
    const LevelSolveResult result = LevelSolver(solve).Solve(level);
    // JudgeEarlyPositions takes a winnable start for granted, so a level without a win leaves here
    // with the default figures. RunStats recognises the case by a negative FewestMoves.
    if (!result.IsWinnable()) {
        return stats;
    }
    stats.FewestMoves = result.FewestMoves;

    const TowerList start = Sorted(level.Towers);
    for (const TowerList& first : Successors(start)) {
        // Moving a lone item to an empty tower only swaps two towers and yields the start again,
        // which is not counted as a real first move.
        stats.FirstMoves += first != start ? 1 : 0;
    }
    const EarlyVerdicts early = JudgeEarlyPositions(start, std::max(0, options.TrapMoves), options.TrapStates,
                                                    options.QuickWinSearch);
    stats.EarlyPositions = static_cast<int>(early.Positions);
    stats.Traps = static_cast<int>(early.Lost.size());
    stats.UndecidedTraps = static_cast<int>(early.Undecided);

    // A second solve, breadth first and limited to the fewest moves, run for the number of states
    // it explores on the way to the win.
    LevelSolverOptions ball;
    ball.Method = SolveMethod::BreadthFirst;
    ball.MoveLimit = stats.FewestMoves;
    ball.MaxStates = options.PositionCap;
    ball.Threads = options.Threads;
    const LevelSolveResult within = LevelSolver(ball).Solve(level);
    // The first solve already found a win in this many moves, so a failure here is put down to the
    // state cap. The count is then a lower bound, shown with a plus sign in the table.
    if (within.IsWinnable()) {
        stats.Positions = within.StatesExplored;
    } else {
        stats.Positions = options.PositionCap;
        stats.PositionsCapped = true;
    }
    if (options.PlayerRuns > 0) {
        PlayerModelOptions player;
        player.Runs = options.PlayerRuns;
        // Only a pointer is handed over, so `early` has to stay alive until Play returns.
        player.Traps = &early.Lost;
        player.TrapMoves = options.TrapMoves;
        stats.Player = PlayerModel::Play(level, PlayerModel::Budget(stats.FewestMoves), player);
    }
    stats.Score = Score(stats.FewestMoves, stats.EarlyPositions, stats.Traps, stats.Positions, stats.Player);
    return stats;
}

// Two levels that differ only in the order of their towers or in the numbering of their kinds give
// the same text, so comparing the texts finds such duplicates.
std::string CanonicalPuzzle(const LevelData& level) {
    return Canonicaliser(level).Text();
}

std::string FormatTable(const std::vector<LevelData>& levels, const std::vector<LevelStats>& stats) {
    std::string text =
        "level towers height kinds empty fewest first early traps positions score  wins played trapped\n";
    char line[160];
    // Levels and figures are paired by index, and the loop stops at the shorter list. The first
    // column is the place in the list, counted from 1, and not the level's own number.
    for (size_t i = 0; i < levels.size() && i < stats.size(); ++i) {
        const LevelData& level = levels[i];
        std::set<std::int32_t> kinds;
        int empty = 0;
        for (const auto& tower : level.Towers) {
            // A tower counts as empty when its bottom slot is 0, as items are stacked from slot 0
            // upwards.
            empty += !tower.empty() && tower.front() == 0 ? 1 : 0;
            for (const std::int32_t v : tower) {
                if (v > 0) {
                    kinds.insert(v);
                }
            }
        }
        const LevelStats& s = stats[i];
        std::string positions = std::to_string(s.Positions);
        if (s.PositionsCapped) {
            positions += '+';
        }
        std::string traps = std::to_string(s.Traps);
        // Three traps with two positions left undecided read as 3?2, so the true number lies
        // between 3 and 5.
        if (s.UndecidedTraps > 0) {
            traps += '?';
            traps += std::to_string(s.UndecidedTraps);
        }
        const std::string wins = std::to_string(s.Player.Wins) + "/" + std::to_string(s.Player.Runs);
        // The field widths follow the words of the header line, so a renamed or added column needs
        // both changed together.
        std::snprintf(line, sizeof line, "%5zu %6zu %6zu %5zu %5d %6d %5d %5d %5s %9s %5.1f %5s %6d %7d\n",
                      i + 1, level.Towers.size(),
                      level.Towers.empty() ? size_t{0} : level.Towers.front().size(), kinds.size(), empty,
                      s.FewestMoves, s.FirstMoves, s.EarlyPositions, traps.c_str(), positions.c_str(),
                      s.Score, wins.c_str(), s.Player.MedianMoves, s.Player.Trapped);
        text += line;
    }
    return text;
}

// Draws back to front: grid and axes, legend, win rate and trap share, fewest moves, score, and
// the median last. The scales are fixed before anything is drawn, since xOf and yOf depend on
// them. The result is that of writing the image, with the reason for a failure in `error`.
bool Plot(const std::vector<LevelStats>& stats, const std::string& path, std::string& error) {
    constexpr int Width = 1200;
    constexpr int Height = 600;
    constexpr int Left = 70;
    constexpr int Right = 30;
    constexpr int Top = 60;
    constexpr int Bottom = 60;
    const engine::Rgba8 ink{40, 40, 40, 255};
    const engine::Rgba8 grid{225, 225, 225, 255};
    const engine::Rgba8 scoreColour{30, 90, 200, 255};
    const engine::Rgba8 movesColour{230, 120, 20, 255};
    const engine::Rgba8 medianColour{10, 30, 90, 255};
    const engine::Rgba8 winColour{40, 160, 70, 255};
    const engine::Rgba8 trapColour{190, 40, 150, 255};
    Canvas canvas(Width, Height);

    const bool played =
        std::any_of(stats.begin(), stats.end(), [](const LevelStats& s) { return s.Player.Runs > 0; });
    // The win rate and the trap share are drawn in percent on the same axis.
    double top = played ? 100.0 : 10.0;
    // The axis starts from 100 when percentages are drawn, so they always fit, and grows if a
    // score or a number of moves is higher.
    for (const LevelStats& s : stats) {
        top = std::max({top, s.Score, static_cast<double>(s.FewestMoves)});
    }
    const int yStep = TickStep(top, 8);
    // Rounds up to a whole number of steps so that the top grid line falls on the edge of the
    // plot: a top of 103 with a step of 20 gives 120.
    const int yTop = (static_cast<int>(std::ceil(top)) + yStep - 1) / yStep * yStep;
    const int levels = std::max<int>(1, static_cast<int>(stats.size()));
    const int xStep = TickStep(levels, 10);
    const int plotW = Width - Left - Right;
    const int plotH = Height - Top - Bottom;
    // Levels count from 1, which lies on the left edge, with the last level on the right edge. The
    // divisor is held at 1 or more so that a single level does not divide by zero.
    auto xOf = [&](double level) {
        return Left + static_cast<int>(std::lround((level - 1) * plotW / std::max(1, levels - 1)));
    };
    // Pixel rows grow downwards, so the value is taken off the bottom edge: 0 lands on row 540 and
    // yTop on row 60.
    auto yOf = [&](double value) {
        return Top + plotH - static_cast<int>(std::lround(value * plotH / yTop));
    };

    for (int v = 0; v <= yTop; v += yStep) {
        canvas.Line(Left, yOf(v), Left + plotW, yOf(v), grid);
        canvas.Line(Left - 5, yOf(v), Left, yOf(v), ink);
        const std::string label = std::to_string(v);
        canvas.Text(Left - 10 - Canvas::TextWidth(label), yOf(v) - 7, label, ink);
    }
    for (int level = xStep; level <= levels; level += xStep) {
        canvas.Line(xOf(level), Top + plotH, xOf(level), Top + plotH + 5, ink);
        const std::string label = std::to_string(level);
        canvas.Text(xOf(level) - Canvas::TextWidth(label) / 2, Top + plotH + 10, label, ink);
    }
    canvas.Line(Left, Top, Left, Top + plotH, ink);
    canvas.Line(Left, Top + plotH, Left + plotW, Top + plotH, ink);
    canvas.Text(Left + plotW / 2 - Canvas::TextWidth("LEVEL") / 2, Height - 24, "LEVEL", ink);
    canvas.Text(Left, 16, "DIFFICULTY", ink, 3);

    // Legend, top right: a line or a point, then its label.
    struct Entry {
        const char* Label;
        engine::Rgba8 Colour;
        bool Point;
    };
    std::vector<Entry> entries = {
        {"SCORE", scoreColour, false}, {"MEDIAN", medianColour, false}, {"FEWEST MOVES", movesColour, true}};
    if (played) {
        entries.push_back({"WIN %", winColour, false});
        entries.push_back({"TRAP %", trapColour, true});
    }
    // Each entry adds a gap of 20 after its label, and starting at -20 takes back the one after
    // the last entry, so the legend ends at the right margin.
    int legendWidth = -20;
    for (const Entry& entry : entries) {
        legendWidth += 28 + Canvas::TextWidth(entry.Label) + 20;
    }
    int legend = Width - Right - legendWidth;
    for (const Entry& entry : entries) {
        if (entry.Point) {
            canvas.Fill(legend + 7, 21, legend + 13, 27, entry.Colour);
        } else {
            canvas.Fill(legend, 22, legend + 20, 26, entry.Colour);
        }
        // The 28 covers the swatch of 20 and a gap of 8. The sum must match the one used for
        // legendWidth, or the legend drifts from its right alignment.
        legend += 28 + canvas.Text(legend + 28, 18, entry.Label, ink) + 20;
    }

    if (played) {
        for (size_t i = 0; i + 1 < stats.size(); ++i) {
            canvas.Line(xOf(static_cast<double>(i + 1)), yOf(100.0 * stats[i].Player.WinRate()),
                        xOf(static_cast<double>(i + 2)), yOf(100.0 * stats[i + 1].Player.WinRate()),
                        winColour);
        }
        for (size_t i = 0; i < stats.size(); ++i) {
            if (stats[i].EarlyPositions > 0) {
                const int x = xOf(static_cast<double>(i + 1));
                const int y = yOf(100.0 * stats[i].TrapShare());
                canvas.Fill(x - 1, y - 1, x + 1, y + 1, trapColour);
            }
        }
    }

    for (size_t i = 0; i < stats.size(); ++i) {
        const int x = xOf(static_cast<double>(i + 1));
        // Levels without a win have no fewest moves to show, and a negative value would land below
        // the axis.
        if (stats[i].FewestMoves >= 0) {
            const int y = yOf(stats[i].FewestMoves);
            canvas.Fill(x - 1, y - 1, x + 1, y + 1, movesColour);
        }
    }
    for (size_t i = 0; i + 1 < stats.size(); ++i) {
        canvas.Line(xOf(static_cast<double>(i + 1)), yOf(stats[i].Score), xOf(static_cast<double>(i + 2)),
                    yOf(stats[i + 1].Score), scoreColour);
    }
    // One level gives no pair to join with a line, so its score is drawn as a dot instead.
    if (stats.size() == 1) {
        canvas.Fill(xOf(1) - 2, yOf(stats[0].Score) - 2, xOf(1) + 2, yOf(stats[0].Score) + 2, scoreColour);
    }
    // The running median of the score over 21 levels (fewer at the ends), drawn thick on top, so that
    // the curve's trend shows through the saw-tooth of its breathers.
    std::vector<int> medianY;
    for (size_t i = 0; i < stats.size(); ++i) {
        // Ten levels to each side, with `last` one past the end. For i = 3 the window runs from 0
        // to 13 and holds 14 scores.
        const size_t first = i >= 10 ? i - 10 : 0;
        const size_t last = std::min(stats.size(), i + 11);
        std::vector<double> window;
        for (size_t j = first; j < last; ++j) {
            window.push_back(stats[j].Score);
        }
        // Only the middle element has to be in its place, so a full sort is not needed. For an
        // even count this takes the upper of the two middle scores, the eighth smallest of 14.
        std::nth_element(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(window.size() / 2),
                         window.end());
        medianY.push_back(yOf(window[window.size() / 2]));
    }
    for (size_t i = 0; i + 1 < medianY.size(); ++i) {
        // Three lines one pixel apart make up the thick stroke.
        for (const int d : {-1, 0, 1}) {
            canvas.Line(xOf(static_cast<double>(i + 1)), medianY[i] + d, xOf(static_cast<double>(i + 2)),
                        medianY[i + 1] + d, medianColour);
        }
    }
    return backends::WritePngFile(path, canvas.Image(), error);
}

// The four values fill CurveLevel by position, so their order here has to follow its own.
CurveLevel ForRules(const LevelData& level, const LevelStats& stats) {
    return {level, stats.FewestMoves, stats.Score, stats.Player.TrapRate()};
}

// Returns 0 only when the file was read without errors, every level is winnable within the move
// limit, the rules hold if they were asked for, and the plot was written if a path was given.
// Other problems still let the report run to its end, so one bad level does not hide the figures
// of the rest.
int RunStats(const std::string& path, const std::string& plotPath, const StatsOptions& options,
             std::ostream& out, std::ostream& err) {
    const LevelFileResult file = LevelFile::ReadPath(path);
    for (const auto& error : file.FormatErrors()) {
        err << error << '\n';
    }
    std::vector<LevelStats> stats;
    int code = file.Errors.empty() ? 0 : 1;
    for (size_t i = 0; i < file.Levels.size(); ++i) {
        // One entry is added for every level, winnable or not, because the table and the rule
        // check below match figures to levels by index.
        stats.push_back(Measure(file.Levels[i], options));
        if (stats.back().FewestMoves < 0) {
            err << path << ": level " << file.Levels[i].LevelNo << ": not winnable within "
                << options.MoveLimit << " moves\n";
            code = 1;
        }
    }
    out << FormatTable(file.Levels, stats);
    if (options.Rules) {
        std::vector<CurveLevel> curve;
        for (size_t i = 0; i < file.Levels.size(); ++i) {
            curve.push_back(ForRules(file.Levels[i], stats[i]));
        }
        const CurveRules::Report rules = CurveRules::Check(curve);
        out << "traps: " << rules.TrappingLevels << " of " << rules.LevelsAfterTraps << " levels after "
            << CurveRules::TrapsAfter << " hold a trap the player walks into\n";
        out << "new shapes:";
        for (size_t i = 0; i < rules.NewShapes.size(); ++i) {
            out << (i == 0 ? " " : "; ") << rules.NewShapes[i];
        }
        out << '\n';
        for (const std::string& broken : rules.Broken) {
            out << "rule broken: " << broken << '\n';
        }
        out << (rules.Ok() ? "the curve keeps every rule\n" : "the curve breaks a rule\n");
        // A kept curve must not reset the 1 left by a read error or a level without a win.
        code = rules.Ok() ? code : 1;
    }
    if (!plotPath.empty()) {
        std::string error;
        if (!Plot(stats, plotPath, error)) {
            err << error << '\n';
            return 1;
        }
    }
    return code;
}

}  // namespace LevelStatistics

}  // namespace zolvane
