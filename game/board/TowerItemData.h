#pragma once

#include <string_view>

#include "engine/render/Color.h"

namespace engine {
class Template;
}

namespace zolvane {

// A second cue beside colour, for kinds whose colours a colour-blind player could confuse.
enum class HoopMark { None, Stripe, Dots };

// Parses "None", "Stripe", "Dots"; false for anything else.
bool ParseHoopMark(std::string_view text, HoopMark& mark);
const char* ToString(HoopMark mark);

// One hoop kind of a theme. Placement and the win check compare Type; locking and the completion
// bounce compare Color, so two kinds may share a type and still look (and lock) apart.
struct TowerItemData {
    int Type = 0;
    // The look of the hoop; owned by the World's template registry.
    const engine::Template* Visual = nullptr;
    engine::Color Color;
    // The extra mark the visual carries; colour checks use it to tell look-alike kinds apart.
    HoopMark Mark = HoopMark::None;
};

}  // namespace zolvane
