/*
 * Builds a full-screen message out of UI objects: a root canvas, a dark background stretched over
 * it, and two text labels placed by anchors. The labels share one helper, so they differ only in
 * the values passed to it.
 */
#include "game/scenes/FatalMessage.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace zolvane {

void ShowFatalMessage(engine::World& world, const std::string& title, const std::string& detail) {
    // CreateUiObject takes no world, so the right one has to be current before the first object is
    // made.
    world.MakeCurrent();
    engine::ui::RectTransform* root = engine::ui::CreateUiObject("FatalMessage", nullptr, {0.0f, 0.0f});
    auto* canvas = root->GetGameObject().AddComponent<engine::ui::Canvas>();
    canvas->SetSortingOrder(1000);
    root->GetGameObject().AddComponent<engine::ui::CanvasScaler>();

    engine::ui::RectTransform* background = engine::ui::CreateUiObject("Background", root);
    background->Stretch();
    background->GetGameObject().AddComponent<engine::ui::Image>()->SetColor(
        engine::Color::FromHex(0x151A24FFu));

    auto addText = [&](const std::string& name, const std::string& text, float size, bool bold, glm::vec2 min,
                       glm::vec2 max, engine::ui::TextAnchor alignment) {
        engine::ui::RectTransform* rect = engine::ui::CreateUiObject(name, root);
        rect->SetAnchors(min, max);
        // The anchors span the full width, so this leaves the label 120 units narrower than its
        // parent.
        rect->SetSizeDelta({-120.0f, 0.0f});
        auto* label = rect->GetGameObject().AddComponent<engine::ui::Text>();
        label->SetText(text);
        label->SetFontSize(size);
        label->SetBold(bold);
        label->SetAlignment(alignment);
        label->SetColor(engine::Color::FromHex(0xF2F4F8FFu));
    };
    addText("Title", title, 80.0f, true, {0.0f, 0.62f}, {1.0f, 0.78f}, engine::ui::TextAnchor::LowerCenter);
    addText("Detail", detail, 44.0f, false, {0.0f, 0.2f}, {1.0f, 0.6f}, engine::ui::TextAnchor::UpperCenter);
}

}  // namespace zolvane
