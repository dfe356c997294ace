#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zolvane {

// The puzzle state of one level. Each tower is an array of slots, slot 0 at the bottom; 0 marks an
// empty slot and k >= 1 a hoop of kind k. Hoops are packed from the bottom.
//
// Tower indices outside Towers are answered as if the tower had no slots (no hoop, nothing moves),
// so a bad index from a caller never reads out of bounds.
class LevelData {
public:
    std::int32_t LevelNo = 0;
    std::vector<std::vector<std::int32_t>> Towers;

    // Kind of the top hoop, 0 when the tower holds none.
    std::int32_t GetTopOfTower(int index) const;
    bool IsTowerFull(int index) const;
    bool IsTowerEmpty(int towerIndex) const;
    // Every tower is all empty or full of one kind.
    bool IsLevelInWinState() const;
    bool IsThereAvailableAnyMove() const;

    // Writes item into the lowest free slot; false (nothing changed) when the tower has none.
    bool PutItemOnto(int towerIndex, std::int32_t item);
    // Clears the highest non-zero slot; false when every slot is 0.
    bool RemoveTop(int towerIndex);
    // Moves the top hoop of `from` onto `to` when `to` is empty or shows the same kind and has room.
    bool MoveItem(int from, int to);

    // Builds a level from one level object {"no", "data"} of the level file. Expects an object that
    // LevelFile has validated; anything else still never throws: a member of the wrong type reads
    // as 0 or as no towers, and a non-integer slot as 0.
    static LevelData Parse(const nlohmann::json& json);
    // A level of these towers, as tests, benchmarks and tools write one down.
    static LevelData FromTowers(std::vector<std::vector<std::int32_t>> towers, std::int32_t levelNo = 0);
    nlohmann::json ToJson() const;
    LevelData Copy() const;

    // Every slot value in decimal, towers in order, no separators. Distinct states can share a key
    // once kinds reach 10; the checkers treat such states as one.
    std::string GetCurrentStateHash() const;

    bool operator==(const LevelData& other) const = default;

private:
    const std::vector<std::int32_t>* TowerAt(int index) const;
    std::vector<std::int32_t>* TowerAt(int index);
};

}  // namespace zolvane
