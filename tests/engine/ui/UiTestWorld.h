#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/view/Screen.h"

namespace engine::ui::test {

// A world with a portrait screen and helpers to build canvases and drive a finger.
class UiTestWorld {
public:
    explicit UiTestWorld(int width = 1080, int height = 1920) { Screen::Of(World).SetSize(width, height); }

    engine::World World;

    // A root canvas with a scaler for the 1080x1920 reference, matching `match`.
    Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0, float match = 0.5f) {
        GameObject* object = World.CreateGameObject(name);
        object->AddComponent<RectTransform>();
        auto* canvas = object->AddComponent<Canvas>();
        canvas->SetSortingOrder(sortingOrder);
        auto* scaler = object->AddComponent<CanvasScaler>();
        scaler->SetMatchWidthOrHeight(match);
        return canvas;
    }

    // A centred element of `size` at `position` with a white image that the pointer can hit.
    static Image* MakeImage(Transform& parent, const std::string& name, glm::vec2 size,
                            glm::vec2 position = {0, 0}) {
        RectTransform* rect = CreateUiObject(name, &parent, size);
        rect->SetAnchoredPosition(position);
        return rect->GetGameObject().AddComponent<Image>();
    }

    Input& Touch() { return Input::Of(World); }

    // Press, then release `framesHeld` frames later at `releaseAt`.
    void Tap(glm::vec2 at, glm::vec2 releaseAt, int framesHeld = 1) {
        Touch().ScriptPress(0, at);
        World.Step();
        for (int i = 1; i < framesHeld; ++i) {
            World.Step();
        }
        if (releaseAt != at) {
            Touch().ScriptMove(0, releaseAt);
            World.Step();
        }
        Touch().ScriptRelease(0, releaseAt);
        World.Step();
    }
    void Tap(glm::vec2 at) { Tap(at, at); }
};

}  // namespace engine::ui::test
