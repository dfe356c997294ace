#pragma once

#include <memory>

#include "engine/render/DrawList.h"

namespace zolvane {

// The game's icon: three hoops of the solid look stacked on a stick, lit, on a clear background,
// drawn by the renderer into a size × size render texture. The list holds that one pass.
std::shared_ptr<engine::RenderTexture> DrawWindowIcon(engine::DrawList& list, int size);

}  // namespace zolvane
