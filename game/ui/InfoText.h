#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace zolvane {

// A short message over the interface: it fades in over half a second, stays a second and fades out
// over half a second. A new message stops the old one and starts again from transparent.
void ShowInfoMessage(engine::ui::Text& label, const std::string& info);

// The same fade in, and then the message stays until HideInfoMessage.
void ShowLastingMessage(engine::ui::Text& label, const std::string& info);
// Fades out whatever message the label shows.
void HideInfoMessage(engine::ui::Text& label);

inline constexpr float InfoFadeSeconds = 0.5f;
inline constexpr float InfoHoldSeconds = 1.0f;

}  // namespace zolvane
