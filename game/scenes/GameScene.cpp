#include "game/scenes/GameScene.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/board/BoardCameraFit.h"
#include "game/board/BoardContent.h"
#include "game/board/ThemeManager.h"
#include "game/board/TowerItemMover.h"
#include "game/collection/GiftManager.h"
#include "game/collection/SkinManager.h"
#include "game/flow/GameTypes.h"
#include "game/flow/LevelManager.h"
#include "game/ui/ScreenBuilder.h"

namespace zolvane {

void BuildGameScene(engine::Scene& scene) {
    (void)scene;
    engine::World& world = engine::World::Current();

    engine::GameObject::Create("LevelManager")->AddComponent<LevelManager>();

    auto* mover = engine::GameObject::Create("TowerItemMover")->AddComponent<TowerItemMover>();
    mover->TowerLayer = engine::LayerMask::FromLayer(GameConstants::TowerLayer);
    mover->GroundLayer = engine::LayerMask::FromLayer(GameConstants::GroundLayer);

    auto* themes = engine::GameObject::Create("ThemeManager")->AddComponent<ThemeManager>();
    // Themes, their templates and the tutorial come from the content records; problems are logged.
    InstallBoardContent(*themes);

    // The camera frames each new board and lays the ground under it for the drags.
    CreateBoardStage();

    BuildScreens(world);

    engine::GameObject::Create("SkinManager")->AddComponent<SkinManager>();
    engine::GameObject::Create("GiftManager")->AddComponent<GiftManager>();
}

}  // namespace zolvane
