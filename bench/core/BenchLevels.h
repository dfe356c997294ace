/*
 * Holds four fixed boards that the solver, hint and stuck-notice benchmarks share, so their
 * figures refer to the same positions. Each accessor builds its board on the first call and hands
 * out a reference to that one object from then on, valid until the program's statics are
 * destroyed. A row is one tower, a number is a hoop's kind and 0 is an empty place. In each board
 * a kind occurs exactly as often as a tower is high, which a new or edited board must keep if
 * every kind is to fill a tower of its own.
 */
#pragma once

#include "game/core/LevelData.h"

namespace zolvane {

// Twelve kinds of height 4 on fifteen towers, three empty: 5,363,880 states, won in 42 moves. The
// solver's largest benchmark level and the stuck notice's budget run.
inline const LevelData& LargeBenchLevel() {
    // The empty towers must stay last: the crowded rewind history shortens a copy from the end by
    // one or two towers, so 15 become 14 or 13 with all 48 hoops still on them. A filled tower in
    // that place would lose its hoops.
    static const LevelData level = LevelData::FromTowers({{3, 6, 2, 3},
                                                          {9, 7, 4, 8},
                                                          {1, 11, 10, 11},
                                                          {8, 3, 12, 4},
                                                          {2, 10, 12, 7},
                                                          {12, 10, 5, 8},
                                                          {6, 7, 1, 7},
                                                          {12, 1, 11, 6},
                                                          {11, 4, 6, 8},
                                                          {1, 9, 3, 10},
                                                          {2, 2, 5, 9},
                                                          {5, 9, 4, 5},
                                                          {0, 0, 0, 0},
                                                          {0, 0, 0, 0},
                                                          {0, 0, 0, 0}});
    // The object is const and shared, so a benchmark that needs a variant edits a Copy(), as the
    // four-empty level does to add its sixteenth tower.
    return level;
}

// Shipped level 51, one of the widest shipped boards: twelve kinds on fourteen towers of four.
inline const LevelData& WidestShippedLevel() {
    // Twelve full towers of four hold 48 hoops, and the last two rows are the only free room: 8
    // places.
    static const LevelData level = LevelData::FromTowers({{7, 11, 3, 9},
                                                          {10, 4, 6, 11},
                                                          {3, 7, 6, 1},
                                                          {2, 8, 4, 2},
                                                          {8, 5, 6, 12},
                                                          {4, 10, 4, 7},
                                                          {9, 9, 12, 1},
                                                          {5, 3, 11, 8},
                                                          {7, 1, 10, 9},
                                                          {12, 2, 6, 12},
                                                          {3, 11, 10, 2},
                                                          {5, 5, 8, 1},
                                                          {0, 0, 0, 0},
                                                          {0, 0, 0, 0}});
    return level;
}

// The last shipped level, 1042, one of the boards with the most hoops: ten kinds on twelve towers of
// five.
inline const LevelData& LastShippedLevel() {
    // Ten full towers of five hold 50 hoops, two more than level 51 has on its fourteen towers,
    // and two empty towers leave 10 places free.
    static const LevelData level = LevelData::FromTowers({{2, 6, 6, 3, 5},
                                                          {1, 2, 4, 7, 3},
                                                          {8, 3, 7, 4, 3},
                                                          {6, 8, 8, 1, 8},
                                                          {4, 4, 10, 2, 5},
                                                          {10, 8, 1, 9, 9},
                                                          {10, 6, 1, 2, 3},
                                                          {7, 4, 9, 10, 6},
                                                          {5, 2, 9, 7, 9},
                                                          {1, 10, 7, 5, 5},
                                                          {0, 0, 0, 0, 0},
                                                          {0, 0, 0, 0, 0}});
    return level;
}

// Shipped level 986: of the starts of the shipped levels, the one whose hint costs the informed
// search the most states (8,788).
inline const LevelData& HardestShippedHintLevel() {
    // Ten kinds of four make 40 hoops on twelve towers. The 8,788 states are far below the hint
    // budget of 2,000,000, so that limit does not cut the search short and the sliced and unsliced
    // runs can be compared on the same work. Changing any number here makes that count out of
    // date.
    static const LevelData level = LevelData::FromTowers({{3, 2, 4, 4},
                                                          {6, 3, 6, 8},
                                                          {2, 6, 9, 8},
                                                          {9, 7, 5, 9},
                                                          {3, 1, 5, 4},
                                                          {8, 2, 10, 2},
                                                          {10, 7, 7, 1},
                                                          {10, 10, 1, 6},
                                                          {5, 7, 8, 4},
                                                          {1, 5, 3, 9},
                                                          {0, 0, 0, 0},
                                                          {0, 0, 0, 0}});
    return level;
}

}  // namespace zolvane
