#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/DrawList.h"
#include "engine/scene/Object.h"
#include "engine/ui/EventSystem.h"

namespace engine {
class World;
}

namespace engine::ui {

class Canvas;
class Graphic;

// The UI of one World: the canvases, the layout pass and the event system. Made on first use (a
// canvas being enabled); from then on, at every frame's Input step (after Input has read this
// frame's touches), it lays out every root canvas, sends the first touch's events and hands the
// text typed this frame to the focused input field. It also answers Input's "is the pointer over
// the UI" query.
class UiSystem {
public:
    static UiSystem& Of(World& world);
    static UiSystem& Current();

    UiSystem();
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    EventSystem& Events() { return _events; }
    const EventSystem& Events() const { return _events; }

    // Root canvases that are enabled and active, bottom of the stack first (the draw order).
    std::vector<Canvas*> RootCanvases() const;
    // Lays out every root canvas for the current screen.
    void UpdateLayouts();
    // The top-most element that is a raycast target under a screen pixel (y down), across
    // canvases; null over empty space or where only groups that do not block raycasts are.
    GameObject* Raycast(glm::vec2 screenPixel) const;
    Graphic* RaycastGraphic(glm::vec2 screenPixel) const;
    bool IsPointerOverUI(glm::vec2 screenPixel) const { return Raycast(screenPixel) != nullptr; }

    // Whether an input field is being edited (a back end may show the on-screen keyboard).
    bool WantsTextInput() const;

    glm::vec2 ScreenSize() const;
    float ScreenDpi() const;

    // Canvas bookkeeping.
    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);

private:
    void Attach(World& world);
    void Frame();

    World* _world = nullptr;
    EventSystem _events;
    std::vector<Handle<Canvas>> _canvases;
    int _trackedFinger = -1;
    // Lets Input's query tell that this system is gone.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace engine::ui
