#pragma once

#include "engine/render/DrawList.h"
#include "engine/render/PlatformEvents.h"

namespace engine {

class World;

// One frame of a world as a back end runs it: the drawable size goes to the Screen, pointer and
// key events to Input, pause and focus changes to the behaviours (before the frame, in order),
// then the frame runs and draws into `draw`. False once the platform asked to quit, so it serves
// as the back end's frame callback as it stands.
bool RunPlatformFrame(World& world, const PlatformEvents& events, DrawList& draw);

}  // namespace engine
