#pragma once

#include "game/core/LevelData.h"

namespace zolvane {

// Twelve kinds of height 4 on fifteen towers, three empty: 5,363,880 states, won in 42 moves. The
// solver's largest benchmark level and the stuck notice's budget run.
inline const LevelData& LargeBenchLevel() {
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
    return level;
}

}  // namespace zolvane
