#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace zolvane {

// A short message over the interface: it fades in over half a second, stays a second and fades out
// over half a second. A new message stops the old one and starts again from transparent.
void ShowInfoMessage(engine::ui::Text& label, const std::string& info);

inline constexpr float InfoFadeSeconds = 0.5f;
inline constexpr float InfoHoldSeconds = 1.0f;

}  // namespace zolvane
