/*
 * Runs one platform frame: screen size, input and lifecycle changes go in first, so the world's
 * step already sees them, and the step's Draw hook fills the caller's list.
 */
#include "engine/view/PlatformFrame.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "engine/view/FrameRenderer.h"
#include "engine/view/Screen.h"

namespace engine {

bool RunPlatformFrame(World& world, const PlatformEvents& events, DrawList& draw) {
    // A frame reporting no drawable area leaves the last size in place.
    if (events.Width > 0 && events.Height > 0) {
        Screen::Of(world).SetSize(events.Width, events.Height);
    }
    Input::Of(world).Feed(events);
    for (const LifecycleEvent change : events.Lifecycle) {
        switch (change) {
            case LifecycleEvent::FocusGained:
                world.SendApplicationFocus(true);
                break;
            case LifecycleEvent::FocusLost:
                world.SendApplicationFocus(false);
                break;
            case LifecycleEvent::Paused:
                world.SendApplicationPause(true);
                break;
            case LifecycleEvent::Resumed:
                world.SendApplicationPause(false);
                break;
        }
    }
    FrameRenderer& renderer = FrameRenderer::Of(world);
    renderer.SetOutput(&draw);
    // A negative delta becomes 0, so time doesn't run backwards.
    world.Step(static_cast<float>(std::max(events.DeltaSeconds, 0.0)));
    // The list belongs to the caller, so the renderer must not keep pointing at it after the
    // frame.
    renderer.SetOutput(nullptr);
    return !events.QuitRequested;
}

}  // namespace engine
