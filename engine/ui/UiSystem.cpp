/*
 * Runs a world's interface once per frame: it lays out the canvases, follows a single touch,
 * passes it to the event system and sends typing to the focused field. Canvases enter and leave
 * through Register and Unregister, and RootCanvases filters and sorts them from back to front.
 * Layout goes through that order forwards and hit tests go through it backwards, so what is drawn
 * on top is hit first. A system must be attached to its world before use, which Of takes care of.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <tuple>

#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiNodes.h"
#include "engine/view/Camera.h"
#include "engine/view/FrameRenderer.h"
#include "engine/view/Screen.h"

namespace engine::ui {

UiSystem::UiSystem() : _events(*this) {}
UiSystem::~UiSystem() = default;

UiSystem& UiSystem::Of(World& world) {
    UiSystem& ui = world.Statics<UiSystem>();
    // Attaches on first access only, so the frame hook and the pointer provider are installed
    // once.
    if (!ui._world) {
        ui.Attach(world);
    }
    return ui;
}

UiSystem& UiSystem::Current() {
    return Of(World::Current());
}

void UiSystem::Attach(World& world) {
    // Set before anything else, so a nested call to Of during attaching finds the system already
    // bound.
    _world = &world;
    // Input first, so its step has read this frame's touches when ours runs.
    Input& input = Input::Of(world);
    world.AddFrameHook(FrameHook::Input, [this] { Frame(); });
    // The provider is handed to Input and may be called after this system has gone. The weak
    // pointer is tested first, so that `this` is not touched in that case.
    std::weak_ptr<int> alive = _alive;
    input.SetPointerOverUIProvider([this, alive](int pointerId, glm::vec2 position) {
        (void)pointerId;
        return !alive.expired() && IsPointerOverUI(position);
    });
}

glm::vec2 UiSystem::ScreenSize() const {
    const Screen& screen = Screen::Of(*_world);
    return {static_cast<float>(screen.Width()), static_cast<float>(screen.Height())};
}

float UiSystem::ScreenDpi() const {
    return Screen::Of(*_world).Dpi();
}

void UiSystem::Register(Canvas& canvas) {
    Handle<Canvas> handle(&canvas);
    // Registering twice is harmless: a second entry would lay out and test the canvas twice.
    if (std::find(_canvases.begin(), _canvases.end(), handle) == _canvases.end()) {
        _canvases.push_back(handle);
    }
}

void UiSystem::Unregister(Canvas& canvas) {
    const Canvas* target = &canvas;
    // Also sweeps out handles whose canvas no longer exists.
    std::erase_if(_canvases, [target](const Handle<Canvas>& h) { return !h || h.Get() == target; });
}

namespace {

// Camera canvases under overlays; camera canvases in the order their cameras draw.
struct StackKey {
    // 0 for canvases drawn by a camera, 1 for overlays. Fields are compared from the top down, so
    // each one matters only when those before it are equal.
    int Layer;
    int CameraIndex;
    int SortingOrder;
    long long Sequence;
    friend bool operator<(const StackKey& a, const StackKey& b) {
        return std::tie(a.Layer, a.CameraIndex, a.SortingOrder, a.Sequence) <
               std::tie(b.Layer, b.CameraIndex, b.SortingOrder, b.Sequence);
    }
};

}  // namespace

// Returns a new list, back to front, leaving out nested and inactive canvases. Registrations made
// while a caller loops over it do not disturb the loop.
std::vector<Canvas*> UiSystem::RootCanvases() const {
    std::vector<Canvas*> out;
    for (const auto& handle : _canvases) {
        Canvas* canvas = handle.Get();
        if (canvas && canvas->IsActiveAndEnabled() && canvas->IsRootCanvas()) {
            out.push_back(canvas);
        }
    }
    const std::vector<Camera*> cameras = FrameRenderer::Of(*_world).CamerasInDrawOrder();
    auto key = [&cameras](const Canvas* canvas) {
        const Camera* camera = canvas->DrawingCamera();
        int index = 0;
        if (camera) {
            // A camera missing from the list gets an index one past the last, which puts its
            // canvases above those of the listed cameras but still below overlays.
            index = static_cast<int>(std::find(cameras.begin(), cameras.end(), camera) - cameras.begin());
        }
        return StackKey{camera ? 0 : 1, index, canvas->SortingOrder(), canvas->EnableSequence()};
    };
    // Canvases with fully equal keys keep their registration order.
    std::stable_sort(out.begin(), out.end(),
                     [&key](const Canvas* a, const Canvas* b) { return key(a) < key(b); });
    return out;
}

void UiSystem::UpdateLayouts() {
    for (Canvas* canvas : RootCanvases()) {
        canvas->CheckDrawRegistration();
        canvas->UpdateLayout();
    }
}

// Both loops run from front to back and the first graphic that passes all tests wins; null means
// the point is over no interface element.
Graphic* UiSystem::RaycastGraphic(glm::vec2 screenPixel) const {
    const std::vector<Canvas*> canvases = RootCanvases();
    std::vector<UiNode> nodes;
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* canvas = *it;
        const Camera* camera = canvas->DrawingCamera();
        if (camera && camera->TargetTexture()) {
            continue;  // drawn into a picture, not onto the screen
        }
        nodes.clear();
        CollectNodes(*canvas, nodes);
        // Converted per canvas, because each canvas has its own mapping from screen to world.
        const glm::vec3 world = canvas->ScreenToWorld(screenPixel);
        for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
            Graphic* graphic = node->Target;
            if (!graphic->RaycastTarget() || !node->BlocksRaycasts) {
                continue;
            }
            // The clip is in screen pixels, so it is tested with the raw point, while HitTest
            // takes the world one. A graphic scrolled out of view cannot be hit even if its
            // rectangle covers the point.
            if (node->HasClip && !node->Clip.Contains(screenPixel)) {
                continue;
            }
            if (graphic->HitTest(world)) {
                return graphic;
            }
        }
    }
    return nullptr;
}

GameObject* UiSystem::Raycast(glm::vec2 screenPixel) const {
    Graphic* graphic = RaycastGraphic(screenPixel);
    return graphic ? &graphic->GetGameObject() : nullptr;
}

bool UiSystem::WantsTextInput() const {
    const GameObject* selected = _events.Selected();
    const auto* field = selected ? selected->GetComponent<InputField>() : nullptr;
    // Being selected is not enough; the field must have focus as well.
    return field && field->IsFocused();
}

void UiSystem::Frame() {
    // Comes first so that pointer handling below works with this frame's positions.
    UpdateLayouts();
    Input& input = Input::Of(*_world);

    std::optional<PointerSample> sample;
    const Touch* touch = nullptr;
    // One finger at a time: while one is followed, others are ignored. A second finger that lands
    // meanwhile is not picked up later either, because only a touch in its Began phase can start
    // being followed.
    if (_trackedFinger >= 0) {
        touch = input.FindTouch(_trackedFinger);
    } else {
        for (const Touch& candidate : input.Touches()) {
            if (candidate.Phase == TouchPhase::Began) {
                touch = &candidate;
                break;
            }
        }
    }
    if (touch) {
        PointerSample s;
        s.PointerId = touch->FingerId;
        s.Position = touch->Position;
        s.PressFrame = touch->PressFrame;
        switch (touch->Phase) {
            case TouchPhase::Began:
                s.State = PointerSample::Phase::Began;
                break;
            case TouchPhase::Moved:
                s.State = PointerSample::Phase::Moved;
                break;
            case TouchPhase::Stationary:
                s.State = PointerSample::Phase::Stationary;
                break;
            case TouchPhase::Ended:
                s.State = PointerSample::Phase::Ended;
                break;
            case TouchPhase::Canceled:
                s.State = PointerSample::Phase::Canceled;
                break;
        }
        sample = s;
        // Lets the finger go in the same frame it ends, while the sample still carries the final
        // phase to the event system.
        _trackedFinger = (touch->Phase == TouchPhase::Ended || touch->Phase == TouchPhase::Canceled)
                             ? -1
                             : touch->FingerId;
    } else {
        // Reached also when the followed finger has vanished from the input, so the next new touch
        // can be taken.
        _trackedFinger = -1;
    }
    // A press the interface takes never reaches the game world behind it, even once the element
    // it went down on has gone.
    if (_events.Process(sample) && sample) {
        // Process also runs in frames without a touch, hence the test of the sample before its id
        // is read.
        input.UseTouch(sample->PointerId);
    }

    // Read after Process, so a selection changed by this frame's touch already decides where the
    // typing goes.
    if (GameObject* selected = _events.Selected()) {
        if (auto* field = selected->GetComponent<InputField>(); field && field->IsFocused()) {
            field->ProcessTyping(input.InputString(), input.GetKeyDown(Key::Backspace),
                                 input.GetKeyDown(Key::Enter));
        }
    }
}

}  // namespace engine::ui
