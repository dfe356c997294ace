/*
 * Holds the puzzle state, the moves on it, and its conversion to and from JSON. Single-tower
 * queries and edits go through TowerAt, which turns an index outside Towers into null, and each
 * caller picks its own answer for that. MoveItem joins the top lookup, PutItemOnto and RemoveTop
 * into one step. The full and empty tests look at one end slot, so they rely on hoops being packed
 * from slot 0 up.
 */
#include "game/core/LevelData.h"

#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

namespace zolvane {

// The pointer leads into Towers, so adding or removing towers invalidates it.
const std::vector<std::int32_t>* LevelData::TowerAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= Towers.size()) {
        return nullptr;
    }
    return &Towers[static_cast<size_t>(index)];
}

std::vector<std::int32_t>* LevelData::TowerAt(int index) {
    return const_cast<std::vector<std::int32_t>*>(static_cast<const LevelData*>(this)->TowerAt(index));
}

std::int32_t LevelData::GetTopOfTower(int index) const {
    const auto* tower = TowerAt(index);
    if (tower == nullptr) {
        return 0;
    }
    // Searched from the highest slot down: in {2, 3, 0, 0} the two zeros are passed over and 3 is
    // returned.
    for (auto it = tower->rbegin(); it != tower->rend(); ++it) {
        if (*it >= 1) {
            return *it;
        }
    }
    return 0;
}

bool LevelData::IsTowerFull(int index) const {
    const auto* tower = TowerAt(index);
    // A tower without slots can take nothing, so it counts as full.
    return tower == nullptr || tower->empty() || tower->back() != 0;
}

bool LevelData::IsTowerEmpty(int towerIndex) const {
    const auto* tower = TowerAt(towerIndex);
    return tower == nullptr || tower->empty() || tower->front() == 0;
}

bool LevelData::IsLevelInWinState() const {
    for (const auto& tower : Towers) {
        // Comparing neighbours covers both winning cases: {0, 0, 0} and {2, 2, 2} pass, while {2,
        // 2, 0} fails at i = 2. A level without towers passes too.
        for (size_t i = 1; i < tower.size(); ++i) {
            if (tower[i] != tower[i - 1]) {
                return false;
            }
        }
    }
    return true;
}

bool LevelData::IsThereAvailableAnyMove() const {
    const int count = static_cast<int>(Towers.size());
    for (int a = 0; a < count; ++a) {
        const std::int32_t top = GetTopOfTower(a);
        if (top == 0) {
            continue;
        }
        for (int b = 0; b < count; ++b) {
            if (b == a) {
                continue;
            }
            // Moving a lone hoop to another empty tower counts as a move, so a true result does
            // not promise progress.
            if (IsTowerEmpty(b) || (GetTopOfTower(b) == top && !IsTowerFull(b))) {
                return true;
            }
        }
    }
    return false;
}

bool LevelData::PutItemOnto(int towerIndex, std::int32_t item) {
    auto* tower = TowerAt(towerIndex);
    if (tower == nullptr) {
        return false;
    }
    for (auto& slot : *tower) {
        if (slot == 0) {
            slot = item;
            return true;
        }
    }
    return false;
}

bool LevelData::RemoveTop(int towerIndex) {
    auto* tower = TowerAt(towerIndex);
    if (tower == nullptr) {
        return false;
    }
    for (auto it = tower->rbegin(); it != tower->rend(); ++it) {
        if (*it != 0) {
            *it = 0;
            return true;
        }
    }
    return false;
}

bool LevelData::MoveItem(int from, int to) {
    const std::int32_t a = GetTopOfTower(from);
    const std::int32_t b = GetTopOfTower(to);
    if (a == 0) {
        return false;
    }
    if (b != 0 && b != a) {
        return false;
    }
    // Placing comes before removing: when the target is full this returns with both towers as they
    // were, and no hoop is lost.
    if (!PutItemOnto(to, a)) {
        return false;
    }
    RemoveTop(from);
    return true;
}

namespace {

std::int32_t ReadInt32(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        // is_number_integer also holds for unsigned numbers, so they are told apart first; one
        // beyond the int64 range would turn negative in the signed read. 2147483647 is kept,
        // 2147483648 gives 0.
        if (value.is_number_unsigned()) {
            const auto v = value.get<std::uint64_t>();
            if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                return static_cast<std::int32_t>(v);
            }
            return 0;
        }
        const auto v = value.get<std::int64_t>();
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
            return static_cast<std::int32_t>(v);
        }
    }
    return 0;
}

}  // namespace

LevelData LevelData::Parse(const nlohmann::json& json) {
    LevelData level;
    if (!json.is_object()) {
        return level;
    }
    if (const auto no = json.find("no"); no != json.end()) {
        level.LevelNo = ReadInt32(*no);
    }
    const auto data = json.find("data");
    if (data == json.end() || !data->is_array()) {
        return level;
    }
    level.Towers.reserve(data->size());
    for (const auto& towerJson : *data) {
        std::vector<std::int32_t> tower;
        if (towerJson.is_array()) {
            tower.reserve(towerJson.size());
            for (const auto& slot : towerJson) {
                tower.push_back(ReadInt32(slot));
            }
        }
        // A member that is not an array still adds a tower, one without slots, so later towers
        // keep their positions from "data".
        level.Towers.push_back(std::move(tower));
    }
    return level;
}

nlohmann::json LevelData::ToJson() const {
    nlohmann::json data = nlohmann::json::array();
    for (const auto& tower : Towers) {
        data.push_back(tower);
    }
    return nlohmann::json{{"no", LevelNo}, {"data", std::move(data)}};
}

LevelData LevelData::FromTowers(std::vector<std::vector<std::int32_t>> towers, std::int32_t levelNo) {
    LevelData level;
    level.LevelNo = levelNo;
    level.Towers = std::move(towers);
    return level;
}

LevelData LevelData::Copy() const {
    LevelData copy;
    copy.LevelNo = LevelNo;
    copy.Towers = Towers;
    return copy;
}

std::string LevelData::GetCurrentStateHash() const {
    std::string key;
    size_t slots = 0;
    for (const auto& tower : Towers) {
        slots += tower.size();
    }
    key.reserve(slots);
    for (const auto& tower : Towers) {
        for (const std::int32_t value : tower) {
            if (value >= 0 && value <= 9) {
                key.push_back(static_cast<char>('0' + value));
            } else {
                // Several characters for one slot are what let keys collide: a tower {12} and a
                // tower {1, 2} both give "12".
                key += std::to_string(value);
            }
        }
    }
    return key;
}

}  // namespace zolvane
