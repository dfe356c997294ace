/*
 * Parses the input as a theme record and, when it is accepted, builds what it describes. The
 * errors must agree with the result and name the file; a good theme must then have its name and
 * templates. Its tower is instantiated and filled, its preview is added, and the world runs two
 * frames, so a record that parses but cannot be used also shows up.
 */
#include <string>
#include <vector>

#include "engine/log/Logger.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "fuzz/FuzzTargets.h"
#include "game/board/BoardContent.h"
#include "game/board/Tower.h"

namespace {

constexpr std::string_view Target = "theme record";

void Require(bool condition, std::string_view what) {
    fuzz::Require(condition, Target, what);
}

}  // namespace

int FuzzThemeRecord(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A fresh world for each input keeps templates and objects of one record away from the next.
    engine::World world;
    world.GetLogger().SetEcho(false);
    std::vector<std::string> errors;
    const zolvane::ThemeDataPtr theme = zolvane::ParseTheme(world, text, "Themes/fuzz.json", errors);
    Require((theme != nullptr) == errors.empty(), "a record is refused exactly when it has problems");
    for (const std::string& error : errors) {
        Require(error.starts_with("Themes/fuzz.json: "), "every problem names the file");
    }
    if (!theme) {
        return 0;
    }
    Require(!theme->name.empty(), "a theme has a name");
    Require(theme->Tower != nullptr && theme->PreviewObject != nullptr, "a theme has its tower and preview");
    for (const auto& kind : theme->TowerItemDatas) {
        Require(kind.Visual != nullptr, "every hoop kind has its template");
    }

    // A tower filled with every kind in turn, top slot free, as a board would build it.
    engine::GameObject* towerObject = world.Instantiate(*theme->Tower, nullptr, false);
    auto* tower = towerObject->GetComponent<zolvane::Tower>();
    Require(tower != nullptr, "the tower template has its tower");
    const int height = static_cast<int>(tower->TowerBackBone.size());
    std::vector<const zolvane::TowerItemData*> slots(static_cast<std::size_t>(height), nullptr);
    // The kinds repeat by index and the last slot stays null: height 5 with two kinds gives 0, 1,
    // 0, 1, null. The emptiness test also keeps the modulo from dividing by zero.
    for (int i = 0; i + 1 < height && !theme->TowerItemDatas.empty(); ++i) {
        slots[static_cast<std::size_t>(i)] =
            &theme->TowerItemDatas[static_cast<std::size_t>(i) % theme->TowerItemDatas.size()];
    }
    // The theme's offset is set before Init so that it is in place when the tower is laid out.
    tower->TopPositionOffset = theme->TopPositionOffset;
    tower->Init(slots, height, theme->Is3D,
                theme->IsTowerPiecesColorDistinct ? theme->DistinctColorBaseSprite : nullptr);
    world.Instantiate(*theme->PreviewObject, nullptr, false);
    world.RunFrames(2);
    return 0;
}
