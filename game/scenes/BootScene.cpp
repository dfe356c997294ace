/*
 * Assembles the objects the application starts with: a manager holding the ad component, a debug
 * tools object and a loader with its start-up steps. The loader comes last because it is given the
 * manager to refer to. Its boot picture is built as a child of the loader object, and the slider
 * of that picture is handed back so that the loader has a progress bar to drive.
 */
#include "game/scenes/BootScene.h"

#include <memory>

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "game/ads/AnalyticsLoader.h"
#include "game/ads/VideoAdsMoPub.h"
#include "game/flow/GameManager.h"
#include "game/framework/DebugTools.h"
#include "game/boot/FirebaseRemoteConfigABLoader.h"
#include "game/boot/KestroLoader.h"
#include "game/framework/KestroTenjin.h"
#include "game/ui/UiStyle.h"

namespace zolvane {

namespace {

// The boot picture under the loader: a plain page, the name and the progress bar. It goes at the
// hand-over with the loader's other children.
engine::ui::Slider* BuildBootCanvas(engine::Transform& loader) {
    // Parenting the canvas to the loader ties its lifetime to the loader object, so nothing else
    // has to remove it.
    engine::ui::RectTransform* root = engine::ui::CreateUiObject("BootCanvas", &loader, {0.0f, 0.0f});
    auto* canvas = root->GetGameObject().AddComponent<engine::ui::Canvas>();
    // Ten above the popup order, so a popup opened during boot is drawn under this picture.
    canvas->SetSortingOrder(UiStyle::PopupSortingOrder + 10);
    root->GetGameObject().AddComponent<engine::ui::CanvasScaler>();
    UiStyle::AddFill(*UiStyle::Stretched("Background", root), UiStyle::Secondary);

    engine::ui::RectTransform* title = UiStyle::Centered("Title", root, {0.0f, 160.0f}, {900.0f, 200.0f});
    auto* label = title->GetGameObject().AddComponent<UiStyle::ShadowText>();
    label->SetText("Zolvane");
    label->SetFontSize(UiStyle::TitleSize);
    label->SetBold(true);
    label->SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    label->SetColor(UiStyle::TextLight);
    label->SetRaycastTarget(false);

    engine::ui::RectTransform* bar = UiStyle::Centered("Progress", root, {0.0f, -120.0f}, {640.0f, 44.0f});
    // The radius of 22 is half of the bar's height of 44, which makes the ends full half circles;
    // change both together.
    UiStyle::AddRounded(*bar, UiStyle::SecondaryLip, 22.0f)->SetRaycastTarget(false);
    engine::ui::RectTransform* fill = UiStyle::Stretched("Fill", bar);
    UiStyle::AddRounded(*fill, UiStyle::Paper, 22.0f)->SetRaycastTarget(false);
    auto* slider = bar->GetGameObject().AddComponent<engine::ui::Slider>();
    slider->SetFillRect(fill);
    // The bar only displays progress, so touches must not move it.
    slider->SetInteractable(false);
    slider->SetValueWithoutNotify(0.0f);
    return slider;
}

}  // namespace

// The scene argument is unused, since the objects come from static create calls.
void BuildBootScene(engine::Scene& scene) {
    (void)scene;
    engine::GameObject* managerObject = engine::GameObject::Create("GameManager");
    auto* manager = managerObject->AddComponent<GameManager>();

    engine::GameObject* adsObject = engine::GameObject::Create("Ads");
    manager->Ads = adsObject->AddComponent<VideoAdsMoPub>();

    engine::GameObject::Create("DebugTools")->AddComponent<Kestro::DebugTools>();

    engine::GameObject* loaderObject = engine::GameObject::Create("Loader");
    auto* loader = loaderObject->AddComponent<Kestro::KestroLoader>();
    loader->GameSceneIndex = SceneIndex::Game;
    // The remote-configuration step starts the analytics service itself, so the plain service step
    // is not listed beside it (it would start a second one).
    loader->Loaders = {std::make_shared<AnalyticsLoader>(), std::make_shared<Kestro::TenjinLoader>(),
                       std::make_shared<Kestro::FirebaseRemoteConfigABLoader>()};
    loader->Progress = BuildBootCanvas(loaderObject->GetTransform());
    loader->Manager = manager;
    loader->DelaySceneLoad = 0.0f;
}

}  // namespace zolvane
