#include "game/scenes/GameScene.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "game/board/BoardCameraFit.h"
#include "game/board/BoardContent.h"
#include "game/board/ThemeManager.h"
#include "game/board/TowerItemMover.h"
#include "game/collection/GiftManager.h"
#include "game/collection/SkinManager.h"
#include "game/flow/GameTypes.h"
#include "game/flow/LevelManager.h"
#include "game/ui/ScreenBuilder.h"
#include "game/ui/UIManager.h"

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
    const BoardStage stage = CreateBoardStage();

    UIManager* ui = BuildScreens(world);
    // The board is framed in the rows that the screens' controls leave free.
    const engine::Handle<engine::ui::Canvas> canvas = ui->GetComponent<engine::ui::Canvas>();
    stage.Fit->FreeArea = [canvas](int width, int height) {
        const engine::ui::Canvas* live = canvas.Get();
        return live ? BoardRows(*live, width, height)
                    : engine::RectF{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    };

    engine::GameObject::Create("SkinManager")->AddComponent<SkinManager>();
    engine::GameObject::Create("GiftManager")->AddComponent<GiftManager>();
}

}  // namespace zolvane
